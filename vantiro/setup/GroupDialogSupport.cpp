/*
 * Registers the group dialogs' forms on the first call and asks for the common resources on every
 * call.
 */
#include "GroupDialogSupport.h"

#include <VantiroResources.h>

#include <QtGlobal>

#include <atomic>

// Kept at global scope because Q_INIT_RESOURCE does not work inside a namespace.
static void initGroupDialogsQrc()
{
    Q_INIT_RESOURCE(groupdialogs);
}

namespace GroupDialogSupport {

void ensureResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initGroupDialogsQrc();
    ensureVantiroResources();
}

} // namespace GroupDialogSupport
