#pragma once

#include "NdiSource.h"

#include <NdiDeviceRecord.h>

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One NDI source as the engine keeps it from a find pass, or a start request
// waiting for its source (then only ipAddress, ndiIndex, deviceDid and
// bandwidth are set). The device bodies of the link carry every field but the
// source descriptor.
struct NDISourceInfo
{
    QString companyName;
    QString deviceName;
    QString ndiFullName;
    QString ipAddress;
    int ndiIndex = 0;
    int deviceDid = -1;
    int bandwidth = 0;
    // The runtime's descriptor of the source (name and address), owned here.
    NdiSource source;
    int fps = 0;
    int onlineStatus = 0;

    // Entries are the same source when full name and address agree.
    bool operator==(const NDISourceInfo &other) const
    {
        return ndiFullName == other.ndiFullName && ipAddress == other.ipAddress;
    }
    bool operator!=(const NDISourceInfo &other) const { return !(*this == other); }

    NdiDeviceRecord toRecord() const
    {
        NdiDeviceRecord record;
        record.companyName = companyName;
        record.deviceName = deviceName;
        record.ndiFullName = ndiFullName;
        record.ipAddress = ipAddress;
        record.ndiIndex = ndiIndex;
        record.deviceDid = deviceDid;
        record.bandwidth = bandwidth;
        record.fps = fps;
        record.onlineStatus = onlineStatus;
        return record;
    }
};

// What one find pass saw, owned by the pass: the runtime's sources copied out
// of its array, and the same sources as entries in source order and grouped by
// company name. Index i of deviceList and of sources is the same source.
struct NdiFindPass
{
    NdiSourceList sources;
    QList<NDISourceInfo> deviceList;
    QMap<QString, QList<NDISourceInfo>> companyDeviceMap;
};

Q_DECLARE_METATYPE(NDISourceInfo)
Q_DECLARE_METATYPE(NdiFindPass)
