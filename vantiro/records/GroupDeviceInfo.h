#pragma once

#include <QList>
#include <QMetaType>

// Device `did` joined or left group `gid`: the payload items of a group-membership
// message on the message bus.
struct GroupDeviceInfo
{
    GroupDeviceInfo() = default;
    GroupDeviceInfo(int groupId, int deviceId) : gid(groupId), did(deviceId) {}

    int gid = 0;
    int did = 0;

    bool operator==(const GroupDeviceInfo &other) const { return gid == other.gid && did == other.did; }
    bool operator!=(const GroupDeviceInfo &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(GroupDeviceInfo)
