#include "PrivateFiles.h"

#include "HeldFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// `path` as its parent folder and its last name; false for "/" or nothing.
bool splitLast(const QString &path, QString *parent, QByteArray *name)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    if (cut < 0 || cut == clean.size() - 1)
        return false;
    *parent = cut == 0 ? QStringLiteral("/") : clean.left(cut);
    *name = QFile::encodeName(clean.mid(cut + 1));
    return true;
}
} // namespace

bool PrivateFiles::makeFolder(const QString &path)
{
    QString parentPath;
    QByteArray name;
    if (!splitLast(path, &parentPath, &name))
        return !path.isEmpty() && HeldFolder::reach(path).isValid();
    // Level by level from held folders: a level swapped for a link after it
    // was made or checked leads nowhere else.
    const HeldFolder parent = HeldFolder::reach(parentPath, 0700);
    bool link = false;
    const HeldFolder folder = parent.level(name, 0700, &link);
    if (folder.isValid()) {
        // An older start may have left it wider; someone else's folder stays
        // as it is.
        folder.narrow();
        return true;
    }
    // A link there leads where it was pointed, and what it leads to keeps its
    // mode.
    return link && parent.through(name).isValid();
}

bool PrivateFiles::narrowFolder(const QString &path)
{
    QString parentPath;
    QByteArray name;
    if (!splitLast(path, &parentPath, &name))
        return false;
    const HeldFolder folder = HeldFolder::reach(parentPath).level(name);
    return folder.isValid() && folder.narrow();
}

int PrivateFiles::narrowFiles(const QString &folder, const std::function<bool(const QString &name)> &ownKind)
{
    QString parentPath;
    QByteArray name;
    if (!ownKind || !splitLast(folder, &parentPath, &name))
        return 0;
    // Everything below goes through the folder's descriptor: a name swapped
    // for a link meanwhile is seen as the link and left alone.
    return HeldFolder::reach(parentPath).level(name).narrowFiles(ownKind);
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
