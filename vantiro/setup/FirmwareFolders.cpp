/*
 * Builds the paths of the firmware update as plain text, and creates, empties, removes and
 * inspects the folders behind them. Removal works on a name inside a held parent folder, while the
 * checks use lstat() on the path itself, so that a link is seen as a link. An instance folder has
 * to be created first, as the other paths inside the root are derived from it.
 */
#include "FirmwareFolders.h"

#include <HeldFolder.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// cleanPath() drops a trailing slash except for the root, hence the test: "/a//b/" gives "/a/b/"
// and "/" stays "/". An empty text also becomes "/", so the "" of a failed createInstanceFolder()
// must not be passed on.
QString withSlash(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool lstatPath(const QString &path, struct stat &info)
{
    // With a trailing slash lstat() would resolve a link to its target folder, so cleanPath()
    // takes the slash off first.
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0;
}

// The folder holding `path`, reached by the link rule, and the name of
// `path` in it; invalid for "/" or nothing.
HeldFolder holderOf(const QString &path, QString *name)
{
    const QFileInfo place(QDir::cleanPath(path));
    *name = place.fileName();
    if (name->isEmpty() || !place.isAbsolute())
        return HeldFolder();
    return HeldFolder::reach(place.path());
}

} // namespace

QString FirmwareFolders::downloadRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/FWDownload/");
}

QString FirmwareFolders::configPath(const QString &instanceFolder)
{
    return withSlash(instanceFolder) + QStringLiteral("CamUpdate.cfg");
}

QString FirmwareFolders::familyFolder(const QString &instanceFolder, const QString &familyKey)
{
    return withSlash(instanceFolder) + familyKey + QLatin1Char('/');
}

QString FirmwareFolders::manualFolder(const QString &instanceFolder)
{
    return withSlash(instanceFolder) + QStringLiteral("Manual/");
}

QString FirmwareFolders::createInstanceFolder(const QString &root)
{
    // mkpath() also succeeds when root is a link to an existing folder, which isRealFolder() then
    // refuses.
    if (!QDir().mkpath(root) || !isRealFolder(root))
        return QString();
    QTemporaryDir dir(withSlash(root) + QStringLiteral("instance-XXXXXX"));
    if (!dir.isValid())
        return QString();
    // QTemporaryDir would delete the folder when it goes out of scope at the return; from here on
    // the caller has to remove it.
    dir.setAutoRemove(false);
    return withSlash(dir.path());
}

bool FirmwareFolders::removeTree(const QString &path, QStringList *kept)
{
    QString name;
    const HeldFolder holder = holderOf(path, &name);
    // A parent that does not exist means nothing is left to remove, which counts as success; other
    // errors are failures.
    if (!holder.isValid())
        return holder.errorCode() == ENOENT;
    return holder.removeTree(name, kept);
}

bool FirmwareFolders::emptyFolder(const QString &path)
{
    QString name;
    const HeldFolder holder = holderOf(path, &name);
    // The order matters: when the removal fails, level() is not reached and the result is false,
    // so leftovers are not passed off as an empty folder.
    return holder.isValid() && holder.removeTree(name) &&
           holder.level(QFile::encodeName(name), S_IRWXU).isValid();
}

bool FirmwareFolders::isRealFolder(const QString &path)
{
    struct stat info;
    return lstatPath(path, info) && S_ISDIR(info.st_mode);
}

bool FirmwareFolders::isRegularFile(const QString &path)
{
    struct stat info;
    return lstatPath(path, info) && S_ISREG(info.st_mode);
}

QString FirmwareFolders::findSpecialEntry(const QString &folder)
{
    // Hidden and System are needed for dot files and for FIFOs, sockets and devices to be listed.
    // Links are listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(QDir::cleanPath(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // The names come from an archive: what is said is made printable.
        const QString shown = HeldFolder::printableName(entry);
        struct stat info;
        if (!lstatPath(entry, info))
            return QStringLiteral("unreadable entry %1").arg(shown);
        if (S_ISDIR(info.st_mode)) {
            // A folder the walk cannot enter could hide anything.
            if (::access(QFile::encodeName(entry).constData(), R_OK | X_OK) != 0)
                return QStringLiteral("unreadable folder %1").arg(shown);
            continue;
        }
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("symbolic link %1").arg(shown);
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return QStringLiteral("device %1").arg(shown);
        if (S_ISFIFO(info.st_mode))
            return QStringLiteral("FIFO %1").arg(shown);
        if (S_ISSOCK(info.st_mode))
            return QStringLiteral("socket %1").arg(shown);
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("special file %1").arg(shown);
        // Folders have already been skipped above; they normally have a link count over 1 and
        // would be reported here wrongly.
        if (info.st_nlink > 1)
            return QStringLiteral("hard link %1").arg(shown);
    }
    return QString();
}
