#pragma once

#include "FileBasedLogger.h"

// Writes to one fixed file name.
class SCRIBORA_EXPORT SimpleFileLogger : public FileBasedLogger
{
public:
    SimpleFileLogger(QString fileName, bool append);
    ~SimpleFileLogger() override;

protected:
    QString getFileName() override;

    QString fileName;
};
