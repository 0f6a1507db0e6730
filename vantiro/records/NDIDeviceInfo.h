#pragma once

#include <QString>

// One NDI source as Vantiro keeps it from the NDI service program's device
// lists: its full NDI name, its IP address and whether it is online.
struct NDIDeviceInfo
{
    QString ndiFullName;
    QString ipAddress;
    bool onlineStatus = false;
};
