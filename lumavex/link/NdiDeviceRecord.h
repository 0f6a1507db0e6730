#pragma once

#include <QJsonObject>
#include <QString>

// The nine-key record of one NDI source in the link's device bodies (types 5,
// 6 and 15). Lumavex's NDISourceInfo and Vantiro's NDIDeviceInfo both go to and
// from the wire through it; missing keys read as 0 and "".
class NdiDeviceRecord
{
public:
    QString companyName;
    QString deviceName;
    QString ndiFullName;
    QString ipAddress;
    int ndiIndex = 0;
    int deviceDid = 0;
    int bandwidth = 0;
    int fps = 0;
    // 1 when the last connection test succeeded, 0 when it failed.
    int onlineStatus = 0;

    QJsonObject toJson() const;
    // "Width" and "Height", which older writers may add, are not kept.
    static NdiDeviceRecord fromJson(const QJsonObject &object);

    bool operator==(const NdiDeviceRecord &other) const;
    bool operator!=(const NdiDeviceRecord &other) const { return !(*this == other); }
};
