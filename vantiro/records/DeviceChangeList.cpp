/*
 * Works out which run-time fields differ between two records of one device and gathers the result
 * over many calls. Each difference adds one bit to changeMask under the device's did, and maskOf()
 * later ORs those bits; devices holds one record per changed did. Bits only accumulate here, so a
 * field that changes and changes back stays marked.
 */
#include "DeviceChangeList.h"

namespace {
bool textDiffers(const QString &a, const QString &b, Qt::CaseSensitivity cs)
{
    // Null and empty strings compare as equal, so going from one to the other is no change.
    return QString::compare(a, b, cs) != 0;
}

// An error code counts only while the new state is unknown: success with code 0 against success
// with code 5 is no difference.
bool authDiffers(const PTZDevice &oldDevice, const PTZDevice &newDevice)
{
    if (oldDevice.getAuthStatus() != newDevice.getAuthStatus())
        return true;
    // While the state stays unknown, a new error code is news (another failure reason).
    return newDevice.getAuthStatus() == DEVICE_AUTH_UNKNOW &&
           oldDevice.getAuthErrorCode() != newDevice.getAuthErrorCode();
}
} // namespace

void DeviceChangeList::compareDevice(const PTZDevice &oldDevice, const PTZDevice &newDevice)
{
    if (oldDevice.did != newDevice.did)
        return;
    const int did = newDevice.did;
    auto mark = [&](bool differs, int bit) {
        if (differs)
            changeMask.insert(did, bit);
    };

    mark(textDiffers(oldDevice.cameraIP, newDevice.cameraIP, Qt::CaseSensitive), ChangeCameraIP);
    mark(oldDevice.hostNameType != newDevice.hostNameType, ChangeHostNameType);
    // The old record decides which set of fields applies, whatever model the new one carries.
    if (oldDevice.cameraModel == QLatin1String(PTZDevice::NdiModel)) {
        mark(oldDevice.ndiErrorCode != newDevice.ndiErrorCode, ChangeNdiErrorCode);
        mark(oldDevice.isIPConflict != newDevice.isIPConflict, ChangeIPConflict);
    } else {
        mark(textDiffers(oldDevice.cameraMAC, newDevice.cameraMAC, Qt::CaseInsensitive), ChangeCameraMAC);
        mark(textDiffers(oldDevice.firmwareVer, newDevice.firmwareVer, Qt::CaseSensitive), ChangeFirmwareVer);
        mark(textDiffers(oldDevice.cameraModel, newDevice.cameraModel, Qt::CaseInsensitive),
             ChangeCameraModel);
        mark(oldDevice.status != newDevice.status, ChangeStatus);
        mark(textDiffers(oldDevice.lastUpdateExeTime, newDevice.lastUpdateExeTime, Qt::CaseInsensitive),
             ChangeUpdateExeTime);
        mark(textDiffers(oldDevice.lastUpdateDoneTime, newDevice.lastUpdateDoneTime, Qt::CaseInsensitive),
             ChangeUpdateDoneTime);
        mark(authDiffers(oldDevice, newDevice), ChangeAuth);
        mark(oldDevice.streamStatus != newDevice.streamStatus, ChangeStreamStatus);
        mark(oldDevice.isIPConflict != newDevice.isIPConflict, ChangeIPConflict);
    }

    for (PTZDevice &known : devices) {
        if (known.did == did) {
            // The message carries the OR of every bit found for the device, so it
            // must carry the newest record too, not the first one compared.
            known = newDevice;
            return;
        }
    }
    // Without a recorded bit the device stays out of the list. A changed status plus a changed
    // conflict flag gives 16 | 512 = 528.
    if (changeMask.contains(did))
        devices.append(newDevice);
}
