/*
 * An atomic flag lets only the first caller register the forms; the program's own resources are
 * requested on each call.
 */
#include "NotifyDialogResources.h"

#include <VantiroResources.h>

#include <QtGlobal>

#include <atomic>

static void initNotifyDialogsQrc()
{
    Q_INIT_RESOURCE(notifydialogs);
}

void NotifyDialogResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initNotifyDialogsQrc();
    ensureVantiroResources();
}
