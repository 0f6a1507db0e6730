/*
 * Formats each line it is handed, keeps the newest, and echoes it through qDebug only if
 * SCRIBORA_QDEBUG was 1 at construction.
 */
#include "QDebugLogger.h"

#include <QtDebug>

QDebugLogger::QDebugLogger() : echo(qEnvironmentVariableIntValue("SCRIBORA_QDEBUG") == 1) {}

QDebugLogger::~QDebugLogger() = default;

void QDebugLogger::moduleRegistered(QString, int) {}
void QDebugLogger::start() {}
void QDebugLogger::stop() {}

void QDebugLogger::log(int module, Scribora::LogLevel level, QString text)
{
    last = formatLine(module, level, text);
    if (echo)
        qDebug().noquote() << last;
}
