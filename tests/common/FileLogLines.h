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

#include <algorithm>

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

// A text from outside that, written raw into a log line, would print as lines
// of its own: a CR and a forged prefix, an erase-line sequence and a NEL.
inline QString forgingText()
{
    return QStringLiteral(
        "x\rFATAL        00:00:00.000 Vantiro : forged\x1b[2K\rCRITICAL     y\u0085MAJOR MSG z");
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
    // The lines that hold a character which moves a terminal's cursor, starts
    // an escape sequence or ends a line (C0 but the tab, DEL, C1): printed,
    // such a line could read as several, or overwrite its own prefix.
    QStringList controlLines() const
    {
        QStringList found;
        for (const QString &line : lines()) {
            const bool control = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
                const ushort u = c.unicode();
                return (u < 0x20 && u != '\t') || (u >= 0x7f && u <= 0x9f);
            });
            if (control)
                found << line;
        }
        return found;
    }
    // The lines after the banner that contain `part`.
    QStringList containing(const QString &part) const { return lines().mid(1).filter(part); }

private:
    QString file;
    SimpleFileLogger logger;
};

} // namespace FileLogLines
