/*
 * Merges the fields a change mask names into the live view's camera item and reports what has to
 * follow. takeFields changes just the item and writes the log; rebuilding tiles, ending the wait
 * for a stream type and syncing authorization are left to the caller through Outcome. Address,
 * model and power state count only when they differ from the item's, while MAC and firmware are
 * copied whenever their bit is set.
 */
#include "ViewDeviceChange.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "HeldFolder.h"

namespace {

void logChange(const QString &word)
{
    appLog(7,
           QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask"), word));
}

} // namespace

bool ViewDeviceChange::offersStream(int streamType)
{
    return streamType != DEVICE_STREAM_UNKNOW && streamType != DEVICE_USB_ONLY;
}

ViewDeviceChange::Outcome ViewDeviceChange::takeFields(CameraItem *item, const PTZDevice &device, uint mask)
{
    Outcome outcome;
    // Judged by the new record alone: a status other than 1 ends the wait even if the item already
    // had it.
    outcome.streamModeWaitEnds = (mask & StreamTypeBit) || ((mask & StatusBit) && device.status != 1);
    if ((mask & AddressBit) && item->device.cameraIP.compare(device.cameraIP, Qt::CaseInsensitive) != 0) {
        logChange(QStringLiteral("IP_Change"));
        item->device.cameraIP = device.cameraIP;
        // The session to the old address is gone: the tile is built again
        // for the new one instead of keeping its last frame.
        outcome.addressChanged = true;
        outcome.rebuild = true;
    }
    if (mask & MacBit) {
        logChange(QStringLiteral("MAC_Change"));
        item->device.cameraMAC = device.cameraMAC;
    }
    if (mask & FirmwareBit) {
        logChange(QStringLiteral("Firmware_Change"));
        item->device.firmwareVer = device.firmwareVer;
    }
    if ((mask & ModelBit) && item->device.cameraModel.compare(device.cameraModel, Qt::CaseInsensitive) != 0) {
        logChange(QStringLiteral("ModelName_Change"));
        item->device.cameraModel = device.cameraModel;
        // Must follow the copy of the model name, so that the flags are updated for the new model.
        item->updateModelFlags();
        outcome.rebuild = true;
    }
    if ((mask & StatusBit) && item->device.status != device.status) {
        appLog(7,
               QStringLiteral("%1 %2 %3")
                   .arg(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask"),
                        QStringLiteral("Status_Change"), HeldFolder::printableName(item->device.cameraName)));
        // An NDI source's state is the NDI link's, not the camera monitor's.
        if (!item->device.isNdiSource()) {
            item->device.status = device.status;
            outcome.rebuild = true;
        }
    }
    if (mask & AuthorizationBit) {
        logChange(QStringLiteral("Author_Change"));
        // The state is not copied here; the caller is only told to sync it.
        outcome.authorizationToSync = !item->device.isNdiSource();
    }
    return outcome;
}
