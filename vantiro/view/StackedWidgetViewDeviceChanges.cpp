// The view's side of the data model's changes that the main page forwards:
// cameras added to or removed from the shown group, and modified cameras by
// the bits of their change mask (address, model, power, authorization, stream
// type, name). Every tile whose camera changed is rebuilt through
// updateCameraViewById, which lets go of the stream that no longer fits.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "DataHandler.h"
#include "NDIHandler.h"
#include "RecordingFileHandler.h"
#include "RecordingFileInfo.h"

#include <QLabel>

namespace {

// A stream type that offers a stream to view (neither unknown nor USB only).
bool offersStream(int streamType)
{
    return streamType != DEVICE_STREAM_UNKNOW && streamType != DEVICE_USB_ONLY;
}

void logChange(const QString &word)
{
    appLog(7,
           QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask"), word));
}

} // namespace

void StackedWidgetView::handleDeviceListChange(int type, PTZDevice device)
{
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceListChange(%1,%2)").arg(type).arg(device.did));
    // No frame is painted while the camera items change. The lock counts its
    // depth on this thread: what runs below may paint or select, and a second
    // lock of the mutex here would freeze the window.
    ImageLock lock(this);
    switch (type) {
    case 0: {
        if (itemIndexById(device.did) >= 0) {
            appLog(3, QStringLiteral("%1 ; did = %2 already shown ; not added again")
                          .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                          .arg(device.did));
            return;
        }
        addCameraItem(device);
        updateCameraViewById(device.did);
        emit disableNextCameraBtn(isLastCameraPage());
        break;
    }
    case 1:
        handleDeviceChangeByMask(device, uint(-1));
        break;
    case 2: {
        CameraItem *item = itemById(device.did);
        if (!item) {
            appLog(3, QStringLiteral("%1 ; did = %2 not shown ; nothing removed")
                          .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                          .arg(device.did));
            return;
        }
        removeDeviceFromLabels(device.did);
        releaseStreamOf(item);
        deleteCameraItem(device.did);
        tileStatus.setStreamModeAwaited(device.did, false);
        int keep = -1;
        if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
            keep = selectedCameraId();
        } else if (CameraItem *shown = labelSingleCamera->cameraItem()) {
            keep = shown->device.did;
        }
        arrangeCameraView(keep);
        break;
    }
    default:
        appLog(3, QStringLiteral("%1 ; unknown type = %2 ; ignored")
                      .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                      .arg(type));
        break;
    }
}

void StackedWidgetView::handleDeviceMessage(int type, int gid, int did)
{
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceMessage(%1,%2,%3)").arg(type).arg(gid).arg(did));
    if (gid != shownGroupId)
        return;
    PTZDevice device;
    device.did = did;
    if (type != 2 && !(dataHandler && dataHandler->getPTZDeviceData(did, device))) {
        appLog(3, QStringLiteral("%1 ; did = %2 not in the data model ; ignored")
                      .arg(QStringLiteral("StackedWidgetView::handleDeviceMessage"))
                      .arg(did));
        return;
    }
    handleDeviceListChange(type, device);
}

void StackedWidgetView::removeDeviceFromLabels(int did)
{
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return;
    for (CameraLabel *tile : gridTiles()) {
        CameraItem *item = tile->cameraItem();
        if (item && item->device.did == did)
            tile->connectCameraItem(nullptr);
    }
    CameraLabel *full = fullTile();
    if (full->cameraItem() && full->cameraItem()->device.did == did)
        exitFullView(currentLayout);
}

