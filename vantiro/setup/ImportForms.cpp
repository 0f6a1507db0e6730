#include "ImportForms.h"

#include <VantiroResources.h>

#include <atomic>

static void initImportQrc()
{
    Q_INIT_RESOURCE(deviceimport);
}

void ImportForms::ensureResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initImportQrc();
    ensureVantiroResources();
}
