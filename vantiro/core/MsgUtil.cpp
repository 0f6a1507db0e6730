/*
 * Puts heap copies of values on the message bus, so the caller keeps its own object and the bus
 * frees the copy later. The typed post methods check that the message kind fits their payload and
 * hand over to postCopy, which allocates the copy and calls postMsg. The two batch methods split
 * their input into such posts and count the accepted ones. The bus reference taken at construction
 * is given back in the destructor.
 */
#include "MsgUtil.h"

#include "AppLog.h"
#include "MsgHandler.h"
#include "TemplateUtil.h"

#include <DeviceChangeList.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <memory>

MsgUtil::MsgUtil()
{
    handler = TemplateUtil<MsgHandler>::acquireInstantiate();
}

MsgUtil::~MsgUtil()
{
    if (handler)
        TemplateUtil<MsgHandler>::release(handler);
}

template<typename T>
bool MsgUtil::postCopy(const char *method, bool kindCarriesT, int wndUid, int msgType, int subMsgType,
                       const T &value)
{
    if (!handler)
        return false;
    if (!kindCarriesT) {
        // The bus would free this payload as another type.
        appLog(2, QStringLiteral("%1 ; msgType = %2 does not carry this payload, not posted")
                      .arg(QLatin1String(method))
                      .arg(msgType));
        return false;
    }
    // The copy stays owned here until postMsg returns true, so a refusal frees it on return;
    // releasing it before the call would leak it then.
    std::unique_ptr<T> copy(new T(value));
    if (!handler->postMsg(wndUid, msgType, subMsgType, copy.get()))
        return false;
    copy.release(); // the bus owns it now
    return true;
}

bool MsgUtil::postAccount(int wndUid, int msgType, int subMsgType, const PTZAccount &account)
{
    return postCopy("MsgUtil::postAccount", msgType == MsgKind::AccountEdit, wndUid, msgType, subMsgType,
                    account);
}

bool MsgUtil::postDevice(int wndUid, int msgType, int subMsgType, const PTZDevice &device)
{
    const bool carries = msgType == MsgKind::DeviceEdit || msgType == MsgKind::DeviceState ||
                         msgType == MsgKind::Unused6 || msgType == MsgKind::Unused9;
    return postCopy("MsgUtil::postDevice", carries, wndUid, msgType, subMsgType, device);
}

bool MsgUtil::postGroup(int wndUid, int msgType, int subMsgType, const PTZGroup &group)
{
    return postCopy("MsgUtil::postGroup", msgType == MsgKind::GroupEdit, wndUid, msgType, subMsgType, group);
}

bool MsgUtil::postList(int wndUid, int msgType, int subMsgType, const QList<GroupDeviceInfo> &list)
{
    return postCopy("MsgUtil::postList", msgType == MsgKind::GroupDevices, wndUid, msgType, subMsgType, list);
}

int MsgUtil::postGroupDeviceEdits(int wndUid, int msgType, const EditGroupDeviceInfoList &edits)
{
    if (!handler)
        return 0;
    QList<GroupDeviceInfo> added;
    QList<GroupDeviceInfo> removed;
    // Adds of device 7 to group 4 and of device 8 to group 0, then a delete of device 9 from group
    // 4, give one list each with (4, 7) and (4, 9): two messages.
    for (const EditGroupDeviceInfo &edit : edits) {
        if (edit.gid == 0)
            continue;
        if (edit.editType == EditAdd)
            added.append(GroupDeviceInfo(edit.gid, edit.did));
        else if (edit.editType == EditDelete)
            removed.append(GroupDeviceInfo(edit.gid, edit.did));
    }
    int posted = 0;
    if (!added.isEmpty() && postList(wndUid, msgType, EditAdd, added))
        ++posted;
    if (!removed.isEmpty() && postList(wndUid, msgType, EditDelete, removed))
        ++posted;
    return posted;
}

bool MsgUtil::postInt(int wndUid, int msgType, int subMsgType, int value)
{
    const bool carries = msgType == MsgKind::Unused0 || msgType == MsgKind::GroupOrder;
    return postCopy("MsgUtil::postInt", carries, wndUid, msgType, subMsgType, value);
}

int MsgUtil::postDeviceChangeList(int wndUid, int msgType, const DeviceChangeList &list)
{
    if (!handler)
        return 0;
    int posted = 0;
    // A refused device is not counted and does not stop the loop: three devices with one refused
    // return 2.
    for (const PTZDevice &device : list.devices) {
        if (postDevice(wndUid, msgType, list.maskOf(device.did), device))
            ++posted;
    }
    return posted;
}
