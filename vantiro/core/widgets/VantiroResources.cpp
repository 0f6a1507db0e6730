/*
 * Registers two compiled-in resource sets on the first call; later calls find the flag set and
 * return.
 */
#include "VantiroResources.h"

#include <QtGlobal>

#include <atomic>

// Stays at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initVantiroQrc()
{
    Q_INIT_RESOURCE(vantiro);
    Q_INIT_RESOURCE(targetdialogs);
}

void ensureVantiroResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initVantiroQrc();
}
