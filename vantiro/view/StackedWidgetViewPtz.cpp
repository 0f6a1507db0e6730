// The view's side of the PTZ relay: which cameras are selected, the
// operations of the main page's panel and the serial controller (traced and
// handed to ViewPtzRelay, which sends VISCA or the NDI requests), the CGI
// functions (tracking, modes, zones, snapshots) through the selected tiles'
// CGI sessions, and the click-track zone overlay.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "CgiCmdSession.h"
#include "ViscaOipControl.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// Gives the trace a printable id: a null item is written as 0, so callers can trace before handing
// the pointer on unchanged.
int didOf(const CameraItem *item)
{
    return item ? item->device.did : 0;
}

} // namespace

// Keeps a bounded history, newest entry last. Each call adds one entry, so dropping a single old
// one is enough to hold the list at OperationTraceSize.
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
    // A layout other than one, four or sixteen leaves the tile list empty, so no camera counts as
    // selected and the CGI functions send nothing.
    if (currentLayout == OneLayout) {
        tiles << labelSingleCamera;
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        tiles = currentLayout == FourLayout ? fourCameraLabels : sixteenCameraLabels;
        CameraLabel *full = currentLayout == FourLayout ? labelFullInFour : labelFullInSixteen;
        // isHidden() reports only whether the tile itself was hidden, so a shown full tile still
        // counts while its parent or window is not on screen. It is appended last, so on a
        // duplicate the item of the grid tile is the one returned.
        if (!full->isHidden())
            tiles << full;
    }
    QList<CameraItem *> items;
    QStringList addresses;
    for (CameraLabel *tile : qAsConst(tiles)) {
        // A selected tile without a camera is treated like an unselected one; the returned list
        // holds no null pointers.
        CameraItem *item = tile->isSelected() ? tile->cameraItem() : nullptr;
        if (!item)
            continue;
        // A camera selected on its grid tile and on the full tile moves once.
        const QString address = ViscaOipControl::normalizeCameraAddress(item->device.cameraIP);
        // Two different items with the same normalized address also count as one camera, and the
        // first wins. An empty address never counts as a match, so two cameras without an address
        // are both kept unless they are the same item.
        if (items.contains(item) || (!address.isEmpty() && addresses.contains(address)))
            continue;
        items << item;
        addresses << address;
    }
    return items;
}

// ---- the operations of the panel, through the relay ----

void StackedWidgetView::sendViscaCommand(CameraItem *item, int cmd, int group, int value)
{
    ptzRelay->sendViscaCommand(item, cmd, group, value);
}

void StackedWidgetView::sendViscaCommandToSelectedCamera(int cmd, int group, int value)
{
    ptzRelay->sendViscaCommandToSelectedCamera(cmd, group, value);
}

// Common path of the start and focus functions below: the operation is traced under the relay's
// own name for the drive, followed by the camera id in brackets, and then run. The item is not
// checked here, so a null one is traced as 0 and still reaches the relay.
void StackedWidgetView::relayDrive(ViewPtzRelay::Drive drive, CameraItem *item)
{
    traceOperation(QStringLiteral("%1(%2)").arg(QLatin1String(ViewPtzRelay::driveName(drive))).arg(didOf(item)));
    ptzRelay->drive(drive, item);
}

void StackedWidgetView::panTiltUpStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpDrive, item);
}

void StackedWidgetView::panTiltDownStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownDrive, item);
}

void StackedWidgetView::panTiltLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltLeftDrive, item);
}

void StackedWidgetView::panTiltRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltRightDrive, item);
}

void StackedWidgetView::panTiltUpLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpLeftDrive, item);
}

void StackedWidgetView::panTiltUpRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpRightDrive, item);
}

void StackedWidgetView::panTiltDownLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownLeftDrive, item);
}

void StackedWidgetView::panTiltDownRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownRightDrive, item);
}

void StackedWidgetView::panTiltHomeStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltHomeDrive, item);
}

void StackedWidgetView::zoomInStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::ZoomInDrive, item);
}

void StackedWidgetView::zoomOutStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::ZoomOutDrive, item);
}

void StackedWidgetView::focusAuto(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusAutoDrive, item);
}

void StackedWidgetView::focusManual(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusManualDrive, item);
}

void StackedWidgetView::focusFarStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusFarDrive, item);
}

void StackedWidgetView::focusNearStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusNearDrive, item);
}

