// DataHandler: device display order and group membership. The passes that
// rewrite many rows run in one transaction (each row a savepoint of it), so a
// start-up refresh costs one commit, not one per row.
#include "AppLog.h"
#include "DBManager.h"
#include "DataHandler.h"
#include "DataHandlerScopes.h"
#include "DeviceDataHandler.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <climits>

// Gid 0 stands for all devices, in the display order kept by the order rows of gid 0.
DeviceList DataHandler::getPTZDeviceList()
{
    DeviceList out;
    fillGroupDeviceList(0, out);
    return out;
}

DeviceList DataHandler::getGroupPTZDeviceList(int gid)
{
    DeviceList out;
    // A negative gid returns an empty list here; further down, the GUI thread would rebuild the
    // whole map for it and then find no such key.
    if (gid >= 0)
        fillGroupDeviceList(gid, out);
    return out;
}

// Leaves out untouched when gid has no entry, so callers pass in an empty list.
void DataHandler::fillGroupDeviceList(int gid, DeviceList &out)
{
    DeviceList entry;
    // The GUI thread, which reads the map through its pointer, keeps it current.
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, the thread this handler lives in counts as the GUI thread.
    if (QThread::currentThread() == (app ? app->thread() : thread())) {
        // Must run before viewMutex is taken, since it locks that mutex itself. For gid 0 it
        // rebuilds every group's entry, while the other branch builds entry 0 alone.
        updateGroupDeviceMap(gid);
        QMutexLocker lock(&viewMutex);
        const auto it = groupDeviceMap.constFind(gid);
        if (it == groupDeviceMap.cend())
            return;
        entry = it.value();
    } else {
        // Other threads build what they asked for without touching the map,
        // which the GUI thread may be reading through its pointer.
        const QMap<int, DeviceList> entries = buildGroupDeviceEntries(gid, false);
        const auto it = entries.constFind(gid);
        if (it == entries.cend())
            return;
        entry = it.value();
    }
    // The entry was built from a copy: hand out the records as they are now.
    QHash<int, int> indexByDid;
    QMutexLocker lock(&deviceMutex);
    // Walking backwards lets the first of several records with one did win, because a later insert
    // replaces an earlier one.
    for (int i = deviceList.size() - 1; i >= 0; --i)
        indexByDid.insert(deviceList.at(i).did, i);
    // A device deleted since the entry was built is not found here and keeps its copied record.
    for (PTZDevice &device : entry) {
        const auto found = indexByDid.constFind(device.did);
        if (found != indexByDid.cend())
            device = deviceList.at(found.value());
    }
    out = entry;
}

void DataHandler::sortByOrderRule(DeviceList &devices, const QList<PTZOrder> &groupOrders)
{
    // A device's first position in the gid's entries sorted by dOrder; devices
    // without one come after, by did.
    QList<PTZOrder> sorted = groupOrders;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PTZOrder &a, const PTZOrder &b) { return a.dOrder < b.dOrder; });
    QHash<int, int> position;
    // Backwards again, so that the first position wins. Rows (did 7, dOrder 2), (did 5, dOrder 1)
    // and (did 7, dOrder 3) sort to 5, 7, 7 and give 5 position 0 and 7 position 1; devices 3, 7,
    // 5 then come out as 5, 7, 3.
    for (int i = sorted.size() - 1; i >= 0; --i)
        position.insert(sorted.at(i).did, i);
    std::stable_sort(devices.begin(), devices.end(), [&position](const PTZDevice &a, const PTZDevice &b) {
        const int pa = position.value(a.did, INT_MAX);
        const int pb = position.value(b.did, INT_MAX);
        if (pa != pb)
            return pa < pb;
        // The did decides only when neither device has a row. Two records sharing a real position
        // compare equal and keep their sequence.
        return pa == INT_MAX && a.did < b.did;
    });
}

