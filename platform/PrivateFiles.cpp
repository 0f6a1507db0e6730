#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateFiles::makeFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The missing levels, nearest the root first.
    QStringList missing;
    QString level = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(level) && !QFileInfo(level).isSymLink()) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &folder : qAsConst(missing)) {
        // Another process may make the same level meanwhile: that is no failure.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (!QFileInfo(path).isDir())
        return false;
    // An older start may have left it wider; a link or someone else's folder
    // stays as it is.
    narrowFolder(path);
    return true;
}

bool PrivateFiles::narrowFolder(const QString &path)
{
    // Without a closing "/", which would make lstat follow a link.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const mode_t open = info.st_mode & (S_IRWXG | S_IRWXO);
    if (open == 0)
        return true;
    // Only the owner's rights stay; the set-group-id and sticky bits go with the others'.
    return ::chmod(native.constData(), info.st_mode & S_IRWXU) == 0;
}

bool PrivateFiles::createNew(QFile &file, const QString &path, QIODevice::OpenMode mode, bool privateFile,
                             QString *error)
{
    if (!privateFile) {
        file.setFileName(path);
        if (file.open(mode | QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    // O_EXCL refuses any existing name, a dangling link included.
    const int access = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    const int fd = ::open(QFile::encodeName(path).constData(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QIODevice::OpenMode fdMode = (mode | QIODevice::WriteOnly) & ~QIODevice::NewOnly;
    if (!file.open(fd, fdMode, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file.errorString();
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
}
