// The view's side of NDI sources and of cameras that stream over NDI: a
// receiver started once per source through the NDI handler, its frames painted
// on the camera's tiles, its failures shown and retried, and the tiles rebuilt when the NDI link or its
// source list changes.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "AudioDeviceManager.h"
#include "CameraItem.h"
#include "CameraLabel.h"


#include <QLabel>

// ---- the NDI handler's notices ----

void StackedWidgetView::handleUpdateNDIList()
{
    if (!ndiTiles->isAvailable())
        return;
    appLog(4, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::handleUpdateNDIList")));
    handleNDIReconnect();
}

void StackedWidgetView::handleNDIReconnect()
{
    // A copy: rebuilding a tile never changes the item list, but stays safe if it did.
    QList<int> dids;
    for (CameraItem *item : qAsConst(cameraItemList)) {
        if (!item->isRtspStream)
            dids << item->device.did;
    }
    for (int did : qAsConst(dids))
        updateCameraViewById(did);
}

void StackedWidgetView::handleUpdateOneDevice(int did, int inOnlineStatus)
{
    Q_UNUSED(inOnlineStatus)
    if (!ndiTiles->isAvailable())
        return;
    appLog(4, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::handleUpdateOneDevice")));
    for (CameraItem *item : qAsConst(cameraItemList)) {
        if (item->device.did != did || item->isRtspStream)
            continue;
        if (!ndiTiles->hasReceiver(did))
            updateCameraViewById(did);
        return;
    }
}

// ---- starting and stopping receivers ----

void StackedWidgetView::createNDIStreamByCameraLabel(CameraLabel *tile, QLabel *stateLabel, int bandwidth)
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::createNDIStreamByCameraLabel")));
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (item) {
        ndiTiles->registerDeviceIP(item->device.cameraIP);
        item->isRtspStream = false;
    }
    // The frames are painted into the tile like RTSP frames: the tile stays
    // an ordinary child widget (a native child window under a painted label
    // breaks stacking and repaint under X11).
    startNDI(tile, stateLabel, bandwidth);
}

void StackedWidgetView::startNDI(CameraLabel *tile, QLabel *stateLabel, int bandwidth)
{
    const QString who = QStringLiteral("StackedWidgetView::startNDI");
    if (!tile) {
        appLog(2, QStringLiteral("%1 ; cameraLabel == nullptr").arg(who));
        return;
    }
    CameraItem *item = tile->cameraItem();
    if (!item || itemIndexById(item->device.did) < 0) {
        appLog(2, QStringLiteral("%1 ; cameraLabel shows no camera of the view").arg(who));
        return;
    }
    if (!ndiTiles->isAvailable() || isReadyToClose()) {
        appLog(2, QStringLiteral("%1 ; no NDI handler or closing").arg(who));
        return;
    }
    const int did = item->device.did;
    const bool audioPlay = did == currentCameraId() && audioDeviceMgr->isAudioOutputEnable();
    const NdiTileSource::StartResult started = ndiTiles->start(item->device, bandwidth, audioPlay);
    if (started == NdiTileSource::RunningWithoutVideo)
        setCameraLabelStatusPic(tile, stateLabel, StatusConnecting);
    if (started == NdiTileSource::RunningWithoutVideo || started == NdiTileSource::RunningWithVideo)
        return;
    // Asked for: an NDI stream even when no receiver came of it.
    item->isRtspStream = false;
    if (started != NdiTileSource::Started)
        return;
    setCameraLabelStatusPic(tile, stateLabel, StatusConnecting);
    if (Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0) != 0)
        streamInfoTimer.start();
}

void StackedWidgetView::stopNDIReceive(PTZDevice device)
{
    ndiTiles->stop(device.did);
}

// ---- frames and failures ----

void StackedWidgetView::handleNDIImageNotify(int did)
{
    if (isReadyToClose())
        return;
    QImage image;
    if (ndiTiles->takeFrame(did, image))
        setRtspImage(did, image);
}

void StackedWidgetView::handleNDIFailed(int did)
{
    appLog(2, QStringLiteral("StackedWidgetView::handleNDIFailed did = %1").arg(did));
    if (isReadyToClose())
        return;
    CameraItem *shown = itemById(did);
    if (!shown) {
        appLog(3,
               QStringLiteral("StackedWidgetView::handleNDIFailed did = %1 is not shown ; ignored").arg(did));
        return;
    }
    const auto fail = [this](CameraLabel *tile, QLabel *state) {
        if (tile->status() == StatusUnavailable)
            return;
        tile->cameraItem()->isRtspStream = false;
        tile->clear();
        state->show();
        setCameraLabelStatusPic(tile, state, StatusUnavailable);
    };
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> states = gridStates();
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (!item || item->device.did != did)
                continue;
            fail(tiles[k], states[k]);
            break;
        }
        if (fullTileShown() && fullTile()->cameraItem()->device.did == did)
            fullTile()->setStatus(StatusUnavailable);
    } else if (currentLayout == OneLayout) {
        CameraItem *item = labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            fail(labelSingleCamera, labelSingleCameraState);
    } else {
        appLog(4, QStringLiteral("Error when setImage"));
    }
    QTimer::singleShot(getRetryDelay(), this, [this, did] {
        // A retry that comes due after log-out began starts nothing.
        if (!isReadyToClose())
            updateCameraViewById(did);
    });
}
