/*
 * Registers itself as the logger of the process-wide Scribora while it lives and keeps each text
 * handed to log() in a list. One mutex guards the list for writing, reading and clearing.
 */
#include "LogCapture.h"

LogCapture::LogCapture()
{
    Scribora *scribora = Scribora::getSysScribora();
    scribora->setLogger(this);
    scribora->setLogLevel(Scribora::LogDetailMsg);
    scribora->startLog();
}

LogCapture::~LogCapture()
{
    Scribora::getSysScribora()->stopLog();
    Scribora::getSysScribora()->setLogger(nullptr);
}

QStringList LogCapture::texts() const
{
    QMutexLocker lock(&mutex);
    return lines;
}

bool LogCapture::contains(const QString &part) const
{
    // No lock here: count() takes the mutex, which is not recursive, so a second lock would
    // deadlock.
    return count(part) > 0;
}

int LogCapture::count(const QString &part) const
{
    QMutexLocker lock(&mutex);
    int n = 0;
    for (const QString &line : lines)
        n += line.contains(part) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    lines.clear();
}

void LogCapture::moduleRegistered(QString, int) {}
void LogCapture::start() {}
void LogCapture::stop() {}

void LogCapture::log(int, Scribora::LogLevel level, QString text)
{
    QMutexLocker lock(&mutex);
    // The level becomes part of the line, as in "7 text", so searches can match it too.
    lines.append(QStringLiteral("%1 %2").arg(int(level)).arg(text));
}
