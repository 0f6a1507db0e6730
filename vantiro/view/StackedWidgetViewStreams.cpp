// The view's stream sessions: one RtspClientSession per shown or recorded
// camera, created or reused in the layout's stream mode, frames painted on the
// camera's tiles, and the stream-information texts.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "WindowSeenWatcher.h"

#include <QLabel>
#include <QPixmap>

// ---- the image mutex ----

StackedWidgetView::ImageLock::ImageLock(StackedWidgetView *view) : owner(view)
{
    // Only the outermost lock takes the mutex, so a method holding an ImageLock can call another
    // that makes one: depth 0 to 1 locks, 1 to 2 does not. The depth is counted outside the mutex,
    // so these locks belong on one thread; a second thread that found the depth above 0 would go
    // on without waiting.
    if (owner->imageLockDepth++ == 0)
        owner->imageMutex.lock();
}

StackedWidgetView::ImageLock::~ImageLock()
{
    // The mirror of the constructor: going from 2 to 1 keeps the mutex, and from 1 to 0 releases
    // it.
    if (--owner->imageLockDepth == 0)
        owner->imageMutex.unlock();
}

// ---- addresses and look-ups ----

QString StackedWidgetView::rtspUrl(CameraItem *item)
{
    return item ? rtspUrl(item->device) : QString();
}

QString StackedWidgetView::rtspUrl(const PTZDevice &device)
{
    return ViewStreamBook::rtspUrl(device);
}

bool StackedWidgetView::isViewable(const PTZDevice &device)
{
    return device.getPowerStatus() == 1 && device.isAuthSuccess() &&
           device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
}

bool StackedWidgetView::fullTileShown() const
{
    // When this is true the full tile has an item, so callers read
    // fullTile()->cameraItem()->device without a null check. isHidden tells only whether the tile
    // itself was hidden, so a hidden or minimized window does not change the answer.
    CameraLabel *full = fullTile();
    return full && innerStack(currentLayout)->currentIndex() == 1 && !full->isHidden() && full->cameraItem();
}

// ---- creating and reusing sessions ----

void StackedWidgetView::createRtspStreamByCameraLabel(CameraLabel *tile)
{
    appLog(7, QStringLiteral("%1 ; currentCameraPage =  %2")
                  .arg(QStringLiteral("StackedWidgetView::createRtspStreamByCameraLabel"))
                  .arg(currentCameraPage));
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (!item)
        return;
    // Set before the viewable checks, so an item can be marked as an RTSP stream and still have no
    // session; code that reads the flag must also expect a null session.
    item->isRtspStream = true;
    const int did = item->device.did;
    if (currentLayout == OneLayout) {
        if (!isViewable(item->device)) {
            releaseRtspSession(did);
            // The tile is cleared from the event loop, after this method has returned. With the
            // view as context, the call is dropped if the view is destroyed first.
            QTimer::singleShot(100, this, &StackedWidgetView::clearCameraLabel);
            return;
        }
        if (RtspClientSession *session = sessionByDeviceId(did)) {
            session->setStreamMode(OneLayout);
            streamBook->updateOutputSize(session);
        } else {
            setCameraLabelStatusPic(tile, labelSingleCameraState, StatusConnecting);
            initRtspSession(did, rtspUrl(item), OneLayout);
        }
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        // Unlike the one-camera layout, a camera that cannot be viewed is just passed over here:
        // its session, if it has one, is neither released nor changed.
        if (!isViewable(item->device) || !item->isShownInSplitView)
            return;
        if (RtspClientSession *session = sessionByDeviceId(did)) {
            // A reused session keeps running and only changes its mode and size, so the connecting
            // picture is not put over its video.
            session->setStreamMode(currentLayout);
            streamBook->updateOutputSize(session);
            return;
        }
        setCameraLabelStatusPicById(did, StatusConnecting);
        RtspClientSession *session = initRtspSession(did, rtspUrl(item), currentLayout);
        // The full page may already be open on this camera when its session is created, so the new
        // session gets its decode mode and sound here, not from a double click.
        if (fullTileShown() && fullTile()->cameraItem()->device.did == did) {
            session->setDecodeMode(1, true);
            if (session->isAudioReady())
                handleAudioDeviceInit(did, session->objId());
        }
    } else {
        appLog(2, QStringLiteral("Error when createRtspStream"));
    }
}

// ---- letting sessions go ----

void StackedWidgetView::releaseNDIStream()
{
    if (!ndiTiles->isAvailable())
        return;
    appLog(7, QStringLiteral("%1 all").arg(QStringLiteral("StackedWidgetView::releaseNDIStream")));
    ndiTiles->stopAll();
}

void StackedWidgetView::releaseAllForLogout()
{
    appLog(4, QStringLiteral("StackedWidgetView::releaseAllForLogout"));
    // Set first, so that setImageNotify drops the frame notices that still arrive while the
    // streams are being released.
    setReadyToClose(true);
    releaseNDIStream();
    releaseRtspStream();
    leaveFullViews();
}

// ---- frames ----

void StackedWidgetView::setImageNotify(int did, int objId)
{
    if (isReadyToClose())
        return;
    QImage image;
    RtspClientSession *session = streamBook->takeFrame(did, objId, image);
    if (!session)
        return;
    // The tiles may have changed size since the last frame.
    streamBook->updateOutputSize(session);
    // The image was taken before the output size was updated, so it can still have the old size;
    // paintOnTile then counts it as scaled by the GUI.
    setRtspImage(did, image);
}

