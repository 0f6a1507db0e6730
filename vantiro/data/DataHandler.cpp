/*
 * Keeps accounts, devices, groups, device positions and per-device settings in memory and writes
 * changes to the database. A stored change goes to the database first and reaches the list only
 * after it succeeded, so a failed write leaves memory as it was. The lists are guarded by separate
 * mutexes, and the getters here return copies. Order rows decide membership and display order: the
 * refresh pass repairs them and then rewrites the id texts of devices and groups from them. The
 * sorted group list and the group-device map are derived copies under viewMutex and must be
 * rebuilt after such changes.
 */
#include "DataHandler.h"

#include "AccountDataHandler.h"
#include "AppLog.h"
#include "DataHandlerScopes.h"
#include "DBManager.h"
#include "DeviceChangeList.h"
#include "DeviceDataHandler.h"
#include "GroupDataHandler.h"
#include "MsgStruct.h"
#include "MsgUtil.h"
#include "TableTransaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <climits>

namespace {
// Copies the entry of `list` whose `key` member is `id` into `out`, under `mutex`.
template<typename List, typename Entry, typename Key>
bool copyById(QMutex &mutex, const List &list, Key Entry::*key, int id, Entry &out)
{
    QMutexLocker lock(&mutex);
    for (const Entry &entry : list) {
        if (int(entry.*key) == id) {
            out = entry;
            return true;
        }
    }
    // On a miss `out` stays as it was. updateDeviceInGroupByOrder relies on this to keep its own
    // copy of the record.
    return false;
}
} // namespace

DataHandler::DataHandler(QObject *parent) : QObject(parent) {}

DataHandler::~DataHandler() = default;

// Probes with a try-lock that is released at once. The answer holds only for that moment, so false
// is no permission to write; a writer still has to take its own scope.
bool DataHandler::isWriteLocked()
{
    if (!writeLock.tryLockForWrite())
        return true;
    writeLock.unlock();
    return false;
}

// The writers are built on the first call and keep the manager they were given, so later calls
// should pass the same one. Calling again reloads the four lists. The recording-file and cruise
// settings are not loaded here.
void DataHandler::initData(DBManager *db)
{
    dbManager = db;
    if (!accountWriter)
        accountWriter.reset(new AccountDataHandler(db));
    if (!deviceWriter)
        deviceWriter.reset(new DeviceDataHandler(db));
    if (!groupWriter)
        groupWriter.reset(new GroupDataHandler(db));
    loadAccountList();
    loadDeviceList();
    loadGroupList();
    loadOrderList();
}

// A load keeps the list when the query fails. The query runs before the mutex is
// taken, so readers wait only for the assignment.
void DataHandler::loadAccountList()
{
    if (!dbManager)
        return;
    QList<PTZAccount> rows;
    if (!dbManager->queryAllAccount(rows))
        return;
    QMutexLocker lock(&accountMutex);
    accountList = rows;
}

void DataHandler::loadDeviceList()
{
    if (!dbManager)
        return;
    DeviceList rows;
    if (!dbManager->queryAllDevice(rows))
        return;
    QMutexLocker lock(&deviceMutex);
    // The table holds no run-time state: a device read again keeps what the
    // program learnt of it (a log-in reloads the list; its tiles would
    // otherwise show every camera off until the first online check answers).
    QHash<int, const PTZDevice *> held;
    // These pointers lead into deviceList itself. They stay valid because deviceMutex is held and
    // the list is not changed until the assignment at the end.
    for (const PTZDevice &device : qAsConst(deviceList))
        held.insert(device.did, &device);
    for (PTZDevice &row : rows) {
        // value() gives null for a did that was not listed before, so a new device keeps the state
        // it was read with.
        if (const PTZDevice *before = held.value(row.did))
            row.keepRunTimeStateOf(*before);
    }
    deviceList = rows;
}

void DataHandler::loadGroupList()
{
    if (!dbManager)
        return;
    QList<PTZGroup> rows;
    if (!dbManager->queryAllGroup(rows))
        return;
    QMutexLocker lock(&groupMutex);
    groupList = rows;
}

void DataHandler::loadOrderList()
{
    if (!dbManager)
        return;
    QList<PTZOrder> rows;
    if (!dbManager->queryAllOrder(rows))
        return;
    QMutexLocker lock(&orderMutex);
    orderList = rows;
}

void DataHandler::setPTZAccountList(const QList<PTZAccount> &list)
{
    QMutexLocker lock(&accountMutex);
    accountList = list;
}

void DataHandler::setPTZDeviceList(const DeviceList &list)
{
    QMutexLocker lock(&deviceMutex);
    deviceList = list;
}

void DataHandler::setPTZGroupList(const QList<PTZGroup> &list)
{
    QMutexLocker lock(&groupMutex);
    groupList = list;
}

void DataHandler::setCurrentAccount(const PTZAccount &account)
{
    QMutexLocker lock(&accountMutex);
    currentAccount = account;
}

// Loads first, repairs inside one pass, then rebuilds the derived copies. When the pass is not
// active the repair is left out, but the derived copies are still built from what was loaded.
void DataHandler::reloadAndRefresh()
{
    loadAccountList();
    loadDeviceList();
    loadGroupList();
    loadOrderList();
    {
        PassScope pass(this);
        if (pass.isActive()) {
            sortGroupByOrder();
            refreshGroupDeviceData();
        }
    }
    // Again after the pass: a failed commit put the group positions back.
    rebuildSortedGroupList();
    // A gid of 0 or less rebuilds the whole map, which also drops the entries of groups that are
    // gone.
    updateGroupDeviceMap(-1);
}

// The lists are copied one after another, each under its own mutex. To get a picture of one
// moment, the caller has to keep writers out meanwhile.
DataHandler::Snapshot DataHandler::takeSnapshot()
{
    Snapshot snapshot;
    {
        QMutexLocker lock(&accountMutex);
        snapshot.accounts = accountList;
        snapshot.current = currentAccount;
    }
    {
        QMutexLocker lock(&deviceMutex);
        snapshot.devices = deviceList;
    }
    {
        QMutexLocker lock(&groupMutex);
        snapshot.groups = groupList;
    }
    {
        QMutexLocker lock(&orderMutex);
        snapshot.orders = orderList;
    }
    return snapshot;
}

// Puts back accounts, the current account, devices, groups and orders. The sorted group list and
// the group-device map are not part of a snapshot, so they need rebuilding afterwards.
void DataHandler::restoreSnapshot(const Snapshot &snapshot)
{
    {
        QMutexLocker lock(&accountMutex);
        accountList = snapshot.accounts;
        currentAccount = snapshot.current;
    }
    {
        QMutexLocker lock(&deviceMutex);
        deviceList = snapshot.devices;
    }
    {
        QMutexLocker lock(&groupMutex);
        groupList = snapshot.groups;
    }
    {
        QMutexLocker lock(&orderMutex);
        orderList = snapshot.orders;
    }
}

// ---- reads ----

QList<PTZAccount> DataHandler::getPTZAccountList()
{
    QMutexLocker lock(&accountMutex);
    return accountList;
}

PTZAccount DataHandler::getCurrentAccount()
{
    QMutexLocker lock(&accountMutex);
    return currentAccount;
}

