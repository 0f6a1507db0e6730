/*
 * Turns a configured path, or the program's own folder when that path is blank, into the path of a
 * program to launch detached. find() walks the list from candidates() and asks only that a place
 * exists; start() applies the stricter isRunnable() itself, so a found path can still be refused.
 * The folder override is the one shared state, guarded by a mutex.
 */
#include "IpUtilityLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace {
QMutex folderMutex;
// Hands out the shared string itself, so callers hold folderMutex for as long as they use the
// reference.
QString &folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

void IpUtilityLauncher::setProgramFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    folderOverride() = folder;
}

QString IpUtilityLauncher::programFolder()
{
    {
        QMutexLocker lock(&folderMutex);
        // The returned copy is made before the lock is released.
        if (!folderOverride().isEmpty())
            return folderOverride();
    }
    return QCoreApplication::applicationDirPath();
}

QStringList IpUtilityLauncher::candidates(const QString &configuredPath)
{
    const QString configured = configuredPath.trimmed();
    if (!configured.isEmpty())
        return {QDir::cleanPath(configured)};
    const QString folder = programFolder();
    return {QDir::cleanPath(folder + QStringLiteral("/InstallShield/release/") + programName()),
            QDir::cleanPath(folder + QLatin1Char('/') + programName())};
}

QString IpUtilityLauncher::find(const QString &configuredPath, QString *lastTried)
{
    const QStringList places = candidates(configuredPath);
    // Set before the search, so it names the last candidate even when an earlier one is found.
    if (lastTried)
        *lastTried = places.isEmpty() ? QString() : places.last();
    for (const QString &place : places) {
        // A relative path would be looked up in the working directory.
        if (QDir::isAbsolutePath(place) && QFileInfo::exists(place))
            return place;
    }
    return QString();
}

bool IpUtilityLauncher::isRunnable(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isExecutable();
}

bool IpUtilityLauncher::start(const QString &path, qint64 *pid)
{
    if (!isRunnable(path))
        return false;
    const QFileInfo info(path);
    return QProcess::startDetached(info.absoluteFilePath(), QStringList(), info.absolutePath(), pid);
}
