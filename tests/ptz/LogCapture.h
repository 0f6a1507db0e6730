#pragma once

#include <SysLogger.h>

#include <QMutex>
#include <QStringList>

// Collects every log text of the process while it lives (level 7 and up), so
// tests can check what was logged.
class LogCapture : public SysLogger
{
public:
    LogCapture();
    ~LogCapture() override;

    QStringList texts() const;
    bool contains(const QString &part) const;
    int count(const QString &part) const;
    void clear();

protected:
    void moduleRegistered(QString name, int index) override;
    void start() override;
    void stop() override;
    void log(int module, Scribora::LogLevel level, QString text) override;

private:
    mutable QMutex mutex;
    QStringList lines;
};
