// The view's PTZ relay: the main page's panel and the serial controller steer
// through it. NDI sources get their requests through the NDI handler; cameras
// get VISCA over IP at the selected tiles' addresses, and the CGI functions
// (tracking, modes, zones, snapshots) through the selected tiles' CGI
// sessions. Also the preset recall of preset cruises and the click-track
// zone overlay.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "CgiCmdSession.h"
#include "DataHandler.h"
#include "NDIHandler.h"
#include "ViscaOipControl.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// VISCA command codes of ViscaOipControl (pan/tilt, zoom, focus, preset).
constexpr int PanTiltUp = 0;
constexpr int PanTiltDown = 1;
constexpr int PanTiltLeft = 2;
constexpr int PanTiltRight = 3;
constexpr int PanTiltUpLeft = 4;
constexpr int PanTiltUpRight = 5;
constexpr int PanTiltDownLeft = 6;
constexpr int PanTiltDownRight = 7;
constexpr int PanTiltStopCmd = 8;
constexpr int PanTiltHome = 9;
constexpr int ZoomTele = 2;
constexpr int ZoomWide = 3;
constexpr int ZoomStop = 4;
constexpr int FocusAutoCmd = 0;
constexpr int FocusManualCmd = 1;
constexpr int FocusFar = 2;
constexpr int FocusNear = 3;
constexpr int FocusStop = 6;
constexpr int FocusOnePush = 8;
constexpr int PresetSet = 1;
constexpr int PresetRecall = 2;

int didOf(const CameraItem *item)
{
    return item ? item->device.did : 0;
}

bool isNdi(const CameraItem *item)
{
    return item && item->device.isNdiSource();
}

void logOperation(const char *name)
{
    appLog(4, QStringLiteral("StackedWidgetView::%1").arg(QLatin1String(name)));
}

void logPresetOperation(const char *name, ushort preset)
{
    appLog(4, QStringLiteral("%1 ; value = %2")
                  .arg(QStringLiteral("StackedWidgetView::%1").arg(QLatin1String(name)))
                  .arg(preset));
}

// A start of the group that keeps the camera moving until its stop.
bool isMovingStart(int group, int cmd)
{
    switch (group) {
    case StackedWidgetView::ViscaPanTilt:
        return cmd >= PanTiltUp && cmd <= PanTiltDownRight;
    case StackedWidgetView::ViscaZoom:
        return cmd == ZoomTele || cmd == ZoomWide;
    case StackedWidgetView::ViscaFocus:
        return cmd == FocusFar || cmd == FocusNear;
    default:
        return false;
    }
}

} // namespace

void StackedWidgetView::traceOperation(const QString &call)
{
    operationTrace << call;
    if (operationTrace.size() > OperationTraceSize)
        operationTrace.removeFirst();
}

// ---- the selected cameras ----

QList<CameraItem *> StackedWidgetView::selectedCameraItems() const
{
    QList<CameraLabel *> tiles;
    if (currentLayout == OneLayout) {
        tiles << labelSingleCamera;
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        tiles = currentLayout == FourLayout ? fourCameraLabels : sixteenCameraLabels;
        CameraLabel *full = currentLayout == FourLayout ? labelFullInFour : labelFullInSixteen;
        if (!full->isHidden())
            tiles << full;
    }
    QList<CameraItem *> items;
    QStringList addresses;
    for (CameraLabel *tile : qAsConst(tiles)) {
        CameraItem *item = tile->isSelected() ? tile->cameraItem() : nullptr;
        if (!item)
            continue;
        // A camera selected on its grid tile and on the full tile moves once.
        const QString address = ViscaOipControl::normalizeCameraAddress(item->device.cameraIP);
        if (items.contains(item) || (!address.isEmpty() && addresses.contains(address)))
            continue;
        items << item;
        addresses << address;
    }
    return items;
}

// ---- VISCA senders ----

void StackedWidgetView::sendViscaToAddress(const QString &address, int cmd, int group, int value)
{
    if (!viscaOipControl)
        return;
    switch (group) {
    case ViscaZoom:
        viscaOipControl->viscaOipControlCmdZoomSend(address, cmd, ushort(value), zoomSpeed);
        break;
    case ViscaFocus:
        viscaOipControl->viscaOipControlCmdFocusSend(address, cmd, ushort(value), focusSpeed);
        break;
    case ViscaPanTilt:
        viscaOipControl->viscaOipControlCmdPanTileDriveSend(address, cmd, panTiltSpeed, panTiltSpeed);
        break;
    case ViscaPreset:
        viscaOipControl->viscaOipControlCmdPresetSend(address, cmd, uchar(value));
        break;
    default:
        appLog(2, QStringLiteral("Error when sendViscaCommand"));
        break;
    }
}

