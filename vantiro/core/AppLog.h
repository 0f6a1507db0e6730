#pragma once

#include <QString>

#include <atomic>
#include <type_traits>

// The one log call of Vantiro (module "Vantiro"). Levels: 2 errors, 3 warnings
// and failed checks, 4 ordinary events, 7 traces.
//
// appLog(level, text) writes a finished text exactly as given: a '%' in a camera
// name, URL or reply is never read as a format. appLog(level, "fmt %s %d", a, b)
// with arguments is printf-style; the arguments must be plain values (numbers,
// pointers, const char*), never Qt objects.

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