// Builds entries from copies and leaves groupDeviceMap alone, which is why threads other than the
// GUI thread can use it.
QMap<int, DeviceList> DataHandler::buildGroupDeviceEntries(int gid, bool allGroups)
{
    bool ordersEmpty;
    {
        QMutexLocker lock(&orderMutex);
        ordersEmpty = orderList.isEmpty();
    }
    // Called with orderMutex released, as rebuildDeviceOrder locks it again. If its pass cannot
    // start, the order list may stay empty and the devices simply sort by did.
    if (ordersEmpty)
        rebuildDeviceOrder();

    // One copy of each list, so every entry comes from the same state.
    const DeviceList devices = collectGroupDevices(0);
    const QList<PTZGroup> groups = getPTZGroupList();
    QHash<int, QList<PTZOrder>> ordersByGid;
    const bool everyGid = gid <= 0 && allGroups;
    for (const PTZOrder &order : getPTZOrderList()) {
        // Gid 5 keeps only the rows of gid 5; gid 0 or -1 keeps the rows of gid 0, or those of
        // every gid when allGroups is set.
        if (everyGid || order.gid == qMax(gid, 0))
            ordersByGid[order.gid].append(order);
    }

    QMap<int, DeviceList> entries;
    if (gid <= 0) {
        DeviceList all = devices;
        sortByOrderRule(all, ordersByGid.value(0));
        entries.insert(0, all);
    }
    if (gid <= 0 && !allGroups)
        return entries;
    for (const PTZGroup &group : groups) {
        if (gid > 0 && group.gid != gid)
            continue;
        // Membership comes from ownCamera and the rows only sort it, so a row for a device the
        // group does not name adds nothing.
        DeviceList members = membersOf(group.ownCamera, devices);
        sortByOrderRule(members, ordersByGid.value(group.gid));
        entries.insert(group.gid, members);
    }
    return entries;
}

void DataHandler::updateGroupDeviceMap(int gid)
{
    // Built before viewMutex is taken, because building locks other lists and may even start a
    // pass.
    const QMap<int, DeviceList> entries = buildGroupDeviceEntries(gid, true);
    // A group that no longer exists keeps no entry, so it never lists devices.
    QMutexLocker lock(&viewMutex);
    // For gid 0 or below the entries cover every group, so replacing the whole map also drops
    // groups that are gone.
    if (gid <= 0) {
        groupDeviceMap = entries;
    } else if (entries.contains(gid)) {
        groupDeviceMap.insert(gid, entries.value(gid));
    } else {
        groupDeviceMap.remove(gid);
    }
}

void DataHandler::rebuildDeviceOrder()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    {
        QMutexLocker lock(&orderMutex);
        // Tested again under the write lock: of two threads that both saw an empty list, the
        // second finds the first one's rows here and adds no duplicates.
        if (!orderList.isEmpty())
            return;
    }
    DeviceList devices = collectGroupDevices(0);
    std::stable_sort(devices.begin(), devices.end(),
                     [](const PTZDevice &a, const PTZDevice &b) { return a.did < b.did; });
    // Numbers run from 1 by rising did: dids 4, 2, 9 give did 2 order 1, did 4 order 2 and did 9
    // order 3.
    int k = 0;
    for (const PTZDevice &device : qAsConst(devices))
        writeOrderRow(EditAdd, PTZOrder(0, device.did, ++k));
    for (const PTZGroup &group : getPTZGroupList()) {
        // Only the members the group names: an empty or unreadable part is
        // no device (it was once taken as did 0).
        QList<int> ids = namedIds(group.ownCamera);
        std::stable_sort(ids.begin(), ids.end());
        // Each group counts from 1 on its own, so ownCamera "3,1" gives did 1 order 1 and did 3
        // order 2.
        k = 0;
        for (int did : qAsConst(ids))
            writeOrderRow(EditAdd, PTZOrder(group.gid, did, ++k));
    }
}

void DataHandler::renumberGroupOrder(int gid)
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    const QList<PTZOrder> orders = getGroupOrderList(gid);
    // Closes gaps in the sequence getGroupOrderList returns and writes only rows whose number
    // changes: orders 1, 3, 4 become 1, 2, 3 with two writes.
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).dOrder != i + 1)
            writeOrderRow(EditModify, PTZOrder(gid, orders.at(i).did, i + 1));
    }
    // Comes last so that devices without a row are numbered on from the closed sequence. It joins
    // this pass, so both steps share one commit.
    appendMissingOrder(gid);
}

void DataHandler::appendMissingOrder(int gid)
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    for (const PTZDevice &device : collectGroupDevices(gid)) {
        PTZOrder existing;
        // The last order is asked for again for each row, so each added row counts towards the
        // next: after 4 come 5 and 6.
        if (!getPTZOrderData(gid, device.did, existing))
            writeOrderRow(EditAdd, PTZOrder(gid, device.did, getLastDeviceOrder(gid) + 1));
    }
}

void DataHandler::removeOrderOfMissingGroup()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // Gid 0 is no group but holds the order of all devices, so it has to count as valid or that
    // order would be deleted.
    QSet<int> valid{0};
    for (const PTZGroup &group : getPTZGroupList())
        valid.insert(group.gid);
    // Iterates over a copy, since each deletion also takes the row out of the live list.
    for (const PTZOrder &order : getPTZOrderList()) {
        if (!valid.contains(order.gid))
            writeOrderRow(EditDelete, order);
    }
}

