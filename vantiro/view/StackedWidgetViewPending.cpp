// Stand-ins for view operations the main page calls before the view's later
// work defines them (stream release and audio, selection and its statistics,
// the PTZ relay). Each logs and records its call; that work replaces them.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"

void StackedWidgetView::recordPendingCall(const QString &call)
{
    pendingCallLog << call;
    appLog(7, QStringLiteral("StackedWidgetView::%1 (pending)").arg(call));
}

void StackedWidgetView::setMuteEnable(bool mute)
{
    recordPendingCall(QStringLiteral("setMuteEnable(%1)").arg(int(mute)));
}

void StackedWidgetView::releaseAllForLogout()
{
    recordPendingCall(QStringLiteral("releaseAllForLogout()"));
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

void StackedWidgetView::handleWMDeviceChange(qulonglong wParam, qlonglong lParam)
{
    recordPendingCall(QStringLiteral("handleWMDeviceChange(%1,%2)").arg(wParam).arg(lParam));
}

void StackedWidgetView::recallPresetValueByDid(ushort preset, int did)
{
    recordPendingCall(QStringLiteral("recallPresetValueByDid(%1,%2)").arg(preset).arg(did));
}