QString DataHandler::getSnapshotPath()
{
    const PTZAccount account = getCurrentAccount();
    // With aid 0 as the current account there is no folder to name, and the path is empty.
    if (account.aid == 0)
        return QString();
    appLog(4, QStringLiteral("getSnapshotPath()  = %1").arg(account.snapshotFolder));
    return account.snapshotFolder;
}

bool DataHandler::getPTZDeviceData(int did, PTZDevice &out)
{
    return copyById(deviceMutex, deviceList, &PTZDevice::did, did, out);
}

bool DataHandler::getPTZGroupData(int gid, PTZGroup &out)
{
    return copyById(groupMutex, groupList, &PTZGroup::gid, gid, out);
}

QList<PTZGroup> DataHandler::getPTZGroupList()
{
    QMutexLocker lock(&groupMutex);
    return groupList;
}

QList<PTZGroup> DataHandler::getSortedGroupList()
{
    QMutexLocker lock(&viewMutex);
    return sortedGroupList;
}

QList<PTZOrder> DataHandler::getPTZOrderList()
{
    QMutexLocker lock(&orderMutex);
    return orderList;
}

bool DataHandler::getPTZOrderData(int gid, int did, PTZOrder &out)
{
    QMutexLocker lock(&orderMutex);
    for (const PTZOrder &order : qAsConst(orderList)) {
        if (order.gid == gid && order.did == did) {
            out = order;
            return true;
        }
    }
    return false;
}

QList<PTZOrder> DataHandler::getGroupOrderList(int gid)
{
    QList<PTZOrder> result;
    {
        QMutexLocker lock(&orderMutex);
        for (const PTZOrder &order : qAsConst(orderList)) {
            if (order.gid == gid)
                result.append(order);
        }
    }
    // Works on the local copy after orderMutex is released. The sort is stable, so rows with equal
    // dOrder keep their list order.
    std::stable_sort(result.begin(), result.end(),
                     [](const PTZOrder &a, const PTZOrder &b) { return a.dOrder < b.dOrder; });
    return result;
}

// An empty group gives 0, so callers that add 1 start numbering at 1.
int DataHandler::getLastDeviceOrder(int gid)
{
    const QList<PTZOrder> orders = getGroupOrderList(gid);
    return orders.isEmpty() ? 0 : orders.last().dOrder;
}

QStringList DataHandler::getDeviceGroupIdList(int did)
{
    QStringList ids;
    QMutexLocker lock(&orderMutex);
    for (const PTZOrder &order : qAsConst(orderList)) {
        // Rows with gid 0 hold the order of the list of all devices, not a membership, so they are
        // left out. A repeated row gives a repeated id; updateDeviceInGroupByOrder removes those.
        if (order.did == did && order.gid != 0)
            ids.append(QString::number(order.gid));
    }
    return ids;
}

QStringList DataHandler::getGroupDeviceIdList(int gid)
{
    QStringList ids;
    for (const PTZOrder &order : getGroupOrderList(gid))
        ids.append(QString::number(order.did));
    return ids;
}

