/*
 * Registers embedded resources; the atomic exchange lets just the first call initialise the
 * automation set.
 */
#include "AutomationResources.h"

#include <VantiroResources.h>

#include <QtGlobal>

#include <atomic>

static void initAutomationQrc()
{
    Q_INIT_RESOURCE(automation);
}

void AutomationResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initAutomationQrc();
    ensureVantiroResources();
}
