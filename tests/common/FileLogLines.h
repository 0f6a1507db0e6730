#pragma once

// The process-wide log written to a file the way the programs write theirs
// (Scribora's file logger, every level), and its lines read back: a test can
// then see a line no code of the program wrote, such as one a name with a
// line break in it would add. Header-only.
#include <Scribora.h>
#include <SimpleFileLogger.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace FileLogLines {

// Whether `line` has the form of a line the logger writes: the level's text
// padded to 13 characters, a space, the time, the module and " : ".
inline bool isProgramLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral("^(FATAL|CRITICAL|ERROR|MAJOR WARNING|MAJOR MSG|MINOR WARNING|MINOR MSG|DETAIL MSG) *"
                       " \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [^ ]* : "));
    return form.match(line).hasMatch() && line.size() > 14 && line.at(13) == QLatin1Char(' ') &&
           !line.at(14).isSpace();
}

// Attached to the process-wide Scribora from construction to destruction
// (a logger attached before is stopped and left).
class FileLog
{
public:
    explicit FileLog(const QString &path) : file(path), logger(path, false)
    {
        Scribora *log = Scribora::getSysScribora();
        log->stopLog();
        log->setLogger(&logger);
        log->setLogLevel(Scribora::LogDetailMsg);
        log->startLog();
    }
    ~FileLog()
    {
        Scribora *log = Scribora::getSysScribora();
        log->stopLog();
        log->setLogger(nullptr);
    }
    FileLog(const FileLog &) = delete;
    FileLog &operator=(const FileLog &) = delete;

    // Every line of the file so far, the banner first.
    QStringList lines() const
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The lines after the banner that are not of the program's form.
    QStringList strayLines() const
    {
        QStringList stray;
        const QStringList all = lines();
        for (int i = 1; i < all.size(); ++i) {
            if (!isProgramLine(all.at(i)))
                stray << all.at(i);
        }
        return stray;
    }

private:
    QString file;
    SimpleFileLogger logger;
};

} // namespace FileLogLines
