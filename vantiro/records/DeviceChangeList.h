#pragma once

#include "DeviceList.h"

#include <QMultiMap>

// Which run-time fields of which devices changed, collected by one caller so
// that one bus message per changed device can tell every window what to redraw.
class DeviceChangeList
{
public:
    // The change bits; a receiver reads their OR from the message's subMsgType.
    enum ChangeBit : int
    {
        ChangeCameraIP = 1,
        ChangeCameraMAC = 2,
        ChangeFirmwareVer = 4,
        ChangeCameraModel = 8,
        ChangeStatus = 16,
        ChangeAuth = 32,
        ChangeUpdateExeTime = 64,
        ChangeUpdateDoneTime = 128,
        ChangeStreamStatus = 256,
        ChangeIPConflict = 512,
        ChangeNdiErrorCode = 2048,
        ChangeHostNameType = 4096
    };

    // The changed devices, one per did in the order first found changed; each
    // holds the newest record compared for it.
    DeviceList devices;
    // did -> one change bit; a did has one entry per difference found.
    QMultiMap<int, int> changeMask;

    // Records which fields differ between two records of the same device (NDI
    // sources: address, host-name state, NDI error and conflict only).
    void compareDevice(const PTZDevice &oldDevice, const PTZDevice &newDevice);

    // The OR of every change bit recorded for did (0 when none).
    int maskOf(int did) const
    {
        int mask = 0;
        for (auto it = changeMask.constFind(did); it != changeMask.cend() && it.key() == did; ++it)
            mask |= it.value();
        return mask;
    }
    bool isEmpty() const { return devices.isEmpty(); }
};
