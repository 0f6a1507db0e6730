/*
 * Keeps the page's lists and hands out copies, so a caller works on its copy after the lock is
 * gone. Edits run applyListEdit under the write lock of their list, so no reader sees a list half
 * changed.
 */
#include "PageLists.h"

#include <QReadLocker>
#include <QWriteLocker>

namespace {
// The member pointer names the id field to compare, so devices and groups share this search. The
// caller must already hold the list's lock. The first match is copied; without one, out stays
// untouched.
template<typename Record> bool findById(const QList<Record> &list, int Record::*id, int value, Record &out)
{
    for (const Record &record : list) {
        if (record.*id == value) {
            out = record;
            return true;
        }
    }
    return false;
}
} // namespace

// Each lock is released before the next is taken, so a reader in between can see the new accounts
// beside the old devices.
void PageLists::setAll(const QList<PTZAccount> &accounts, const PTZAccount &account,
                       const DeviceList &devices, const QList<PTZGroup> &groups)
{
    {
        QWriteLocker lock(&accountLock);
        accountList = accounts;
    }
    setLoginAccount(account);
    {
        QWriteLocker lock(&deviceLock);
        deviceList = devices;
    }
    {
        QWriteLocker lock(&groupLock);
        groupList = groups;
    }
}

QList<PTZAccount> PageLists::accounts() const
{
    QReadLocker lock(&accountLock);
    return accountList;
}

PTZAccount PageLists::loginAccount() const
{
    QReadLocker lock(&loginLock);
    return login;
}

DeviceList PageLists::devices() const
{
    QReadLocker lock(&deviceLock);
    return deviceList;
}

QList<PTZGroup> PageLists::groups() const
{
    QReadLocker lock(&groupLock);
    return groupList;
}

bool PageLists::device(int did, PTZDevice &out) const
{
    QReadLocker lock(&deviceLock);
    return findById(deviceList, &PTZDevice::did, did, out);
}

bool PageLists::group(int gid, PTZGroup &out) const
{
    QReadLocker lock(&groupLock);
    return findById(groupList, &PTZGroup::gid, gid, out);
}

ListEditResult PageLists::editAccount(EditType editType, const PTZAccount &account)
{
    QWriteLocker lock(&accountLock);
    return applyListEdit(accountList, editType, account, &PTZAccount::aid);
}

ListEditResult PageLists::editDevice(EditType editType, const PTZDevice &device)
{
    QWriteLocker lock(&deviceLock);
    return applyListEdit(deviceList, editType, device, &PTZDevice::did);
}

ListEditResult PageLists::editGroup(EditType editType, const PTZGroup &group)
{
    QWriteLocker lock(&groupLock);
    return applyListEdit(groupList, editType, group, &PTZGroup::gid);
}

void PageLists::setLoginAccount(const PTZAccount &account)
{
    QWriteLocker lock(&loginLock);
    login = account;
}

bool PageLists::followLoginAccount(const PTZAccount &account)
{
    QWriteLocker lock(&loginLock);
    // Comparing and replacing under one write lock keeps another login from slipping in between.
    if (login.aid != account.aid)
        return false;
    login = account;
    return true;
}
