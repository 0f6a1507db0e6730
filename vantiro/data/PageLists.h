#pragma once

#include "DeviceList.h"
#include "EditType.h"
#include "ListEdit.h"
#include "PTZAccount.h"
#include "PTZGroup.h"

#include <QList>
#include <QReadWriteLock>

// A page's copies of the data model's lists (accounts, the logged-in account,
// devices, groups), each under a lock of its own, and the one way to apply an
// edit to them. Every call takes a lock only for the copy or the change, so a
// caller may log or call out afterwards; any thread may read.
class PageLists
{
public:
    void setAll(const QList<PTZAccount> &accounts, const PTZAccount &login, const DeviceList &devices,
                const QList<PTZGroup> &groups);

    QList<PTZAccount> accounts() const;
    PTZAccount loginAccount() const;
    DeviceList devices() const;
    QList<PTZGroup> groups() const;
    bool device(int did, PTZDevice &out) const;
    bool group(int gid, PTZGroup &out) const;

    ListEditResult editAccount(EditType editType, const PTZAccount &account);
    ListEditResult editDevice(EditType editType, const PTZDevice &device);
    ListEditResult editGroup(EditType editType, const PTZGroup &group);

    void setLoginAccount(const PTZAccount &account);
    // Takes account as the logged-in account when it has the logged-in aid;
    // returns whether it did.
    bool followLoginAccount(const PTZAccount &account);

private:
    QList<PTZAccount> accountList;
    PTZAccount login;
    DeviceList deviceList;
    QList<PTZGroup> groupList;
    mutable QReadWriteLock accountLock;
    mutable QReadWriteLock loginLock;
    mutable QReadWriteLock deviceLock;
    mutable QReadWriteLock groupLock;
};
