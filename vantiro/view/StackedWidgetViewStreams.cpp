// The view's stream sessions: one RtspClientSession per shown or recorded
// camera, created or reused in the layout's stream mode, frames painted on the
// camera's tiles, failures shown and retried, sessions let go on the release
// thread, recording-only sessions and the
// stream-information texts.
#include "StackedWidgetView.h"

#include "ActionRecording.h"
#include "AppLog.h"
#include "ViewAudioRoute.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "DataHandler.h"
#include "RecordingFileHandler.h"
#include "RecordingFileInfo.h"
#include "WindowSeenWatcher.h"

#include <QLabel>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QPixmap>

// ---- the image mutex ----

StackedWidgetView::ImageLock::ImageLock(StackedWidgetView *view) : owner(view)
{
    if (owner->imageLockDepth++ == 0)
        owner->imageMutex.lock();
}

StackedWidgetView::ImageLock::~ImageLock()
{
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
    CameraLabel *full = fullTile();
    return full && innerStack(currentLayout)->currentIndex() == 1 && !full->isHidden() && full->cameraItem();
}

// ---- creating and reusing sessions ----

RtspClientSession *StackedWidgetView::initRtspSession(int did, const QString &url, int streamMode)
{
    if (RtspClientSession *session = streamBook->reuse(did))
        return session;
    // Selecting may reach the main page, which may show the camera itself:
    // the list is looked at again before a session is made.
    selectCurrentLabel(did);
    bool created = false;
    RtspClientSession *session = streamBook->open(did, url, streamMode, &created);
    if (created)
        audioRoute->sessionOpened(did);
    return session;
}

