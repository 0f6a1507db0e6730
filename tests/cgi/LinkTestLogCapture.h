#pragma once

// Collects every line the process-wide logger is handed while attached, so a
// test can check what the per-request thread and the downloads write.
#include <Scribora.h>
#include <SysLogger.h>

#include <QMutex>
#include <QStringList>

class LinkTestLogCapture : public SysLogger
{
public:
    LinkTestLogCapture()
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(this);
        s->setLogLevel(Scribora::LogDetailMsg);
        s->startLog();
    }
    ~LinkTestLogCapture() override
    {
        Scribora *s = Scribora::getSysScribora();
        s->stopLog();
        s->setLogger(nullptr);
    }

    QStringList texts() const
    {
        QMutexLocker lock(&mutex);
        return captured;
    }
    // The level of the first captured line that contains part; -1 when none does.
    int levelOf(const QString &part) const
    {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < captured.size(); ++i) {
            if (captured.at(i).contains(part))
                return levels.at(i);
        }
        return -1;
    }
    // The captured lines that contain part.
    QStringList containing(const QString &part) const
    {
        QStringList found;
        for (const QString &text : texts()) {
            if (text.contains(part))
                found << text;
        }
        return found;
    }

protected:
    void moduleRegistered(QString, int) override {}
    void start() override {}
    void stop() override {}
    void log(int, Scribora::LogLevel level, QString text) override
    {
        QMutexLocker lock(&mutex);
        captured << text;
        levels << int(level);
    }

private:
    mutable QMutex mutex;
    QStringList captured;
    QList<int> levels;
};
