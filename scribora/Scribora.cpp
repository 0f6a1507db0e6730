#include "Scribora.h"
#include "SysLogger.h"

#include <cstring>

namespace {
const char *const levelTexts[] = {"FATAL",     "CRITICAL",      "ERROR",     "MAJOR WARNING",
                                  "MAJOR MSG", "MINOR WARNING", "MINOR MSG", "DETAIL MSG"};
} // namespace

Scribora *Scribora::getSysScribora()
{
    // The programs make the first call during start-up, before any other thread
    // exists; a static local makes it safe regardless.
    static Scribora *const instance = new Scribora();
    return instance;
}

QString Scribora::levelText(int level)
{
    if (level < 0 || level > 7)
        return QString();
    return QString::fromLatin1(levelTexts[level]);
}

Scribora::Scribora()
{
    std::memset(moduleEnabled, 0xff, sizeof(moduleEnabled));
    registerLoggedModule(QStringLiteral("Scribora"));
    enableModuleLog(0);
}

int Scribora::registerLoggedModule(QString name)
{
    SysLogger *attached = nullptr;
    int index = -1;
    {
        QMutexLocker lock(&configMutex);
        const int found = modules.indexOf(name);
        if (found >= 0)
            return found;
        if (lastModuleIndex < MaxModules - 1) {
            modules.append(name);
            ++lastModuleIndex;
            index = lastModuleIndex;
            attached = logger;
        }
    }
    if (index < 0) {
        logText(
            0, LogError,
            QStringLiteral("Too many modules in the log system, \"%1\" cannot be registered successfully!")
                .arg(name));
        return -1;
    }
    if (attached)
        attached->moduleRegistered(name, index);
    return index;
}

SysLogger *Scribora::acceptLine(int module, LogLevel level)
{
    QMutexLocker lock(&configMutex);
    if (!started || module < 0 || module > lastModuleIndex || int(level) < 0)
        return nullptr;
    if (!(moduleEnabled[module / 32] & (1u << (module % 32))))
        return nullptr;
    if (int(level) > int(logLevel))
        return nullptr;
    // A started object always has a logger (startLog requires one, setLogger is
    // refused while started).
    return logger;
}

void Scribora::handOver(SysLogger *target, int module, LogLevel level, const QString &text)
{
    QMutexLocker lock(&writeMutex);
    if (inLogger)
        return; // a log call made from inside the logger itself
    {
        // The line was accepted before the write lock was taken; a stopLog
        // (and a logger swap after it) may have come in between, and a
        // stopped logger may already be gone.
        QMutexLocker config(&configMutex);
        if (!started || logger != target)
            return;
    }
    inLogger = true;
    if (target)
        target->log(module, level, text);
    inLogger = false;
}

void Scribora::log(int module, LogLevel level, QString format, va_list args)
{
    SysLogger *target = acceptLine(module, level);
    if (!target)
        return;
    // vasprintf reads its format as UTF-8, so every character of the format
    // survives the expansion; only the file writer turns what lies outside
    // Latin-1 into '?'.
    const QString text = QString::vasprintf(format.toUtf8().constData(), args);
    handOver(target, module, level, text);
}

void Scribora::log(int module, LogLevel level, QString format, ...)
{
    va_list args;
    va_start(args, format);
    log(module, level, format, args);
    va_end(args);
}

void Scribora::logText(int module, LogLevel level, const QString &text)
{
    SysLogger *target = acceptLine(module, level);
    if (!target)
        return;
    handOver(target, module, level, text);
}

void Scribora::setLogLevel(LogLevel level)
{
    if (int(level) < 0 || int(level) > 7)
        return;
    QMutexLocker lock(&configMutex);
    logLevel = level;
}

Scribora::LogLevel Scribora::getLogLevel()
{
    QMutexLocker lock(&configMutex);
    return logLevel;
}

void Scribora::setLogger(SysLogger *newLogger)
{
    QMutexLocker lock(&configMutex);
    if (started || newLogger == logger)
        return;
    logger = newLogger;
    if (logger)
        logger->owner = this;
}

void Scribora::startLog()
{
    // The write lock keeps lines away from a file that is still being opened
    // and keeps a concurrent stopLog from closing it half-way.
    QMutexLocker write(&writeMutex);
    SysLogger *attached = nullptr;
    {
        QMutexLocker lock(&configMutex);
        if (started || !logger)
            return;
        started = true;
        attached = logger;
    }
    attached->start();
}

void Scribora::stopLog()
{
    // Wait for a line already past the filter before the file goes away.
    QMutexLocker write(&writeMutex);
    SysLogger *attached = nullptr;
    {
        QMutexLocker lock(&configMutex);
        if (!started)
            return;
        started = false;
        attached = logger;
    }
    if (attached)
        attached->stop();
}

bool Scribora::isStarted()
{
    QMutexLocker lock(&configMutex);
    return started;
}

void Scribora::enableModuleLog(int module)
{
    if (module < 0 || module >= MaxModules)
        return;
    QMutexLocker lock(&configMutex);
    moduleEnabled[module / 32] |= (1u << (module % 32));
}

void Scribora::disableModuleLog(int module)
{
    if (module < 0 || module >= MaxModules)
        return;
    QMutexLocker lock(&configMutex);
    moduleEnabled[module / 32] &= ~(1u << (module % 32));
}

void Scribora::enableAllLog()
{
    QMutexLocker lock(&configMutex);
    std::memset(moduleEnabled, 0xff, sizeof(moduleEnabled));
}

void Scribora::disableAllLog()
{
    QMutexLocker lock(&configMutex);
    std::memset(moduleEnabled, 0, sizeof(moduleEnabled));
}

QList<QString> Scribora::getRegisteredModules()
{
    QMutexLocker lock(&configMutex);
    return modules;
}
