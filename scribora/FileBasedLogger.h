#pragma once

#include "SysLogger.h"

class QFile;

// Base of the loggers that write a Latin-1 text file, one flushed line at a time.
class SCRIBORA_EXPORT FileBasedLogger : public SysLogger
{
public:
    explicit FileBasedLogger(bool append = true);
    ~FileBasedLogger() override;

    bool isOpened() const { return opened; }
    // Name of the open file; empty while closed.
    QString openedFileName() const;

protected:
    void moduleRegistered(QString name, int index) override;
    void start() override;
    void stop() override;
    void log(int module, Scribora::LogLevel level, QString text) override;
    virtual QString getFileName() = 0;

    void closeFile();

    bool append = true;
    bool opened = false;
    QFile *file = nullptr;
};
