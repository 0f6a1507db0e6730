/*
 * Draws the zones a camera reports over its picture and turns clicks into camera commands. With
 * kept tracking on, a repeating timer shows the overlay, switches detection on and emits
 * zonesWanted after a short delay. Zones come back through the tile's getZoneInfo signal to
 * showZones, which draws them and remembers them in overlay coordinates. overlayReleased searches
 * that remembered list and sends the zone it finds back in camera coordinates. clickToCentre uses
 * neither the overlay nor the list and does nothing while tracking is kept.
 */
#include "ViewClickTrack.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "CgiCmdSession.h"
#include "GoogleAnalyticsManager.h"
#include "ViewCgiFunctions.h"
#include "ViewTileStatus.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

ViewClickTrack::ViewClickTrack(QLabel *overlayLabel, CameraLabel *tile, ViewCgiFunctions *cgiFunctions,
                               QObject *parent)
    : QObject(parent), overlay(overlayLabel), bigTile(tile), cgi(cgiFunctions)
{
    overlayTimer.setInterval(3000);
    connect(&overlayTimer, &QTimer::timeout, this, &ViewClickTrack::clearOverlay);
}

QRect ViewClickTrack::shownPictureRect(const CameraLabel *tile, const QSize &area, int videoHeight)
{
    // Without video there is no picture to map to. Callers that divide by the rectangle's size
    // test for this empty result first.
    if (videoHeight <= 0 || area.isEmpty())
        return {};
    // The big tile paints its picture centred; a picture narrower than the
    // tile leaves bars at both sides.
    const QSize shown = tile ? tile->pictureSize() : QSize();
    int width = area.width();
    // The tile's picture counts only when its height is the painted one; otherwise its width says
    // nothing about what is on screen.
    if (shown.height() == videoHeight && shown.width() > 0)
        width = qMin(shown.width(), area.width());
    // An 800 by 540 picture on a 960 by 600 area gets left 80 and top 30. A video taller than the
    // area makes top negative.
    const int left = (area.width() - width) / 2;
    const int top = (area.height() - videoHeight) / 2;
    return QRect(left, top, width, videoHeight);
}

QRect ViewClickTrack::shownPicture(const CameraLabel *tile, const QSize &area) const
{
    // An unset height source counts as no video.
    return shownPictureRect(tile, area, videoHeight ? videoHeight() : 0);
}

void ViewClickTrack::showOverlay(bool on)
{
    if (on) {
        overlay->show();
        overlay->raise();
    } else {
        overlay->clear();
        overlay->hide();
    }
}

void ViewClickTrack::setTimings(int keepTriggerMs, int zoneAskMs, int overlayMs)
{
    keepTriggerIntervalMs = keepTriggerMs;
    zoneAskDelayMs = zoneAskMs;
    overlayTimer.setInterval(overlayMs);
    // A timer that exists takes the new period at once; otherwise setKept reads the stored one
    // when it creates the timer.
    if (keepTriggerTimer)
        keepTriggerTimer->setInterval(keepTriggerMs);
}

void ViewClickTrack::setKept(bool on)
{
    kept = on;
    // Connected once, however often the function is switched on.
    disconnect(bigTile, &CameraLabel::getZoneInfo, this, &ViewClickTrack::showZones);
    if (on) {
        if (!keepTriggerTimer) {
            keepTriggerTimer = new QTimer(this);
            connect(keepTriggerTimer, &QTimer::timeout, this, &ViewClickTrack::keepTrigger);
        }
        // Switching on again while already on starts the period afresh.
        keepTriggerTimer->setInterval(keepTriggerIntervalMs);
        keepTriggerTimer->start();
        connect(bigTile, &CameraLabel::getZoneInfo, this, &ViewClickTrack::showZones);
        // Counts down before any zone has come, so an older drawing is also cleared in time.
        overlayTimer.start();
    } else {
        if (keepTriggerTimer)
            keepTriggerTimer->stop();
        overlayTimer.stop();
    }
}

void ViewClickTrack::keepTrigger()
{
    if (!kept)
        return;
    // The overlay must be visible before the zones arrive, because showZones drops them while it
    // is hidden.
    showOverlay(true);
    cgi->setDetectUpdate(true);
    // This shot is not cancelled by setKept(false), so one zonesWanted may still follow a
    // switch-off.
    QTimer::singleShot(zoneAskDelayMs, this, &ViewClickTrack::zonesWanted);
}

void ViewClickTrack::clearOverlay()
{
    overlay->clear();
    // The timer repeats by nature; stopping it here gives one clearing for each start.
    overlayTimer.stop();
}

