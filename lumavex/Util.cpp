#include "Util.h"

#include <CheckedFolder.h>
#include <EventWait.h>
#include <FileBasedLogger.h>
#include <PrivateFiles.h>
#include <Scribora.h>

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>

namespace {
constexpr int MaxLogAgeDays = 30;
constexpr int DefaultLogLevel = 4;
const char ModuleName[] = "Lumavex";

// -2: not registered yet; -1: refused by the log library.
constexpr int Unregistered = -2;
std::atomic<int> logModule{Unregistered};
std::atomic<bool> logClosed{false};
QBasicMutex registerMutex;

QBasicMutex settingPathMutex;
QString settingPath;

int moduleIndex()
{
    int index = logModule.load(std::memory_order_acquire);
    if (index != Unregistered)
        return index;
    // Two threads logging first at once register the name only once.
    QMutexLocker lock(&registerMutex);
    index = logModule.load(std::memory_order_acquire);
    if (index == Unregistered) {
        index = Scribora::getSysScribora()->registerLoggedModule(QString::fromLatin1(ModuleName));
        logModule.store(index, std::memory_order_release);
    }
    return index;
}
} // namespace

QString Util::settingPathFor(const QString &appLocalDataFolder)
{
    if (appLocalDataFolder.isEmpty())
        return QString();
    QStringList parts = appLocalDataFolder.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    parts.last() = QStringLiteral("Vantiro");
    return parts.join(QLatin1Char('/')) + QStringLiteral("/Vantiro.ini");
}

QString Util::getSystemSettingPath()
{
    QMutexLocker lock(&settingPathMutex);
    if (!settingPath.isEmpty())
        return settingPath;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString path = settingPathFor(location);
    if (path.isEmpty()) {
        lock.unlock();
        writeLog(2, QStringLiteral("%1 ; this ini path is error! [%2]")
                        .arg(QStringLiteral("Util::getSystemSettingPath"), location));
        return QString();
    }
    settingPath = path;
    return settingPath;
}

bool Util::settingFileUsable()
{
    const QString path = getSystemSettingPath();
    const QFileInfo file(path);
    return !path.isEmpty() &&
           CheckedFolder::look(file.path()).checkFile(file.fileName(), CheckedFolder::CheckOnly);
}

void Util::loadLogLevel()
{
    int level = DefaultLogLevel;
    const QString path = getSystemSettingPath();
    if (settingFileUsable()) {
        QSettings settings(path, QSettings::IniFormat);
        level = settings.value(QStringLiteral("Setting/LogLevel"), DefaultLogLevel).toInt();
    }
    level = qBound(int(Scribora::LogFatal), level, int(Scribora::LogDetailMsg));
    Scribora::getSysScribora()->setLogLevel(Scribora::LogLevel(level));
}

QString Util::logFolder()
{
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    const QString base =
        documents.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : documents.first();
    return base + QStringLiteral("/Braxel/Log/") + QLatin1String(ModuleName) + QLatin1Char('/');
}

QString Util::logFilePattern()
{
    return logFolder() + QLatin1String(ModuleName) + QStringLiteral("YYMMDD-999.log");
}

bool Util::removeOldLogFiles()
{
    return removeOldLogFiles(logFolder(), QDateTime::currentDateTime());
}

bool Util::removeOldLogFiles(const QString &folder, const QDateTime &now)
{
    // The logs are the user's alone: 0700 folders, an older wider one
    // narrowed, and the logs an older version wrote by the umask too. What
    // another user put under a log name meanwhile goes; so do the logs older
    // than 30 days, in calendar days (local time) from the last change.
    // Another user's entry at the folder's own place would keep every start
    // from logging: moved aside once "Log" is ours alone, said in the log.
    PrivateFiles::reclaimFolderName(folder, &FileBasedLogger::noteForNextLog);
    return PrivateFiles::keepLogFolder(
        folder,
        [](const QString &name) {
            return name.startsWith(QLatin1String(ModuleName)) && name.endsWith(QLatin1String(".log"));
        },
        [](const QString &name) { return name.contains(QLatin1String(ModuleName), Qt::CaseSensitive); },
        MaxLogAgeDays, now, &FileBasedLogger::noteForNextLog);
}

void Util::writeLog(int level, const QString &text)
{
    if (logClosed.load(std::memory_order_acquire))
        return;
    const int index = moduleIndex();
    if (index < 0 || level < int(Scribora::LogFatal) || level > int(Scribora::LogDetailMsg))
        return;
    Scribora::getSysScribora()->logText(index, Scribora::LogLevel(level), text);
}

void Util::closeLog()
{
    logClosed.store(true, std::memory_order_release);
}

bool Util::waitMs(int ms)
{
    return EventWait::waitMs(ms);
}

void Util::resetForTests()
{
    logModule.store(Unregistered, std::memory_order_release);
    logClosed.store(false, std::memory_order_release);
    QMutexLocker lock(&settingPathMutex);
    settingPath.clear();
}
