/*
 * Passes a click to gaManager with a parameter text built from an empty string, so it holds the
 * status alone or nothing.
 */
#include "ButtonUsage.h"

#include "GoogleAnalyticsManager.h"

namespace ButtonUsage {

void report(const QString &buttonName, const QString &status)
{
    if (!gaManager)
        return;
    gaManager->sendButtonClicked(
        buttonName, status.isEmpty()
                        ? QString()
                        : gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, status));
}

} // namespace ButtonUsage