// Reads a comma list strictly: a part counts only when printing its number gives the same text
// back. "3,,04,x,7" yields 3 and 7, since "04" would print as "4". Repeated ids are kept.
QList<int> DataHandler::namedIds(const QString &text)
{
    QList<int> ids;
    for (const QStringRef &part : text.splitRef(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (ok && part == QString::number(id))
            ids.append(id);
    }
    return ids;
}

// The result follows the order of `devices`, not that of the text. Ids without a device are
// dropped, and an id named twice still gives its device once.
DeviceList DataHandler::membersOf(const QString &ownCamera, const DeviceList &devices)
{
    const QList<int> named = namedIds(ownCamera);
    const QSet<int> ids(named.cbegin(), named.cend());
    DeviceList result;
    for (const PTZDevice &device : devices) {
        if (ids.contains(device.did))
            result.append(device);
    }
    return result;
}

// gid 0 stands for all devices and needs no group record; an unknown gid gives an empty list. The
// order is that of deviceList, as display order is applied later by sortByOrderRule.
DeviceList DataHandler::collectGroupDevices(int gid)
{
    if (gid == 0) {
        QMutexLocker lock(&deviceMutex);
        return deviceList;
    }
    PTZGroup group;
    // Copies the group and lets go of groupMutex before deviceMutex is taken, so the two are not
    // held together.
    if (!getPTZGroupData(gid, group))
        return DeviceList();
    QMutexLocker lock(&deviceMutex);
    return membersOf(group.ownCamera, deviceList);
}

// ---- list primitives ----

namespace {
// Applies one edit to a list whose entries are found by `matches`. Returns 0 when
// applied, 1 when an add found the entry, 2 when a modify or delete missed it,
// -1 for an unknown edit type.
template<typename T, typename Match>
int applyEdit(QList<T> &list, int editType, const T &record, Match matches)
{
    // Only the first match is edited. The caller must hold the list's mutex, because the iterator
    // is used right up to the edit.
    const auto it = std::find_if(list.begin(), list.end(), matches);
    const bool found = it != list.end();
    switch (editType) {
    case EditAdd:
        if (found)
            return 1;
        list.append(record);
        return 0;
    case EditModify:
        if (!found)
            return 2;
        *it = record;
        return 0;
    case EditDelete:
        if (!found)
            return 2;
        list.erase(it);
        return 0;
    default:
        return -1;
    }
}

void warnEdit(int outcome, const char *method, const char *noun, int editType, const QString &idText,
              const QString &nameText, const char *idLabel = "id", const char *nameLabel = "Name")
{
    // Silent for 0 (applied) and for -1 (unknown edit type); only an add that met an existing
    // entry or an edit that missed its entry is logged.
    if (outcome != 1 && outcome != 2)
        return;
    // Outcome 2 reads "No device existed" and outcome 1 "device existed". The id and name go in
    // last, in one call, so a name containing "%1" is logged as it stands.
    appLog(3, QStringLiteral("[%1] %2%3 existed editType=[%4],%5=[%6] %7=[%8]")
                  .arg(QLatin1String(method), outcome == 2 ? QStringLiteral("No ") : QString(),
                       QLatin1String(noun))
                  .arg(editType)
                  .arg(QLatin1String(idLabel), idText, QLatin1String(nameLabel), nameText));
}
} // namespace

void DataHandler::updateAccountToList(int editType, PTZAccount account)
{
    QMutexLocker lock(&accountMutex);
    const int outcome =
        applyEdit(accountList, editType, account, [&](const PTZAccount &a) { return a.aid == account.aid; });
    // currentAccount is a separate copy of the record, so a modify must reach it too, under the
    // same lock. A delete leaves currentAccount unchanged.
    if (outcome == 0 && editType == EditModify && currentAccount.aid == account.aid)
        currentAccount = account;
    warnEdit(outcome, "DataHandler::updateAccountToList", "account", editType, QString::number(account.aid),
             account.userName);
}

// Changes memory only. A modify replaces the whole entry, run-time state included, so the caller
// should start from a recent copy of the record.
void DataHandler::updateDeviceToList(int editType, PTZDevice device)
{
    QMutexLocker lock(&deviceMutex);
    const int outcome =
        applyEdit(deviceList, editType, device, [&](const PTZDevice &d) { return d.did == device.did; });
    warnEdit(outcome, "DataHandler::updateDeviceToList", "device", editType, QString::number(device.did),
             device.cameraName);
}

void DataHandler::updateGroupToList(int editType, PTZGroup group)
{
    QMutexLocker lock(&groupMutex);
    const int outcome =
        applyEdit(groupList, editType, group, [&](const PTZGroup &g) { return g.gid == group.gid; });
    warnEdit(outcome, "DataHandler::updateGroupToList", "group", editType, QString::number(group.gid),
             group.groupName);
}

void DataHandler::updateOrderToList(int editType, PTZOrder order)
{
    QMutexLocker lock(&orderMutex);
    // A modify arrives with a new dOrder and a delete may carry dOrder 0, so the match depends on
    // == telling rows apart by gid and did without dOrder.
    const int outcome = applyEdit(orderList, editType, order, [&](const PTZOrder &o) { return o == order; });
    warnEdit(outcome, "DataHandler::updateOrderToList", "order", editType, QString::number(order.gid),
             QString::number(order.did), "gid", "did");
}

// DataHandler: the logged-in account's view. The model keeps every record, so
// engines that run for everyone (schedules, cruises, notifications, recording,
// address checks) never miss a camera because of who is logged in; the pages the
// user sees read these copies.

bool DataHandler::isViewNarrowed()
{
    return !getCurrentAccount().isAdmin();
}

QList<PTZAccount> DataHandler::getViewAccountList()
{
    // One lock covers both accountList and currentAccount. The member is read directly here
    // because getCurrentAccount would take accountMutex a second time.
    QMutexLocker lock(&accountMutex);
    if (currentAccount.isAdmin())
        return accountList;
    for (const PTZAccount &account : qAsConst(accountList)) {
        if (account.aid == currentAccount.aid)
            return {account};
    }
    // An ordinary user whose aid is not in the list still gets one entry, the copy held as current
    // account.
    return {currentAccount};
}

QList<int> DataHandler::viewDeviceIds(const PTZAccount &account, const QList<PTZGroup> &groups) const
{
    // The same reading as a group's members, so the devices an account sees
    // are exactly those of its groups' pages plus its own cameras.
    QList<int> ids;
    // With ownGroup "2", ownCamera "9" and group 2 naming "4,5", the result is 4, 5, 9. An id may
    // occur twice; getViewDeviceList puts the ids in a set.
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
    // Filtering walks the full list in display order, so an ordinary user sees the same relative
    // order as an administrator.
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
        // Starts from the sorted copy, minus groups that no longer exist. With 3, 1, 2 sorted and
        // 1, 2, 4 live, the outcome is 1, 2, 4: group 3 is dropped and 4 is added by the next
        // loop.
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
    // Applied after the ordering, so the visible groups keep their relative places. An empty
    // ownGroup names no group and gives an empty list.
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
    // An ordinary user gets nothing for a group its ownGroup does not name. That includes gid 0,
    // the list of all devices, unless the text names 0.
    if (!account.isAdmin() && !namedIds(account.ownGroup).contains(gid))
        return DeviceList();
    return getGroupPTZDeviceList(gid);
}

// DataHandler: device display order and group membership. The passes that
// rewrite many rows run in one transaction (each row a savepoint of it), so a
// start-up refresh costs one commit, not one per row.

DeviceList DataHandler::getPTZDeviceList()
{
    DeviceList out;
    fillGroupDeviceList(0, out);
    return out;
}

DeviceList DataHandler::getGroupPTZDeviceList(int gid)
{
    DeviceList out;
    // A negative gid lists nothing. Without the test the GUI thread would first rebuild the whole
    // map, since updateGroupDeviceMap takes gid <= 0 as all groups.
    if (gid >= 0)
        fillGroupDeviceList(gid, out);
    return out;
}

// Two routes to the same entry: the GUI thread refreshes groupDeviceMap and copies from it,
// another thread builds the entry privately. When the gid has no entry, `out` is left untouched.
void DataHandler::fillGroupDeviceList(int gid, DeviceList &out)
{
    DeviceList entry;
    // The GUI thread, which reads the map through its pointer, keeps it current.
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object, the thread this object lives in counts as the GUI thread.
    if (QThread::currentThread() == (app ? app->thread() : thread())) {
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
    // Taken only now because building the entry locks deviceMutex itself.
    QMutexLocker lock(&deviceMutex);
    // Runs backwards because insert() replaces an earlier value: if a did stood at 2 and 6, index
    // 2 would remain, the same first match copyById finds.
    for (int i = deviceList.size() - 1; i >= 0; --i)
        indexByDid.insert(deviceList.at(i).did, i);
    for (PTZDevice &device : entry) {
        const auto found = indexByDid.constFind(device.did);
        // A device deleted since the entry was built is not found and keeps its copied record in
        // this result.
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
    // Backwards, so that with repeated rows for a device the smallest position is the one that
    // stays.
    for (int i = sorted.size() - 1; i >= 0; --i)
        position.insert(sorted.at(i).did, i);
    // With did 7 at the first position and did 3 at the second, devices 3, 5, 7, 4 become 7, 3, 4,
    // 5: the placed ones first, then 4 and 5 by did.
    std::stable_sort(devices.begin(), devices.end(), [&position](const PTZDevice &a, const PTZDevice &b) {
        const int pa = position.value(a.did, INT_MAX);
        const int pb = position.value(b.did, INT_MAX);
        if (pa != pb)
            return pa < pb;
        return pa == INT_MAX && a.did < b.did;
    });
}

// A gid above 0 builds that group's entry alone, or an empty map when the group does not exist. A
// gid of 0 or less builds entry 0, and with `allGroups` the entry of each group as well.
QMap<int, DeviceList> DataHandler::buildGroupDeviceEntries(int gid, bool allGroups)
{
    bool ordersEmpty;
    {
        QMutexLocker lock(&orderMutex);
        ordersEmpty = orderList.isEmpty();
    }
    // Reading a list can therefore write order rows to the database. It happens before the copies
    // below are taken so that they contain the new rows, and after orderMutex is released because
    // the rebuild locks it.
    if (ordersEmpty)
        rebuildDeviceOrder();

    // One copy of each list, so every entry comes from the same state.
    const DeviceList devices = collectGroupDevices(0);
    const QList<PTZGroup> groups = getPTZGroupList();
    QHash<int, QList<PTZOrder>> ordersByGid;
    const bool everyGid = gid <= 0 && allGroups;
    for (const PTZOrder &order : getPTZOrderList()) {
        // A negative gid is treated as 0, so only the rows of the all-devices list are picked when
        // `allGroups` is false.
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
        DeviceList members = membersOf(group.ownCamera, devices);
        sortByOrderRule(members, ordersByGid.value(group.gid));
        entries.insert(group.gid, members);
    }
    return entries;
}

void DataHandler::updateGroupDeviceMap(int gid)
{
    // Built before viewMutex is taken, since the builder locks the other lists and may write order
    // rows.
    const QMap<int, DeviceList> entries = buildGroupDeviceEntries(gid, true);
    // A group that no longer exists keeps no entry, so it never lists devices.
    QMutexLocker lock(&viewMutex);
    if (gid <= 0) {
        groupDeviceMap = entries;
    } else if (entries.contains(gid)) {
        groupDeviceMap.insert(gid, entries.value(gid));
    } else {
        groupDeviceMap.remove(gid);
    }
}

// Makes first order rows from scratch, by ascending did. Devices 2, 5 and 9 get positions 1, 2 and
// 3 under gid 0; a group naming "9,2" gets did 2 at 1 and did 9 at 2.
void DataHandler::rebuildDeviceOrder()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    {
        QMutexLocker lock(&orderMutex);
        // Tested inside the pass because refreshGroupDeviceData calls without testing, and because
        // the list may have been filled since buildGroupDeviceEntries looked. Existing positions
        // are thus not numbered anew.
        if (!orderList.isEmpty())
            return;
    }
    DeviceList devices = collectGroupDevices(0);
    std::stable_sort(devices.begin(), devices.end(),
                     [](const PTZDevice &a, const PTZDevice &b) { return a.did < b.did; });
    int k = 0;
    for (const PTZDevice &device : qAsConst(devices))
        writeOrderRow(EditAdd, PTZOrder(0, device.did, ++k));
    for (const PTZGroup &group : getPTZGroupList()) {
        // Only the members the group names: an empty or unreadable part is
        // no device (it was once taken as did 0).
        QList<int> ids = namedIds(group.ownCamera);
        std::stable_sort(ids.begin(), ids.end());
        k = 0;
        for (int did : qAsConst(ids))
            writeOrderRow(EditAdd, PTZOrder(group.gid, did, ++k));
    }
}

// Closes gaps so that positions run from 1 without holes. Positions 1, 3, 7 become 1, 2, 3, and
// only the last two rows are written.
void DataHandler::renumberGroupOrder(int gid)
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // A copy, because writeOrderRow edits orderList while the loop runs.
    const QList<PTZOrder> orders = getGroupOrderList(gid);
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).dOrder != i + 1)
            writeOrderRow(EditModify, PTZOrder(gid, orders.at(i).did, i + 1));
    }
    // Comes after the renumbering, so devices without a row are placed directly behind the last
    // closed-up position.
    appendMissingOrder(gid);
}

