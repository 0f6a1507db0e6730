#include "LogFolder.h"

#include <FileBasedLogger.h>
#include <HeldFolder.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int MaxLogAgeDays = 30;

PrivateFiles::NameClaim &lastClaim()
{
    static PrivateFiles::NameClaim claim;
    return claim;
}
} // namespace

QString vantiroLogFolder()
{
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    const QString base =
        documents.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : documents.first();
    return base + QStringLiteral("/Braxel/Log/Vantiro/");
}

bool prepareLogFolder()
{
    return prepareLogFolder(vantiroLogFolder(), QDateTime::currentDateTime());
}

bool prepareLogFolder(const QString &folder, const QDateTime &now)
{
    // The logs are the user's alone: the folders made here are 0700, the log
    // folder itself is narrowed when an older start left it wider, and so
    // are the program's logs an older version wrote by the umask. What
    // another user put under a log name meanwhile goes, and the logs older
    // than 30 days ("Vantiro-" anywhere in the name) too. Another user's
    // entry at the folder's own place would keep every start from logging.
    lastClaim() = PrivateFiles::reclaimFolderName(folder, &FileBasedLogger::noteForNextLog);
    return PrivateFiles::keepLogFolder(
        folder,
        [](const QString &name) {
            return name.startsWith(QLatin1String("Vantiro-")) && name.endsWith(QLatin1String(".log"));
        },
        [](const QString &name) { return name.contains(QLatin1String("Vantiro-"), Qt::CaseSensitive); },
        MaxLogAgeDays, now, &FileBasedLogger::noteForNextLog);
}

PrivateFiles::NameClaim logFolderClaim()
{
    return lastClaim();
}

bool retryLogFolder()
{
    if (lastClaim().refused.isEmpty())
        return false;
    // Only once "Log" is the user's alone: otherwise the entry stays, and
    // that was said already.
    const HeldFolder log = HeldFolder::reach(QFileInfo(QDir::cleanPath(vantiroLogFolder())).path());
    struct stat info;
    if (!log.isValid() || ::fstat(log.descriptor(), &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    return prepareLogFolder() && !lastClaim().movedTo.isEmpty();
}
