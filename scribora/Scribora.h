#pragma once

#include "scribora_global.h"

#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <cstdarg>
#include <type_traits>
#include <utility>

class SysLogger;

// The process-wide logger: registered modules, level and module filters, and the
// one attached SysLogger that writes the lines.
class SCRIBORA_EXPORT Scribora
{
public:
    // Fixed underlying type, so a level read from a file or a setting can be
    // stored and range-checked without forming an invalid value first.
    enum LogLevel : int
    {
        LogFatal = 0,
        LogCritical = 1,
        LogError = 2,
        LogMajorWarning = 3,
        LogMajorMsg = 4,
        LogMinorWarning = 5,
        LogMinorMsg = 6,
        LogDetailMsg = 7,
    };

    static constexpr int MaxModules = 256;

    static Scribora *getSysScribora();
    // The text written in front of a line of that level ("MAJOR MSG" ...);
    // empty for a value outside 0..7.
    static QString levelText(int level);

    Scribora();
    Scribora(const Scribora &) = delete;
    Scribora &operator=(const Scribora &) = delete;

    int registerLoggedModule(QString name);

    // printf-style: `format` is expanded with the arguments.
    void log(int module, LogLevel level, QString format, va_list args);
    void log(int module, LogLevel level, QString format, ...);
    // A lone literal 0 (or nullptr) would convert to va_list and select the
    // va_list form with an invalid list; send such a value the variadic way.
    template<typename T,
             typename = std::enable_if_t<std::is_integral<T>::value || std::is_null_pointer<T>::value>>
    void log(int module, LogLevel level, QString format, T value)
    {
        void (Scribora::*variadic)(int, LogLevel, QString, ...) = &Scribora::log;
        (this->*variadic)(module, level, std::move(format), value);
    }
    // A finished text, written exactly as given (a '%' in it stays a '%').
    void logText(int module, LogLevel level, const QString &text);

    void setLogLevel(LogLevel level);
    LogLevel getLogLevel();
    void setLogger(SysLogger *logger);
    void startLog();
    void stopLog();
    bool isStarted();
    void enableModuleLog(int module);
    void disableModuleLog(int module);
    void enableAllLog();
    void disableAllLog();
    QList<QString> getRegisteredModules();

private:
    // Returns the logger to hand the line to, or null when the request is filtered out.
    SysLogger *acceptLine(int module, LogLevel level);
    void handOver(SysLogger *logger, int module, LogLevel level, const QString &text);

    QMutex configMutex;
    QRecursiveMutex writeMutex;
    QList<QString> modules;
    int lastModuleIndex = -1;
    SysLogger *logger = nullptr;
    LogLevel logLevel = LogMajorWarning;
    bool started = false;
    quint32 moduleEnabled[MaxModules / 32];
    bool inLogger = false;
};
