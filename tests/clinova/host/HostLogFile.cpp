/*
 * Points the process-wide Scribora at a log file in the host's folder and reads back the lines of
 * the log files found there, optionally filtered by a text.
 */
#include "HostLogFile.h"

#include <AutoSerialFileLogger.h>
#include <Scribora.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString HostLogFile::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Braxel/Log/Host/");
}

void HostLogFile::start()
{
    QDir().mkpath(folder());
    // Static, so a repeated start hands over the same logger again instead of creating a second
    // one.
    static auto *logger = new AutoSerialFileLogger(folder() + QStringLiteral("Host-YYMMDD-999.log"));
    Scribora *log = Scribora::getSysScribora();
    // Logging is stopped while the logger and level change, and started again once both are set.
    log->stopLog();
    log->setLogger(logger);
    log->setLogLevel(Scribora::LogDetailMsg);
    log->startLog();
}

QStringList HostLogFile::lines(const QString &part)
{
    QStringList result;
    // Sorted by name, so lines come file by file in that order; a file that cannot be opened is
    // skipped.
    const QStringList names =
        QDir(folder()).entryList({QStringLiteral("Host-*.log")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(QDir(folder()).filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString &line :
             QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (part.isEmpty() || line.contains(part))
                result << line;
        }
    }
    return result;
}
