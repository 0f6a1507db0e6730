#include "WebEngineSandbox.h"

#include <AppLog.h>

#include <QtGlobal>

#include <unistd.h>

bool WebEngineSandbox::switchOffForRoot()
{
    // Chromium looks at the real and at the effective user.
    if (getuid() != 0 && geteuid() != 0)
        return false;
    // Set by the user (to anything): Qt WebEngine only asks whether it is set.
    if (qEnvironmentVariableIsSet(variableName()))
        return false;
    return qputenv(variableName(), QByteArrayLiteral("1"));
}

void WebEngineSandbox::logSwitchedOff()
{
    appLog(4, QStringLiteral("main ; running as root: Qt WebEngine's sandbox is switched off "
                             "(%1=1) for the privacy page and the camera web pages")
                  .arg(QLatin1String(variableName())));
}