void StackedWidgetView::focusOnePushAF(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusOnePushDrive, item);
}

// Stopping is not a Drive value. This function, zoomEnd() and focusEnd() therefore write their own
// trace entry and call a relay function of their own instead of going through relayDrive().
void StackedWidgetView::panTiltStop(CameraItem *item)
{
    traceOperation(QStringLiteral("panTiltStop(%1)").arg(didOf(item)));
    ptzRelay->panTiltStop(item);
}

void StackedWidgetView::zoomEnd(CameraItem *item)
{
    traceOperation(QStringLiteral("zoomEnd(%1)").arg(didOf(item)));
    ptzRelay->zoomEnd(item);
}

void StackedWidgetView::focusEnd(CameraItem *item)
{
    traceOperation(QStringLiteral("focusEnd(%1)").arg(didOf(item)));
    ptzRelay->focusEnd(item);
}

// Preset 3 on the camera with id 12 is traced as recallPresetValue(3,12); the number goes to the
// relay without a range check.
void StackedWidgetView::recallPresetValue(ushort preset, CameraItem *item)
{
    traceOperation(QStringLiteral("recallPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    ptzRelay->recallPreset(preset, item);
}

void StackedWidgetView::setPresetValue(ushort preset, CameraItem *item)
{
    traceOperation(QStringLiteral("setPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    ptzRelay->setPreset(preset, item);
}

void StackedWidgetView::setPanTiltSpeed(int speed, CameraItem *item)
{
    traceOperation(QStringLiteral("setPanTiltSpeed(%1,%2)").arg(speed).arg(didOf(item)));
    ptzRelay->setPanTiltSpeed(speed, item);
}

// Read back from the relay, which is also where setPanTiltSpeed() sends the value; the two
// functions keep no copy in the view.
int StackedWidgetView::viscaPanTiltSpeed() const
{
    return ptzRelay->panTiltSpeed();
}

// For callers that hold only an id. Whether a camera with that id exists is not checked here; the
// id is passed to the relay as it is.
void StackedWidgetView::recallPresetValueByDid(ushort preset, int did)
{
    traceOperation(QStringLiteral("recallPresetValueByDid(%1,%2)").arg(preset).arg(did));
    ptzRelay->recallPresetByDid(preset, did);
}

// ---- CGI functions ----

void StackedWidgetView::sendCgiCommandToSelectedCamera(int cmdIndex, const QString &label, int arg)
{
    // In the one-tile layout a selected tile without a camera or CGI session is logged as an error
    // and ends the call. In the grids such a camera is skipped silently in the loop below, so that
    // the others still get the command. An unselected single tile passes this check but yields an
    // empty list.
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
        // The argument reaches the session only as zero or non-zero, so 1 and 2 have the same
        // effect.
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

// Modes 1 and 2 have commands of their own; any other value, 0 and negative ones included, selects
// mode 3.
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

// Shows or hides the overlay whether or not a camera is selected, then sends the matching detect
// command. Clearing before hiding keeps old zone boxes from reappearing at the next show. The
// repeating trigger is separate: while it runs, its next tick shows the label again.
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

// Only the value 1 switches auto zoom on; any other value, 2 for example, switches it off.
void StackedWidgetView::setAutoZoom(int value)
{
    traceOperation(QStringLiteral("setAutoZoom(%1)").arg(int(value)));
    sendCgiCommandToSelectedCamera(value == 1 ? CgiCmdSession::CmdAutoZoomOn : CgiCmdSession::CmdAutoZoomOff,
                                   QStringLiteral("StackedWidgetView::setAutoZoom"), 0);
}

// Like the other get functions here, this returns nothing to the caller: it only sends the
// question to the selected cameras' sessions.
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
    // The only command in this group sent with a non-zero argument, which the session receives as
    // true.
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdSnapshot, QStringLiteral("doSnapshot()"), 1);
}

// ---- click tracking ----

void StackedWidgetView::setClickTrackTimings(int keepTriggerMs, int zoneAskMs, int overlayMs)
{
    keepTriggerIntervalMs = keepTriggerMs;
    zoneAskDelayMs = zoneAskMs;
    overlayTimer.setInterval(overlayMs);
    // The timer does not exist until the function is first switched on; until then the stored
    // interval is what counts, and setKeepTriggerClickTrack() applies it. The zone delay is read
    // at each tick, so a new value holds from the next one.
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
        // Created once and then reused, so its timeout is connected a single time and switching on
        // repeatedly does not multiply the ticks. The view owns it as parent.
        if (!keepTriggerTimer) {
            keepTriggerTimer = new QTimer(this);
            connect(keepTriggerTimer, &QTimer::timeout, this, &StackedWidgetView::keepTriggerClickTrack);
        }
        keepTriggerTimer->setInterval(keepTriggerIntervalMs);
        // The first trigger comes one full interval later, not at once; switching on again while
        // running starts that interval anew.
        keepTriggerTimer->start();
        connect(labelSingleCamera, &CameraLabel::getZoneInfo, this, &StackedWidgetView::handleGetZoneInfo);
        overlayTimer.start();
    } else {
        if (keepTriggerTimer)
            keepTriggerTimer->stop();
        overlayTimer.stop();
    }
}

// One tick: raise the overlay, renew the detect command, and after zoneAskDelayMs ask for the
// zones. The overlay has to be visible because handleGetZoneInfo() ignores zones while it is not.
void StackedWidgetView::keepTriggerClickTrack()
{
    if (!keepClickTrack)
        return;
    labelClickTrack->show();
    labelClickTrack->raise();
    sendCgiCommandToSelectedCamera(CgiCmdSession::CmdDetectUpdateOn, QStringLiteral("setClickTrack()"), 0);
    // Bound to this, so the delayed question is dropped if the view is destroyed first.
    QTimer::singleShot(zoneAskDelayMs, this, &StackedWidgetView::getZoneNumber);
}

// Gives the picture's place within the area, or an empty rectangle if no video height is known or
// the area is empty. Example: area 1000x600, video height 540 and a 960x540 picture give left 20,
// top 30, size 960x540. If the tile's picture has another height, its width is not used and the
// full 1000 is taken, with left 0. An area lower than the video gives a negative top.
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
    // Without running video the boxes would have no picture to refer to, so both the drawn overlay
    // and the stored zones are emptied.
    if (labelSingleCamera->status() != StatusVideo) {
        labelClickTrack->clear();
        clickTrackZones.clear();
        return;
    }
    clickTrackZones.clear();
    const QSize size = labelClickTrack->size();
    // Worked out in the overlay label's own size, so the results can be used directly as
    // coordinates in the pixmap below.
    const QRect shown = shownPictureRect(labelSingleCamera, size);
    QPixmap overlay(size);
    // A new pixmap has undefined content; the transparent fill lets the video show through
    // wherever no box is drawn.
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    for (const ZoneInfo &zone : qAsConst(zones)) {
        if (zone.srcWidth <= 0 || zone.srcHeight <= 0 || shown.isEmpty())
            continue;
        // Maps source pixels to overlay pixels. With a 1920x1080 source shown as 960x540 at
        // (20,30), both scales are 0.5, and a zone at (200,100) sized 300x400 becomes (120,80)
        // sized 150x200.
        const double scaleX = double(shown.width()) / zone.srcWidth;
        const double scaleY = double(shown.height()) / zone.srcHeight;
        const double left = shown.left() + zone.x * scaleX;
        const double top = shown.top() + zone.y * scaleY;
        const double width = zone.width * scaleX;
        const double height = zone.height * scaleY;
        // A zone starting left of or above the overlay is dropped whole, neither drawn nor stored.
        // One reaching past the right or bottom edge is kept, and the pixmap clips its box.
        if (scaleX < 0 || scaleY < 0 || left < 0 || top < 0 || width < 0 || height < 0)
            continue;
        painter.setPen(QPen(QColor(zone.isFocus ? QStringLiteral("#ff3030") : QStringLiteral("#0d33ff")), 2));
        painter.drawRect(QRectF(left, top, width, height));
        // Stored in overlay coordinates, cut down to whole pixels, together with the scales used.
        // The source size is set to the ZoneInfo constants, not copied from the incoming zone. As
        // skipped zones leave no entry, use zoneIndex and not the list position to identify a
        // zone.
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
    // Painting must end before the pixmap is shared with the label. An empty zone list still
    // arrives here and replaces the old boxes with a blank overlay.
    painter.end();
    labelClickTrack->setPixmap(overlay);
    // Starting a running QTimer begins its interval again, so it does not fire while new zones
    // keep arriving within that interval.
    overlayTimer.start();
}