void StackedWidgetView::sendViscaCommand(CameraItem *item, int cmd, int group, int value)
{
    if (!item || isNdi(item))
        return;
    sendPtzUsageEvent(group, cmd, item, ushort(value));
    const QString address = item->device.cameraIP;
    sendViscaToAddress(address, cmd, group, value);
    if (isMovingStart(group, cmd)) {
        const QString key = ViscaOipControl::normalizeCameraAddress(address);
        QStringList &moving = movingCameras[group];
        if (!moving.contains(key))
            moving << key;
    }
}

void StackedWidgetView::sendViscaCommandToSelectedCamera(int cmd, int group, int value)
{
    const QList<CameraItem *> items = selectedCameraItems();
    for (CameraItem *item : items)
        sendViscaCommand(item, cmd, group, value);
}

void StackedWidgetView::sendViscaStop(int cmd, int group)
{
    // The selected cameras first, then those that were started and have
    // been unselected since: none of them may run on to its limit.
    QStringList stopped;
    const QList<CameraItem *> items = selectedCameraItems();
    for (CameraItem *item : items) {
        if (isNdi(item))
            continue;
        sendViscaCommand(item, cmd, group, 0);
        stopped << ViscaOipControl::normalizeCameraAddress(item->device.cameraIP);
    }
    const QStringList moving = movingCameras.take(group);
    for (const QString &address : moving) {
        if (!stopped.contains(address)) {
            sendViscaToAddress(address, cmd, group, 0);
            stopped << address;
        }
    }
}

// ---- the operations of the panel ----

void StackedWidgetView::relayPtz(const char *name, CameraItem *item,
                                 const std::function<void(int)> &ndiRequest, int cmd, int group)
{
    traceOperation(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(didOf(item)));
    logOperation(name);
    if (isNdi(item)) {
        if (ndiHandler && ndiRequest)
            ndiRequest(item->device.did);
        return;
    }
    sendViscaCommandToSelectedCamera(cmd, group, 0);
}

