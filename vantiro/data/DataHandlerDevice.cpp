// DataHandler: device run-time state learnt from the cameras (memory only) and
// the firmware-update times (stored).
#include "DBManager.h"
#include "DataHandler.h"
#include "DataHandlerScopes.h"
#include "DeviceChangeList.h"
#include "MsgStruct.h"
#include "MsgUtil.h"

#include <QDateTime>
#include <QMutexLocker>

// Runs setter on the first listed device whose did matches, in place under deviceMutex, and
// returns false when there is none. The setter must stay short and must not lock deviceMutex
// itself, as that QMutex is not recursive. The copies in groupDeviceMap keep the old value until
// fillGroupDeviceList lays the live records over them.
template<typename Setter> bool DataHandler::updateDeviceField(int did, Setter setter)
{
    QMutexLocker lock(&deviceMutex);
    for (PTZDevice &device : deviceList) {
        if (device.did == did) {
            setter(device);
            return true;
        }
    }
    return false;
}

bool DataHandler::updatePTZDeviceStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.status = value; });
}

bool DataHandler::updatePTZDeviceStreamStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.streamStatus = value; });
}

bool DataHandler::updatePTZDeviceIPConflict(int did, bool value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.isIPConflict = value; });
}

bool DataHandler::updatePTZDeviceNDIErrorCode(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.ndiErrorCode = value; });
}

bool DataHandler::updatePTZDeviceHostNameStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.hostNameType = value; });
}

bool DataHandler::updatePTZDeviceModleChecked(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.isCheckedModel = value; });
}

bool DataHandler::updatePTZDeviceAuthCode(int did, int authStatus, int errorCode)
{
    return updateDeviceField(did, [=](PTZDevice &d) { d.setAuthStatus(authStatus, errorCode, QString()); });
}

void DataHandler::clearAllUpdateExeTime()
{
    loadDeviceList();
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // The loop runs over a copy, so storing a device cannot disturb the iteration. A row that
    // fails does not stop the others, because the result is not looked at.
    for (PTZDevice device : collectGroupDevices(0)) {
        device.lastUpdateExeTime.clear();
        updatePTZDeviceData(device);
    }
}

void DataHandler::updateDeviceUpdateTime(const PTZDevice &device, bool updateDone, bool updateExe,
                                         bool updateFail)
{
    DeviceChangeList changes;
    PTZDevice entry;
    if (getPTZDeviceData(device.did, entry)) {
        // Only the did of the caller's device is used. Starting from the current record keeps an
        // outdated copy's other fields from being written back.
        const PTZDevice old = entry;
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        // With updateDone and updateExe both true only this branch runs: the start time is emptied
        // and the done time is set.
        if (updateDone) {
            entry.lastUpdateExeTime.clear();
            entry.lastUpdateDoneTime = now;
        } else if (updateExe) {
            // The done time of the previous update stays while a new one runs, and it also
            // survives a failed one.
            entry.lastUpdateExeTime = now;
        } else if (updateFail) {
            entry.lastUpdateExeTime.clear();
        }
        // A failed write leaves changes empty, so no change is posted that was not stored.
        if (updatePTZDeviceData(entry))
            changes.compareDevice(old, entry);
    }
    if (changes.isEmpty())
        return;
    MsgUtil poster;
    poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, changes);
}

void DataHandler::restoreDeviceUpdateTime(const PTZDevice &device, const QString &previousDoneTime)
{
    DeviceChangeList changes;
    PTZDevice entry;
    if (getPTZDeviceData(device.did, entry)) {
        const PTZDevice old = entry;
        // Both times go out in one write, so the record never holds the old done time beside a
        // leftover start time.
        entry.lastUpdateExeTime.clear();
        entry.lastUpdateDoneTime = previousDoneTime;
        if (updatePTZDeviceData(entry))
            changes.compareDevice(old, entry);
    }
    if (changes.isEmpty())
        return;
    MsgUtil poster;
    poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, changes);
}
