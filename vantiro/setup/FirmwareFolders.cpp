#include "FirmwareFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString withSlash(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool lstatPath(const QString &path, struct stat &info)
{
    return ::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &info) == 0;
}

// Opens up folders below path (never through links) so that a tree extracted
// with read-only folder modes can still be deleted.
void makeFoldersWritable(const QString &path)
{
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    ::chmod(QFile::encodeName(path).constData(), S_IRWXU);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat info;
        if (lstatPath(entry, info) && S_ISDIR(info.st_mode))
            ::chmod(QFile::encodeName(entry).constData(), S_IRWXU);
    }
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
    if (!QDir().mkpath(root) || !isRealFolder(root))
        return QString();
    QTemporaryDir dir(withSlash(root) + QStringLiteral("instance-XXXXXX"));
    if (!dir.isValid())
        return QString();
    dir.setAutoRemove(false);
    return withSlash(dir.path());
}

bool FirmwareFolders::removeTree(const QString &path)
{
    struct stat info;
    if (!lstatPath(path, info))
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return QFile::remove(QDir::cleanPath(path));
    makeFoldersWritable(QDir::cleanPath(path));
    // removeRecursively() deletes links found inside without following them.
    return QDir(QDir::cleanPath(path)).removeRecursively();
}

bool FirmwareFolders::emptyFolder(const QString &path)
{
    return removeTree(path) && QDir().mkpath(QDir::cleanPath(path)) && isRealFolder(path);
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
    QDirIterator it(QDir::cleanPath(folder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat info;
        if (!lstatPath(entry, info))
            return QStringLiteral("unreadable entry %1").arg(entry);
        if (S_ISDIR(info.st_mode)) {
            // A folder the walk cannot enter could hide anything.
            if (::access(QFile::encodeName(entry).constData(), R_OK | X_OK) != 0)
                return QStringLiteral("unreadable folder %1").arg(entry);
            continue;
        }
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("symbolic link %1").arg(entry);
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return QStringLiteral("device %1").arg(entry);
        if (S_ISFIFO(info.st_mode))
            return QStringLiteral("FIFO %1").arg(entry);
        if (S_ISSOCK(info.st_mode))
            return QStringLiteral("socket %1").arg(entry);
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("special file %1").arg(entry);
        if (info.st_nlink > 1)
            return QStringLiteral("hard link %1").arg(entry);
    }
    return QString();
}