void DataHandler::appendMissingOrder(int gid)
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    for (const PTZDevice &device : collectGroupDevices(gid)) {
        PTZOrder existing;
        // The last position is read anew for each device, since the row just added has raised it.
        if (!getPTZOrderData(gid, device.did, existing))
            writeOrderRow(EditAdd, PTZOrder(gid, device.did, getLastDeviceOrder(gid) + 1));
    }
}

void DataHandler::removeOrderOfMissingGroup()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    // 0 is put in by hand: no group record has to exist for the all-devices list, and its rows
    // must survive.
    QSet<int> valid{0};
    for (const PTZGroup &group : getPTZGroupList())
        valid.insert(group.gid);
    for (const PTZOrder &order : getPTZOrderList()) {
        if (!valid.contains(order.gid))
            writeOrderRow(EditDelete, order);
    }
}

// Looks at the did alone, so the rows of a vanished device go from the groups and from gid 0
// alike. The loop runs over a copy, since each delete edits orderList.
void DataHandler::removeOrderOfMissingDevice()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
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

// Derives inGroup from the order rows, overwriting what the device record said. Without an active
// pass nothing is written, but each device is still logged as failed.
void DataHandler::updateDeviceInGroupByOrder()
{
    PassScope pass(this);
    for (const PTZDevice &listed : collectGroupDevices(0)) {
        QStringList ids = getDeviceGroupIdList(listed.did);
        ids.removeDuplicates();
        const QString inGroup = ids.join(QLatin1Char(','));
        bool ok = false;
        if (pass.isActive() && deviceWriter) {
            // The record as it is now, so run-time state set meanwhile is kept.
            PTZDevice device = listed;
            getPTZDeviceData(listed.did, device);
            device.inGroup = inGroup;
            ok = deviceWriter->updateDevice(device);
            // Memory follows only a row that was stored, so the list does not run ahead of the
            // table.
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

// Derives ownCamera from the order rows in display order: did 5 at position 1 and did 3 at
// position 2 give "5,3". Members without an order row are lost here, so appendMissingOrder must
// have run before.
void DataHandler::updateGroupOwnDeviceByOrder()
{
    PassScope pass(this);
    for (PTZGroup group : getPTZGroupList()) {
        QStringList ids = getGroupDeviceIdList(group.gid);
        ids.removeDuplicates();
        group.ownCamera = ids.join(QLatin1Char(','));
        if (!pass.isActive() || !modifyGroup(group))
            appLog(7, QStringLiteral("[%1]update group fail,gid=[%2] ownCamera=[%3]")
                          .arg(QStringLiteral("DataHandler::updateGroupOwnDeviceByOrder"))
                          .arg(group.gid)
                          .arg(group.ownCamera));
    }
}

// The order of the steps matters. The first ones still read ownCamera to give each member an order
// row, the next remove rows of missing groups and devices, and the last two write inGroup and
// ownCamera back from the rows. Running those last two earlier would drop members that have no row
// yet.
void DataHandler::refreshGroupDeviceData()
{
    PassScope pass(this);
    if (!pass.isActive())
        return;
    rebuildDeviceOrder();
    renumberGroupOrder(0);
    for (const PTZGroup &group : getPTZGroupList())
        renumberGroupOrder(group.gid);
    removeOrderOfMissingGroup();
    removeOrderOfMissingDevice();
    updateDeviceInGroupByOrder();
    updateGroupOwnDeviceByOrder();
}

// gOrder 0 counts as not set. One such group is enough to renumber all of them in list order: 2,
// 0, 1 becomes 1, 2, 3, so earlier positions are not kept in that case.
void DataHandler::sortGroupByOrder()
{
    {
        PassScope pass(this);
        const QList<PTZGroup> groups = getPTZGroupList();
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
    // Sorts a copy, so groupList keeps its own order and groupMutex is free again before viewMutex
    // is taken. Equal gOrder values keep the list order.
    QList<PTZGroup> sorted = getPTZGroupList();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PTZGroup &a, const PTZGroup &b) { return a.gOrder < b.gOrder; });
    QMutexLocker lock(&viewMutex);
    sortedGroupList = sorted;
}

// DataHandler: device run-time state learnt from the cameras (memory only) and
// the firmware-update times (stored).

template<typename Setter> bool DataHandler::updateDeviceField(int did, Setter setter)
{
    QMutexLocker lock(&deviceMutex);
    for (PTZDevice &device : deviceList) {
        if (device.did == did) {
            setter(device);
            return true;
        }
    }
    return false;
}

bool DataHandler::updatePTZDeviceStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.status = value; });
}

bool DataHandler::updatePTZDeviceStreamStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.streamStatus = value; });
}

bool DataHandler::updatePTZDeviceIPConflict(int did, bool value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.isIPConflict = value; });
}

bool DataHandler::updatePTZDeviceNDIErrorCode(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.ndiErrorCode = value; });
}

bool DataHandler::updatePTZDeviceHostNameStatus(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.hostNameType = value; });
}

bool DataHandler::updatePTZDeviceModleChecked(int did, int value)
{
    return updateDeviceField(did, [value](PTZDevice &d) { d.isCheckedModel = value; });
}

