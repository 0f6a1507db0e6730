#pragma once

#include <QMetaType>

// The position of one device in one group (a row of table deviceOrder). Two
// values are the same entry when gid and did match; the position is not compared.
class PTZOrder
{
public:
    PTZOrder() = default;
    PTZOrder(int groupId, int deviceId, int order) : gid(groupId), did(deviceId), dOrder(order) {}

    int gid = 0;
    int did = 0;
    int dOrder = 0;

    bool operator==(const PTZOrder &other) const { return gid == other.gid && did == other.did; }
    bool operator!=(const PTZOrder &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(PTZOrder)
