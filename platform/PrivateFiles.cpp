#include "PrivateFiles.h"

#include "HeldFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How many entries a report describes, and how much of a link's target (up
// to PATH_MAX) it gives: one report stays a few kilobytes however many
// entries there were.
constexpr int NamedInReport = 10;
constexpr int MaxTargetChars = 160;

QString cut(const QString &text, int most)
{
    return text.size() <= most ? text : text.left(most) + QStringLiteral("...");
}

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

// `path` made as PrivateFiles::makeFolder() makes it, and held; invalid when
// no folder is there afterwards.
HeldFolder madeFolder(const QString &path)
{
    QString parentPath;
    QByteArray name;
    if (!splitLast(path, &parentPath, &name))
        return path.isEmpty() ? HeldFolder() : HeldFolder::reach(path);
    // Level by level from held folders: a level swapped for a link after it
    // was made or checked leads nowhere else.
    const HeldFolder parent = HeldFolder::reach(parentPath, 0700);
    bool link = false;
    HeldFolder folder = parent.level(name, 0700, &link);
    if (folder.isValid()) {
        // An older start may have left it wider; someone else's folder stays
        // as it is.
        folder.narrow();
        return folder;
    }
    // A link there leads where it was pointed, and what it leads to keeps its
    // mode.
    return link ? parent.through(name) : HeldFolder();
}