bool DataHandler::updatePTZDeviceAuthCode(int did, int authStatus, int errorCode)
{
    // Both codes go in by one call under the lock, so a reader does not see a new status with an
    // old error code. The text argument is left empty.
    return updateDeviceField(did, [=](PTZDevice &d) { d.setAuthStatus(authStatus, errorCode, QString()); });
}

void DataHandler::clearAllUpdateExeTime()
{
    // Read again first, because updatePTZDeviceData stores the whole record: the rows written
    // below then start from what the table holds now.
    loadDeviceList();
    PassScope pass(this);
    if (!pass.isActive())
        return;
    for (PTZDevice device : collectGroupDevices(0)) {
        device.lastUpdateExeTime.clear();
        updatePTZDeviceData(device);
    }
}

// The flags are tested in the order done, exe, fail, and the first true one decides. Done clears
// the exe time and stamps the done time, exe stamps only its own, fail clears the exe time and
// keeps the last done time.
void DataHandler::updateDeviceUpdateTime(const PTZDevice &device, bool updateDone, bool updateExe,
                                         bool updateFail)
{
    DeviceChangeList changes;
    PTZDevice entry;
    if (getPTZDeviceData(device.did, entry)) {
        // Kept to compare with the edited record, so the message describes what changed. An
        // unknown did or a failed write leaves `changes` empty and nothing is posted.
        const PTZDevice old = entry;
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
        if (updateDone) {
            entry.lastUpdateExeTime.clear();
            entry.lastUpdateDoneTime = now;
        } else if (updateExe) {
            entry.lastUpdateExeTime = now;
        } else if (updateFail) {
            entry.lastUpdateExeTime.clear();
        }
        if (updatePTZDeviceData(entry))
            changes.compareDevice(old, entry);
    }
    if (changes.isEmpty())
        return;
    MsgUtil poster;
    poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, changes);
}

// Takes back a recorded update: the done time returns to the value the caller saved before, and
// the exe time is cleared. Listeners are told as in updateDeviceUpdateTime, only when the row was
// written.
void DataHandler::restoreDeviceUpdateTime(const PTZDevice &device, const QString &previousDoneTime)
{
    DeviceChangeList changes;
    PTZDevice entry;
    if (getPTZDeviceData(device.did, entry)) {
        const PTZDevice old = entry;
        entry.lastUpdateExeTime.clear();
        entry.lastUpdateDoneTime = previousDoneTime;
        if (updatePTZDeviceData(entry))
            changes.compareDevice(old, entry);
    }
    if (changes.isEmpty())
        return;
    MsgUtil poster;
    poster.postDeviceChangeList(MsgPoster::DataModel, MsgKind::DeviceState, changes);
}

// DataHandler: the per-device recording-file and preset-cruise settings. A list
// changes only after its row was written (DB_OK); the caller hears false otherwise.

void DataHandler::loadRecordingFileInfo()
{
    if (!dbManager)
        return;
    QList<RecordingFileInfo> rows;
    // The settings queries return a code to compare with DB_OK, whereas the account, device, group
    // and order queries are tested as true or false.
    if (dbManager->queryAllRecordingFileInfo(rows) != DB_OK)
        return;
    QMutexLocker lock(&settingsMutex);
    // Replaces the whole list. Frame rates are not stored, so after a reload they are back at -1
    // until set again.
    recordingFileList = rows;
}

void DataHandler::loadPresetCruiseInfo()
{
    if (!dbManager)
        return;
    QList<PresetCruiseInfo> rows;
    if (dbManager->queryAllPresetCruiseInfo(rows) != DB_OK)
        return;
    QMutexLocker lock(&settingsMutex);
    presetCruiseList = rows;
}

