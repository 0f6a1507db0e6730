#include "FileBasedLogger.h"

#include <HeldFolder.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A start tries the next name when the one it chose was taken by the time
// it opened it; only a race does that, so a few tries are plenty.
constexpr int MaxNameTries = 100;
// How many lines logged while no file is open are kept for a later one.
constexpr int MaxKeptLines = 500;

QBasicMutex notesMutex;
// What the next log file opened in this process is told first; guarded by notesMutex.
QStringList &pendingNotes()
{
    static QStringList notes;
    return notes;
}

QStringList takeNotes()
{
    QMutexLocker lock(&notesMutex);
    QStringList notes;
    notes.swap(pendingNotes());
    return notes;
}

QString folderPathOf(const QString &name)
{
    return QDir::cleanPath(QFileInfo(name).absolutePath());
}

// Why a folder is no place for a log, or empty when it is one: it must be a
// folder of the user's in which nobody else may put, remove or rename
// anything, or a name chosen there could be taken by a link meanwhile.
QString folderProblem(int folder)
{
    struct stat info;
    if (::fstat(folder, &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("its folder belongs to another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("other users may change its folder (mode %1)").arg(info.st_mode & 07777, 0, 8);
    return QString();
}
} // namespace

struct FileBasedLogger::Place
{
    QString path;
    HeldFolder folder;
};

FileBasedLogger::FileBasedLogger(bool append) : append(append) {}

FileBasedLogger::~FileBasedLogger()
{
    closeFile();
}

QString FileBasedLogger::openedFileName() const
{
    return opened ? openedName : QString();
}

void FileBasedLogger::noteForNextLog(const QString &text)
{
    qWarning().noquote() << text;
    QMutexLocker lock(&notesMutex);
    pendingNotes() << text;
}

void FileBasedLogger::moduleRegistered(QString, int) {}

const FileBasedLogger::Place &FileBasedLogger::placeOf(const QString &name)
{
    const QString folderPath = folderPathOf(name);
    if (!place || place->path != folderPath)
        place.reset(new Place{folderPath, HeldFolder::reach(folderPath)});
    return *place;
}

bool FileBasedLogger::isNameTaken(const QString &path)
{
    const Place &at = placeOf(path);
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    struct stat info;
    return at.folder.isValid() && !name.isEmpty() &&
           ::fstatat(at.folder.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

FileBasedLogger::Opening FileBasedLogger::openFile(const QString &name, QString *why)
{
    if (name.isEmpty())
        return Opening::Failed;
    const Place &at = placeOf(name);
    if (!at.folder.isValid()) {
        if (at.folder.errorCode() == ELOOP)
            *why = QStringLiteral("a link on the way to its folder is not followed");
        else if (at.folder.errorCode() != ENOENT && at.folder.errorCode() != ENOTDIR)
            *why = QStringLiteral("its folder is not reached (%1)")
                       .arg(QString::fromLocal8Bit(std::strerror(at.folder.errorCode())));
        return Opening::Failed;
    }
    *why = folderProblem(at.folder.descriptor());
    if (!why->isEmpty())
        return Opening::Failed;
    const QByteArray base = QFile::encodeName(QFileInfo(name).fileName());
    if (base.isEmpty())
        return Opening::Failed;
    // A new file is the user's alone (0600) from its first byte, whatever the
    // umask; one that is there keeps its mode. O_NOFOLLOW: a link at the name
    // is refused, never written through; O_NONBLOCK: a FIFO there neither
    // holds the start nor gets a byte.
    const int fd = ::openat(at.folder.descriptor(), base.constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            *why = QStringLiteral("it is a link");
        else if (error == EISDIR)
            *why = QStringLiteral("it is a folder");
        else if (error == ENXIO)
            *why = QStringLiteral("it is not a plain file");
        else if ((error == EACCES || error == EPERM) && isNameTaken(name))
            *why = QStringLiteral("it cannot be written (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        else
            return Opening::Failed;
        return Opening::NameTaken;
    }
    // What was opened is checked, not what the name showed before.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        *why = QStringLiteral("it is not a plain file");
    else if (info.st_uid != ::geteuid())
        *why = QStringLiteral("it belongs to another user");
    else if (info.st_nlink != 1)
        *why = QStringLiteral("it has other names too (hard links)");
    if (!why->isEmpty()) {
        ::close(fd);
        return Opening::NameTaken;
    }
    if (!append && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return Opening::Failed;
    }
    auto *f = new QFile;
    if (!f->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete f;
        return Opening::Failed;
    }
    file = f;
    return Opening::Opened;
}

void FileBasedLogger::start()
{
    if (opened)
        return;
    // The folder is reached again at every start: it may have been replaced.
    place.reset();
    QString name = getFileName();
    QString why;
    Opening result = openFile(name, &why);
    // A serial name taken meanwhile gives way to the next one; a fixed name
    // is what it is.
    for (int tries = 1; result == Opening::NameTaken && tries < MaxNameTries; ++tries) {
        const QString next = getFileName();
        if (next == name)
            break;
        name = next;
        why.clear();
        result = openFile(name, &why);
    }
    place.reset();
    if (result != Opening::Opened) {
        startFailed = true;
        if (why.isEmpty()) {
            qWarning().nospace() << "Unable to open log file \"" << qPrintable(name) << "\"!";
        } else {
            qWarning().nospace() << "Unable to open log file \"" << qPrintable(name) << "\"! "
                                 << qPrintable(why);
            unwritten << QStringLiteral("FileBasedLogger::start ; %1 was not opened at %2: %3")
                             .arg(name, QDateTime::currentDateTime().toString(Qt::ISODate), why);
        }
        return;
    }
    openedName = name;
    const QString banner = QStringLiteral("------------------- Log file started at %1 -------------------\n")
                               .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    file->write(banner.toLatin1());
    opened = true;
    QStringList notes = takeNotes();
    notes += unwritten;
    unwritten.clear();
    for (const QString &note : notes) {
        QByteArray line = toLatin1Line(formatLine(0, Scribora::LogError, note));
        line.append('\n');
        file->write(line);
    }
    for (const QByteArray &line : qAsConst(kept))
        file->write(line);
    if (keptDropped > 0)
        file->write(
            toLatin1Line(formatLine(0, Scribora::LogError,
                                    QStringLiteral("FileBasedLogger::start ; %1 more lines were logged "
                                                   "while no log file was open, and are lost")
                                        .arg(keptDropped))) +
            '\n');
    if (!notes.isEmpty() || !kept.isEmpty())
        file->flush();
    kept.clear();
    keptDropped = 0;
    startFailed = false;
}

void FileBasedLogger::stop()
{
    closeFile();
}

void FileBasedLogger::closeFile()
{
    if (!opened)
        return;
    file->close();
    delete file;
    file = nullptr;
    opened = false;
    openedName.clear();
}

void FileBasedLogger::log(int module, Scribora::LogLevel level, QString text)
{
    if (!opened) {
        // Kept for a later start that opens a file (the log folder taken
        // back once the program has narrowed it, say).
        if (!startFailed)
            return;
        if (kept.size() < MaxKeptLines)
            kept << toLatin1Line(formatLine(module, level, text)) + '\n';
        else
            ++keptDropped;
        return;
    }
    QByteArray line = toLatin1Line(formatLine(module, level, text));
    line.append('\n');
    file->write(line);
    file->flush();
}
