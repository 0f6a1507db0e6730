#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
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
    // Only the owner's rights stay; the set-group-id and sticky bits go with
    // the others'. A link put there since is not followed.
    return ::fchmodat(AT_FDCWD, native.constData(), info.st_mode & S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0;
}

int PrivateFiles::narrowFiles(const QString &folder, const std::function<bool(const QString &name)> &ownKind)
{
    if (folder.isEmpty() || !ownKind)
        return 0;
    // Everything below goes through this descriptor: a name swapped for a
    // link meanwhile is seen as the link and left alone.
    const int dirFd = ::open(QFile::encodeName(QDir::cleanPath(folder)).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR *listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return 0;
    }
    int narrowed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!ownKind(name))
            continue;
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
            continue;
        if (::fchmodat(dirFd, entry->d_name, info.st_mode & S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            ++narrowed;
    }
    ::closedir(listing);
    return narrowed;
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
