#pragma once

#include <Scribora.h>
#include <SysLogger.h>

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// Collects every line the process-wide Scribora hands its logger, at every
// level, so a test can check what the code under test logged. Attaches on
// construction and detaches on destruction; lines may arrive from any thread.
class TestLogCapture : public SysLogger
{
public:
    struct Line
    {
        int level;
        QString text;
    };

    TestLogCapture() { attach(); }
    ~TestLogCapture() override
    {
        if (attached)
            detach();
    }

    // Takes the process-wide logger over again (a started one is stopped first,
    // since a logger cannot be swapped while started).
    void attach()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(this);
        s->setLogLevel(Scribora::LogDetailMsg);
        s->startLog();
        attached = true;
    }
    // Stops capturing; the lines caught so far stay readable.
    void detach()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(nullptr);
        attached = false;
    }

    QList<Line> lines() const
    {
        QMutexLocker lock(&mutex);
        return captured;
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Line &line : lines())
            result << line.text;
        return result;
    }
    // Texts of the captured lines that contain part.
    QStringList matching(const QString &part) const
    {
        QStringList result;
        for (const Line &line : lines()) {
            if (line.text.contains(part))
                result << line.text;
        }
        return result;
    }
    // The level of the first captured line that contains part; -1 when none does.
    int levelOf(const QString &part) const
    {
        for (const Line &line : lines()) {
            if (line.text.contains(part))
                return line.level;
        }
        return -1;
    }
    // How many lines contain part, each seen as "<level> <text>" so that a check
    // can pin the level too ("2 MsgHandler::postMsg ; ...").
    int count(const QString &part) const
    {
        int n = 0;
        for (const Line &line : lines())
            n += (QString::number(line.level) + QLatin1Char(' ') + line.text).contains(part) ? 1 : 0;
        return n;
    }
    bool contains(const QString &part) const { return count(part) > 0; }
    void clear()
    {
        QMutexLocker lock(&mutex);
        captured.clear();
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
    bool attached = false;
};
