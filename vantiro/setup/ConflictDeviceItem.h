#pragma once

#include <QList>
#include <QString>

// One stored device that uses a conflicting IP address, as the IP-conflict
// message lists it. Texts come from users and from the LAN; the message shows
// them as plain text.
struct ConflictDeviceItem
{
    int item = 0; // the device's 1-based place in the device list
    QString cameraName;
    QString unused; // kept for the record's callers; never shown
    QString mac;
};
