// DataHandler: the logged-in account's view. The model keeps every record, so
// engines that run for everyone (schedules, cruises, notifications, recording,
// address checks) never miss a camera because of who is logged in; the pages the
// user sees read these copies.
#include "DataHandler.h"

#include <QMutexLocker>
#include <QSet>

bool DataHandler::isViewNarrowed()
{
    return !getCurrentAccount().isAdmin();
}

QList<PTZAccount> DataHandler::getViewAccountList()
{
    QMutexLocker lock(&accountMutex);
    if (currentAccount.isAdmin())
        return accountList;
    for (const PTZAccount &account : qAsConst(accountList)) {
        if (account.aid == currentAccount.aid)
            return {account};
    }
    return {currentAccount};
}

QList<int> DataHandler::viewDeviceIds(const PTZAccount &account, const QList<PTZGroup> &groups) const
{
    // The same reading as a group's members, so the devices an account sees
    // are exactly those of its groups' pages plus its own cameras.
    QList<int> ids;
    const QList<int> ownGroups = namedIds(account.ownGroup);
    for (const PTZGroup &group : groups) {
        if (ownGroups.contains(group.gid))
            ids += namedIds(group.ownCamera);
    }
    ids += namedIds(account.ownCamera);
    return ids;
}

DeviceList DataHandler::getViewDeviceList()
{
    const DeviceList all = getPTZDeviceList();
    const PTZAccount account = getCurrentAccount();
    if (account.isAdmin())
        return all;
    const QList<int> idList = viewDeviceIds(account, getPTZGroupList());
    const QSet<int> ids(idList.cbegin(), idList.cend());
    DeviceList visible;
    for (const PTZDevice &device : all) {
        if (ids.contains(device.did))
            visible.append(device);
    }
    return visible;
}

QList<PTZGroup> DataHandler::getViewGroupList()
{
    const PTZAccount account = getCurrentAccount();
    QList<PTZGroup> sorted = getSortedGroupList();
    // Groups added since the last sort are shown too, after the sorted ones.
    const QList<PTZGroup> live = getPTZGroupList();
    QSet<int> liveIds;
    for (const PTZGroup &group : live)
        liveIds.insert(group.gid);
    QList<PTZGroup> ordered;
    QSet<int> seen;
    for (const PTZGroup &group : qAsConst(sorted)) {
        if (liveIds.contains(group.gid) && !seen.contains(group.gid)) {
            seen.insert(group.gid);
            ordered.append(group);
        }
    }
    for (const PTZGroup &group : live) {
        if (!seen.contains(group.gid))
            ordered.append(group);
    }
    // The sorted copy may be older than the live records: hand out the live ones.
    for (PTZGroup &group : ordered) {
        for (const PTZGroup &current : live) {
            if (current.gid == group.gid)
                group = current;
        }
    }
    if (account.isAdmin())
        return ordered;
    const QList<int> ownGroups = namedIds(account.ownGroup);
    QList<PTZGroup> visible;
    for (const PTZGroup &group : qAsConst(ordered)) {
        if (ownGroups.contains(group.gid))
            visible.append(group);
    }
    return visible;
}

DeviceList DataHandler::getViewGroupDeviceList(int gid)
{
    const PTZAccount account = getCurrentAccount();
    if (!account.isAdmin() && !namedIds(account.ownGroup).contains(gid))
        return DeviceList();
    return getGroupPTZDeviceList(gid);
}