void StackedWidgetView::panTiltUpStart(CameraItem *item)
{
    relayPtz(
        "panTiltUpStart", item, [](int did) { ndiHandler->panTiltDrive(did, 0, 1); }, PanTiltUp,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltDownStart(CameraItem *item)
{
    relayPtz(
        "panTiltDownStart", item, [](int did) { ndiHandler->panTiltDrive(did, 0, -1); }, PanTiltDown,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltLeftStart(CameraItem *item)
{
    relayPtz(
        "panTiltLeftStart", item, [](int did) { ndiHandler->panTiltDrive(did, 1, 0); }, PanTiltLeft,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltRightStart(CameraItem *item)
{
    relayPtz(
        "panTiltRightStart", item, [](int did) { ndiHandler->panTiltDrive(did, -1, 0); }, PanTiltRight,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltUpLeftStart(CameraItem *item)
{
    relayPtz(
        "panTiltUpLeftStart", item, [](int did) { ndiHandler->panTiltDrive(did, 1, 1); }, PanTiltUpLeft,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltUpRightStart(CameraItem *item)
{
    relayPtz(
        "panTiltUpRightStart", item, [](int did) { ndiHandler->panTiltDrive(did, -1, 1); }, PanTiltUpRight,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltDownLeftStart(CameraItem *item)
{
    relayPtz(
        "panTiltDownLeftStart", item, [](int did) { ndiHandler->panTiltDrive(did, 1, -1); }, PanTiltDownLeft,
        ViscaPanTilt);
}

void StackedWidgetView::panTiltDownRightStart(CameraItem *item)
{
    relayPtz(
        "panTiltDownRightStart", item, [](int did) { ndiHandler->panTiltDrive(did, -1, -1); },
        PanTiltDownRight, ViscaPanTilt);
}

void StackedWidgetView::panTiltHomeStart(CameraItem *item)
{
    relayPtz("panTiltHomeStart", item, nullptr, PanTiltHome, ViscaPanTilt);
}

void StackedWidgetView::zoomInStart(CameraItem *item)
{
    relayPtz(
        "zoomInStart", item, [](int did) { ndiHandler->zoomDrive(did, 1); }, ZoomTele, ViscaZoom);
}

void StackedWidgetView::zoomOutStart(CameraItem *item)
{
    relayPtz(
        "zoomOutStart", item, [](int did) { ndiHandler->zoomDrive(did, -1); }, ZoomWide, ViscaZoom);
}

void StackedWidgetView::focusAuto(CameraItem *item)
{
    relayPtz(
        "focusAuto", item, [](int did) { ndiHandler->setFocusAutoMode(did, true); }, FocusAutoCmd,
        ViscaFocus);
}

void StackedWidgetView::focusManual(CameraItem *item)
{
    relayPtz("focusManual", item, nullptr, FocusManualCmd, ViscaFocus);
}

void StackedWidgetView::focusFarStart(CameraItem *item)
{
    relayPtz(
        "focusFarStart", item, [](int did) { ndiHandler->focusDrive(did, -1); }, FocusFar, ViscaFocus);
}

void StackedWidgetView::focusNearStart(CameraItem *item)
{
    relayPtz(
        "focusNearStart", item, [](int did) { ndiHandler->focusDrive(did, 1); }, FocusNear, ViscaFocus);
}

void StackedWidgetView::focusOnePushAF(CameraItem *item)
{
    relayPtz("focusOnePushAF", item, nullptr, FocusOnePush, ViscaFocus);
}

void StackedWidgetView::panTiltStop(CameraItem *item)
{
    traceOperation(QStringLiteral("panTiltStop(%1)").arg(didOf(item)));
    logOperation("panTiltStop");
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->panTiltStop(item->device.did);
        return;
    }
    sendViscaStop(PanTiltStopCmd, ViscaPanTilt);
}

void StackedWidgetView::zoomEnd(CameraItem *item)
{
    traceOperation(QStringLiteral("zoomEnd(%1)").arg(didOf(item)));
    logOperation("zoomEnd");
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->zoomDrive(item->device.did, 0);
        return;
    }
    // Every camera a zoom start reached stops, not only the panel's camera.
    sendViscaStop(ZoomStop, ViscaZoom);
}

void StackedWidgetView::focusEnd(CameraItem *item)
{
    traceOperation(QStringLiteral("focusEnd(%1)").arg(didOf(item)));
    logOperation("focusEnd");
    if (isNdi(item))
        return;
    sendViscaStop(FocusStop, ViscaFocus);
}

void StackedWidgetView::recallPresetValue(ushort preset, CameraItem *item)
{
    traceOperation(QStringLiteral("recallPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    logPresetOperation("recallPresetValue", preset);
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->recallPreset(item->device.did, preset);
        return;
    }
    sendViscaCommandToSelectedCamera(PresetRecall, ViscaPreset, preset);
}

void StackedWidgetView::setPresetValue(ushort preset, CameraItem *item)
{
    traceOperation(QStringLiteral("setPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    logPresetOperation("setPresetValue", preset);
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->setPreset(item->device.did, preset);
        return;
    }
    sendViscaCommandToSelectedCamera(PresetSet, ViscaPreset, preset);
}

void StackedWidgetView::setPanTiltSpeed(int speed, CameraItem *item)
{
    traceOperation(QStringLiteral("setPanTiltSpeed(%1,%2)").arg(speed).arg(didOf(item)));
    appLog(4, QStringLiteral("%1 ; speed = %2")
                  .arg(QStringLiteral("StackedWidgetView::setPanTiltSpeed"))
                  .arg(speed));
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->setPTZSpeed(item->device.did, speed);
        return;
    }
    panTiltSpeed = speed;
}

void StackedWidgetView::recallPresetValueByDid(ushort preset, int did)
{
    traceOperation(QStringLiteral("recallPresetValueByDid(%1,%2)").arg(preset).arg(did));
    const QString method = QStringLiteral("StackedWidgetView::recallPresetValueByDid");
    PTZDevice device;
    if (!dataHandler || !dataHandler->getPTZDeviceData(did, device)) {
        appLog(2, QStringLiteral("%1 ; getPTZDeviceData did = %2 fail = %2").arg(method).arg(did));
        return;
    }
    if (device.isNdiSource()) {
        if (ndiHandler)
            ndiHandler->recallPreset(did, preset);
    } else {
        // A cruise steers its own camera, shown or not, and is no operator action.
        sendViscaToAddress(device.cameraIP, PresetRecall, ViscaPreset, preset);
    }
    appLog(4, QStringLiteral("%1 ; value = %2").arg(method).arg(preset));
}

// ---- CGI functions ----

void StackedWidgetView::sendCgiCommandToSelectedCamera(int cmdIndex, const QString &label, int arg)
{
    if (currentLayout == OneLayout && labelSingleCamera->isSelected()) {
        CameraItem *item = labelSingleCamera->cameraItem();
        if (!item || !item->getCgiCmdSession()) {
            appLog(2, QStringLiteral("%1  Error when %2")
                          .arg(QStringLiteral("StackedWidgetView::sendCgiCommandToSelectedCamera"),
                               QStringLiteral("sendCgiCommandToSelectedCamera getCgiCmdSession null")));
            return;
        }
    }
    appLog(7, QStringLiteral("%1 ; %2 cmd = %3")
                  .arg(QStringLiteral("StackedWidgetView::sendCgiCommandToSelectedCamera"), label)
                  .arg(cmdIndex));
    const QList<CameraItem *> items = selectedCameraItems();
    for (CameraItem *item : items) {
        if (CgiCmdSession *session = item->getCgiCmdSession())
            session->sendCmd(cmdIndex, arg != 0);
    }
}

void StackedWidgetView::setTrack(bool on)
{
    traceOperation(QStringLiteral("setTrack(%1)").arg(int(on)));
    sendCgiCommandToSelectedCamera(on ? CgiCmdSession::CmdTrackingOn : CgiCmdSession::CmdTrackingOff,
                                   QStringLiteral("setTrack()"), 0);
}

void StackedWidgetView::setMode(int mode)
{
    traceOperation(QStringLiteral("setMode(%1)").arg(int(mode)));
    int cmd = CgiCmdSession::CmdTrackingMode3;
    if (mode == 1)
        cmd = CgiCmdSession::CmdTrackingMode1;
    else if (mode == 2)
        cmd = CgiCmdSession::CmdTrackingMode2;
    sendCgiCommandToSelectedCamera(cmd, QStringLiteral("setMode()"), 0);
}

void StackedWidgetView::setClickTrack(bool on)
{
    traceOperation(QStringLiteral("setClickTrack(%1)").arg(int(on)));
    if (on) {
        labelClickTrack->show();
        labelClickTrack->raise();
    } else {
        labelClickTrack->clear();
        labelClickTrack->hide();
    }
    sendCgiCommandToSelectedCamera(on ? CgiCmdSession::CmdDetectUpdateOn : CgiCmdSession::CmdDetectUpdateOff,
                                   QStringLiteral("setClickTrack()"), 0);
}

void StackedWidgetView::setSmartShoot(bool on)
{
    traceOperation(QStringLiteral("setSmartShoot(%1)").arg(int(on)));
    sendCgiCommandToSelectedCamera(on ? CgiCmdSession::CmdSmartShotOn : CgiCmdSession::CmdSmartShotOff,
                                   QStringLiteral("setSmartShoot()"), 0);
}

void StackedWidgetView::setAutoZoom(int value)
{
    traceOperation(QStringLiteral("setAutoZoom(%1)").arg(int(value)));
    sendCgiCommandToSelectedCamera(value == 1 ? CgiCmdSession::CmdAutoZoomOn : CgiCmdSession::CmdAutoZoomOff,
                                   QStringLiteral("StackedWidgetView::setAutoZoom"), 0);
}

void StackedWidgetView::getTrack()
{
    traceOperation(QStringLiteral("getTrack()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdAskTracking, QStringLiteral("getTrack()"), 0);
}

void StackedWidgetView::getMode()
{
    traceOperation(QStringLiteral("getMode()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdAskMode, QStringLiteral("getMode()"), 0);
}

void StackedWidgetView::getZoneNumber()
{
    traceOperation(QStringLiteral("getZoneNumber()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdAskZoneCount, QStringLiteral("getZoneNumber()"), 0);
}

void StackedWidgetView::getSmartShoot()
{
    traceOperation(QStringLiteral("getSmartShoot()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdAskSmartShot, QStringLiteral("getSmartShoot()"), 0);
}

void StackedWidgetView::getAutoZoom()
{
    traceOperation(QStringLiteral("getAutoZoom()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdAskAutoZoom,
                                   QStringLiteral("StackedWidgetView::getAutoZoom"), 0);
}

void StackedWidgetView::doSnapshot()
{
    traceOperation(QStringLiteral("doSnapshot()"));
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdSnapshot, QStringLiteral("doSnapshot()"), 1);
}

// ---- click tracking ----

void StackedWidgetView::setClickTrackTimings(int keepTriggerMs, int zoneAskMs, int overlayMs)
{
    keepTriggerIntervalMs = keepTriggerMs;
    zoneAskDelayMs = zoneAskMs;
    overlayTimer.setInterval(overlayMs);
    if (keepTriggerTimer)
        keepTriggerTimer->setInterval(keepTriggerMs);
}

void StackedWidgetView::setKeepTriggerClickTrack(bool on)
{
    traceOperation(QStringLiteral("setKeepTriggerClickTrack(%1)").arg(int(on)));
    keepClickTrack = on;
    // Connected once, however often the function is switched on.
    disconnect(labelSingleCamera, &CameraLabel::getZoneInfo, this, &StackedWidgetView::handleGetZoneInfo);
    if (on) {
        if (!keepTriggerTimer) {
            keepTriggerTimer = new QTimer(this);
            connect(keepTriggerTimer, &QTimer::timeout, this, &StackedWidgetView::keepTriggerClickTrack);
        }
        keepTriggerTimer->setInterval(keepTriggerIntervalMs);
        keepTriggerTimer->start();
        connect(labelSingleCamera, &CameraLabel::getZoneInfo, this, &StackedWidgetView::handleGetZoneInfo);
        overlayTimer.start();
    } else {
        if (keepTriggerTimer)
            keepTriggerTimer->stop();
        overlayTimer.stop();
    }
}

void StackedWidgetView::keepTriggerClickTrack()
{
    if (!keepClickTrack)
        return;
    labelClickTrack->show();
    labelClickTrack->raise();
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdDetectUpdateOn, QStringLiteral("setClickTrack()"), 0);
    QTimer::singleShot(zoneAskDelayMs, this, &StackedWidgetView::getZoneNumber);
}

QRect StackedWidgetView::shownPictureRect(const CameraLabel *tile, const QSize &area) const
{
    if (shownVideoHeight <= 0 || area.isEmpty())
        return {};
    // The big tile paints its picture centred; a picture narrower than the
    // tile leaves bars at both sides.
    const QSize shown = tile ? tile->pictureSize() : QSize();
    int width = area.width();
    if (shown.height() == shownVideoHeight && shown.width() > 0)
        width = qMin(shown.width(), area.width());
    const int left = (area.width() - width) / 2;
    const int top = (area.height() - shownVideoHeight) / 2;
    return QRect(left, top, width, shownVideoHeight);
}

void StackedWidgetView::handleGetZoneInfo(QList<ZoneInfo> zones)
{
    if (currentLayout != OneLayout || !labelClickTrack->isVisible())
        return;
    if (labelSingleCamera->status() != StatusVideo) {
        labelClickTrack->clear();
        clickTrackZones.clear();
        return;
    }
    clickTrackZones.clear();
    const QSize size = labelClickTrack->size();
    const QRect shown = shownPictureRect(labelSingleCamera, size);
    QPixmap overlay(size);
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    for (const ZoneInfo &zone : qAsConst(zones)) {
        if (zone.srcWidth <= 0 || zone.srcHeight <= 0 || shown.isEmpty())
            continue;
        const double scaleX = double(shown.width()) / zone.srcWidth;
        const double scaleY = double(shown.height()) / zone.srcHeight;
        const double left = shown.left() + zone.x * scaleX;
        const double top = shown.top() + zone.y * scaleY;
        const double width = zone.width * scaleX;
        const double height = zone.height * scaleY;
        if (scaleX < 0 || scaleY < 0 || left < 0 || top < 0 || width < 0 || height < 0)
            continue;
        painter.setPen(QPen(QColor(zone.isFocus ? QStringLiteral("#ff3030") : QStringLiteral("#0d33ff")), 2));
        painter.drawRect(QRectF(left, top, width, height));
        ZoneInfo drawn;
        drawn.zoneIndex = zone.zoneIndex;
        drawn.x = int(left);
        drawn.y = int(top);
        drawn.width = int(width);
        drawn.height = int(height);
        drawn.srcWidth = ZoneInfo::SourceWidth;
        drawn.srcHeight = ZoneInfo::SourceHeight;
        drawn.scaleX = scaleX;
        drawn.scaleY = scaleY;
        clickTrackZones << drawn;
    }
    painter.end();
    labelClickTrack->setPixmap(overlay);
    overlayTimer.start();
}
