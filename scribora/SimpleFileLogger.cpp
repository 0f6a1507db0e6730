/*
 * Gives the base class the same constructor-given file name whenever it asks.
 */
#include "SimpleFileLogger.h"

SimpleFileLogger::SimpleFileLogger(QString fileName, bool append)
    : FileBasedLogger(append), fileName(std::move(fileName))
{
}

SimpleFileLogger::~SimpleFileLogger() = default;

QString SimpleFileLogger::getFileName()
{
    return fileName;
}