void StackedWidgetView::createRtspStreamByCameraLabel(CameraLabel *tile)
{
    appLog(7, QStringLiteral("%1 ; currentCameraPage =  %2")
                  .arg(QStringLiteral("StackedWidgetView::createRtspStreamByCameraLabel"))
                  .arg(currentCameraPage));
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (!item)
        return;
    item->isRtspStream = true;
    const int did = item->device.did;
    if (currentLayout == OneLayout) {
        if (!isViewable(item->device)) {
            releaseRtspSession(did);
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
        if (!isViewable(item->device) || !item->isShownInSplitView)
            return;
        if (RtspClientSession *session = sessionByDeviceId(did)) {
            session->setStreamMode(currentLayout);
            streamBook->updateOutputSize(session);
            return;
        }
        setCameraLabelStatusPicById(did, StatusConnecting);
        RtspClientSession *session = initRtspSession(did, rtspUrl(item), currentLayout);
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

void StackedWidgetView::releaseRtspSession(int did)
{
    bool wasRecording = false;
    // Its last recording notice was disconnected with it.
    if (streamBook->release(did, &wasRecording) && wasRecording)
        updateNameLabels();
}

void StackedWidgetView::releaseRtspStream()
{
    streamBook->releaseAll(readyToClose);
}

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
    readyToClose = true;
    releaseNDIStream();
    releaseRtspStream();
    leaveFullViews();
}

// ---- frames ----

void StackedWidgetView::setImageNotify(int did, int objId)
{
    if (readyToClose)
        return;
    QImage image;
    RtspClientSession *session = streamBook->takeFrame(did, objId, image);
    if (!session)
        return;
    // The tiles may have changed size since the last frame.
    streamBook->updateOutputSize(session);
    setRtspImage(did, image);
}

int StackedWidgetView::paintOnTile(CameraLabel *tile, const QImage &image)
{
    // The session scales to the tile on its own thread (to an even size); the
    // tile paints the picture as it is, and fits only a frame of another size.
    tile->showFrame(image);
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
        const bool gridShown = innerStack(currentLayout)->currentIndex() == 0;
        bool painted = false;
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (!item || item->device.did != did)
                continue;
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

QSize StackedWidgetView::outputSizeFor(int did) const
{
    const auto shows = [did](const CameraLabel *tile) {
        return tile && tile->cameraItem() && tile->cameraItem()->device.did == did;
    };
    if (currentLayout == OneLayout)
        return shows(labelSingleCamera) ? labelSingleCamera->size() : QSize();
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return QSize();
    if (fullTileShown() && shows(fullTile()))
        return fullTile()->size();
    for (CameraLabel *tile : gridTiles()) {
        if (shows(tile) && !tile->isHidden())
            return tile->size();
    }
    return QSize();
}

// ---- failures ----

void StackedWidgetView::handleSessionFailure(const QObject *from, int did,
                                             RtspClientSession::RtspErrorCode errorCode)
{
    appLog(2, QStringLiteral("StackedWidgetView::handleRtspFailed deviceIdx = %1 errorCode = %2")
                  .arg(did)
                  .arg(QString::fromLatin1(
                      QMetaEnum::fromType<RtspClientSession::RtspErrorCode>().valueToKey(errorCode))));
    if (readyToClose) {
        appLog(2,
               QStringLiteral("StackedWidgetView::handleRtspFailed ready to close , return, deviceIdx = %1")
                   .arg(did));
        return;
    }
    // A report queued by a session that has been let go since (replaced,
    // paged away) must not take down the camera's current session. Only the
    // sender's address is compared: the session may be gone.
    if (from) {
        if (!streamBook->isListed(from)) {
            appLog(4, QStringLiteral("StackedWidgetView::handleRtspFailed deviceIdx = %1 from a released "
                                     "session , ignored")
                          .arg(did));
            return;
        }
    }
    setCameraLabelStatusPicById(did, StatusUnavailable);
    if (labelClickTrack->isVisible())
        labelClickTrack->clear();
    releaseRtspSession(did);
    QTimer::singleShot(retryDelay, this, [this, did] { retryRtspSession(did); });
}

void StackedWidgetView::retryRtspSession(int did)
{
    // A retry that comes due after log-out began starts nothing.
    if (readyToClose)
        return;
    RecordingFileInfo info;
    if (recordingFileHandler->getRecordingInfo(did, info) && info.enable) {
        PTZDevice device;
        if (dataHandler->getPTZDeviceData(did, device))
            initRtspSession(did, rtspUrl(device), 5);
    }
    updateCameraViewById(did);
}

// ---- recording ----

void StackedWidgetView::handleRecordingAction(int did, int action)
{
    // Nothing starts once log-out began.
    if (readyToClose)
        return;
    PTZDevice device;
    const bool known = dataHandler->getPTZDeviceData(did, device);
    RtspClientSession *session = sessionByDeviceId(did);
    switch (action) {
    case ActionRecording::stop:
        if (session) {
            session->setRecordingAction(ActionRecording::stop);
            // Kept only for the recording.
            if (session->streamMode() == 5)
                releaseRtspSession(did);
        }
        break;
    case ActionRecording::start:
        if (session)
            session->setRecordingAction(ActionRecording::start);
        else if (known &&
                 (device.streamStatus == DEVICE_STREAM_ONLY || device.streamStatus == DEVICE_STREAM_USB))
            initRtspSession(did, rtspUrl(device), 5);
        break;
    case ActionRecording::restart:
        if (session)
            session->setRecordingAction(ActionRecording::restart);
        break;
    default:
        break;
    }
}

// ---- stream information in the names ----

QString StackedWidgetView::buildRtspInfoText(const QString &name, RtspClientSession *session)
{
    const QString shown = session->isRecording() ? QStringLiteral("[Rec]%1").arg(name) : name;
    return QStringLiteral("%1   [%3 x %4] [fps-%2]")
        .arg(shown)
        .arg(session->frameRate())
        .arg(session->videoWidth())
        .arg(session->videoHeight());
}

QString StackedWidgetView::buildStreamInfoText(CameraItem *item, RtspClientSession *session)
{
    const PTZDevice &device = item->device;
    if (!item->isRtspStream) {
        QString text =
            device.isNdiSource() ? QStringLiteral("[NDI] %1").arg(device.cameraName) : device.cameraName;
        return text + ndiTiles->streamInfoSuffix(device.did);
    }
    return session ? buildRtspInfoText(device.cameraName, session) : device.cameraName;
}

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
        for (int i = currentCameraPage * n; i < currentCameraPage * n + n && i < cameraItemList.size(); ++i) {
            const int k = i % n;
            CameraItem *item = tiles[k]->cameraItem();
            if (!item)
                continue;
            RtspClientSession *session = item->isRtspStream ? sessionByDeviceId(item->device.did) : nullptr;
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
