#include "HeldFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

// A folder opened for listing and narrowing; one we may pass but not read
// is held without reading rights.
int openFolderAt(int at, const char *name, bool follow)
{
    const int noFollow = follow ? 0 : O_NOFOLLOW;
    int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(at, name, O_PATH | O_DIRECTORY | noFollow | O_CLOEXEC);
    return fd;
}

// One name of a folder's own, not a way up or a path.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

// The mode of what `fd` holds, changed on that very file. A descriptor held
// without reading rights takes it through its /proc name, which leads to
// that file and no other.
bool changeMode(int fd, mode_t mode)
{
    if (::fchmod(fd, mode) == 0)
        return true;
    if (errno != EBADF)
        return false;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::chmod(self, mode) == 0;
}

// A link is followed only when nobody else can have put it there: it is the
// user's or root's, or the folder holding it is one only its owner may
// change (whoever owns a folder on the way decides where it leads anyway).
// A link another user made in a folder open to them is refused.
bool isTrustedLink(int holder, uid_t linkOwner)
{
    if (linkOwner == ::geteuid() || linkOwner == 0)
        return true;
    struct stat info;
    return ::fstat(holder, &info) == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

HeldFolder::~HeldFolder()
{
    if (fd >= 0)
        ::close(fd);
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept : fd(other.fd)
{
    other.fd = -1;
}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

HeldFolder HeldFolder::reach(const QString &path, mode_t newMode)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (!native.startsWith('/'))
        return HeldFolder();
    int linksLeft = MaxLinks;
    return HeldFolder().walk(native, newMode, &linksLeft);
}

HeldFolder HeldFolder::walk(const QByteArray &path, mode_t newMode, int *linksLeft) const
{
    // An absolute path (or a link's absolute target) starts again at "/".
    HeldFolder current(path.startsWith('/') ? openFolderAt(AT_FDCWD, "/", true)
                                            : (fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1));
    const QList<QByteArray> names = path.split('/');
    for (const QByteArray &name : names) {
        if (!current.isValid())
            break;
        if (name.isEmpty() || name == ".")
            continue;
        current = current.step(name, newMode, linksLeft);
    }
    return current;
}

HeldFolder HeldFolder::step(const QByteArray &name, mode_t newMode, int *linksLeft) const
{
    // Up from the folder actually held (a link's target's parent), as the
    // kernel goes.
    if (name == "..")
        return HeldFolder(openFolderAt(fd, "..", false));
    bool link = false;
    HeldFolder next = level(name, newMode, &link);
    if (next.isValid() || !link)
        return next;
    if (--*linksLeft < 0) {
        errno = ELOOP;
        return HeldFolder();
    }
    // The link itself held: its owner and its target are read from the
    // same one, whatever is put at its name meanwhile.
    const int linkFd = ::openat(fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (linkFd < 0)
        return HeldFolder();
    struct stat info;
    char target[PATH_MAX];
    ssize_t length = -1;
    if (::fstat(linkFd, &info) == 0 && S_ISLNK(info.st_mode) && isTrustedLink(fd, info.st_uid))
        length = ::readlinkat(linkFd, "", target, sizeof target);
    ::close(linkFd);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return HeldFolder();
    return walk(QByteArray(target, int(length)), newMode, linksLeft);
}

HeldFolder HeldFolder::level(const QByteArray &name, mode_t newMode, bool *link) const
{
    if (link)
        *link = false;
    if (fd < 0 || !isPlainName(name))
        return HeldFolder();
    int next = openFolderAt(fd, name.constData(), false);
    if (next < 0 && errno == ENOENT && newMode != 0) {
        // Another process may make the same level meanwhile: that is no failure.
        if (::mkdirat(fd, name.constData(), newMode) != 0 && errno != EEXIST)
            return HeldFolder();
        next = openFolderAt(fd, name.constData(), false);
    }
    if (next < 0 && link) {
        const int saved = errno;
        struct stat info;
        *link = ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        errno = saved;
    }
    return HeldFolder(next);
}

HeldFolder HeldFolder::levels(const QString &relative) const
{
    HeldFolder current(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    const QList<QByteArray> names = QFile::encodeName(relative).split('/');
    for (const QByteArray &name : names) {
        if (!current.isValid())
            break;
        if (!name.isEmpty())
            current = current.level(name);
    }
    return current;
}

HeldFolder HeldFolder::through(const QByteArray &name) const
{
    if (fd < 0 || !isPlainName(name))
        return HeldFolder();
    int linksLeft = MaxLinks;
    return step(name, 0, &linksLeft);
}

bool HeldFolder::isOurs() const
{
    struct stat info;
    return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool HeldFolder::narrow() const
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return true;
    // Only the owner's rights stay; the set-group-id and sticky bits go with
    // the others'.
    return changeMode(fd, info.st_mode & S_IRWXU);
}

int HeldFolder::narrowFiles(const std::function<bool(const QString &name)> &ownKind) const
{
    if (fd < 0 || !ownKind)
        return 0;
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return 0;
    DIR *listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return 0;
    }
    int narrowed = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (!ownKind(QFile::decodeName(entry->d_name)))
            continue;
        // The entry itself held, never opened for reading: what is checked
        // is what is changed, even if its name is swapped meanwhile.
        const int file = ::openat(listFd, entry->d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat info;
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && changeMode(file, info.st_mode & S_IRWXU))
            ++narrowed;
        ::close(file);
    }
    ::closedir(listing);
    return narrowed;
}
