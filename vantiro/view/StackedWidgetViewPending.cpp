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

namespace {
int didOf(const CameraItem *item)
{
    return item ? item->device.did : 0;
}
} // namespace

void StackedWidgetView::doubleClickVisibleFullView()
{
    recordPendingCall(QStringLiteral("doubleClickVisibleFullView()"));
}

void StackedWidgetView::panTiltUpLeftStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltUpLeftStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltUpStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltUpStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltUpRightStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltUpRightStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltLeftStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltLeftStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltRightStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltRightStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltDownLeftStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltDownLeftStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltDownStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltDownStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltDownRightStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltDownRightStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltHomeStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltHomeStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::panTiltStop(CameraItem *item)
{
    recordPendingCall(QStringLiteral("panTiltStop(%1)").arg(didOf(item)));
}

void StackedWidgetView::zoomInStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("zoomInStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::zoomOutStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("zoomOutStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::zoomEnd(CameraItem *item)
{
    recordPendingCall(QStringLiteral("zoomEnd(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusAuto(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusAuto(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusManual(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusManual(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusFarStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusFarStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusNearStart(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusNearStart(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusEnd(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusEnd(%1)").arg(didOf(item)));
}

void StackedWidgetView::focusOnePushAF(CameraItem *item)
{
    recordPendingCall(QStringLiteral("focusOnePushAF(%1)").arg(didOf(item)));
}

void StackedWidgetView::recallPresetValue(ushort preset, CameraItem *item)
{
    recordPendingCall(QStringLiteral("recallPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
}

void StackedWidgetView::setPresetValue(ushort preset, CameraItem *item)
{
    recordPendingCall(QStringLiteral("setPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
}

void StackedWidgetView::setPanTiltSpeed(int speed, CameraItem *item)
{
    recordPendingCall(QStringLiteral("setPanTiltSpeed(%1,%2)").arg(speed).arg(didOf(item)));
}

void StackedWidgetView::setTrack(bool on)
{
    recordPendingCall(QStringLiteral("setTrack(%1)").arg(int(on)));
}

void StackedWidgetView::setMode(int mode)
{
    recordPendingCall(QStringLiteral("setMode(%1)").arg(int(mode)));
}

void StackedWidgetView::setClickTrack(bool on)
{
    recordPendingCall(QStringLiteral("setClickTrack(%1)").arg(int(on)));
}

void StackedWidgetView::setSmartShoot(bool on)
{
    recordPendingCall(QStringLiteral("setSmartShoot(%1)").arg(int(on)));
}

void StackedWidgetView::setAutoZoom(int value)
{
    recordPendingCall(QStringLiteral("setAutoZoom(%1)").arg(int(value)));
}

void StackedWidgetView::setKeepTriggerClickTrack(bool on)
{
    recordPendingCall(QStringLiteral("setKeepTriggerClickTrack(%1)").arg(int(on)));
}

void StackedWidgetView::getTrack()
{
    recordPendingCall(QStringLiteral("getTrack()"));
}

void StackedWidgetView::getMode()
{
    recordPendingCall(QStringLiteral("getMode()"));
}

void StackedWidgetView::getSmartShoot()
{
    recordPendingCall(QStringLiteral("getSmartShoot()"));
}

void StackedWidgetView::getAutoZoom()
{
    recordPendingCall(QStringLiteral("getAutoZoom()"));
}

void StackedWidgetView::getZoneNumber()
{
    recordPendingCall(QStringLiteral("getZoneNumber()"));
}

void StackedWidgetView::doSnapshot()
{
    recordPendingCall(QStringLiteral("doSnapshot()"));
}
