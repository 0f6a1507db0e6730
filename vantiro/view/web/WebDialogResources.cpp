/*
 * Registers the resources on first use; the atomic exchange lets just one caller do it.
 */
#include "WebDialogResources.h"

#include "VantiroResources.h"

#include <QtGlobal>

#include <atomic>

// A free function because Q_INIT_RESOURCE must not be used inside a namespace.
static void initWebQrc()
{
    Q_INIT_RESOURCE(web);
}

void WebDialogResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initWebQrc();
    ensureVantiroResources();
}
