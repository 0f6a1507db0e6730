#include "DataHandler.h"

#include "AccountDataHandler.h"
#include "AppLog.h"
#include "DBManager.h"
#include "DataHandlerScopes.h"
#include "DeviceDataHandler.h"
#include "GroupDataHandler.h"

#include <QMutexLocker>
#include <QSet>

#include <algorithm>

DataHandler::DataHandler(QObject *parent) : QObject(parent) {}

DataHandler::~DataHandler() = default;

bool DataHandler::isWriteLocked()
{
    if (!writeLock.tryLockForWrite())
        return true;
    writeLock.unlock();
    return false;
}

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
    updateGroupDeviceMap(-1);
}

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
    if (account.aid == 0)
        return QString();
    appLog(4, QStringLiteral("getSnapshotPath()  = %1").arg(account.snapshotFolder));
    return account.snapshotFolder;
}

bool DataHandler::getPTZDeviceData(int did, PTZDevice &out)
{
    QMutexLocker lock(&deviceMutex);
    for (const PTZDevice &device : qAsConst(deviceList)) {
        if (device.did == did) {
            out = device;
            return true;
        }
    }
    return false;
}

bool DataHandler::getPTZGroupData(int gid, PTZGroup &out)
{
    QMutexLocker lock(&groupMutex);
    for (const PTZGroup &group : qAsConst(groupList)) {
        if (group.gid == gid) {
            out = group;
            return true;
        }
    }
    return false;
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
    std::stable_sort(result.begin(), result.end(),
                     [](const PTZOrder &a, const PTZOrder &b) { return a.dOrder < b.dOrder; });
    return result;
}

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

DeviceList DataHandler::collectGroupDevices(int gid)
{
    if (gid == 0) {
        QMutexLocker lock(&deviceMutex);
        return deviceList;
    }
    PTZGroup group;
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
    if (outcome != 1 && outcome != 2)
        return;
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
    if (outcome == 0 && editType == EditModify && currentAccount.aid == account.aid)
        currentAccount = account;
    warnEdit(outcome, "DataHandler::updateAccountToList", "account", editType, QString::number(account.aid),
             account.userName);
}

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
    const int outcome = applyEdit(orderList, editType, order, [&](const PTZOrder &o) { return o == order; });
    warnEdit(outcome, "DataHandler::updateOrderToList", "order", editType, QString::number(order.gid),
             QString::number(order.did), "gid", "did");
}
