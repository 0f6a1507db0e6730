/*
 * Paints one tile of the live view and passes input and camera answers on as signals. The picture
 * comes either from liveFrame, which showFrame() sets and paintEvent() paints itself, or from
 * QLabel's pixmap, which decoded snapshots fill; starting one ends the other. connectCameraItem()
 * picks the connections by the role the object name gave, so the name has to be set before
 * binding. A press toggles a grid tile's selection, and the release runs the timers that tell
 * single from double clicks.
 */
#include "CameraLabel.h"

#include "AppLog.h"
#include "CameraItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>

#include <cmath>

namespace {
// Nearest integer, halves toward positive (-0.5 -> 0, 0.5 -> 1).
int roundHalfUp(double value)
{
    // Unlike std::round, which sends halves away from zero: -1.5 gives -1 here, not -2.
    return static_cast<int>(std::floor(value + 0.5));
}

bool isLayoutName(const QString &name)
{
    return name == QLatin1String("labelSingleCamera") || name == QLatin1String("labelFullInFour") ||
           name == QLatin1String("labelFullInSixteen") || name == QLatin1String("labelSingleCameraNDI");
}
} // namespace

CameraLabel::CameraLabel(QWidget *parent) : QLabel(parent)
{
    // Listeners may take the tile's signals queued.
    static const int cameraItemType = qRegisterMetaType<CameraItem *>("CameraItem*");
    Q_UNUSED(cameraItemType)
    clickTimer = new QTimer(this);
    // The timer repeats, so clickTimeout() stops it at its first timeout; while it is active the
    // next release counts as the second of a double click.
    connect(clickTimer, &QTimer::timeout, this, &CameraLabel::clickTimeout);
    // The form loader and the view name the tile after construction; the name
    // decides the roles whenever and however it is set.
    connect(this, &QObject::objectNameChanged, this, &CameraLabel::updateRoles);
    updateRoles();
    pressTimer.setSingleShot(true);
    pressTimer.setInterval(DefaultPressIntervalMs);
    // The position is read when the wait ends, so a later click that restarts the timer replaces
    // the earlier one.
    connect(&pressTimer, &QTimer::timeout, this, [this] { emit emitMosuePTEvent(pressX, pressY); });
}

CameraLabel::~CameraLabel()
{
    handleCameraItemDestroyed();
    liveFrame = QImage();
    QLabel::clear();
    delete clickTimer;
    clickTimer = nullptr;
}

