/*
 * Runs the page's resource and widget class registrations once per process, before a form can need
 * them.
 */
#include "MainPageResources.h"

#include <AutomationResources.h>
#include <GroupStackedTable.h>
#include <StackedWidgetSetup.h>
#include <VantiroResources.h>
#include <ViewPageResources.h>

#include <QtGlobal>

#include <atomic>

static void initMainPageQrc()
{
    Q_INIT_RESOURCE(mainpage);
    Q_INIT_RESOURCE(mainpageforms);
}

void MainPageResources::ensure()
{
    static std::atomic<bool> done{false};
    // exchange returns the old value, so even with simultaneous calls just one caller registers.
    if (done.exchange(true))
        return;
    initMainPageQrc();
    ensureVantiroResources();
    ViewPageResources::ensure();
    AutomationResources::ensure();
    GroupStackedTable::registerFormClass();
    StackedWidgetSetup::registerFormClass();
}
