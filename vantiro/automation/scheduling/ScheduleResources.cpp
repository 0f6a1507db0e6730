/*
 * Registers the scheduling resources on the first call only, and passes each call on to the
 * automation resources.
 */
#include "ScheduleResources.h"

#include <AutomationResources.h>

#include <QtGlobal>

#include <atomic>

// A free function at global scope, since Q_INIT_RESOURCE cannot be used inside a namespace.
static void initSchedulingQrc()
{
    Q_INIT_RESOURCE(scheduling);
}

void ScheduleResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initSchedulingQrc();
    AutomationResources::ensure();
}
