#include "CheckedFolder.h"

#include "FolderAcl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isOurs(uid_t owner)
{
    return owner == ::geteuid();
}

// Whether the group has the user as its only member (a group of one's own,
// as Debian makes for every account), found from the group and account
// tables; a group that is not there is not the user's alone. Asked seldom,
// answers kept.
bool groupIsUsersAlone(gid_t gid)
{
    static QBasicMutex mutex;
    static QHash<gid_t, bool> known;
    QMutexLocker lock(&mutex);
    const auto found = known.constFind(gid);
    if (found != known.constEnd())
        return found.value();
    const uid_t uid = ::geteuid();
    bool alone = false;
    std::vector<char> buffer(16384);
    struct passwd account;
    struct passwd *own = nullptr;
    struct group group;
    struct group *entry = nullptr;
    if (::getpwuid_r(uid, &account, buffer.data(), buffer.size() / 2, &own) == 0 && own &&
        ::getgrgid_r(gid, &group, buffer.data() + buffer.size() / 2, buffer.size() / 2, &entry) == 0 &&
        entry) {
        bool member = own->pw_gid == gid;
        alone = true;
        for (char **name = entry->gr_mem; name && *name; ++name) {
            if (std::strcmp(*name, own->pw_name) != 0)
                alone = false;
            else
                member = true;
        }
        // Nobody else has it as the group of their account.
        ::setpwent();
        while (const struct passwd *other = ::getpwent()) {
            if (other->pw_gid == gid && other->pw_uid != uid)
                alone = false;
        }
        ::endpwent();
        alone = alone && member;
    }
    known.insert(gid, alone);
    return alone;
}

// Why someone besides the user and root may add, rename or remove entries
// of the folder `fd` holds (`info` its fstat), naming `path`; empty when
// nobody may. An ACL naming another user or group with write opens it
// whatever its mode shows (its group bits are then the ACL's mask).
QString openToOthers(int fd, const struct stat &info, const QString &path)
{
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("%1 may be changed by every user (mode %2)").arg(path, modeText(info.st_mode));
    const QString acl = FolderAcl::writeProblem(fd, path);
    if (!acl.isEmpty())
        return acl;
    if ((info.st_mode & S_IWGRP) && !groupIsUsersAlone(info.st_gid))
        return QStringLiteral("%1 may be changed by the members of group %2 (mode %3)")
            .arg(path)
            .arg(info.st_gid)
            .arg(modeText(info.st_mode));
    return QString();
}

// Why nobody but the user and root may not be trusted to leave the entries
// of this folder (held by `fd`, `info` its fstat) as they are; empty when
// they may.
QString levelProblem(int fd, const struct stat &info, const QString &path)
{
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (!HeldFolder::isOursOrRoots(info.st_uid, &info))
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
    // In a sticky folder nobody renames or removes what is not theirs.
    if (info.st_mode & S_ISVTX)
        return QString();
    return openToOthers(fd, info, path);
}

// The mode of the entry held by an O_PATH descriptor, changed on that very entry.
bool changeMode(int fd, mode_t mode)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::chmod(self, mode) == 0;
}

// One name of the way, as its bytes, and whether it is one of the program's
// own levels.
struct Step
{
    QByteArray name;
    bool own = false;
};

QList<Step> stepsOf(const QByteArray &path, bool own)
{
    QList<Step> steps;
    const QList<QByteArray> names = path.split('/');
    for (const QByteArray &name : names) {
        if (!name.isEmpty())
            steps << Step{name, own};
    }
    return steps;
}

// The way to where a link read at `real` (the folder holding it, links
// resolved; "" for "/") leads, "." and ".." taken by their names as a clean
// path takes them, by the bytes of the target (a name that is no UTF-8 too).
QList<Step> wayOfLink(const QByteArray &real, const QByteArray &target)
{
    QList<QByteArray> names;
    const QByteArray whole = target.startsWith('/') ? target : real + '/' + target;
    for (const QByteArray &name : whole.split('/')) {
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (!names.isEmpty())
                names.removeLast();
            continue;
        }
        names << name;
    }
    QList<Step> way;
    for (const QByteArray &name : qAsConst(names))
        way << Step{name, false};
    return way;
}

// A path (or a name) as a problem text may hold it.
QString shown(const QByteArray &path)
{
    return HeldFolder::printableName(path);
}

QString shown(const QString &path)
{
    return HeldFolder::printableName(path);
}

