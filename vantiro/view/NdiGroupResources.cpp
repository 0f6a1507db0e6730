/*
 * An atomic flag lets one caller register the group's resources; the two other sets are requested
 * on every call.
 */
#include "NdiGroupResources.h"

#include <AutomationResources.h>
#include <VantiroResources.h>

#include <QtGlobal>

#include <atomic>

static void initNdiGroupsQrc()
{
    Q_INIT_RESOURCE(ndigroups);
}

void NdiGroupResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initNdiGroupsQrc();
    AutomationResources::ensure();
    ensureVantiroResources();
}
