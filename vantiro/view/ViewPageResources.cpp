/*
 * Registers the view's resources and widget classes, once per process.
 */
#include "ViewPageResources.h"

#include "AppUiLoader.h"
#include "CameraLabel.h"
#include "StackedWidgetView.h"
#include "VantiroResources.h"

#include <QtGlobal>

#include <atomic>

// A free function outside any namespace, because Q_INIT_RESOURCE cannot be expanded inside one.
static void initViewPagesQrc()
{
    Q_INIT_RESOURCE(viewpages);
}

void ViewPageResources::ensure()
{
    static std::atomic<bool> done{false};
    // exchange returns the old value, so one caller alone gets past this line.
    if (done.exchange(true))
        return;
    initViewPagesQrc();
    ensureVantiroResources();
    AppUiLoader::registerClass<CameraLabel>(QStringLiteral("CameraLabel"));
    AppUiLoader::registerClass<StackedWidgetView>(QStringLiteral("StackedWidgetView"));
}
