#pragma once

#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QString>

// Plain records for tests, with the fields that most tests name; a test sets
// what else it needs on the copy it gets.
namespace TestRecords {

inline PTZDevice deviceOf(int did, const QString &cameraName, const QString &cameraIP = QString())
{
    PTZDevice device;
    device.did = did;
    device.cameraName = cameraName;
    device.cameraIP = cameraIP;
    return device;
}

inline PTZGroup groupOf(int gid, const QString &groupName)
{
    PTZGroup group;
    group.gid = gid;
    group.groupName = groupName;
    return group;
}

// Type 0 is an administrator, any other an ordinary user.
inline PTZAccount accountOf(int aid, const QString &userName, int type = 0)
{
    PTZAccount account;
    account.aid = aid;
    account.userName = userName;
    account.type = type;
    return account;
}

} // namespace TestRecords
