/*
 * Collects marks for account, device and group writes and turns them into signals when asked to
 * publish. The marks are static, so all objects of the class set, read and clear the same nine.
 * noticeAllChanges emits the specific signals first and the summary signal of each kind after
 * them, then clears the marks, published or not.
 */
#include "DBNoticeUtil.h"

#include <atomic>

namespace {
// The marks are shared by every connection and thread that writes the database.
enum Mark
{
    InsertAccount,
    UpdateAccount,
    DeleteAccount,
    InsertDevice,
    UpdateDevice,
    DeleteDevice,
    InsertGroup,
    UpdateGroup,
    DeleteGroup,
    // Sizes the array below, so it must stay the last entry.
    MarkCount
};
// Static storage starts zeroed, so no mark is set at start-up.
std::atomic<bool> marks[MarkCount];
} // namespace

DBNoticeUtil::DBNoticeUtil(QObject *parent) : QObject(parent) {}

DBNoticeUtil::~DBNoticeUtil() = default;

void DBNoticeUtil::setInsertAccountFlag(bool value)
{
    marks[InsertAccount] = value;
}

void DBNoticeUtil::setUpdateAccountFlag(bool value)
{
    marks[UpdateAccount] = value;
}

void DBNoticeUtil::setDeleteAccountFlag(bool value)
{
    marks[DeleteAccount] = value;
}

void DBNoticeUtil::setInsertDeviceFlag(bool value)
{
    marks[InsertDevice] = value;
}

void DBNoticeUtil::setUpdateDeviceFlag(bool value)
{
    marks[UpdateDevice] = value;
}

void DBNoticeUtil::setDeleteDeviceFlag(bool value)
{
    marks[DeleteDevice] = value;
}

void DBNoticeUtil::setInsertGroupFlag(bool value)
{
    marks[InsertGroup] = value;
}

void DBNoticeUtil::setUpdateGroupFlag(bool value)
{
    marks[UpdateGroup] = value;
}

void DBNoticeUtil::setDeleteGroupFlag(bool value)
{
    marks[DeleteGroup] = value;
}

void DBNoticeUtil::clearChangeFlags()
{
    for (auto &mark : marks)
        mark = false;
}

// Reads the marks one after another without a common lock, so the answer is not a picture of one
// instant.
bool DBNoticeUtil::anyFlagSet()
{
    for (const auto &mark : marks) {
        if (mark)
            return true;
    }
    return false;
}

void DBNoticeUtil::noticeAllChanges(bool publish)
{
    if (publish) {
        // Copied before the first emit: a slot connected directly runs inside the emit, and a mark
        // it changes must not alter which signals follow.
        const bool insertAccount = marks[InsertAccount];
        const bool updateAccount = marks[UpdateAccount];
        const bool deleteAccount = marks[DeleteAccount];
        const bool insertDevice = marks[InsertDevice];
        const bool updateDevice = marks[UpdateDevice];
        const bool deleteDevice = marks[DeleteDevice];
        const bool insertGroup = marks[InsertGroup];
        const bool updateGroup = marks[UpdateGroup];
        const bool deleteGroup = marks[DeleteGroup];

        if (insertAccount)
            emit noticeInsertAccount();
        if (updateAccount)
            emit noticeUpdateAccount();
        if (deleteAccount)
            emit noticeDeleteAccount();
        if (insertAccount || updateAccount || deleteAccount)
            emit noticeChangeAccount();

        const bool anyDevice = insertDevice || updateDevice || deleteDevice;
        if (insertDevice)
            emit noticeInsertDevice();
        if (updateDevice)
            emit noticeUpdateDevice();
        if (deleteDevice)
            emit noticeDeleteDevice();
        if (anyDevice)
            emit noticeChangeDevice();

        if (insertGroup)
            emit noticeInsertGroup();
        if (updateGroup)
            emit noticeUpdateGroup();
        if (deleteGroup)
            emit noticeDeleteGroup();
        // noticeChangeDeviceOrGroup goes out once per publish: when a device and a group both
        // changed, this branch emits it and the else branch is skipped.
        if (insertGroup || updateGroup || deleteGroup) {
            emit noticeChangeGroup();
            emit noticeChangeDeviceOrGroup();
        } else if (anyDevice) {
            emit noticeChangeDeviceOrGroup();
        }
    }
    clearChangeFlags();
}