void CameraLabel::showFrame(const QImage &frame)
{
    if (frame.isNull()) {
        endFrame();
        return;
    }
    const QRect before = frameRect();
    if (liveFrame.isNull()) {
        // The still picture goes; the frame covers its rectangle and the
        // background the rest, so nothing below the tile is painted.
        QLabel::clear();
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    liveFrame = frame;
    const QRect after = frameRect();
    // An unchanged rectangle is all that needs painting. On the first frame, or when the picture's
    // size changes, the whole tile is painted so that no strip of the old picture stays beside the
    // new one.
    update(after == before ? after : rect());
}

QRect CameraLabel::frameRect() const
{
    if (liveFrame.isNull())
        return QRect();
    // Inside the tile's border: no picture covers the selection frame.
    const QRect area = contentsRect();
    QSize size = liveFrame.size();
    // A frame made for the area (even sizes, so up to a pixel or two smaller)
    // is painted as it is; any other, one larger than the area included, is
    // fitted.
    const QSize fitted = size.scaled(area.size(), Qt::KeepAspectRatio);
    // In a 640x360 area a 638x358 frame would fit as 640x359, at most 2 pixels more each way, so
    // it keeps its size and lands at offset (1, 1). A 320x180 frame is enlarged to 640x360 and a
    // 1920x1080 one reduced to it.
    if (size.width() > area.width() || size.height() > area.height() || fitted.width() - size.width() > 2 ||
        fitted.height() - size.height() > 2)
        size = fitted;
    return QRect(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

QSize CameraLabel::pictureSize() const
{
    if (!liveFrame.isNull())
        return frameRect().size();
    return pixmap(Qt::ReturnByValue).size();
}

// QLabel's setter is not virtual: a call through a QLabel pointer skips this one and leaves the
// live frame covering the new pixmap.
void CameraLabel::setPixmap(const QPixmap &pixmap)
{
    endFrame();
    QLabel::setPixmap(pixmap);
}

void CameraLabel::clear()
{
    endFrame();
    QLabel::clear();
}

void CameraLabel::endFrame()
{
    if (liveFrame.isNull())
        return;
    liveFrame = QImage();
    // The attribute promises that paintEvent() fills every pixel, which QLabel's own painting need
    // not do, so it is withdrawn with the frame.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void CameraLabel::paintEvent(QPaintEvent *event)
{
    if (liveFrame.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect picture = frameRect();
    QPainter painter(this);
    // The tile's own background and border (its style sheet) around the
    // picture only.
    const QRegion around = event->region().subtracted(picture);
    // An update that covers the picture alone, as with steady video, leaves nothing around it and
    // skips the style drawing. The clip keeps the background from being painted under the picture.
    if (!around.isEmpty()) {
        painter.setClipRegion(around);
        QStyleOption option;
        option.initFrom(this);
        if (testAttribute(Qt::WA_StyledBackground))
            style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        else
            painter.fillRect(rect(), palette().brush(backgroundRole()));
        painter.setClipping(false);
    }
    if (picture.size() == liveFrame.size())
        painter.drawImage(picture.topLeft(), liveFrame);
    else
        painter.drawImage(picture, liveFrame);
}

void CameraLabel::setObjectName(const QString &name)
{
    QLabel::setObjectName(name);
    updateRoles();
}

void CameraLabel::updateRoles()
{
    const QString name = objectName();
    // singleCamera latches: a later name does not clear it, while layoutLabel is worked out anew
    // each time.
    if (name == QLatin1String("labelSingleCamera"))
        singleCamera = true;
    layoutLabel = isLayoutName(name);
}

CameraItem *CameraLabel::cameraItem() const
{
    return item.data();
}

int CameraLabel::cameraId() const
{
    return item ? item->device.did : -1;
}

void CameraLabel::connectCameraItem(CameraItem *cameraItem)
{
    if (objectName() == QLatin1String("labelSingleCamera"))
        singleCamera = true;
    // Drops the former camera's connections first; binding the same camera twice would otherwise
    // deliver each answer twice.
    handleCameraItemDestroyed();
    if (!cameraItem)
        return;
    item = cameraItem;
    // The one-camera tile shows live video only; zone lists go only to it.
    if (!singleCamera)
        itemConnections << connect(cameraItem, &CameraItem::snapshotReady, this,
                                   &CameraLabel::handleGetSnapshot);
    itemConnections << connect(cameraItem, &CameraItem::getTrackValue, this, &CameraLabel::handleGetTrack)
                    << connect(cameraItem, &CameraItem::getSmartShoot, this, &CameraLabel::handleSmartShoot)
                    << connect(cameraItem, &CameraItem::getModeValue, this, &CameraLabel::handleGetMode)
                    << connect(cameraItem, &CameraItem::getAutoZoomValue, this,
                               &CameraLabel::handleGetAutoZoom);
    if (singleCamera)
        itemConnections << connect(cameraItem, &CameraItem::getZoneInfo, this,
                                   &CameraLabel::handleGetZoneInfo);
    itemConnections << connect(cameraItem, &CameraItem::showSnapshotMessage, this,
                               &CameraLabel::handleShowSnapshotMessage)
                    << connect(cameraItem, &CameraItem::destroyNotify, this,
                               &CameraLabel::handleCameraItemDestroyed);
}

// Unbinds the tile; also run by the destructor and before each new binding. Only the stored
// connections are cut, so others made to the same camera stay, and with item null clicks no longer
// count.
void CameraLabel::handleCameraItemDestroyed()
{
    for (const QMetaObject::Connection &connection : qAsConst(itemConnections))
        disconnect(connection);
    itemConnections.clear();
    item = nullptr;
}

void CameraLabel::setSelectedStyle(bool on)
{
    selected = on;
    setStyleSheet(QLatin1String(on ? SelectedStyle : UnselectedStyle));
}

bool CameraLabel::isClickable() const
{
    if (!item)
        return false;
    const PTZDevice &device = item->device;
    // For an NDI source the tile's status alone decides; the device's power, login and stream
    // state are not asked.
    if (device.isNdiSource())
        return statusCode == 5;
    return device.getPowerStatus() == 1 && device.isAuthSuccess() &&
           device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
}

void CameraLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!isClickable() || layoutLabel)
        return;
    // Every press on a grid tile toggles its selection.
    setSelectedStyle(!selected);
    emit clicked(cameraId(), selected, item.data());
}

void CameraLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!isClickable())
        return;
    if (clickTimer->isActive()) {
        // The second click of a double click.
        clickTimer->stop();
        // With the default times a second release 300 ms after the first stops both timers, so the
        // pending position is not reported. The wait must stay longer than the double-click window
        // for this to hold.
        pressTimer.stop();
        // The first press of the pair has already toggled the tile, and Qt's default double-click
        // handler passes the second to mousePressEvent() as well; whatever that left, the tile
        // ends unselected.
        if (!layoutLabel) {
            selected = false;
            setStyleSheet(QLatin1String(UnselectedStyle));
            emit clicked(cameraId(), false, item.data());
        }
        emit doubleClicked(item.data());
        return;
    }
    if (layoutLabel) {
        // Reported as a click to centre unless a second click follows.
        pressX = event->pos().x();
        pressY = event->pos().y();
        pressTimer.start();
    }
    clickTimer->start(doubleClickIntervalMs);
}

void CameraLabel::wheelEvent(QWheelEvent *event)
{
    if (!mouseInside || !selected) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint angle = event->angleDelta();
    const int degreesX = roundHalfUp(angle.x() / 8.0);
    const int degreesY = roundHalfUp(angle.y() / 8.0);
    if (degreesX == 0 && degreesY == 0)
        return;
    // A usual wheel notch is 120 eighths of a degree: 120 / 8 = 15 degrees, 15 / 15 = 1 step. An
    // angle of 60 gives 7.5, rounded to 8, and 8 / 15 rounds to 1.
    emit emitCameraLabelMouseWheelEvent(QPoint(roundHalfUp(degreesX / 15.0), roundHalfUp(degreesY / 15.0)));
}

void CameraLabel::enterEvent(QEvent *event)
{
    Q_UNUSED(event)
    mouseInside = true;
    emit mouseEnterWidget();
}

void CameraLabel::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    mouseInside = false;
    emit mouseLeaveWidget();
}