void DataHandler::removeOrderOfMissingDevice()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // Applies to the rows of every gid, 0 included: a row stays only while its did is in the
    // device list.
    QSet<int> valid;
    {
        QMutexLocker lock(&deviceMutex);
        for (const PTZDevice &device : qAsConst(deviceList))
            valid.insert(device.did);
    }
    for (const PTZOrder &order : getPTZOrderList()) {
        if (!valid.contains(order.did))
            writeOrderRow(EditDelete, order);
    }
}

void DataHandler::updateDeviceInGroupByOrder()
{
    // There is no early return here: when the pass could not start, ok stays false and the failure
    // is logged for each device.
    PassScope pass(this);
    for (const PTZDevice &listed : collectGroupDevices(0)) {
        QStringList ids = getDeviceGroupIdList(listed.did);
        // Drops repeats and keeps the first of each, so ids 3, 3, 5 are stored as "3,5".
        ids.removeDuplicates();
        const QString inGroup = ids.join(QLatin1Char(','));
        bool ok = false;
        if (pass.isActive() && deviceWriter) {
            // The record as it is now, so run-time state set meanwhile is kept.
            PTZDevice device = listed;
            getPTZDeviceData(listed.did, device);
            device.inGroup = inGroup;
            ok = deviceWriter->updateDevice(device);
            if (ok)
                updateDeviceToList(EditModify, device);
        }
        if (!ok)
            appLog(7, QStringLiteral("[%1]update device fail,did=[%2] ingroup=[%3]")
                          .arg(QStringLiteral("DataHandler::updateDeviceInGroupByOrder"))
                          .arg(listed.did)
                          .arg(inGroup));
    }
}

void DataHandler::updateGroupOwnDeviceByOrder()
{
    PassScope pass(this);
    for (PTZGroup group : getPTZGroupList()) {
        QStringList ids = getGroupDeviceIdList(group.gid);
        ids.removeDuplicates();
        group.ownCamera = ids.join(QLatin1Char(','));
        // The test of the pass comes first, so modifyGroup is not called without an active pass
        // and each group is logged instead.
        if (!pass.isActive() || !modifyGroup(group))
            appLog(7, QStringLiteral("[%1]update group fail,gid=[%2] ownCamera=[%3]")
                          .arg(QStringLiteral("DataHandler::updateGroupOwnDeviceByOrder"))
                          .arg(group.gid)
                          .arg(group.ownCamera));
    }
}

void DataHandler::refreshGroupDeviceData()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // The sequence matters. Empty order lists are filled first, then numbers are closed and
    // missing rows added. Rows of vanished groups and devices go before inGroup and ownCamera are
    // rewritten, so their ids do not end up in those fields. Every step joins this pass, and the
    // commit comes when it ends.
    rebuildDeviceOrder();
    renumberGroupOrder(0);
    for (const PTZGroup &group : getPTZGroupList())
        renumberGroupOrder(group.gid);
    removeOrderOfMissingGroup();
    removeOrderOfMissingDevice();
    updateDeviceInGroupByOrder();
    updateGroupOwnDeviceByOrder();
}

void DataHandler::sortGroupByOrder()
{
    {
        PassScope pass(this);
        const QList<PTZGroup> groups = getPTZGroupList();
        // One group with gOrder 0 renumbers them all by list position, so 2, 0, 1 becomes 1, 2, 3.
        // An empty list counts as all set and writes nothing.
        const bool allSet = std::all_of(groups.cbegin(), groups.cend(),
                                        [](const PTZGroup &group) { return group.gOrder != 0; });
        if (!allSet && pass.isActive()) {
            int position = 0;
            for (PTZGroup group : groups) {
                group.gOrder = ++position;
                modifyGroup(group);
            }
        }
    }
    // Built after the pass ended, from what the lists hold then.
    rebuildSortedGroupList();
}

void DataHandler::rebuildSortedGroupList()
{
    QList<PTZGroup> sorted = getPTZGroupList();
    // Groups with equal gOrder keep their list sequence, and any still at 0 come before positive
    // ones.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PTZGroup &a, const PTZGroup &b) { return a.gOrder < b.gOrder; });
    // Sorting is done on a copy, so viewMutex is held only for the exchange.
    QMutexLocker lock(&viewMutex);
    sortedGroupList = sorted;
}