// Why `path` (absolute, clean) is not reached as HeldFolder::reach() reaches
// it: the first level that is not, and why; empty when it is reached. Only a
// missing level sets *missing (a later start may make it).
QString whyNotReached(const QString &path, bool *missing)
{
    *missing = false;
    if (HeldFolder::reach(path).isValid())
        return QString();
    QString above = QStringLiteral("/");
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const QString level = (above == QLatin1String("/") ? QString() : above) + QLatin1Char('/') + name;
        const HeldFolder reached = HeldFolder::reach(level);
        if (reached.isValid()) {
            above = level;
            continue;
        }
        const HeldFolder holder = HeldFolder::reach(above);
        const QByteArray native = QFile::encodeName(name);
        struct stat info;
        struct stat holderInfo;
        // The names of the way may be other users' (a folder he named): a
        // text holds them only made printable.
        const QString shownLevel = HeldFolder::printableName(level);
        if (!holder.isValid() || ::fstat(holder.descriptor(), &holderInfo) != 0)
            return QStringLiteral("%1 cannot be reached (%2)")
                .arg(HeldFolder::printableName(above),
                     QString::fromLocal8Bit(std::strerror(holder.errorCode())));
        if (::fstatat(holder.descriptor(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            *missing = errno == ENOENT;
            return QStringLiteral("%1 %2").arg(
                shownLevel, *missing ? QStringLiteral("is missing")
                                     : QStringLiteral("cannot be checked (%1)")
                                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        const bool othersMayChangeHolder = (holderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != ::geteuid() && info.st_uid != 0)
                return QStringLiteral("%1 is a link of another user's (uid %2)")
                    .arg(shownLevel)
                    .arg(info.st_uid);
            if (othersMayChangeHolder)
                return QStringLiteral("%1 is a link in a folder others may change (mode %2)")
                    .arg(shownLevel)
                    .arg(holderInfo.st_mode & 07777, 4, 8, QLatin1Char('0'));
            return QStringLiteral("%1 is a link that leads nowhere it may (%2)")
                .arg(shownLevel, QString::fromLocal8Bit(std::strerror(reached.errorCode())));
        }
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1 is not a folder").arg(shownLevel);
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return QStringLiteral("%1 is a folder of another user's (uid %2)")
                .arg(shownLevel)
                .arg(info.st_uid);
        return QStringLiteral("%1 cannot be opened (%2)")
            .arg(shownLevel, QString::fromLocal8Bit(std::strerror(reached.errorCode())));
    }
    return QString();
}

// A folder of this user's in which nobody else may put, remove or rename
// anything.
bool isPrivate(const HeldFolder &folder)
{
    struct stat info;
    return folder.isValid() && ::fstat(folder.descriptor(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

bool PrivateFiles::makeFolder(const QString &path)
{
    return isPrivate(madeFolder(path));
}

bool PrivateFiles::keepLogFolder(const QString &folder, const std::function<bool(const QString &name)> &isLog,
                                 const std::function<bool(const QString &name)> &expires, int keepDays,
                                 const QDateTime &now, const std::function<void(const QString &text)> &report)
{
    const HeldFolder held = madeFolder(folder);
    if (!isPrivate(held))
        return false;
    // Nobody else may change the folder now: what is looked at here is what
    // is removed, narrowed or kept. Every one removed is counted; only the
    // first few are described.
    int removedCount = 0;
    QStringList removed;
    const QStringList names = held.entryNames();
    for (const QString &name : names) {
        if (!(isLog && isLog(name)) && !(expires && expires(name)))
            continue;
        const QByteArray native = QFile::encodeName(name);
        struct stat info;
        if (::fstatat(held.descriptor(), native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
            continue;
        const bool described = removed.size() < NamedInReport;
        QString what = QStringLiteral("not a plain file");
        if (described && S_ISLNK(info.st_mode)) {
            // The target by its bytes, as another user wrote it.
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(held.descriptor(), native.constData(), target, sizeof target);
            what = QStringLiteral("a link to %1")
                       .arg(length > 0 ? cut(HeldFolder::printableName(QByteArray(target, int(length))),
                                             MaxTargetChars)
                                       : QStringLiteral("?"));
        }
        if (!held.removeFile(name))
            continue;
        ++removedCount;
        if (described)
            removed << QStringLiteral("%1 (%2)").arg(HeldFolder::printableName(native), what);
    }
    if (removedCount > 0 && report)
        report(
            QStringLiteral("PrivateFiles::keepLogFolder ; %1 ; removed what stood there under log names and "
                           "was no plain file, %2")
                .arg(HeldFolder::printableName(held.path()),
                     HeldFolder::boundedPrintableList(removed, removedCount, NamedInReport)));
    // What else another user left in it while it was open is his to change
    // through a descriptor he kept: set aside, it stands at no log's name.
    const QList<HeldFolder::MovedAside> moved = held.moveOthersAside();
    if (!moved.isEmpty() && report) {
        QStringList movedNames;
        for (const HeldFolder::MovedAside &entry : moved)
            movedNames << QStringLiteral("%1 (uid %2) to %3")
                              .arg(HeldFolder::printableName(entry.nativeName))
                              .arg(entry.owner)
                              .arg(HeldFolder::printableName(entry.nativeNewName));
        report(
            QStringLiteral("PrivateFiles::keepLogFolder ; %1 ; entries of other users moved aside, %2")
                .arg(HeldFolder::printableName(held.path()), HeldFolder::boundedPrintableList(movedNames)));
    }
    if (isLog) {
        QStringList linked;
        held.narrowFiles(isLog, &linked);
        if (!linked.isEmpty() && report)
            report(QStringLiteral("PrivateFiles::keepLogFolder ; %1 ; not narrowed, as they have other names "
                                  "too (hard links), %2")
                       .arg(HeldFolder::printableName(held.path()),
                            HeldFolder::boundedList(linked, -1, NamedInReport)));
    }
    if (!expires)
        return true;
    // Age in calendar days from the last change to now. A file that cannot
    // be removed is left for the next start.
    const QList<HeldFolder::Entry> files = held.files();
    for (const HeldFolder::Entry &entry : files) {
        if (expires(entry.name) && QDateTime::fromMSecsSinceEpoch(entry.modifiedMs).daysTo(now) > keepDays)
            held.removeFile(entry.name);
    }
    return true;
}

PrivateFiles::NameClaim PrivateFiles::reclaimFolderName(const QString &folder,
                                                       const std::function<void(const QString &text)> &report)
{
    NameClaim claim;
    QString parentPath;
    QByteArray name;
    if (!splitLast(folder, &parentPath, &name))
        return claim;
    const HeldFolder parent = HeldFolder::reach(parentPath);
    // As the reports show it.
    const QString at = HeldFolder::printableName(parent.filePath(QFile::decodeName(name)));
    if (!parent.isValid()) {
        // Another user's folder or link on the way keeps every start from
        // logging as surely as one at the folder's own place; a level not
        // made yet is made with the folder.
        bool missing = false;
        const QString why = whyNotReached(QDir::cleanPath(parentPath), &missing);
        if (!missing && !why.isEmpty()) {
            claim.unreached = why;
            if (report)
                report(QStringLiteral(
                           "PrivateFiles::reclaimFolderName ; %1 cannot be reached: %2; nothing of ours "
                           "is made or written there")
                           .arg(at, why));
        }
        return claim;
    }
    struct stat info;
    if (::fstatat(parent.descriptor(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        info.st_uid == ::geteuid() || info.st_uid == 0)
        return claim;
    const QString kind = S_ISDIR(info.st_mode)   ? QStringLiteral("a folder")
                         : S_ISLNK(info.st_mode) ? QStringLiteral("a link")
                                                 : QStringLiteral("a file");
    QStringList stuck;
    const QList<HeldFolder::MovedAside> moved =
        parent.moveOthersAside([&name](const QString &entry) { return QFile::encodeName(entry) == name; }, &stuck);
    if (!moved.isEmpty()) {
        claim.movedTo = parent.filePath(moved.first().newName);
        claim.owner = moved.first().owner;
        if (report)
            report(QStringLiteral(
                       "PrivateFiles::reclaimFolderName ; %1 was %2 of another user's (uid %3), moved "
                       "aside to %4; the folder is made there anew")
                       .arg(at, kind)
                       .arg(claim.owner)
                       .arg(HeldFolder::printableName(claim.movedTo)));
        return claim;
    }
    claim.owner = uint(info.st_uid);
    claim.refused = stuck.isEmpty() ? QStringLiteral("it cannot be moved aside")
                                    : stuck.first().mid(stuck.first().indexOf(QLatin1String(": ")) + 2);
    if (report)
        report(QStringLiteral("PrivateFiles::reclaimFolderName ; %1 is %2 of another user's (uid %3) and stays "
                              "(%4): nothing of ours is made or written there")
                   .arg(at, kind)
                   .arg(claim.owner)
                   .arg(claim.refused));
    return claim;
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
