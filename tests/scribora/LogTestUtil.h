#pragma once

// Small helpers shared by the Scribora test programs.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <Scribora.h>
#include <SimpleFileLogger.h>

// A private Scribora, started, writing through a SimpleFileLogger to `name`.
struct StartedFileScribora
{
    Scribora s;
    SimpleFileLogger logger;

    StartedFileScribora(const QString &name, bool append,
                        Scribora::LogLevel threshold = Scribora::LogMajorWarning)
        : logger(name, append)
    {
        s.setLogger(&logger);
        s.setLogLevel(threshold);
        s.startLog();
    }
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The lines of a file, without the empty piece after the last "\n".
inline QList<QByteArray> linesOf(const QString &path)
{
    QList<QByteArray> lines = readAll(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
