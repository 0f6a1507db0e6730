// The view's side of its usage statistics: which stacks report page changes,
// when the stay time goes out, and the PTZ actions of the relay; the names
// and events are ViewUsageStats'.
#include "StackedWidgetView.h"

void StackedWidgetView::initStayTimeStat()
{
    traceOperation(QStringLiteral("initStayTimeStat()"));
    // The next layout loads the group's cameras afresh.
    groupDeviceList.clear();
    usageStats.start();
    connect(this, &QStackedWidget::currentChanged, this, &StackedWidgetView::handlePageChangedStat,
            Qt::UniqueConnection);
    connect(stackedWidget_4_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
    connect(stackedWidget_16_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
}

void StackedWidgetView::handlePageChangedStat(int index)
{
    auto *stack = qobject_cast<QStackedWidget *>(sender());
    if (!stack)
        return;
    usageStats.pageChanged(stack->objectName(), index, screenFull);
}

void StackedWidgetView::recordFullScreenStayTime()
{
    usageStats.fullScreenChanged(currentLayout, screenFull);
}

void StackedWidgetView::sendStayTimeStat()
{
    traceOperation(QStringLiteral("sendStayTimeStat()"));
    if (loadFlag)
        return;
    usageStats.sendStayTime();
    loadFlag = true;
}

void StackedWidgetView::sendPtzUsageEvent(int type, int kind, CameraItem *item, ushort preset)
{
    usageStats.sendPtzUsage(type, kind, item, preset);
}
