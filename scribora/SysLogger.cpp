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
    // The text goes in last so "%1"-style markers inside it stay as they are.
    return QStringLiteral("%1 %2 %3 : %4")
        .arg(Scribora::levelText(level), -13)
        .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")))
        .arg(moduleName)
        .arg(text);
}
