#include "HeldFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A name of exactly one entry: no separator, not "." or "..", not empty.
bool isOneEntry(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

// Calls `each` for every entry of the folder but "." and "..", through a
// descriptor of its own (a listing moves the descriptor's position).
template<typename Each> bool forEachEntry(int folderFd, Each each)
{
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    DIR *listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return false;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        each(name);
    }
    ::closedir(listing);
    return true;
}
} // namespace

HeldFolder::~HeldFolder()
{
    if (fd >= 0)
        ::close(fd);
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : fd(other.fd), openError(other.openError), where(std::move(other.where))
{
    other.fd = -1;
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        openError = other.openError;
        where = std::move(other.where);
        other.fd = -1;
    }
    return *this;
}

HeldFolder HeldFolder::open(const QString &path)
{
    HeldFolder folder;
    folder.where = path.isEmpty() ? QString() : QDir::cleanPath(path);
    if (folder.where.isEmpty()) {
        folder.openError = ENOENT;
        return folder;
    }
    folder.fd = ::open(QFile::encodeName(folder.where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.openError = folder.fd < 0 ? errno : 0;
    return folder;
}

HeldFolder HeldFolder::below(const HeldFolder &parent, const QString &name, mode_t makeMode, bool ownerOnly,
                             Refusal *refusal)
{
    HeldFolder folder;
    folder.where = parent.filePath(name);
    const auto refuse = [&folder, refusal](Refusal why, int error = 0) {
        if (refusal)
            *refusal = why;
        folder.openError = error;
        if (folder.fd >= 0) {
            ::close(folder.fd);
            folder.fd = -1;
        }
        return std::move(folder);
    };
    const QByteArray native = QFile::encodeName(name);
    if (!parent.isValid() || !isOneEntry(native))
        return refuse(Unusable, parent.isValid() ? EINVAL : parent.errorCode());
    // Made when missing; one made meanwhile by anyone is judged below like
    // one that was there.
    if (::mkdirat(parent.fd, native.constData(), makeMode) != 0 && errno != EEXIST)
        return refuse(errno == ENOENT ? Missing : Unusable, errno);
    folder.fd = ::openat(parent.fd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.fd < 0) {
        const int why = errno;
        struct stat info;
        // O_NOFOLLOW on a link gives ELOOP; O_DIRECTORY on a file ENOTDIR.
        if (::fstatat(parent.fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return refuse(S_ISLNK(info.st_mode) ? Link : S_ISDIR(info.st_mode) ? Unusable : NotFolder, why);
        return refuse(why == ENOENT ? Missing : Unusable, why);
    }
    struct stat info;
    if (::fstat(folder.fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse(NotFolder, ENOTDIR);
    if (info.st_uid != ::geteuid())
        return refuse(NotOurs, EPERM);
    // Only the owner's rights stay; the set-group-id and sticky bits go with
    // the others'.
    if (ownerOnly && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
        ::fchmod(folder.fd, info.st_mode & S_IRWXU) != 0)
        return refuse(Unusable, errno);
    if (refusal)
        *refusal = NotRefused;
    return folder;
}

QString HeldFolder::filePath(const QString &name) const
{
    return where + QLatin1Char('/') + name;
}

bool HeldFolder::contains(const QString &name) const
{
    struct stat info;
    const QByteArray native = QFile::encodeName(name);
    return isValid() && isOneEntry(native) &&
           ::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

QStringList HeldFolder::entryNames() const
{
    QStringList names;
    if (isValid())
        forEachEntry(fd, [&names](const QByteArray &name) { names << QFile::decodeName(name); });
    return names;
}

QList<HeldFolder::Entry> HeldFolder::files() const
{
    QList<Entry> found;
    if (!isValid())
        return found;
    forEachEntry(fd, [this, &found](const QByteArray &name) {
        struct stat info;
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            return;
        Entry entry;
        entry.name = QFile::decodeName(name);
        entry.size = qint64(info.st_size);
        entry.modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        found << entry;
    });
    return found;
}

int HeldFolder::createFile(const QString &name, mode_t mode) const
{
    const QByteArray native = QFile::encodeName(name);
    if (!isValid() || !isOneEntry(native)) {
        errno = isValid() ? EINVAL : EBADF;
        return -1;
    }
    // O_EXCL refuses any existing name, a dangling link included.
    return ::openat(fd, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool HeldFolder::removeFile(const QString &name) const
{
    const QByteArray native = QFile::encodeName(name);
    if (!isValid() || !isOneEntry(native)) {
        errno = isValid() ? EINVAL : EBADF;
        return false;
    }
    // Without AT_REMOVEDIR a folder is never removed; a link goes as itself.
    return ::unlinkat(fd, native.constData(), 0) == 0;
}

bool HeldFolder::removeFileIf(const QString &name, quint64 device, quint64 inode, bool onlyEmpty) const
{
    struct stat info;
    const QByteArray native = QFile::encodeName(name);
    if (!isValid() || !isOneEntry(native) ||
        ::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        quint64(info.st_dev) != device || quint64(info.st_ino) != inode || (onlyEmpty && info.st_size != 0))
        return false;
    return ::unlinkat(fd, native.constData(), 0) == 0;
}

HeldFolder HeldFolder::duplicate() const
{
    HeldFolder copy;
    copy.where = where;
    copy.fd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    copy.openError = copy.fd < 0 ? (fd >= 0 ? errno : openError) : 0;
    return copy;
}