void ViewClickTrack::showZones(const QList<ZoneInfo> &zones)
{
    // An unset layout check counts as another layout, and the zones are ignored.
    if (!(oneLayout && oneLayout()) || !overlay->isVisible())
        return;
    if (bigTile->status() != ViewTileStatus::Video) {
        overlay->clear();
        // Forgotten together with the drawing, so a later release cannot hit a zone of a picture
        // that is gone.
        drawnZones.clear();
        return;
    }
    drawnZones.clear();
    const QSize size = overlay->size();
    const QRect shown = shownPicture(bigTile, size);
    // As large as the overlay and transparent, so painter coordinates are overlay coordinates and
    // the video stays visible around the frames.
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (const ZoneInfo &zone : zones) {
        if (zone.srcWidth <= 0 || zone.srcHeight <= 0 || shown.isEmpty())
            continue;
        // Example: a source 1280 wide shown 640 wide gives scaleX 0.5; with shown.left() 80, a
        // zone at x 200 is drawn at 180.
        const double scaleX = double(shown.width()) / zone.srcWidth;
        const double scaleY = double(shown.height()) / zone.srcHeight;
        const double left = shown.left() + zone.x * scaleX;
        const double top = shown.top() + zone.y * scaleY;
        const double width = zone.width * scaleX;
        const double height = zone.height * scaleY;
        // A zone that starts outside the overlay at the left or top is neither drawn nor
        // clickable.
        if (scaleX < 0 || scaleY < 0 || left < 0 || top < 0 || width < 0 || height < 0)
            continue;
        painter.setPen(QPen(QColor(zone.isFocus ? QStringLiteral("#ff3030") : QStringLiteral("#0d33ff")), 2));
        painter.drawRect(QRectF(left, top, width, height));
        // The remembered copy holds whole overlay pixels plus the scales used here, which is what
        // overlayReleased needs to undo the mapping.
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
        drawnZones << drawn;
    }
    // The painter must let go of the pixmap before the label takes it.
    painter.end();
    overlay->setPixmap(picture);
    // Each drawing restarts the countdown, so zones that keep coming within the interval stay on
    // screen.
    overlayTimer.start();
}

void ViewClickTrack::overlayReleased(const QPoint &pos)
{
    const QRect shown = shownPicture(bigTile, overlay->size());
    // Where zones overlap, the one earlier in the list wins.
    for (const ZoneInfo &zone : qAsConst(drawnZones)) {
        if (zone.scaleX <= 0 || zone.scaleY <= 0 || zone.width <= 0 || zone.height <= 0)
            continue;
        if (!QRect(zone.x, zone.y, zone.width, zone.height).contains(pos))
            continue;
        // Back to the camera's picture: the drawn zone lies in the shown
        // picture, which may have bars at its sides as well as above.
        const int cameraX = int((zone.x - shown.left()) / zone.scaleX);
        // Reverses the mapping of showZones: drawn at y 130 with shown.top() 30 and scaleY 0.5,
        // the zone is at 200 in the camera's picture.
        const int cameraY = int((zone.y - shown.top()) / zone.scaleY);
        const int cameraW = int(zone.width / zone.scaleX);
        const int cameraH = int(zone.height / zone.scaleY);
        // The rectangle is computed anew at the release, so a picture that has changed size since
        // the drawing can put the zone outside it.
        if (cameraX < 0 || cameraY < 0)
            break;
        appLog(4, QStringLiteral("Hit oriTransX =  %1, oriTransY =  %2, oriTransWidth =  %3, oriTransHeight =  %4")
                      .arg(cameraX)
                      .arg(cameraY)
                      .arg(cameraW)
                      .arg(cameraH));
        CameraItem *item = bigTile->cameraItem();
        if (item && item->getCgiCmdSession())
            item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdFocusZone, false, cameraX, cameraY, cameraW,
                                              cameraH);
        break;
    }
}

void ViewClickTrack::clickToCentre(CameraLabel *tile, int x, int y)
{
    if (kept)
        return;
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (!item || !item->isFamily(6))
        return;
    // The click in the picture, not in the tile: a picture narrower than the
    // tile has bars at its sides.
    const QRect shown = shownPicture(tile, tile->size());
    // Also guards the divisions by width and height below.
    if (shown.isEmpty())
        return;
    // Multiplied before dividing to keep precision in whole numbers: a click a quarter of the way
    // across gives a quarter of SourceWidth.
    const int pointX = (x - shown.left()) * ZoneInfo::SourceWidth / shown.width();
    const int pointY = (y - shown.top()) * ZoneInfo::SourceHeight / shown.height();
    // Integer division rounds towards zero, so a click just left of the picture could yield 0; x
    // is therefore compared with the edge as well.
    if (x < shown.left() || pointX < 0 || pointX > ZoneInfo::SourceWidth)
        return;
    if (y < shown.top() || pointY < 0 || pointY > ZoneInfo::SourceHeight)
        return;
    CgiCmdSession *session = item->getCgiCmdSession();
    if (!session)
        return;
    session->sendOneClickPtCmd(pointX, pointY, 3);
    if (gaManager)
        gaManager->sendCustomEvent(gaManager->GA_EVENT_VIEW_CLICK_CENTER, QStringLiteral("MouseClickedPT"),
                                   gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME,
                                                                item->device.cameraModel));
}