int StackedWidgetView::paintOnTile(CameraLabel *tile, const QImage &image)
{
    // The session scales to the tile on its own thread (to an even size); the
    // tile paints the picture as it is, and fits only a frame of another size.
    tile->showFrame(image);
    // Read after showFrame, so it belongs to this image. An image of 640x360 shown at 640x360 is
    // not counted, one shown at 320x180 is, and the height returned is then 180.
    const QRect shown = tile->frameRect();
    if (shown.size() != image.size())
        streamBook->countGuiScaled();
    return shown.height();
}

void StackedWidgetView::setRtspImage(int did, QImage image)
{
    ImageLock lock(this);
    if (image.isNull())
        return;
    if (currentLayout == OneLayout) {
        CameraItem *item = labelSingleCamera->cameraItem();
        // Only the shown camera's frames: a late frame of the camera shown
        // before must not cover this one.
        if (!item || item->device.did != did)
            return;
        // Runs for the first frame after another status; later frames find StatusVideo and go
        // straight to painting.
        if (labelSingleCamera->status() != StatusVideo) {
            labelSingleCameraState->hide();
            labelSingleCamera->setStatus(StatusVideo);
            selectCurrentLabel(did);
        }
        shownVideoHeight = paintOnTile(labelSingleCamera, image);
        streamBook->countPainted();
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> states = gridStates();
        // Page 0 is the grid and page 1 the full tile, so one frame is painted on at most one of
        // the two.
        const bool gridShown = innerStack(currentLayout)->currentIndex() == 0;
        // Stays false for a frame nobody sees, which is then not counted: with camera 5 on the
        // full page, a frame of camera 7 updates its grid tile's status but is not painted.
        bool painted = false;
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (!item || item->device.did != did)
                continue;
            // The status is brought up to date even while the grid is covered, so no old status
            // picture is left over the tile when the grid comes back.
            if (tiles[k]->status() != StatusVideo) {
                tiles[k]->setStatus(StatusVideo);
                states[k]->hide();
            }
            // Under the full page the grid is not seen; its tile is painted
            // again by the next frame once the grid is back.
            if (gridShown) {
                paintOnTile(tiles[k], image);
                painted = true;
            }
            // A camera is taken to be on one grid tile at most; a second tile with the same did
            // would get no picture.
            break;
        }
        CameraLabel *full = fullTile();
        if (fullTileShown() && full->cameraItem()->device.did == did) {
            if (full->status() != StatusVideo) {
                full->setStatus(StatusVideo);
                selectCurrentLabel(did);
            }
            shownVideoHeight = paintOnTile(full, image);
            painted = true;
        }
        if (painted)
            streamBook->countPainted();
    } else {
        appLog(4, QStringLiteral("Error when setImage"));
    }
}

// Gives the size of the tile that shows the camera now, or an invalid QSize when none does.
QSize StackedWidgetView::outputSizeFor(int did) const
{
    const auto shows = [did](const CameraLabel *tile) {
        return tile && tile->cameraItem() && tile->cameraItem()->device.did == did;
    };
    if (currentLayout == OneLayout)
        return shows(labelSingleCamera) ? labelSingleCamera->size() : QSize();
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return QSize();
    // The full tile is asked first because the same camera also has a grid tile, whose size would
    // otherwise be returned.
    if (fullTileShown() && shows(fullTile()))
        return fullTile()->size();
    for (CameraLabel *tile : gridTiles()) {
        // Tiles under the full page are not hidden themselves, only covered with their page, so
        // their cameras still get the grid tile's size.
        if (shows(tile) && !tile->isHidden())
            return tile->size();
    }
    return QSize();
}

// ---- stream information in the names ----

void StackedWidgetView::updateStreamInfoLabels()
{
    ImageLock lock(this);
    if (currentCameraPage < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = pageSize(currentLayout);
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> names = gridNames();
        CameraLabel *full = fullTile();
        // i counts through the whole item list and k is the tile on the page: with n = 4, page 1
        // and 6 items, i runs over 4 and 5 and fills tiles 0 and 1.
        for (int i = currentCameraPage * n; i < currentCameraPage * n + n && i < cameraItemList.size(); ++i) {
            const int k = i % n;
            CameraItem *item = tiles[k]->cameraItem();
            if (!item)
                continue;
            RtspClientSession *session = item->isRtspStream ? sessionByDeviceId(item->device.did) : nullptr;
            // The name is red while the session records and white otherwise, also when there is no
            // session. The sixteen layout keeps its style.
            if (currentLayout == FourLayout && item->isRtspStream)
                names[k]->setStyleSheet(session && session->isRecording() ? QStringLiteral("color:#FF0000")
                                                                          : QStringLiteral("color:#FFFFFF"));
            const QString text = buildStreamInfoText(item, session);
            names[k]->setText(text);
            if (!full->isHidden() && full->cameraItem() && full->cameraItem()->device.did == item->device.did)
                fullNameLabel()->setText(text);
        }
    } else if (currentLayout == OneLayout && currentCameraPage < cameraItemList.size()) {
        CameraItem *item = labelSingleCamera->cameraItem();
        if (!item)
            return;
        RtspClientSession *session = item->isRtspStream ? sessionByDeviceId(item->device.did) : nullptr;
        labelSingleCameraName->setText(buildStreamInfoText(item, session));
    }
}
