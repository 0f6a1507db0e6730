// Stand-ins for view operations the main page calls before the view's later
// work defines them (selection and its statistics, the PTZ relay). Each logs and records its call; that work
// replaces them.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"

void StackedWidgetView::recordPendingCall(const QString &call)
{
    pendingCallLog << call;
    appLog(7, QStringLiteral("StackedWidgetView::%1 (pending)").arg(call));
}

void StackedWidgetView::selectCameraLabel(CameraItem *item)
{
    recordPendingCall(QStringLiteral("selectCameraLabel(%1)").arg(item ? item->device.did : 0));
}

void StackedWidgetView::initStayTimeStat()
{
    recordPendingCall(QStringLiteral("initStayTimeStat()"));
}

void StackedWidgetView::sendStayTimeStat()
{
    recordPendingCall(QStringLiteral("sendStayTimeStat()"));
}

void StackedWidgetView::recallPresetValueByDid(ushort preset, int did)
{
    recordPendingCall(QStringLiteral("recallPresetValueByDid(%1,%2)").arg(preset).arg(did));
}
