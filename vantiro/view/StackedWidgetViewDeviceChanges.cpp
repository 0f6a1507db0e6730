// Stand-in for the view's handling of device changes until that work is built:
// it keeps the camera items in step with the main page's notices (an added
// device gets an item, a removed one loses it, a modified one's copy is
// replaced and the names redrawn) and records each call; no stream is started
// or restarted here.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "DataHandler.h"

void StackedWidgetView::handleDeviceListChange(int type, PTZDevice device)
{
    recordPendingCall(QStringLiteral("handleDeviceListChange(%1,%2)").arg(type).arg(device.did));
    switch (type) {
    case 0:
        if (itemIndexById(device.did) < 0)
            addCameraItem(device);
        break;
    case 1:
        handleDeviceChangeByMask(device, uint(-1));
        break;
    case 2:
        deleteCameraItem(device.did);
        break;
    default:
        break;
    }
}

void StackedWidgetView::handleDeviceMessage(int type, int gid, int did)
{
    recordPendingCall(QStringLiteral("handleDeviceMessage(%1,%2,%3)").arg(type).arg(gid).arg(did));
    if (gid != currentGroupId())
        return;
    PTZDevice device;
    device.did = did;
    if (type != 2 && dataHandler)
        dataHandler->getPTZDeviceData(did, device);
    handleDeviceListChange(type, device);
}

void StackedWidgetView::handleDeviceChangeByMask(PTZDevice device, uint mask)
{
    recordPendingCall(QStringLiteral("handleDeviceChangeByMask(%1,%2)").arg(device.did).arg(int(mask)));
    CameraItem *last = nullptr;
    for (CameraItem *item : qAsConst(cameraItemList)) {
        if (item->device.did == device.did)
            last = item;
    }
    if (!last)
        return;
    last->device = device;
    last->updateModelFlags();
    updateNameLabels();
}
