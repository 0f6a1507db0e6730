#pragma once

#include <QString>

// One NDI source as Vantiro keeps it from Lumavex's source lists (message
// types 5 and 6): who makes it, its names, its address, its index and did in
// Lumavex, its bandwidth and frame rate, and whether it answered last.
struct NDIDeviceInfo
{
    QString companyName;
    QString deviceName;
    QString ndiFullName;
    QString ipAddress;
    int ndiIndex = 0;
    int deviceDid = 0;
    int bandwidth = 0;
    int fps = 0;
    bool onlineStatus = false;

    bool operator==(const NDIDeviceInfo &other) const
    {
        return companyName == other.companyName && deviceName == other.deviceName &&
               ndiFullName == other.ndiFullName && ipAddress == other.ipAddress &&
               ndiIndex == other.ndiIndex && deviceDid == other.deviceDid && bandwidth == other.bandwidth &&
               fps == other.fps && onlineStatus == other.onlineStatus;
    }
    bool operator!=(const NDIDeviceInfo &other) const { return !(*this == other); }
};
