#include "SysLogger.h"

#include <QTime>

SysLogger::~SysLogger() = default;

QList<QString> SysLogger::getRegisteredModules()
{
    if (!owner)
        return {};
    return owner->getRegisteredModules();
}

QString SysLogger::formatLine(int module, Scribora::LogLevel level, const QString &text)
{
    const QList<QString> names = getRegisteredModules();
    const QString moduleName = (module >= 0 && module < names.size()) ? names.at(module) : QString();
    // Plain concatenation: a '%' in the module name or the text is never taken
    // for a marker (chained arg() would expand "%4" inside a module name).
    return Scribora::levelText(level).leftJustified(13) + QLatin1Char(' ') +
           QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') + moduleName +
           QLatin1String(" : ") + text;
}

QByteArray SysLogger::toLatin1Line(const QString &line)
{
    QByteArray out;
    out.reserve(line.size() + 1);
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c.unicode() < 0x100) {
            out.append(char(c.unicode()));
            continue;
        }
        // One '?' per character, also for a character made of a surrogate pair.
        out.append('?');
        if (c.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate())
            ++i;
    }
    return out;
}