// Removes the links of other users directly in `folder` (a folder of ours
// only we may change now), each by the bytes of its name as listed; their
// paths are added to *removed, made printable. One not removed is moved
// aside with the other entries.
void removeForeignLinks(const HeldFolder &folder, const QByteArray &path, QStringList *removed)
{
    const QList<QByteArray> names = folder.nativeEntryNames();
    for (const QByteArray &native : names) {
        struct stat info;
        if (::fstatat(folder.descriptor(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode) && !HeldFolder::isOursOrRoots(info.st_uid) &&
            ::unlinkat(folder.descriptor(), native.constData(), 0) == 0)
            *removed << shown(path + '/' + native);
    }
}
} // namespace

CheckedFolder CheckedFolder::reach(const QString &base, const QString &own, bool make)
{
    const QString cleanBase = QDir::cleanPath(base);
    const QString cleanOwn = QDir::cleanPath(own);
    const QString where = own.isEmpty() ? cleanBase : cleanBase + QLatin1Char('/') + cleanOwn;
    if (!cleanBase.startsWith(QLatin1Char('/'))) {
        CheckedFolder result;
        result.where = where;
        result.why = QStringLiteral("%1 is not an absolute path").arg(shown(base));
        return result;
    }
    if (!own.isEmpty()) {
        if (cleanOwn.startsWith(QLatin1Char('/')) || cleanOwn == QLatin1String("..") ||
            cleanOwn.startsWith(QLatin1String("../"))) {
            CheckedFolder result;
            result.where = where;
            result.why = QStringLiteral("%1 does not lie below %2").arg(shown(own), shown(base));
            return result;
        }
    }
    CheckedFolder result =
        walk(QFile::encodeName(cleanBase), own.isEmpty() ? QByteArray() : QFile::encodeName(cleanOwn), make);
    result.where = where;
    return result;
}

CheckedFolder CheckedFolder::lookNative(const QByteArray &nativePath)
{
    if (!nativePath.startsWith('/')) {
        CheckedFolder result;
        result.where = QFile::decodeName(nativePath);
        result.why = QStringLiteral("%1 is not an absolute path").arg(shown(nativePath));
        return result;
    }
    // Its names as the bytes they are: a name that is no UTF-8 does not
    // decode into one that names nothing (or is too long). Cleaned as a
    // path is, "." and ".." by their names.
    QByteArray clean;
    for (const Step &step : wayOfLink(QByteArray(), nativePath))
        clean += '/' + step.name;
    if (clean.isEmpty())
        clean = "/";
    CheckedFolder result = walk(clean, QByteArray(), false);
    result.where = QFile::decodeName(clean);
    return result;
}

