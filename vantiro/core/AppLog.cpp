#include "AppLog.h"

#include <Scribora.h>

#include <QMutex>

#include <cstdarg>

QString appLogModuleName = QStringLiteral("Vantiro");
std::atomic<int> appLogModuleId{-2};
std::atomic<bool> appLogClosed{false};

namespace {
QBasicMutex registerMutex;

// Registers the module on first use (once, even when two threads race); -1
// when the library refused it.
int moduleId()
{
    int id = appLogModuleId.load(std::memory_order_acquire);
    if (id != -2)
        return id;
    QMutexLocker lock(&registerMutex);
    id = appLogModuleId.load(std::memory_order_acquire);
    if (id == -2) {
        id = Scribora::getSysScribora()->registerLoggedModule(appLogModuleName);
        appLogModuleId.store(id, std::memory_order_release);
    }
    return id;
}

// Levels come from settings, callers' variables and other programs' words; a
// value outside 0..7 is brought to the nearest level before it becomes a
// Scribora::LogLevel, so no invalid enumerator is ever formed.
Scribora::LogLevel levelOf(int level)
{
    return Scribora::LogLevel(qBound(int(Scribora::LogFatal), level, int(Scribora::LogDetailMsg)));
}
} // namespace

void appLog(int level, const QString &text)
{
    if (appLogClosed.load(std::memory_order_acquire))
        return;
    const int id = moduleId();
    if (id < 0)
        return;
    Scribora::getSysScribora()->logText(id, levelOf(level), text);
}

void appLog(int level, const char *text)
{
    appLog(level, QString::fromUtf8(text));
}

void appLogFormat(int level, const char *format, ...)
{
    if (appLogClosed.load(std::memory_order_acquire))
        return;
    const int id = moduleId();
    if (id < 0)
        return;
    va_list args;
    va_start(args, format);
    Scribora::getSysScribora()->log(id, levelOf(level), QString::fromUtf8(format), args);
    va_end(args);
}

QString logTextOf(const QString &pattern, std::initializer_list<QString> values)
{
    const int count = int(values.size());
    QString out;
    out.reserve(pattern.size() + 16 * count);
    const QChar *p = pattern.constData();
    const int size = pattern.size();
    for (int i = 0; i < size; ++i) {
        if (p[i] != QLatin1Char('%') || i + 1 >= size || !p[i + 1].isDigit() || p[i + 1] == QLatin1Char('0')) {
            out += p[i];
            continue;
        }
        // Two digits when they name a value ("%12" of twelve values), else one.
        int number = p[i + 1].digitValue();
        int digits = 1;
        if (i + 2 < size && p[i + 2].isDigit() && number * 10 + p[i + 2].digitValue() <= count) {
            number = number * 10 + p[i + 2].digitValue();
            digits = 2;
        }
        if (number > count) {
            out += p[i];
            continue;
        }
        out += values.begin()[number - 1];
        i += digits;
    }
    return out;
}
