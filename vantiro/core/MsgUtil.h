#pragma once

#include <EditType.h>
#include <GroupDeviceInfo.h>

#include <QList>

class DeviceChangeList;
class MsgHandler;
class PTZAccount;
class PTZDevice;
class PTZGroup;

// The holder through which components post on the message bus: acquires the bus
// for its lifetime and posts heap copies of values. Each post does nothing (and
// returns false) without a bus, or when the kind does not carry that payload
// type (the bus frees a payload by its kind).
class MsgUtil
{
public:
    MsgUtil();
    ~MsgUtil();
    MsgUtil(const MsgUtil &) = delete;
    MsgUtil &operator=(const MsgUtil &) = delete;

    MsgHandler *getHandler() const { return handler; }

    bool postAccount(int wndUid, int msgType, int subMsgType, const PTZAccount &account);
    bool postDevice(int wndUid, int msgType, int subMsgType, const PTZDevice &device);
    bool postGroup(int wndUid, int msgType, int subMsgType, const PTZGroup &group);
    bool postList(int wndUid, int msgType, int subMsgType, const QList<GroupDeviceInfo> &list);
    // Group memberships requested by an edit list: the adds (subMsgType 0), then
    // the deletes (subMsgType 2), each as one list, skipping entries of group 0
    // and modify entries; returns how many messages were posted (0 to 2).
    int postGroupDeviceEdits(int wndUid, int msgType, const EditGroupDeviceInfoList &edits);
    // Kinds 0 and 10 (10: the group id whose device order changed).
    bool postInt(int wndUid, int msgType, int subMsgType, int value);
    // One message per changed device, with the OR of its change bits; returns
    // how many were posted.
    int postDeviceChangeList(int wndUid, int msgType, const DeviceChangeList &list);

private:
    template<typename T>
    bool postCopy(const char *method, bool kindCarriesT, int wndUid, int msgType, int subMsgType,
                  const T &value);

    MsgHandler *handler = nullptr;
};
