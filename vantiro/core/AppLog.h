#pragma once

#include <QLatin1String>
#include <QString>

#include <atomic>
#include <initializer_list>
#include <type_traits>

// The one log call of Vantiro (module "Vantiro"). Levels: 2 errors, 3 warnings
// and failed checks, 4 ordinary events, 7 traces.
//
// appLog(level, text) writes a finished text exactly as given: a '%' in a camera
// name, URL or reply is never read as a format. appLog(level, "fmt %s %d", a, b)
// with arguments is printf-style; the arguments must be plain values (numbers,
// pointers, const char*), never Qt objects.
//
// logText(pattern, a, b, ...) fills %1..%N of a pattern in one pass. Chained
// QString::arg() calls read the text of earlier arguments again, so an account
// named "ops%1" would log as "ops2"; logText never reads an argument's text.

extern QString appLogModuleName;
extern std::atomic<int> appLogModuleId;
extern std::atomic<bool> appLogClosed;

void appLog(int level, const QString &text);
void appLog(int level, const char *text);
void appLogFormat(int level, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

template<typename A, typename... Rest>
inline void appLog(int level, const char *format, A first, Rest... rest)
{
    static_assert(std::is_trivially_copyable<A>::value && (std::is_trivially_copyable<Rest>::value && ...),
                  "printf-style appLog takes plain values only");
    appLogFormat(level, format, first, rest...);
}

// One-pass filling of %1..%N; a %N without a value stays as it is.
QString logTextOf(const QString &pattern, std::initializer_list<QString> values);

inline QString logValue(const QString &value) { return value; }
inline QString logValue(QLatin1String value) { return value; }
inline QString logValue(const char *value) { return QString::fromUtf8(value); }
template<typename T, typename = std::enable_if_t<std::is_arithmetic<T>::value>>
inline QString logValue(T value)
{
    return QString::number(value);
}

template<typename... Values>
inline QString logText(const QString &pattern, const Values &...values)
{
    return logTextOf(pattern, {logValue(values)...});
}