void StackedWidgetView::handleDeviceChangeByMask(PTZDevice device, uint mask)
{
    const int did = device.did;
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceChangeByMask(%1,%2)").arg(did).arg(int(mask)));
    CameraItem *item = nullptr;
    for (CameraItem *candidate : qAsConst(cameraItemList)) {
        if (candidate->device.did == did)
            item = candidate;
    }
    if (!item)
        return;
    // A stream type came, or the camera went off: no stream type is awaited.
    if ((mask & 256) || ((mask & 16) && device.status != 1))
        tileStatus.setStreamModeAwaited(did, false);
    bool refresh = false;
    if ((mask & 1) && item->device.cameraIP.compare(device.cameraIP, Qt::CaseInsensitive) != 0) {
        logChange(QStringLiteral("IP_Change"));
        item->device.cameraIP = device.cameraIP;
        releaseRtspSession(did);
        // The session to the old address is gone: the tile is built again
        // for the new one instead of keeping its last frame.
        refresh = true;
    }
    if (mask & 2) {
        logChange(QStringLiteral("MAC_Change"));
        item->device.cameraMAC = device.cameraMAC;
    }
    if (mask & 4) {
        logChange(QStringLiteral("Firmware_Change"));
        item->device.firmwareVer = device.firmwareVer;
    }
    if ((mask & 8) && item->device.cameraModel.compare(device.cameraModel, Qt::CaseInsensitive) != 0) {
        logChange(QStringLiteral("ModelName_Change"));
        item->device.cameraModel = device.cameraModel;
        item->updateModelFlags();
        refresh = true;
    }
    if ((mask & 16) && item->device.status != device.status) {
        appLog(7, QStringLiteral("%1 %2 %3")
                      .arg(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask"),
                           QStringLiteral("Status_Change"), item->device.cameraName));
        // An NDI source's state is the NDI link's, not the camera monitor's.
        if (!item->device.isNdiSource()) {
            item->device.status = device.status;
            refresh = true;
        }
    }
    if (mask & 32) {
        logChange(QStringLiteral("Author_Change"));
        if (!item->device.isNdiSource())
            syncDeviceAuthorizationStatus(device);
    }
    if (mask & 256)
        updateDeviceStreamMode(device);
    if (item->device.cameraName != device.cameraName) {
        logChange(QStringLiteral("CameraName_Change"));
        item->device.cameraName = device.cameraName;
        updateNameLabels();
    }
    if (refresh) {
        removeDeviceFromLabels(did);
        releaseStreamOf(item);
        updateCameraViewById(did);
    }
}

void StackedWidgetView::syncDeviceAuthorizationStatus(PTZDevice device)
{
    for (CameraItem *item : qAsConst(cameraItemList)) {
        if (item->device.did != device.did || item->device.getAuthStatus() == device.getAuthStatus())
            continue;
        appLog(7, QStringLiteral("%1 did = %2 auth %3 -> %4")
                      .arg(QStringLiteral("StackedWidgetView::syncDeviceAuthorizationStatus"))
                      .arg(device.did)
                      .arg(item->device.getAuthStatus())
                      .arg(device.getAuthStatus()));
        item->device = device;
        item->updateModelFlags();
        updateCameraViewById(device.did);
        return;
    }
}

void StackedWidgetView::updateDeviceStreamMode(PTZDevice device)
{
    CameraItem *item = itemById(device.did);
    if (!item)
        return;
    const int did = device.did;
    const int oldType = item->device.streamStatus;
    const int newType = device.streamStatus;
    item->device.streamStatus = newType;
    if (offersStream(oldType) != offersStream(newType)) {
        appLog(7, QStringLiteral("%1 did = %2 stream type %3 -> %4")
                      .arg(QStringLiteral("StackedWidgetView::updateDeviceStreamMode"))
                      .arg(did)
                      .arg(oldType)
                      .arg(newType));
        if (newType == DEVICE_STREAM_ONLY || newType == DEVICE_STREAM_USB) {
            RecordingFileInfo info;
            // Recording needs the camera's frame rate to write its file.
            if (recordingFileHandler->getRecordingInfo(did, info) && info.enable && info.frameRate > 0 &&
                !hasRecordingSession(did))
                initRtspSession(did, rtspUrl(item), 5);
        }
        updateCameraViewById(did);
    } else if (!item->device.isNdiSource() && newType != oldType) {
        updateCameraViewById(did);
    }
}
