#pragma once

#include <QMetaType>
#include <QTime>

// Message kinds (`msgType`) of the message bus. The kind decides the payload
// type and so how the bus frees it.
namespace MsgKind {
enum : int
{
    Unused0 = 0,           // int
    DeviceEdit = 1,        // PTZDevice, subMsgType an EditType
    GroupEdit = 2,         // PTZGroup, subMsgType an EditType
    DeviceState = 3,       // PTZDevice, subMsgType the OR of the change bits
    AccountEdit = 4,       // PTZAccount, subMsgType an EditType
    GroupDevices = 5,      // QList<GroupDeviceInfo>, subMsgType 0 joined or 2 left
    Unused6 = 6,           // PTZDevice
    Import = 7,            // request kind only; the bus never frees its payload
    DeviceListRequest = 8, // request kind only; refused by the bus
    Unused9 = 9,           // PTZDevice
    GroupOrder = 10        // int: the group id; subMsgType 1
};
}

// Poster ids (`wndUid`).
namespace MsgPoster {
enum : int
{
    MainPage = 3,
    GroupNameDialog = 12,
    ModifyDeviceDialog = 13,
    ModifyGroupDialog = 14,
    ModifyUserDialog = 15,
    DataModel = 16,
    SetupDeviceOrder = 21,
    SetupPage = 21, // the setup pages' own requests (the device order is one of them)
    ConflictIP = 24,
    SetupImport = 26
};
}

// A message on the in-process bus, or (by value, outside the bus) a data-change
// request between the setup pages and the main page.
struct MsgStruct
{
    int wndUid = 0;
    int msgType = 0;
    // An EditType (0 add, 1 modify, 2 delete), a change mask, or 1, by kind.
    int subMsgType = 0;
    // The heap payload; once posted it belongs to the bus.
    void *data = nullptr;
    // Wall-clock time of posting, for display and logs only.
    QTime msgTime;
    // 1..10001, given by the bus.
    int msgId = 0;
    // Monotonic time of posting (ms on the bus's clock): ages are measured on it,
    // so a change of the wall clock or midnight never delays or hastens a free.
    qint64 msgClockMs = 0;
};

Q_DECLARE_METATYPE(MsgStruct)

// Registers MsgStruct under "MsgStruct&" (the name queued signals of the bus carry)
// and "MsgStruct". Safe to call more than once and from any thread.
void registerMsgStructMetaType();
