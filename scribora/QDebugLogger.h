#pragma once

#include "SysLogger.h"

// Formats every line and hands it to Qt's debug channel when asked to
// (SCRIBORA_QDEBUG=1 in the environment); otherwise writes it nowhere.
class SCRIBORA_EXPORT QDebugLogger : public SysLogger
{
public:
    QDebugLogger();
    ~QDebugLogger() override;

    // The last line formatted (for checks).
    QString lastLine() const { return last; }

protected:
    void moduleRegistered(QString name, int index) override;
    void start() override;
    void stop() override;
    void log(int module, Scribora::LogLevel level, QString text) override;

private:
    QString last;
    bool echo = false;
};