void CameraLabel::handleGetSnapshot(QByteArray jpeg)
{
    // A hidden tile drops the picture; so does a tile whose camera went.
    if (!isVisible() || !item)
        return;
    QImage image;
    const SnapshotJpegDecoder::Result result = jpegDecoder.decode(jpeg, &image);
    // A refused picture leaves what the tile shows as it was, and getImage is not sent.
    if (result != SnapshotJpegDecoder::Decoded) {
        appLog(3, QStringLiteral("%1 did = %2 ; snapshot refused (%3) : %4")
                      .arg(QStringLiteral("CameraLabel::handleGetSnapshot"))
                      .arg(cameraId())
                      .arg(int(result))
                      .arg(jpegDecoder.lastError()));
        return;
    }
    // Inside the border, as live frames are.
    setPixmap(
        QPixmap::fromImage(image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
    emit getImage(cameraId());
}

void CameraLabel::handleGetTrack(int value)
{
    // Passed on unchanged: listeners connect to the tile once and need not follow which camera it
    // is bound to.
    emit getTrackValue(value);
}

void CameraLabel::handleSmartShoot(int value)
{
    emit getSmartShoot(value);
}

void CameraLabel::handleGetMode(int value)
{
    emit getModeValue(value);
}

void CameraLabel::handleGetAutoZoom(int value)
{
    emit getAutoZoomValue(value);
}

void CameraLabel::handleGetZoneInfo(QList<ZoneInfo> zones)
{
    if (singleCamera)
        emit getZoneInfo(zones);
}

void CameraLabel::handleShowSnapshotMessage(QString title, QString message)
{
    emit showSnapshotMessage(title, message);
}

void CameraLabel::clickTimeout()
{
    clickTimer->stop();
}
