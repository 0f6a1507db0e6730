#include "HeldFolder.h"

#include "FolderAcl.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

// A name of exactly one entry: no separator, not "." or "..", not empty.
bool isOneEntry(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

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

// Whether a level owned by this user gives the levels below it the rule that
// they be ours or root's. Root's own folders do not: for root "ours" and
// "root's" are the same, and every user's folder lies below one of them.
bool guardsBelow(uid_t owner)
{
    const uid_t me = ::geteuid();
    return owner == me && me != 0;
}

// A link is followed only when nobody but the user and root can have put it
// where it is: the folder holding it is ours or root's and nobody else may
// write it, and the link itself is ours or root's. Whoever may add an entry
// to a folder may also move a link of ours there (rename needs no right on
// the link) from any folder of ours he may change, so a link of ours proves
// nothing by itself; nor does a link in a sticky folder such as /tmp, where
// anyone may add one under a name not taken yet, and whoever may change some
// folder of ours may move ours there. A link of another user's in a folder
// now closed was put there while it was open.
// An ACL that names another user or group with write sets the group's write
// bit (its mask) as well, so the mode refuses such a folder already; the ACL
// is read all the same, as CheckedFolder reads it, and one that cannot be
// read refuses too.
bool isTrustedLink(int holderFd, uid_t linkOwner)
{
    struct stat holder;
    if (::fstat(holderFd, &holder) != 0 || (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
        !FolderAcl::writeProblem(holderFd, QString()).isEmpty())
        return false;
    return HeldFolder::isOursOrRoots(holder.st_uid, &holder) && HeldFolder::isOursOrRoots(linkOwner, &holder);
}

// Calls `each` for every entry of the folder but "." and "..", through a
// descriptor of its own (a listing moves the descriptor's position), with
// the name's bytes as the folder holds them. False, errno set, when the
// folder could not be read to its end.
template<typename Each> bool forEachEntry(int folderFd, Each each)
{
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    DIR *listing = ::fdopendir(listFd);
    if (!listing) {
        const int error = errno;
        ::close(listFd);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            each(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return error == 0;
}
// Deeper than any tree of ours; a deeper one is not removed.
constexpr int MaxRemoveDepth = 256;
// What begins every name moveOthersAside() gives.
const char SetAsidePrefix[] = ".moved-aside.";
// How long a moved entry's old name may stay in its new one, in bytes.
constexpr int MaxKeptNameBytes = 160;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A new name for an entry set aside: the prefix, 96 random bits (so nobody
// can put anything at it beforehand) and as much of the old name's bytes as
// fits, not cut inside a character.
QByteArray setAsideName(const QByteArray &name)
{
    int kept = qMin(name.size(), MaxKeptNameBytes);
    while (kept > 0 && kept < name.size() && (uchar(name.at(kept)) & 0xC0) == 0x80)
        --kept;
    QRandomGenerator *random = QRandomGenerator::system();
    QByteArray bits(12, '\0');
    for (char &bit : bits)
        bit = char(random->bounded(256));
    return QByteArray(SetAsidePrefix) + bits.toHex() + '.' + name.left(kept);
}

// Whether the folder `fd` holds is ours and nobody else may add, rename or
// remove a name in it: only there is the entry looked at the one renamed.
bool closedToOthers(int fd)
{
    struct stat self;
    return ::fstat(fd, &self) == 0 && self.st_uid == ::geteuid() && (self.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Renames `name` in the folder `fd` to `to`, or, when `to` is empty, to a
// set-aside name nobody can foresee (a name taken already, which nobody
// could know, only means another try). The new name, or empty with errno set.
QByteArray renameAside(int fd, const QByteArray &name, const QByteArray &to = QByteArray())
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray newName = to.isEmpty() ? setAsideName(name) : to;
        if (::renameat2(fd, name.constData(), fd, newName.constData(), RENAME_NOREPLACE) == 0)
            return newName;
        if (errno != EEXIST || !to.isEmpty())
            break;
    }
    return QByteArray();
}

// The entries directly in the folder that are neither ours nor root's, not
// set aside before and accepted by `which`, by their names' bytes as the
// folder holds them (a name that is no UTF-8 is looked at as it is, not as
// a decoded copy that names nothing). What cannot be listed or looked at is
// added to *stuck as "<name>: <why>", the name made printable from its bytes.
QList<QByteArray> othersIn(int folderFd, const std::function<bool(const QString &name)> &which,
                           QStringList *stuck)
{
    QList<QByteArray> others;
    const bool listed = forEachEntry(folderFd, [folderFd, &which, &others, stuck](const QByteArray &name) {
        if (name.startsWith(SetAsidePrefix) || (which && !which(QFile::decodeName(name))))
            return;
        struct stat info;
        if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && stuck)
                *stuck << QStringLiteral("%1: %2").arg(HeldFolder::printableName(name), errnoText(errno));
            return;
        }
        if (!HeldFolder::isOursOrRoots(info.st_uid, &info))
            others << name;
    });
    if (!listed && stuck)
        *stuck << QStringLiteral("its entries: %1").arg(errnoText(errno));
    return others;
}

// Whether others could add, rename or remove names in a folder of this
// mode: the group or all may write it (a sticky folder open to all too,
// where anyone may add a name). What stands in it may be what they put
// there: another folder of the user's, say, moved in from one they may
// change.
bool openToOthers(mode_t mode)
{
    return (mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The mode a level of ours is given while it is emptied: 0700, so that
// nobody else changes it meanwhile and a read-only level can be emptied. A
// level found open to others only gets the owner's rights added: closed, it
// would look to a later removal as if nobody else could have put its
// folders there.
mode_t emptyingMode(mode_t found)
{
    return openToOthers(found) ? ((found & 07777) | S_IRWXU) : S_IRWXU;
}

// The names of a folder's entries, all read before any is changed; false
// (errno set) when they could not all be read.
bool namesIn(int folderFd, QList<QByteArray> *names)
{
    return forEachEntry(folderFd, [names](const QByteArray &name) { *names << name; });
}

// A folder of ours held to be emptied: opened by `name` in `at` without
// following a link, and without reading rights first given them on the
// descriptor held (never by the name again). *found is its mode as it was
// found, before any change. -1 when it is no folder of ours.
int openOwnFolder(int at, const QByteArray &name, mode_t *found)
{
    struct stat info;
    int fd = ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // Judged as if open to all when its mode cannot be read.
        *found = ::fstat(fd, &info) == 0 ? info.st_mode : mode_t(S_IWOTH);
        return fd;
    }
    if (errno != EACCES)
        return fd;
    const int held = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held < 0)
        return -1;
    const bool ours = ::fstat(held, &info) == 0 && info.st_uid == ::geteuid();
    if (ours)
        *found = info.st_mode;
    if (ours && changeMode(held, emptyingMode(info.st_mode))) {
        // The very folder held, opened again for reading through its /proc name.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", held);
        fd = ::open(self, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
        errno = EACCES;
    }
    const int saved = errno;
    ::close(held);
    errno = saved;
    return fd;
}

// Removes `name` in the folder `at` as HeldFolder::removeTree() does; `path`
// names it for *kept. `inOpenLevel`: others could change `at` when it was
// found, so a folder in it may be one of the user's they moved there.
bool removeEntryAt(int at, const QByteArray &name, const QString &path, int depthLeft, QStringList *kept,
                   bool inOpenLevel)
{
    const auto keep = [kept, &path](const QString &why) {
        if (kept)
            *kept << QStringLiteral("%1 (%2)").arg(path, why);
        return false;
    };
    const uid_t me = ::geteuid();
    struct stat info;
    if (::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || keep(errnoText(errno));
    if (!S_ISDIR(info.st_mode)) {
        // A link goes as itself; only what is ours is removed besides.
        if (!S_ISLNK(info.st_mode) && info.st_uid != me)
            return keep(QStringLiteral("another user's, uid %1").arg(info.st_uid));
        if (::unlinkat(at, name.constData(), 0) == 0 || errno == ENOENT)
            return true;
        return keep(errnoText(errno));
    }
    if (inOpenLevel)
        return keep(QStringLiteral("a folder in a level others could change"));
    if (info.st_uid != me)
        return keep(QStringLiteral("a folder of another user's, uid %1").arg(info.st_uid));
    if (depthLeft <= 0)
        return keep(QStringLiteral("too deep"));
    mode_t found = 0;
    const int fd = openOwnFolder(at, name, &found);
    if (fd < 0)
        return keep(errno == ELOOP ? QStringLiteral("a link now") : errnoText(errno));
    // What was opened is judged, whatever the name showed before, by its
    // mode as it was found: from its narrowing on nobody else adds, renames
    // or removes anything in it, but what others put there while it was
    // open stays in it.
    const bool open = openToOthers(found);
    const mode_t emptying = emptyingMode(found);
    struct stat opened;
    bool all = ::fstat(fd, &opened) == 0 && S_ISDIR(opened.st_mode) && opened.st_uid == me &&
               ((opened.st_mode & 07777) == emptying || ::fchmod(fd, emptying) == 0);
    if (!all) {
        const int error = errno;
        ::close(fd);
        return keep(QStringLiteral("not opened as a folder of ours (%1)").arg(errnoText(error)));
    }
    QList<QByteArray> names;
    if (!namesIn(fd, &names))
        all = keep(QStringLiteral("not listed whole (%1)").arg(errnoText(errno)));
    for (const QByteArray &entry : qAsConst(names))
        all = removeEntryAt(fd, entry, path + QLatin1Char('/') + QFile::decodeName(entry), depthLeft - 1,
                            kept, open) &&
              all;
    ::close(fd);
    if (!all)
        return false;
    // The folder emptied, not one put at its name meanwhile (only an empty
    // one could go, and only while the folder holding it is open to others).
    struct stat now;
    if (::fstatat(at, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev ||
        now.st_ino != opened.st_ino)
        return keep(QStringLiteral("replaced meanwhile"));
    if (::unlinkat(at, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    return keep(errnoText(errno));
}
} // namespace

HeldFolder::HeldFolder(int descriptor, const QString &path, bool belowOurs)
    : fd(descriptor), openError(descriptor < 0 ? errno : 0), where(path)
{
    if (fd < 0)
        return;
    struct stat info;
    guarded = belowOurs || (::fstat(fd, &info) == 0 && guardsBelow(info.st_uid));
}

namespace {
// The system's folders that are the same everywhere.
const QStringList &fixedSystemFolders()
{
    static const QStringList system{QStringLiteral("/"),    QStringLiteral("/tmp"),
                                    QStringLiteral("/var"), QStringLiteral("/var/tmp"),
                                    QStringLiteral("/run"), QStringLiteral("/run/user")};
    return system;
}
} // namespace

bool HeldFolder::isSystemFolder(const QString &path)
{
    if (fixedSystemFolders().contains(path))
        return true;
    char home[PATH_MAX];
    if (!::realpath(QFile::encodeName(QDir::homePath()).constData(), home))
        return false;
    return QFile::decodeName(home).startsWith(path + QLatin1Char('/'));
}

bool HeldFolder::isSystemFolder(const struct stat &place)
{
    if (!S_ISDIR(place.st_mode))
        return false;
    const auto isPlace = [&place](const QString &path) {
        struct stat info;
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_dev == place.st_dev &&
               info.st_ino == place.st_ino;
    };
    for (const QString &path : fixedSystemFolders()) {
        if (isPlace(path))
            return true;
    }
    // The folders above the home folder, as its path names them and where
    // its links lead.
    QStringList homes{QDir::cleanPath(QDir::homePath())};
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(homes.first()).constData(), resolved))
        homes << QFile::decodeName(resolved);
    for (const QString &home : qAsConst(homes)) {
        for (int cut = home.indexOf(QLatin1Char('/'), 1); cut > 0;
             cut = home.indexOf(QLatin1Char('/'), cut + 1)) {
            if (isPlace(home.left(cut)))
                return true;
        }
    }
    return false;
}

bool HeldFolder::isOursOrRoots(uid_t owner, const struct stat *place)
{
    return owner == ::geteuid() || owner == 0 || (place && isUnmappedOwner(owner) && isSystemFolder(*place));
}

bool HeldFolder::isUnmappedOwner(uid_t uid)
{
    uid_t overflow = 65534;
    QFile overflowFile(QStringLiteral("/proc/sys/kernel/overflowuid"));
    if (overflowFile.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const uint value = overflowFile.readAll().trimmed().toUInt(&ok);
        if (ok)
            overflow = value;
    }
    if (uid != overflow)
        return false;
    // In the first namespace every uid is mapped, and that uid is a real
    // account ("nobody").
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = map.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        const qulonglong inside = fields[0].toULongLong();
        const qulonglong count = fields[2].toULongLong();
        if (uid >= inside && uid - inside < count)
            return false;
    }
    return true;
}

HeldFolder::~HeldFolder()
{
    if (fd >= 0)
        ::close(fd);
}

HeldFolder::HeldFolder(HeldFolder &&other) noexcept
    : fd(other.fd), openError(other.openError), guarded(other.guarded), where(std::move(other.where))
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
        guarded = other.guarded;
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
    return HeldFolder(::open(QFile::encodeName(folder.where).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                      folder.where);
}

HeldFolder HeldFolder::reach(const QString &path, mode_t newMode)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    if (!native.startsWith('/')) {
        errno = EINVAL;
        return HeldFolder(-1, clean);
    }
    int linksLeft = MaxLinks;
    HeldFolder reached = HeldFolder().walk(native, newMode, &linksLeft);
    reached.where = clean;
    return reached;
}

HeldFolder HeldFolder::walk(const QByteArray &path, mode_t newMode, int *linksLeft) const
{
    // An absolute path (or a link's absolute target) starts again at "/",
    // and is judged from there as any path is.
    HeldFolder current = path.startsWith('/') ? HeldFolder(openFolderAt(AT_FDCWD, "/", true)) : duplicate();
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
    // kernel goes; whether the levels below it must be ours is judged from
    // its own owner.
    if (name == "..")
        return HeldFolder(openFolderAt(fd, "..", false));
    bool link = false;
    HeldFolder next = level(name, newMode, &link);
    if (next.isValid() || !link)
        return next;
    if (--*linksLeft < 0) {
        errno = ELOOP;
        return HeldFolder(-1);
    }
    // The link itself held: its owner and its target are read from the
    // same one, whatever is put at its name meanwhile.
    const int linkFd = ::openat(fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (linkFd < 0)
        return HeldFolder(-1);
    struct stat info;
    char target[PATH_MAX];
    ssize_t length = -1;
    int refused = ELOOP;
    if (::fstat(linkFd, &info) == 0 && S_ISLNK(info.st_mode) && isTrustedLink(fd, info.st_uid)) {
        length = ::readlinkat(linkFd, "", target, sizeof target);
        refused = errno;
    }
    ::close(linkFd);
    if (length <= 0 || length >= ssize_t(sizeof target)) {
        errno = length < 0 ? refused : ENAMETOOLONG;
        return HeldFolder(-1);
    }
    return walk(QByteArray(target, int(length)), newMode, linksLeft);
}

HeldFolder HeldFolder::level(const QByteArray &name, mode_t newMode, bool *link) const
{
    if (link)
        *link = false;
    const QString childPath = where.isEmpty() ? QString() : filePath(QFile::decodeName(name));
    if (fd < 0 || !isOneEntry(name)) {
        errno = fd < 0 ? EBADF : EINVAL;
        return HeldFolder(-1, childPath);
    }
    int next = openFolderAt(fd, name.constData(), false);
    if (next < 0 && errno == ENOENT && newMode != 0) {
        // Another process may make the same level meanwhile: that is no failure.
        if (::mkdirat(fd, name.constData(), newMode) != 0 && errno != EEXIST)
            return HeldFolder(-1, childPath);
        next = openFolderAt(fd, name.constData(), false);
    }
    if (next < 0 && link) {
        const int saved = errno;
        struct stat info;
        *link = ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        errno = saved;
    }
    if (next >= 0 && guarded) {
        // Below a folder of ours only we (or root) make folders: another
        // user's got there while a folder of ours was open to him, and what
        // is made or narrowed in it would be wherever he leads it.
        struct stat info;
        if (::fstat(next, &info) != 0 || !isOursOrRoots(info.st_uid, &info)) {
            ::close(next);
            errno = EPERM;
            return HeldFolder(-1, childPath);
        }
    }
    return HeldFolder(next, childPath, guarded);
}

HeldFolder HeldFolder::levels(const QString &relative) const
{
    HeldFolder current = duplicate();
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
    const QString childPath = where.isEmpty() ? QString() : filePath(QFile::decodeName(name));
    if (fd < 0 || !isOneEntry(name)) {
        errno = fd < 0 ? EBADF : EINVAL;
        return HeldFolder(-1, childPath);
    }
    int linksLeft = MaxLinks;
    HeldFolder reached = step(name, 0, &linksLeft);
    reached.where = childPath;
    return reached;
}

HeldFolder HeldFolder::below(const HeldFolder &parent, const QString &name, mode_t makeMode, bool ownerOnly,
                             Refusal *refusal)
{
    const QByteArray native = QFile::encodeName(name);
    const auto refuse = [&parent, &name, refusal](Refusal why, int error) {
        if (refusal)
            *refusal = why;
        HeldFolder refused;
        refused.where = parent.filePath(name);
        refused.openError = error;
        return refused;
    };
    if (!parent.isValid() || !isOneEntry(native))
        return refuse(Unusable, parent.isValid() ? EINVAL : parent.errorCode());
    // Made when missing; one made meanwhile by anyone is judged below like
    // one that was there.
    if (::mkdirat(parent.fd, native.constData(), makeMode) != 0 && errno != EEXIST)
        return refuse(errno == ENOENT ? Missing : Unusable, errno);
    bool link = false;
    HeldFolder folder = parent.level(native, 0, &link);
    folder.where = parent.filePath(name);
    if (!folder.isValid()) {
        // O_NOFOLLOW on a link gives ELOOP; O_DIRECTORY on a file ENOTDIR.
        const int why = folder.openError;
        if (link)
            return refuse(Link, why);
        struct stat info;
        if (::fstatat(parent.fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISDIR(info.st_mode))
                return refuse(NotFolder, why);
            return refuse(info.st_uid != ::geteuid() ? NotOurs : Unusable, why);
        }
        return refuse(why == ENOENT ? Missing : Unusable, why);
    }
    struct stat info;
    if (::fstat(folder.fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse(NotFolder, ENOTDIR);
    if (info.st_uid != ::geteuid())
        return refuse(NotOurs, EPERM);
    if (ownerOnly && !folder.narrow())
        return refuse(Unusable, errno);
    if (refusal)
        *refusal = NotRefused;
    return folder;
}

QString HeldFolder::filePath(const QString &name) const
{
    return where + QLatin1Char('/') + name;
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

int HeldFolder::narrowFiles(const std::function<bool(const QString &name)> &ownKind,
                            QStringList *leftLinked) const
{
    if (fd < 0 || !ownKind)
        return 0;
    int narrowed = 0;
    forEachEntry(fd, [this, &ownKind, &narrowed, leftLinked](const QByteArray &name) {
        const QString decoded = QFile::decodeName(name);
        if (!ownKind(decoded))
            return;
        // The entry itself held, never opened for reading: what is checked
        // is what is changed, even if its name is swapped meanwhile.
        const int file = ::openat(fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (file < 0)
            return;
        struct stat info;
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            // A file with another name is not only ours to narrow: its other
            // name may be one the user shares with the group.
            if (info.st_nlink != 1) {
                if (leftLinked)
                    *leftLinked << decoded;
            } else if (changeMode(file, info.st_mode & S_IRWXU)) {
                ++narrowed;
            }
        }
        ::close(file);
    });
    return narrowed;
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

QList<QByteArray> HeldFolder::nativeEntryNames(bool *whole) const
{
    QList<QByteArray> names;
    const bool listed = isValid() && namesIn(fd, &names);
    if (whole)
        *whole = listed;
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

bool HeldFolder::removeTree(const QString &name, QStringList *kept) const
{
    const QByteArray native = QFile::encodeName(name);
    if (!isValid() || !isOneEntry(native)) {
        errno = isValid() ? EINVAL : EBADF;
        return false;
    }
    // A folder at the name in a folder others may change may be another of
    // the user's they put there: it is kept as a folder in such a level is.
    struct stat self;
    const bool open = ::fstat(fd, &self) != 0 || openToOthers(self.st_mode);
    return removeEntryAt(fd, native, filePath(name), MaxRemoveDepth, kept, open);
}

QStringList HeldFolder::othersEntries(const std::function<bool(const QString &name)> &which,
                                      QStringList *stuck) const
{
    QStringList others;
    const QList<QByteArray> natives = nativeOthersEntries(which, stuck);
    for (const QByteArray &native : natives)
        others << QFile::decodeName(native);
    return others;
}

QList<QByteArray> HeldFolder::nativeOthersEntries(const std::function<bool(const QString &name)> &which,
                                                  QStringList *stuck) const
{
    return isValid() ? othersIn(fd, which, stuck) : QList<QByteArray>();
}

QList<HeldFolder::MovedAside> HeldFolder::moveOthersAside(const std::function<bool(const QString &name)> &which,
                                                          QStringList *stuck) const
{
    QList<MovedAside> moved;
    if (!isValid())
        return moved;
    QStringList unseen;
    const QList<QByteArray> others = othersIn(fd, which, &unseen);
    if (stuck)
        *stuck << unseen;
    if (others.isEmpty())
        return moved;
    // Only where nobody else may add, rename or remove a name: elsewhere the
    // entry looked at could be swapped for another (one of ours) before it
    // is renamed.
    if (!closedToOthers(fd)) {
        if (stuck) {
            for (const QByteArray &native : others)
                *stuck
                    << QStringLiteral("%1: others may change the folder it is in").arg(printableName(native));
        }
        return moved;
    }
    // Each by the bytes of its name as listed, from the listing to the rename.
    for (const QByteArray &native : others) {
        struct stat info;
        if (::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT && stuck)
                *stuck << QStringLiteral("%1: %2").arg(printableName(native), errnoText(errno));
            continue;
        }
        const QByteArray newName = renameAside(fd, native);
        if (!newName.isEmpty())
            moved << MovedAside{QFile::decodeName(native), QFile::decodeName(newName), uint(info.st_uid),
                                native, newName};
        else if (stuck)
            *stuck << QStringLiteral("%1: %2").arg(printableName(native), errnoText(errno));
    }
    return moved;
}

QString HeldFolder::moveAside(const QString &name, const QString &newName) const
{
    const QByteArray native = QFile::encodeName(name);
    const QByteArray given = QFile::encodeName(newName);
    if (!isValid() || !isOneEntry(native) || (!newName.isEmpty() && !isOneEntry(given))) {
        errno = isValid() ? EINVAL : EBADF;
        return QString();
    }
    if (!closedToOthers(fd)) {
        errno = EPERM;
        return QString();
    }
    const QByteArray to = renameAside(fd, native, given);
    return to.isEmpty() ? QString() : QFile::decodeName(to);
}

bool HeldFolder::isSetAside(const QString &name)
{
    return name.startsWith(QLatin1String(SetAsidePrefix));
}

QString HeldFolder::boundedList(const QStringList &items, int count, int shown)
{
    QStringList printable;
    for (int i = 0; i < items.size() && i < shown; ++i)
        printable << printableName(items.at(i));
    return boundedPrintableList(printable, qMax(count, items.size()), shown);
}

QString HeldFolder::boundedPrintableList(const QStringList &items, int count, int shown)
{
    // A name may be as long as NAME_MAX bytes, a path far longer.
    constexpr int MaxItemChars = 300;
    if (count < items.size())
        count = items.size();
    QStringList first;
    for (int i = 0; i < items.size() && i < shown; ++i) {
        const QString &item = items.at(i);
        first << (item.size() <= MaxItemChars ? item : item.left(MaxItemChars) + QStringLiteral("..."));
    }
    QString text = QStringLiteral("%1: %2").arg(count).arg(first.join(QStringLiteral(", ")));
    if (count > first.size())
        text += QStringLiteral(" and %1 more").arg(count - first.size());
    return text;
}

QString HeldFolder::printableName(const QByteArray &raw)
{
    QByteArray shown;
    shown.reserve(qMin(raw.size(), MaxPrintableBytes) + 8);
    const auto escapeBytes = [&shown](const char *bytes, int count) {
        for (int i = 0; i < count; ++i)
            shown += "\\x" + QByteArray::number(uchar(bytes[i]), 16).rightJustified(2, '0');
    };
    const int size = raw.size();
    int i = 0;
    // Where the text stood before the step that took it past its bound: it is
    // cut there, between two characters.
    int keptBytes = 0;
    int keptAt = 0;
    while (i < size && shown.size() <= MaxPrintableBytes) {
        keptBytes = shown.size();
        keptAt = i;
        const uchar byte = uchar(raw.at(i));
        if (byte == '\n') {
            shown += "\\n";
            ++i;
            continue;
        }
        if (byte == '\\') {
            shown += "\\\\";
            ++i;
            continue;
        }
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f)
                escapeBytes(raw.constData() + i, 1);
            else
                shown += char(byte);
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, the range of its
        // second byte (no overlong forms, no surrogates, nothing past
        // U+10FFFF), the rest continuation bytes.
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xbf;
        uint code = 0;
        if (byte >= 0xc2 && byte <= 0xdf) {
            length = 2;
            code = byte & 0x1f;
        } else if (byte >= 0xe0 && byte <= 0xef) {
            length = 3;
            code = byte & 0x0f;
            low = byte == 0xe0 ? 0xa0 : 0x80;
            high = byte == 0xed ? 0x9f : 0xbf;
        } else if (byte >= 0xf0 && byte <= 0xf4) {
            length = 4;
            code = byte & 0x07;
            low = byte == 0xf0 ? 0x90 : 0x80;
            high = byte == 0xf4 ? 0x8f : 0xbf;
        }
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            const uchar next = uchar(raw.at(i + k));
            valid = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
            code = (code << 6) | (next & 0x3f);
        }
        if (!valid) {
            escapeBytes(raw.constData() + i, 1);
            ++i;
            continue;
        }
        // Controls and marks a reader does not see: a C1 control such as
        // NEL breaks a line in some viewers, a bidirectional mark reorders
        // what follows it.
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            escapeBytes(raw.constData() + i, length);
        else
            shown.append(raw.constData() + i, length);
        i += length;
    }
    if (shown.size() > MaxPrintableBytes) {
        shown.truncate(keptBytes);
        i = keptAt;
    }
    if (i < size)
        shown += "...[" + QByteArray::number(size - i) + " more bytes not shown]";
    return QString::fromUtf8(shown);
}

QString HeldFolder::printableName(const QString &name)
{
    return printableName(name.toUtf8());
}

HeldFolder HeldFolder::duplicate() const
{
    HeldFolder copy;
    copy.where = where;
    copy.fd = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    copy.openError = copy.fd < 0 ? (fd >= 0 ? errno : openError) : 0;
    copy.guarded = guarded;
    return copy;
}