// Works on its own copy: the insert fills in the new uid there, and the listed entry needs it for
// later modifies and deletes. The caller's record does not receive the uid.
bool DataHandler::addRecordingFileInfo(RecordingFileInfo info)
{
    if (!dbManager || dbManager->createOneRecordingFileInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    recordingFileList.append(info);
    return true;
}

bool DataHandler::addPresetCruiseInfo(PresetCruiseInfo info)
{
    if (!dbManager || dbManager->createOnePresetCruiseInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    presetCruiseList.append(info);
    return true;
}

// The row is written outside the settings lock; the entry is then found again,
// so an entry removed meanwhile is not brought back.
template<typename Info, typename DbWrite>
bool DataHandler::modifySetting(QList<Info> &list, const Info &info, DbWrite dbWrite)
{
    if (!dbManager)
        return false;
    const auto sameUid = [&info](const Info &entry) { return entry.uid == info.uid; };
    {
        QMutexLocker lock(&settingsMutex);
        // An unknown uid is refused before anything is written.
        if (std::none_of(list.cbegin(), list.cend(), sameUid))
            return false;
    }
    // dbWrite uses dbManager without a test of its own, which is why the null check stands at the
    // top.
    if (dbWrite(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    const auto it = std::find_if(list.begin(), list.end(), sameUid);
    if (it == list.end())
        return false;
    *it = info;
    return true;
}

bool DataHandler::modifyRecordingFileInfo(const RecordingFileInfo &info)
{
    return modifySetting(recordingFileList, info,
                         [this](const RecordingFileInfo &i) { return dbManager->writeRecordingFileInfo(i); });
}

bool DataHandler::modifyPresetCruiseInfo(PresetCruiseInfo info)
{
    return modifySetting(presetCruiseList, info,
                         [this](const PresetCruiseInfo &i) { return dbManager->writePresetCruiseInfo(i); });
}

// Looks the entry up by did, then changes it by uid. Starting from the listed entry keeps uid and
// did, and only cruise and enable are replaced.
bool DataHandler::setPresetCruiseByDid(int did, QStringList cruise, bool enable)
{
    PresetCruiseInfo info;
    if (!getPresetCruiseData(did, info))
        return false;
    info.cruise = cruise;
    info.enable = enable;
    return modifyPresetCruiseInfo(info);
}

// Memory only, and only the first entry of the did. A did without an entry is ignored.
void DataHandler::setRecordingFileFrameRate(int did, int frameRate)
{
    QMutexLocker lock(&settingsMutex);
    for (RecordingFileInfo &entry : recordingFileList) {
        if (entry.did == did) {
            entry.frameRate = frameRate;
            return;
        }
    }
}

// The row goes also when no entry is listed for it.
bool DataHandler::deleteRecordingFileInfo(RecordingFileInfo info)
{
    if (!dbManager || dbManager->deleteRecordingFileInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    for (int i = 0; i < recordingFileList.size(); ++i) {
        // Matched by uid, which the table keeps unique, so one removal is enough and the loop can
        // stop.
        if (recordingFileList.at(i).uid == info.uid) {
            recordingFileList.removeAt(i);
            break;
        }
    }
    return true;
}

bool DataHandler::deletePresetCruiseInfo(PresetCruiseInfo info)
{
    // Deleting a uid without a row also counts as DB_OK, so true does not prove that a row
    // existed.
    if (!dbManager || dbManager->deletePresetCruiseInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    for (int i = 0; i < presetCruiseList.size(); ++i) {
        if (presetCruiseList.at(i).uid == info.uid) {
            presetCruiseList.removeAt(i);
            break;
        }
    }
    return true;
}

bool DataHandler::getPresetCruiseData(int did, PresetCruiseInfo &out)
{
    return copyById(settingsMutex, presetCruiseList, &PresetCruiseInfo::did, did, out);
}

bool DataHandler::getRecordingFileData(int did, RecordingFileInfo &out)
{
    return copyById(settingsMutex, recordingFileList, &RecordingFileInfo::did, did, out);
}

QList<RecordingFileInfo> DataHandler::getRecordingFileInfoList()
{
    // Fetched before settingsMutex is taken, because this call locks other lists and may even
    // write order rows.
    const DeviceList devices = getPTZDeviceList();
    QList<RecordingFileInfo> result;
    QMutexLocker lock(&settingsMutex);
    for (const PTZDevice &device : devices) {
        for (const RecordingFileInfo &entry : qAsConst(recordingFileList)) {
            // The result follows the devices' display order with at most one entry per device.
            // Devices without an entry, and entries whose device is gone, are left out.
            if (entry.did == device.did) {
                result.append(entry);
                break;
            }
        }
    }
    return result;
}

QList<PresetCruiseInfo> DataHandler::getPresetCruiseInfoList()
{
    QMutexLocker lock(&settingsMutex);
    return presetCruiseList;
}

// DataHandler: single-record and multi-record writes. Database first; memory
// only after the commit succeeded.

namespace {
// Drops empty parts but keeps unreadable ones, unlike namedIds: "3,,x" gives "3" and "x".
// Rewriting a list thus does not lose text it cannot read.
QStringList splitIds(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The parts of a "," list without `id`, and with it appended once when `add`.
QString rewriteIdList(const QString &text, const QString &id, bool add)
{
    QStringList parts = splitIds(text);
    // Removed even when adding, so the id ends up last and once: "2,5,2" with "2" added becomes
    // "5,2".
    parts.removeAll(id);
    if (add)
        parts.append(id);
    return parts.join(QLatin1Char(','));
}
} // namespace

bool DataHandler::accountChangeAllowed(EditType editType, const PTZAccount &account)
{
    const PTZAccount current = getCurrentAccount();
    // An administrator may change any account, and so may the program while the current account
    // has aid 0.
    if (current.aid == 0 || current.isAdmin())
        return true;
    // An ordinary user may change its own account only, never its type or rights.
    bool allowed = false;
    if (editType == EditModify && account.aid == current.aid) {
        // Compared with the stored record, not with what the caller claims. If aid 4 holds
        // ownGroup "1" and sends "1,2", the change is refused; so is a record missing from the
        // list.
        QMutexLocker lock(&accountMutex);
        for (const PTZAccount &stored : qAsConst(accountList)) {
            if (stored.aid == account.aid) {
                allowed = stored.type == account.type && stored.ownGroup == account.ownGroup &&
                          stored.ownCamera == account.ownCamera;
                break;
            }
        }
    }
    if (!allowed)
        appLog(3,
               QStringLiteral("DataHandler ; account change refused for aid=[%1] editType=[%2] by aid=[%3]")
                   .arg(account.aid)
                   .arg(int(editType))
                   .arg(current.aid));
    return allowed;
}

// ---- single-record writes ----

template<typename Record, typename DbWrite>
bool DataHandler::lockedWrite(bool ready, Record &record, EditType editType, DbWrite dbWrite,
                              void (DataHandler::*apply)(int, Record))
{
    // Common path of the single-record writes: take the write scope, store, then apply to memory.
    // `ready` is worked out by the caller before the scope is entered, and false ends the call
    // without a write.
    if (!ready)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    // The copy receives what was stored (new id, stored forms) and goes to memory.
    Record stored = record;
    // On failure the caller's record is untouched, as the database call worked on the copy.
    if (!dbWrite(stored))
        return false;
    record = stored;
    (this->*apply)(editType, stored);
    return true;
}

bool DataHandler::addAccount(PTZAccount &account)
{
    // The writer is tested first, so the permission check, which logs refusals, runs only when a
    // write is possible. On success `account` carries the values as stored.
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditAdd, account), account, EditAdd,
        [this](PTZAccount &a) { return accountWriter->insertAccount(a); }, &DataHandler::updateAccountToList);
}

bool DataHandler::modifyAccount(const PTZAccount &account)
{
    // The parameter is const, so the stored forms go into this copy and to memory but not back to
    // the caller.
    PTZAccount record = account;
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditModify, account), record, EditModify,
        [this](PTZAccount &a) { return accountWriter->updateAccount(a); }, &DataHandler::updateAccountToList);
}

bool DataHandler::deleteAccount(const PTZAccount &account)
{
    PTZAccount record = account;
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditDelete, account), record, EditDelete,
        [this](PTZAccount &a) { return accountWriter->deleteAccount(a.aid); },
        &DataHandler::updateAccountToList);
}

bool DataHandler::addDevice(PTZDevice &device)
{
    return lockedWrite(
        !deviceWriter.isNull(), device, EditAdd,
        [this](PTZDevice &d) { return deviceWriter->insertDevice(d); }, &DataHandler::updateDeviceToList);
}

bool DataHandler::updatePTZDeviceData(const PTZDevice &device)
{
    PTZDevice record = device;
    // The whole record is written and replaces the listed one. Callers that change one field
    // should read the device just before, as updateDeviceUpdateTime does.
    return lockedWrite(
        !deviceWriter.isNull(), record, EditModify,
        [this](PTZDevice &d) { return deviceWriter->updateDevice(d); }, &DataHandler::updateDeviceToList);
}

bool DataHandler::addGroup(PTZGroup &group)
{
    return lockedWrite(
        !groupWriter.isNull(), group, EditAdd, [this](PTZGroup &g) { return groupWriter->insertGroup(g); },
        &DataHandler::updateGroupToList);
}

bool DataHandler::modifyGroup(const PTZGroup &group)
{
    PTZGroup record = group;
    return lockedWrite(
        !groupWriter.isNull(), record, EditModify,
        [this](PTZGroup &g) { return groupWriter->updateGroup(g); }, &DataHandler::updateGroupToList);
}

// The order passes write their rows through here, one by one. False means that neither table nor
// list was changed by this call.
bool DataHandler::writeOrderRow(EditType editType, const PTZOrder &order)
{
    if (!dbManager)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    // The lambda's result decides whether the row is kept, and the list is edited only after the
    // transaction has ended well.
    const bool ok = runInTransaction(dbManager, [&] {
        switch (editType) {
        case EditAdd:
            return dbManager->createOrder(order);
        case EditModify:
            return dbManager->writeOrderData(order);
        case EditDelete:
            return dbManager->deleteOrder(order.gid, order.did);
        }
        return false;
    });
    if (ok)
        updateOrderToList(editType, order);
    return ok;
}

bool DataHandler::addOrder(const PTZOrder &order)
{
    return writeOrderRow(EditAdd, order);
}

bool DataHandler::modifyOrder(const PTZOrder &order)
{
    return writeOrderRow(EditModify, order);
}

// ---- steps of the multi-record writes (inside their transaction) ----

void DataHandler::assignNewDeviceId(int did, EditGroupDeviceInfoList &orders, EditPTZGroupList &groups)
{
    // Order and group edits are prepared before the insert gives the device its id, with 0 in its
    // place. For new did 12, an ownCamera of "0,3,3" becomes "3,12".
    const QString id = QString::number(did);
    for (EditGroupDeviceInfo &entry : orders)
        entry.did = did;
    for (EditPTZGroup &entry : groups) {
        QStringList parts = splitIds(entry.group.ownCamera);
        parts.removeAll(QStringLiteral("0"));
        parts.removeDuplicates();
        parts.removeAll(id);
        parts.append(id);
        entry.group.ownCamera = parts.join(QLatin1Char(','));
    }
}

// Stops at the first failing row. It neither rolls back nor touches groupList; editDevice does
// both parts once it knows the outcome.
bool DataHandler::writeGroupEdits(EditPTZGroupList &groups)
{
    for (EditPTZGroup &entry : groups) {
        bool ok = true;
        switch (entry.editType) {
        case EditAdd:
            ok = dbManager->createGroup(entry.group);
            break;
        case EditModify:
            ok = dbManager->writeGroupData(entry.group);
            break;
        case EditDelete:
            ok = dbManager->deleteGroup(entry.group.gid);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool DataHandler::writeOrderEdits(const EditGroupDeviceInfoList &in, EditPTZOrderList &done)
{
    // getLastDeviceOrder reads memory, which does not change before the commit, so positions
    // handed out here are counted separately. With 3 as the last position, two adds to one gid get
    // 4 and 5.
    QHash<int, int> nextPosition;
    for (const EditGroupDeviceInfo &entry : in) {
        switch (entry.editType) {
        case EditAdd: {
            auto it = nextPosition.find(entry.gid);
            if (it == nextPosition.end())
                it = nextPosition.insert(entry.gid, getLastDeviceOrder(entry.gid) + 1);
            const PTZOrder order(entry.gid, entry.did, it.value()++);
            if (!dbManager->createOrder(order))
                return false;
            done.append({order, EditAdd});
            break;
        }
        case EditDelete: {
            if (!dbManager->deleteOrder(entry.gid, entry.did))
                return false;
            // The position does not matter for a delete, so 0 is passed.
            done.append({PTZOrder(entry.gid, entry.did, 0), EditDelete});
            break;
        }
        case EditModify:
            // Changing a position is not supported on this route; such an entry fails the whole
            // edit and the caller rolls it back.
            return false;
        }
    }
    return true;
}

// Writes a device together with its groups, positions and, for a delete, the accounts, in one
// transaction. Memory is touched only after the commit, so the lists do not show half of an edit.
bool DataHandler::editDevice(EditType editType, PTZDevice &device, EditGroupDeviceInfoList &orderEdits,
                             EditPTZGroupList &groupEdits, EditPTZAccountList &accountEdits)
{
    if (!dbManager)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    if (!dbManager->beginTransaction())
        return false;

    PTZDevice stored = device;
    EditPTZOrderList doneOrders;
    QString errorText;
    bool ok = false;
    switch (editType) {
    case EditAdd:
        ok = dbManager->createDevice(stored);
        // Must come between the insert and the other writes, which would otherwise store 0 as the
        // device id.
        if (ok)
            assignNewDeviceId(stored.did, orderEdits, groupEdits);
        ok = ok && writeGroupEdits(groupEdits) && writeOrderEdits(orderEdits, doneOrders);
        errorText = QStringLiteral("Add Device Fail");
        break;
    case EditModify:
        ok = dbManager->writeDeviceData(stored) && writeGroupEdits(groupEdits) &&
             writeOrderEdits(orderEdits, doneOrders);
        errorText = QStringLiteral("Modify Device Fail");
        break;
    case EditDelete:
        ok = dbManager->deleteDevice(stored.did) && writeGroupEdits(groupEdits) &&
             writeOrderEdits(orderEdits, doneOrders);
        // The loop condition tests `ok`, so no account is written after a failed step.
        for (int i = 0; ok && i < accountEdits.size(); ++i) {
            EditPTZAccount &entry = accountEdits[i];
            switch (entry.editType) {
            case EditAdd:
                ok = dbManager->createAccount(entry.account);
                break;
            case EditModify:
                ok = dbManager->writeAccountData(entry.account);
                break;
            case EditDelete:
                ok = dbManager->deleteAccount(entry.account.aid);
                break;
            }
        }
        errorText = QStringLiteral("Modify Device Fail");
        break;
    }

    if (!ok || !dbManager->commitTransaction()) {
        if (!ok)
            dbManager->rollbackTransaction();
        appLog(7, errorText);
        return false;
    }
    // For an add this hands the new did to the caller. It is set only once the rows are committed.
    device = stored;
    updateDeviceToList(editType, stored);
    for (const EditPTZOrder &entry : qAsConst(doneOrders))
        updateOrderToList(entry.editType, entry.order);
    for (const EditPTZGroup &entry : qAsConst(groupEdits))
        updateGroupToList(entry.editType, entry.group);
    // Account rights are written only when a device is deleted; memory follows the file.
    if (editType == EditDelete) {
        for (const EditPTZAccount &entry : qAsConst(accountEdits))
            updateAccountToList(entry.editType, entry.account);
    }
    return true;
}

// Clears the group from the device rows and deletes its order rows, inside the caller's
// transaction. What was done is reported in `devices` and `orders`, for deleteGroup to apply to
// memory after the commit.
bool DataHandler::removeGroupFromDevices(int gid, EditPTZDeviceList &devices, EditPTZOrderList &orders)
{
    const QString id = QString::number(gid);
    QList<PTZOrder> pairs;
    DeviceList copy;
    {
        // A copy, so deviceMutex is not held during the database writes.
        QMutexLocker lock(&deviceMutex);
        copy = deviceList;
    }
    for (PTZDevice device : qAsConst(copy)) {
        // Compares whole parts, so gid 1 is not found in "11,21".
        if (!splitIds(device.inGroup).contains(id))
            continue;
        pairs.append(PTZOrder(gid, device.did, 0));
        appLog(7, QStringLiteral("Remove Group where did=[%1] and gid=[%2]").arg(device.did).arg(gid));
        device.inGroup = rewriteIdList(device.inGroup, id, false);
        if (!dbManager->writeDeviceData(device))
            return false;
        devices.append({device, EditModify});
    }
    // Every position of the group goes too, also of a device whose inGroup no
    // longer named it, so no stale order row survives the group.
    for (const PTZOrder &order : getGroupOrderList(gid)) {
        // Adds only pairs not collected above, so no order row is deleted twice.
        if (!pairs.contains(order))
            pairs.append(PTZOrder(gid, order.did, 0));
    }
    for (const PTZOrder &pair : qAsConst(pairs)) {
        if (!dbManager->deleteOrder(pair.gid, pair.did))
            return false;
        orders.append({pair, EditDelete});
    }
    return true;
}

// Takes the group out of each account's ownGroup, in the table only. The changed records are
// collected in `accounts`, and the caller applies them after the commit.
bool DataHandler::removeGroupFromAccounts(int gid, EditPTZAccountList &accounts)
{
    const QString id = QString::number(gid);
    for (PTZAccount account : getPTZAccountList()) {
        if (!splitIds(account.ownGroup).contains(id))
            continue;
        appLog(7, QStringLiteral("Remove Group where aid=[%1] and gid=[%2]").arg(account.aid).arg(gid));
        account.ownGroup = rewriteIdList(account.ownGroup, id, false);
        // The stored password is kept as it is.
        if (!dbManager->writeAccountData(account)) {
            appLog(7, QStringLiteral("updateAccount Fail where aid=[%1]").arg(account.aid));
            return false;
        }
        accounts.append({account, EditModify});
    }
    return true;
}

// Deletes a group and each reference to it as one unit; a failing step rolls back those before it.
// The caller's two lists get the changed records appended, on success only.
bool DataHandler::deleteGroup(const PTZGroup &group, EditPTZDeviceList &deviceEdits,
                              EditPTZAccountList &accountEdits)
{
    if (!dbManager)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    if (!dbManager->beginTransaction())
        return false;
    if (!dbManager->deleteGroup(group.gid)) {
        dbManager->rollbackTransaction();
        return false;
    }
    EditPTZOrderList orders;
    EditPTZDeviceList devices;
    EditPTZAccountList accounts;
    if (!removeGroupFromDevices(group.gid, devices, orders)) {
        appLog(5, QStringLiteral("Delete RelatedDevice Fail,(gid=%1)").arg(group.gid));
        dbManager->rollbackTransaction();
        return false;
    }
    if (!removeGroupFromAccounts(group.gid, accounts)) {
        appLog(5, QStringLiteral("Delete RelatedAccount Fail,(gid=%1)").arg(group.gid));
        dbManager->rollbackTransaction();
        return false;
    }
    if (!dbManager->commitTransaction())
        return false;
    updateGroupToList(EditDelete, group);
    for (const EditPTZOrder &entry : qAsConst(orders)) {
        PTZOrder found;
        // A device may have named the group without having an order row. Looking first avoids a
        // warning about a missing entry.
        if (getPTZOrderData(entry.order.gid, entry.order.did, found))
            updateOrderToList(EditDelete, entry.order);
    }
    for (const EditPTZDevice &entry : qAsConst(devices))
        updateDeviceToList(EditModify, entry.device);
    for (const EditPTZAccount &entry : qAsConst(accounts))
        updateAccountToList(EditModify, entry.account);
    deviceEdits.append(devices);
    accountEdits.append(accounts);
    return true;
}

// Adds devices to groups or removes them, pair by pair, keeping ownCamera, inGroup and the order
// rows in step. One bad pair undoes all of them.
bool DataHandler::modifyGroupOwnDevice(EditType editType, const QList<PTZOrder> &pairs,
                                       EditPTZGroupList &groupEdits, EditPTZDeviceList &deviceEdits)
{
    if (!dbManager)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    if (!dbManager->beginTransaction())
        return false;

    // Work on copies of the caller's lists: they come back filled only on success.
    EditPTZGroupList groups = groupEdits;
    EditPTZDeviceList devices = deviceEdits;
    EditPTZOrderList orders;
    QHash<int, int> nextPosition;
    QString errorText;
    int errorLevel = 7;
    // An empty pair list and EditModify are refused here. The loop then stops at once and the
    // transaction is rolled back.
    bool ok = !pairs.isEmpty() && (editType == EditAdd || editType == EditDelete);
    for (const PTZOrder &pair : pairs) {
        if (!ok)
            break;
        const int gid = pair.gid;
        const int did = pair.did;
        errorLevel = 3;
        auto next = nextPosition.find(gid);
        // Positions are counted per gid here because memory shows no new row before the commit:
        // after last position 4, two devices added to the group get 5 and 6.
        if (next == nextPosition.end())
            next = nextPosition.insert(gid, getLastDeviceOrder(gid) + 1);
        const int position = next.value()++;

        PTZDevice device;
        int deviceIndex = -1;
        // A device already edited must be taken from the working list. For pairs (1,8) and (2,8),
        // device 8 goes from "" to "1" and then "1,2"; read from memory again, the second write
        // would lose group 1.
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).device.did == did)
                deviceIndex = i;
        }
        if (deviceIndex >= 0) {
            device = devices.at(deviceIndex).device;
        } else if (!getPTZDeviceData(did, device)) {
            errorText = QStringLiteral("getPTZDeviceData error did=[%2]").arg(did);
            ok = false;
            break;
        }
        PTZGroup group;
        // The probe carries the gid and no other group data, so the search depends on == not
        // comparing the remaining fields. A group met in an earlier pair is continued from there,
        // for the same reason as the device.
        int groupIndex = groups.indexOf({PTZGroup{gid, {}, {}, 0}, EditModify});
        if (groupIndex >= 0) {
            group = groups.at(groupIndex).group;
        } else if (!getPTZGroupData(gid, group)) {
            errorText = QStringLiteral("getPTZGroupData error gid=[%1] ").arg(gid);
            ok = false;
            break;
        }
        const bool add = editType == EditAdd;
        group.ownCamera = rewriteIdList(group.ownCamera, QString::number(did), add);
        device.inGroup = rewriteIdList(device.inGroup, QString::number(gid), add);

        if (!dbManager->writeDeviceData(device)) {
            errorText = QStringLiteral("updateDevice error did=[%2]").arg(did);
            ok = false;
            break;
        }
        if (deviceIndex >= 0)
            devices[deviceIndex] = {device, EditModify};
        else
            devices.append({device, EditModify});

        if (!dbManager->writeGroupData(group)) {
            errorText = QStringLiteral("updateGroup error gid=[%1] ").arg(gid);
            ok = false;
            break;
        }
        // A group already in the list keeps its edit type; only its record is replaced.
        if (groupIndex >= 0)
            groups[groupIndex].group = group;
        else
            groups.append({group, EditModify});

        if (add) {
            const PTZOrder order(gid, did, position);
            if (!dbManager->createOrder(order)) {
                errorText = QStringLiteral("addOrder error gid=[%1] did=[%2]").arg(gid).arg(did);
                ok = false;
                break;
            }
            orders.append({order, EditAdd});
        } else {
            PTZOrder found;
            // A removal needs the position in memory. A pair without one fails the whole call,
            // even though the device and group rows were just written; the rollback takes those
            // back.
            if (!getPTZOrderData(gid, did, found)) {
                errorText = QStringLiteral("getPTZOrderData error gid=[%1] did=[%2]").arg(gid).arg(did);
                ok = false;
                break;
            }
            if (!dbManager->deleteOrder(gid, did)) {
                errorText = QStringLiteral("deleteOrder error gid=[%1] did=[%2]").arg(gid).arg(did);
                ok = false;
                break;
            }
            orders.append({found, EditDelete});
        }
    }

    // Level 7 is left only when the request was refused before the first pair; once the loop has
    // begun, failures are logged at level 3.
    if (!ok) {
        dbManager->rollbackTransaction();
        appLog(errorLevel, errorText);
        return false;
    }
    if (!dbManager->commitTransaction())
        return false;
    // Memory follows the committed rows. The lists include entries the caller passed in, so those
    // are applied again along with the new ones.
    for (const EditPTZDevice &entry : qAsConst(devices))
        updateDeviceToList(entry.editType, entry.device);
    for (const EditPTZGroup &entry : qAsConst(groups))
        updateGroupToList(entry.editType, entry.group);
    for (const EditPTZOrder &entry : qAsConst(orders))
        updateOrderToList(entry.editType, entry.order);
    groupEdits = groups;
    deviceEdits = devices;
    return true;
}
