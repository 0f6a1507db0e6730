// NDIHandler: the NDI source table built from Lumavex's list replies, and the
// registered NDI addresses.
#include "NDIHandler.h"

#include <AppLog.h>
#include <NdiDeviceRecord.h>
#include <NdiMessageBody.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// List replies and single-device replies both pass through here, so the table's entries are built
// the same way. Any non-zero onlineStatus, 2 as well as 1, becomes true.
NDIDeviceInfo toDeviceInfo(const NdiDeviceRecord &record)
{
    NDIDeviceInfo info;
    info.companyName = record.companyName;
    info.deviceName = record.deviceName;
    info.ndiFullName = record.ndiFullName;
    info.ipAddress = record.ipAddress;
    info.ndiIndex = record.ndiIndex;
    info.deviceDid = record.deviceDid;
    info.bandwidth = record.bandwidth;
    info.fps = record.fps;
    info.onlineStatus = record.onlineStatus != 0;
    return info;
}
} // namespace

void NDIHandler::updateNDIDevice(int did, QString json)
{
    Q_UNUSED(did);
    const QString who = QStringLiteral("NDIHandler::updateNDIDevice");
    if (closing)
        return;
    appLog(4, QStringLiteral("%1").arg(who));
    const NdiMessageBody::DeviceList list = NdiMessageBody::decodeDeviceList(json);
    // A broken reply says nothing about the sources: the table stays.
    if (!list.hasList) {
        appLog(3,
               QStringLiteral("%1 ; reply without a \"List\" array ignored ; %2").arg(who, json.left(200)));
        return;
    }
    // Built aside and then swapped in whole, so sources missing from the reply disappear. A reply
    // with a valid but empty list therefore empties the table. Sources are grouped by companyName
    // and keep the reply's order within a group.
    QMap<QString, QList<NDIDeviceInfo>> table;
    for (const NdiDeviceRecord &record : list.list)
        table[record.companyName].append(toDeviceInfo(record));
    ndiDeviceMap = table;
    emit emitUpdateDeviceList();
}

void NDIHandler::handleQueryDeviceReply(int did, QString json)
{
    Q_UNUSED(did);
    if (closing)
        return;
    const NDIDeviceInfo info = toDeviceInfo(NdiMessageBody::decodeDevice(json));
    // operator[] adds an empty list for a company not seen before, and the reference lets the code
    // below change the table in place.
    QList<NDIDeviceInfo> &sources = ndiDeviceMap[info.companyName];
    bool found = false;
    for (NDIDeviceInfo &known : sources) {
        if (known.deviceDid == info.deviceDid) {
            // Only the online state of a known source is refreshed; its name, address and rate
            // stay until the next full list replaces the table.
            known.onlineStatus = info.onlineStatus;
            found = true;
            break;
        }
    }
    if (!found)
        sources.append(info);
    // Sent for known and newly added sources alike, even when the state did not change.
    emit emitUpdateOneDevice(info.deviceDid, info.onlineStatus ? 1 : 0);
}

// Only the camera's address is kept, and the result is 0 whatever it holds.
int NDIHandler::registerDevice(const PTZDevice &device)
{
    registerDeviceIP(device.cameraIP);
    return 0;
}

void NDIHandler::registerDeviceIP(const QString &ip)
{
    registeredAddresses.insert(ip);
}

bool NDIHandler::isDeviceReceivable(const PTZDevice &device) const
{
    Q_UNUSED(device);
    return true;
}