CheckedFolder CheckedFolder::walk(const QByteArray &base, const QByteArray &own, bool make)
{
    CheckedFolder result;
    QList<Step> pending = stepsOf(base, false) + stepsOf(own, true);
    HeldFolder current = HeldFolder::open(QStringLiteral("/"));
    // The path of `current`, links resolved ("" for "/"), as its bytes: the
    // names of the levels are other users' too, and a problem text shows
    // them only made printable.
    QByteArray real;
    int linksLeft = MaxLinks;
    const auto fail = [&result](const QString &problem) {
        result.why = problem;
        result.held = HeldFolder();
        return std::move(result);
    };
    struct stat info;
    if (!current.isValid() || ::fstat(current.descriptor(), &info) != 0)
        return fail(QStringLiteral("/ cannot be opened: %1").arg(errnoText(errno)));
    QString problem = levelProblem(current.descriptor(), info, QStringLiteral("/"));
    if (!problem.isEmpty())
        return fail(problem);

    while (!pending.isEmpty()) {
        const Step step = pending.takeFirst();
        const QByteArray &native = step.name;
        const QByteArray nativePath = real + '/' + native;
        const QString path = shown(nativePath);
        const int at = current.descriptor();
        bool present = ::fstatat(at, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!present && errno != ENOENT)
            return fail(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
        // Another user's link in a folder of ours: left from a time the
        // folder was open to them, never followed.
        if (present && step.own && S_ISLNK(info.st_mode) && !HeldFolder::isOursOrRoots(info.st_uid)) {
            if (!make)
                return fail(
                    QStringLiteral("%1 is a link of another user's (uid %2)").arg(path).arg(info.st_uid));
            if (!current.removeFileIf(QFile::decodeName(native), quint64(info.st_dev), quint64(info.st_ino)))
                return fail(QStringLiteral("%1, a link of another user's, cannot be removed: %2")
                                .arg(path, errnoText(errno)));
            result.removed << path;
            present = false;
        }
        if (!present) {
            // Made only in a folder of ours; one made meanwhile by us is taken.
            struct stat holder;
            if (!make || ::fstat(at, &holder) != 0 || !isOurs(holder.st_uid))
                return fail(QStringLiteral("%1 is missing").arg(path));
            if (::mkdirat(at, native.constData(), 0700) != 0 && errno != EEXIST)
                return fail(QStringLiteral("%1 cannot be made: %2").arg(path, errnoText(errno)));
            if (::fstatat(at, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return fail(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat holder;
            if (::fstat(at, &holder) != 0)
                return fail(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
            if (!HeldFolder::isOursOrRoots(info.st_uid, &holder))
                return fail(
                    QStringLiteral("%1 is a link of another user's (uid %2)").arg(path).arg(info.st_uid));
            // Whoever may add a name to its folder may have moved a link of
            // ours there, also in a sticky folder such as /tmp.
            if (!openToOthers(at, holder, real.isEmpty() ? QStringLiteral("/") : shown(real)).isEmpty())
                return fail(QStringLiteral("%1 is a link in a folder others may change").arg(path));
            if (--linksLeft < 0)
                return fail(QStringLiteral("%1: too many links").arg(path));
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(at, native.constData(), target, sizeof target);
            if (length <= 0 || length >= ssize_t(sizeof target))
                return fail(QStringLiteral("%1, a link, cannot be read").arg(path));
            // Its folder only the user or root may change: the link stays
            // what was read. The way goes on from where it leads, the
            // levels still to come keeping their kind; the folder a link at
            // one of the own levels leads to is the program's own.
            QList<Step> way = wayOfLink(real, QByteArray(target, int(length)));
            if (step.own && !way.isEmpty())
                way.last().own = true;
            pending = way + pending;
            current = HeldFolder::open(QStringLiteral("/"));
            real.clear();
            if (!current.isValid())
                return fail(QStringLiteral("/ cannot be opened: %1").arg(errnoText(errno)));
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return fail(QStringLiteral("%1 is not a folder").arg(path));
        HeldFolder next = current.level(native);
        if (!next.isValid() || ::fstat(next.descriptor(), &info) != 0)
            return fail(QStringLiteral("%1 cannot be opened: %2").arg(path, errnoText(next.errorCode())));
        if (step.own) {
            if (!isOurs(info.st_uid))
                return fail(QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid));
            if (make) {
                if (!next.narrow())
                    return fail(QStringLiteral("%1 cannot be narrowed: %2").arg(path, errnoText(errno)));
                if (::fstat(next.descriptor(), &info) != 0)
                    return fail(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
            }
        }
        problem = levelProblem(next.descriptor(), info, path);
        if (!problem.isEmpty())
            return fail(problem);
        if (step.own && make) {
            removeForeignLinks(next, nativePath, &result.removed);
            // Narrowed above: what another user left in it stays where he
            // put it, and is his to change through a descriptor he kept.
            QStringList stuck;
            const QList<HeldFolder::MovedAside> moved = next.moveOthersAside({}, &stuck);
            for (const HeldFolder::MovedAside &entry : moved)
                result.aside << QStringLiteral("%1/%2 (uid %3) to %4")
                                    .arg(path, shown(entry.nativeName))
                                    .arg(entry.owner)
                                    .arg(shown(entry.nativeNewName));
            if (!stuck.isEmpty())
                return fail(QStringLiteral("%1 holds entries of other users that cannot be moved aside, %2")
                                .arg(path, HeldFolder::boundedPrintableList(stuck)));
        } else if (step.own) {
            QStringList unseen;
            const QList<QByteArray> others = next.nativeOthersEntries({}, &unseen);
            QStringList othersShown;
            for (const QByteArray &other : others)
                othersShown << shown(other);
            if (!othersShown.isEmpty())
                return fail(QStringLiteral("%1 holds entries of other users, %2")
                                .arg(path, HeldFolder::boundedPrintableList(othersShown)));
            if (!unseen.isEmpty())
                return fail(QStringLiteral("%1 holds entries that cannot be looked at, %2")
                                .arg(path, HeldFolder::boundedPrintableList(unseen)));
        }
        current = std::move(next);
        real = nativePath;
    }
    result.ownLevel = !own.isEmpty() && make;
    result.held = std::move(current);
    return result;
}

QStringList CheckedFolder::changesSaid() const
{
    QStringList said;
    if (!removed.isEmpty())
        said << QStringLiteral("links of other users removed, %1")
                    .arg(HeldFolder::boundedPrintableList(removed));
    if (!aside.isEmpty())
        said << QStringLiteral("entries of other users moved aside, %1")
                    .arg(HeldFolder::boundedPrintableList(aside));
    return said;
}

CheckedFolder CheckedFolder::look(const QString &path)
{
    return reach(path, QString(), false);
}

QString CheckedFolder::othersMayChange(int fd, const QString &path)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno));
    return openToOthers(fd, info, path);
}

bool CheckedFolder::checkFile(const QString &name, int options, QString *problem, QString *setAside) const
{
    const auto refuse = [problem](const QString &text) {
        if (problem)
            *problem = text;
        return false;
    };
    const QByteArray native = QFile::encodeName(name);
    // As a problem text holds it.
    const QString path = shown(filePath(name));
    if (!isValid())
        return refuse(why.isEmpty() ? QStringLiteral("%1: the folder is not checked").arg(path) : why);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return refuse(QStringLiteral("%1 is not a file name").arg(shown(name)));
    const int fd = held.descriptor();
    struct stat info;
    if ((options & SetAsideLinked) && ownLevel &&
        ::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        isOurs(info.st_uid) && info.st_nlink != 1) {
        // The name is the program's, in a folder only the user may change;
        // the file may be one the user shares under its other name: it is
        // neither changed nor used, but kept whole beside it.
        const QString movedTo = held.moveAside(name);
        if (movedTo.isEmpty())
            return refuse(QStringLiteral("%1 has %2 names (hard links) and cannot be moved aside: %3")
                              .arg(path)
                              .arg(info.st_nlink)
                              .arg(errnoText(errno)));
        if (setAside)
            *setAside = filePath(movedTo);
    }
    if (::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return refuse(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
        if (!(options & Create))
            return true;
        const int made = held.createFile(name, 0600);
        if (made < 0 && errno != EEXIST)
            return refuse(QStringLiteral("%1 cannot be made: %2").arg(path, errnoText(errno)));
        if (made >= 0)
            ::close(made);
        // Made now, or by ourselves meanwhile: judged as it stands.
        if (::fstatat(fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return refuse(QStringLiteral("%1 cannot be checked: %2").arg(path, errnoText(errno)));
    }
    if (S_ISLNK(info.st_mode))
        return refuse(QStringLiteral("%1 is a link").arg(path));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("%1 is not a plain file").arg(path));
    if (!isOurs(info.st_uid))
        return refuse(QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid));
    if (info.st_nlink != 1)
        return refuse(QStringLiteral("%1 has %2 names (hard links)").arg(path).arg(info.st_nlink));
    if ((options & Narrow) && (info.st_mode & (S_IRWXG | S_IRWXO))) {
        // The file itself held: what was checked is what is changed.
        const int file = ::openat(fd, native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat again;
        const bool same = file >= 0 && ::fstat(file, &again) == 0 && again.st_dev == info.st_dev &&
                          again.st_ino == info.st_ino;
        const bool narrowed = same && changeMode(file, again.st_mode & S_IRWXU);
        const int error = errno;
        if (file >= 0)
            ::close(file);
        if (!narrowed)
            return refuse(QStringLiteral("%1 cannot be narrowed: %2").arg(path, errnoText(error)));
    }
    return true;
}

bool CheckedFolder::checkDatabaseFile(const QString &name, QString *problem, QStringList *setAside) const
{
    const int asideOption = setAside ? SetAsideLinked : CheckOnly;
    QString movedTo;
    if (!checkFile(name, Create | Narrow | asideOption, problem, &movedTo))
        return false;
    if (!movedTo.isEmpty())
        *setAside << movedTo;
    for (const char *side : {"-journal", "-wal", "-shm"}) {
        const QString sideName = name + QLatin1String(side);
        // A journal left beside a database moved aside belongs to it, and
        // would be played into the new one.
        if (!movedTo.isEmpty() && held.contains(sideName)) {
            const QString sideTo = QFileInfo(movedTo).fileName() + QLatin1String(side);
            if (held.moveAside(sideName, sideTo).isEmpty()) {
                if (problem)
                    *problem = QStringLiteral("%1 cannot be moved aside with its database: %2")
                                   .arg(shown(filePath(sideName)), errnoText(errno));
                return false;
            }
            *setAside << filePath(sideTo);
            continue;
        }
        QString sideMoved;
        if (!checkFile(sideName, Narrow | asideOption, problem, &sideMoved))
            return false;
        if (!sideMoved.isEmpty())
            *setAside << sideMoved;
    }
    return true;
}
