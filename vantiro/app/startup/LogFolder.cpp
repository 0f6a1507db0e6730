#include "LogFolder.h"

#include <PrivateFiles.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
constexpr int MaxLogAgeDays = 30;
}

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
    // The logs are the user's alone: the folders made here are 0700, and the
    // log folder itself is narrowed when an older start left it wider.
    PrivateFiles::makeFolder(folder);
    // So are the program's logs an older version wrote by the umask.
    PrivateFiles::narrowFiles(folder, [](const QString &name) {
        return name.startsWith(QLatin1String("Vantiro-")) && name.endsWith(QLatin1String(".log"));
    });
    QDir dir(folder);
    // Age in calendar days from the last change to now. A file that cannot be
    // deleted is left for the next start.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        if (file.lastModified().daysTo(now) > MaxLogAgeDays &&
            file.fileName().contains(QLatin1String("Vantiro-"), Qt::CaseSensitive))
            QFile::remove(file.absoluteFilePath());
    }
    return true;
}
