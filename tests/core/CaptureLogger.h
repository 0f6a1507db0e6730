#pragma once

// Collects the lines handed to the process-wide Scribora, for checks on what
// Vantiro code logs.
#include <Scribora.h>
#include <SysLogger.h>

#include <QMutex>
#include <QStringList>

class CaptureLogger : public SysLogger
{
public:
    struct Line
    {
        int level;
        QString text;
    };

    // Attaches to the process-wide Scribora with every level let through.
    void attach()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(this);
        s->setLogLevel(Scribora::LogDetailMsg);
        s->startLog();
    }
    void detach()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(nullptr);
    }

    QList<Line> lines() const
    {
        QMutexLocker lock(&mutex);
        return captured;
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        captured.clear();
    }
    // Texts of the captured lines that contain `part`.
    QStringList matching(const QString &part) const
    {
        QStringList result;
        for (const Line &line : lines()) {
            if (line.text.contains(part))
                result << line.text;
        }
        return result;
    }
    int levelOf(const QString &part) const
    {
        for (const Line &line : lines()) {
            if (line.text.contains(part))
                return line.level;
        }
        return -1;
    }

protected:
    void moduleRegistered(QString, int) override {}
    void start() override {}
    void stop() override {}
    void log(int, Scribora::LogLevel level, QString text) override
    {
        QMutexLocker lock(&mutex);
        captured.append({int(level), text});
    }

private:
    mutable QMutex mutex;
    QList<Line> captured;
};
