// DataHandler: single-record and multi-record writes. Database first; memory
// only after the commit succeeded.
#include "AccountDataHandler.h"
#include "AppLog.h"
#include "DBManager.h"
#include "DataHandler.h"
#include "DataHandlerScopes.h"
#include "DeviceDataHandler.h"
#include "GroupDataHandler.h"
#include "TableTransaction.h"

#include <QHash>
#include <QMutexLocker>

namespace {
// Empty parts are skipped, so an empty text gives an empty list and ",3,,5," gives "3" and "5".
QStringList splitIds(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The parts of a "," list without `id`, and with it appended once when `add`.
QString rewriteIdList(const QString &text, const QString &id, bool add)
{
    // Whole parts are compared as text, so taking out "1" leaves "12" alone. With "3,7,9" and id
    // "7" the result is "3,9", or "3,9,7" when `add` is set: an id that was already there moves to
    // the end instead of appearing twice.
    QStringList parts = splitIds(text);
    parts.removeAll(id);
    if (add)
        parts.append(id);
    return parts.join(QLatin1Char(','));
}
} // namespace

// Decides from the logged-in account whether a write to `account` may go ahead. An admin passes at
// once; an ordinary user is measured against the stored record, and a refusal is logged with both
// aids.
bool DataHandler::accountChangeAllowed(EditType editType, const PTZAccount &account)
{
    const PTZAccount current = getCurrentAccount();
    if (current.aid == 0 || current.isAdmin())
        return true;
    // An ordinary user may change its own account only, never its type or rights.
    bool allowed = false;
    // Adding and deleting never meet this condition, so an ordinary user is refused both, even for
    // its own account.
    if (editType == EditModify && account.aid == current.aid) {
        QMutexLocker lock(&accountMutex);
        for (const PTZAccount &stored : qAsConst(accountList)) {
            if (stored.aid == account.aid) {
                // The comparison is with the record in accountList, not with anything the caller
                // passes as the old state. If no stored record has this aid, `allowed` stays
                // false.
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
    // The callers work out `ready` before this call, so a missing writer or a refused account
    // change ends here without asking for the write lock.
    if (!ready)
        return false;
    // The scope lives until the function returns, so the database write and the memory update that
    // follows happen under the same lock.
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    // The copy receives what was stored (new id, stored forms) and goes to memory.
    Record stored = record;
    // The write works on the copy, so after a failure the caller's record and the lists in memory
    // are as they were.
    if (!dbWrite(stored))
        return false;
    record = stored;
    (this->*apply)(editType, stored);
    return true;
}

bool DataHandler::addAccount(PTZAccount &account)
{
    // The null check stands first, so without a writer the permission check is not run and logs
    // nothing. Since `account` is passed by reference, the caller gets the stored record back, new
    // id included.
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditAdd, account), account, EditAdd,
        [this](PTZAccount &a) { return accountWriter->insertAccount(a); }, &DataHandler::updateAccountToList);
}

bool DataHandler::modifyAccount(const PTZAccount &account)
{
    // lockedWrite needs a record it can overwrite. The stored forms end up in this local copy and
    // in memory, not in the caller's const argument.
    PTZAccount record = account;
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditModify, account), record, EditModify,
        [this](PTZAccount &a) { return accountWriter->updateAccount(a); }, &DataHandler::updateAccountToList);
}

bool DataHandler::deleteAccount(const PTZAccount &account)
{
    PTZAccount record = account;
    // The database delete needs the aid alone, while updateAccountToList is handed the whole
    // record.
    return lockedWrite(
        accountWriter && accountChangeAllowed(EditDelete, account), record, EditDelete,
        [this](PTZAccount &a) { return accountWriter->deleteAccount(a.aid); },
        &DataHandler::updateAccountToList);
}

bool DataHandler::addDevice(PTZDevice &device)
{
    // On success `device` comes back with its new did, so the caller can refer to the row straight
    // away.
    return lockedWrite(
        !deviceWriter.isNull(), device, EditAdd,
        [this](PTZDevice &d) { return deviceWriter->insertDevice(d); }, &DataHandler::updateDeviceToList);
}

bool DataHandler::updatePTZDeviceData(const PTZDevice &device)
{
    // The address may be normalised while it is stored. That form reaches memory through this
    // copy, and the caller's device keeps its own text.
    PTZDevice record = device;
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

// Shared path for single order rows. It uses dbManager directly, so it takes the write lock and
// opens the transaction itself instead of going through lockedWrite.
bool DataHandler::writeOrderRow(EditType editType, const PTZOrder &order)
{
    if (!dbManager)
        return false;
    WriteScope write(this);
    if (!write.isLocked())
        return false;
    const bool ok = runInTransaction(dbManager, [&] {
        switch (editType) {
        case EditAdd:
            return dbManager->createOrder(order);
        case EditModify:
            return dbManager->writeOrderData(order);
        case EditDelete:
            return dbManager->deleteOrder(order.gid, order.did);
        }
        // An edit type outside the three cases counts as a failed write, so memory is not touched.
        return false;
    });
    // Memory follows only when runInTransaction reports success.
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
    // Before the insert the did is unknown, so the lists may carry "0" in its place. With did 12,
    // an ownCamera of "3,0,5" becomes "3,5,12". Removing the id before appending it keeps it from
    // being listed twice. Every order entry gets the new did as well, whatever it held before.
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

// Needs a transaction opened by the caller: it stops at the first failing row and leaves the
// earlier ones for the caller to roll back.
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
    // The last position is asked for once per group and then counted on here, because the orders
    // reach memory only after the commit. If a group's last position is 4, two adds to it get 5
    // and 6.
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
            // `done` records the position that was given out, which the incoming entry does not
            // carry, so that memory can later receive the same order.
            done.append({order, EditAdd});
            break;
        }
        case EditDelete: {
            if (!dbManager->deleteOrder(entry.gid, entry.did))
                return false;
            // The position is just a filler here, since an order row is deleted by gid and did.
            done.append({PTZOrder(entry.gid, entry.did, 0), EditDelete});
            break;
        }
        // Changing a position is not supported in this list, so such an entry fails the whole
        // edit.
        case EditModify:
            return false;
        }
    }
    return true;
}

// Saves a device together with the group and order edits that go with it, and on a delete the
// account edits too, in one transaction. The steps are chained with && and stop at the first
// failure. On an add, the caller's order and group lists are edited in place to carry the new did.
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

    // The caller's device is overwritten from this copy only after the commit.
    PTZDevice stored = device;
    EditPTZOrderList doneOrders;
    QString errorText;
    bool ok = false;
    switch (editType) {
    case EditAdd:
        ok = dbManager->createDevice(stored);
        // createDevice has to come first, because the group lists and order rows need the did it
        // assigns.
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
        // Having `ok` in the loop condition ends the loop at the first account that cannot be
        // written.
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

    // When a step failed, the short-circuit skips the commit and the transaction is rolled back
    // instead.
    if (!ok || !dbManager->commitTransaction()) {
        if (!ok)
            dbManager->rollbackTransaction();
        appLog(7, errorText);
        return false;
    }
    device = stored;
    updateDeviceToList(editType, stored);
    // This goes through doneOrders, not orderEdits, because only the former holds the positions
    // that were written.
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

// Runs inside deleteGroup's transaction. It takes the gid out of each device's inGroup and deletes
// the group's order rows. The changes are collected in `devices` and `orders` and not applied to
// memory, since the transaction may still be rolled back.
bool DataHandler::removeGroupFromDevices(int gid, EditPTZDeviceList &devices, EditPTZOrderList &orders)
{
    const QString id = QString::number(gid);
    QList<PTZOrder> pairs;
    DeviceList copy;
    {
        // Copying under the mutex means it is not held during the database writes below, and the
        // loop does not depend on the live list.
        QMutexLocker lock(&deviceMutex);
        copy = deviceList;
    }
    for (PTZDevice device : qAsConst(copy)) {
        if (!splitIds(device.inGroup).contains(id))
            continue;
        pairs.append(PTZOrder(gid, device.did, 0));
        appLog(7, QStringLiteral("Remove Group where did=[%1] and gid=[%2]").arg(device.did).arg(gid));
        // For gid 5, an inGroup of "2,5,8" becomes "2,8".
        device.inGroup = rewriteIdList(device.inGroup, id, false);
        if (!dbManager->writeDeviceData(device))
            return false;
        devices.append({device, EditModify});
    }
    // Every position of the group goes too, also of a device whose inGroup no
    // longer named it, so no stale order row survives the group.
    for (const PTZOrder &order : getGroupOrderList(gid)) {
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

// The account side of deleteGroup: the gid is taken out of ownGroup wherever it is named, so "2,5"
// becomes "2" for gid 5. The rows are written through dbManager directly and so belong to the
// transaction that is already open.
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

// Deletes a group and every reference to it as one unit: the group row, then devices and orders,
// then accounts. Any failing step rolls all of it back, and the caller's two lists are extended
// only after the commit.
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
        // A device can name the group in inGroup without having a position in it, so the order is
        // looked up in memory before it is removed there.
        PTZOrder found;
        if (getPTZOrderData(entry.order.gid, entry.order.did, found))
            updateOrderToList(EditDelete, entry.order);
    }
    for (const EditPTZDevice &entry : qAsConst(devices))
        updateDeviceToList(EditModify, entry.device);
    for (const EditPTZAccount &entry : qAsConst(accounts))
        updateAccountToList(EditModify, entry.account);
    // Appending keeps whatever entries the caller already had in these lists.
    deviceEdits.append(devices);
    accountEdits.append(accounts);
    return true;
}

// Adds devices to groups or takes them out, one (gid, did) pair at a time, all in one transaction.
// Each pair touches three records that must agree: the group's ownCamera, the device's inGroup and
// the order row. Adding did 7 to group 2 turns an ownCamera of "3" into "3,7", puts "2" into
// inGroup and creates an order at the next position.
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
    // Entries the caller passes in also serve as the starting state, because the loop looks here
    // before it asks memory.
    EditPTZDeviceList devices = deviceEdits;
    EditPTZOrderList orders;
    QHash<int, int> nextPosition;
    QString errorText;
    int errorLevel = 7;
    // An empty pair list or an EditModify fails before any row is written and still passes through
    // the rollback below.
    bool ok = !pairs.isEmpty() && (editType == EditAdd || editType == EditDelete);
    for (const PTZOrder &pair : pairs) {
        if (!ok)
            break;
        const int gid = pair.gid;
        const int did = pair.did;
        errorLevel = 3;
        // As in writeOrderEdits, positions are counted on locally: after a last position of 4, two
        // pairs of one group get 5 and 6. Deletes advance the counter too but do not use the
        // number.
        auto next = nextPosition.find(gid);
        if (next == nextPosition.end())
            next = nextPosition.insert(gid, getLastDeviceOrder(gid) + 1);
        const int position = next.value()++;

        PTZDevice device;
        int deviceIndex = -1;
        // A device may occur in several pairs, and memory does not yet know the earlier ones. For
        // the pairs (1,7) and (2,7), the second must start from the inGroup that already contains
        // "1", or writing it would drop group 1 again.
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
        // The group is looked up in the same way, with a probe that carries just the gid and
        // EditModify. The match therefore depends on how EditPTZGroup compares.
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
        // Replacing the entry keeps one record per device that holds the result of all pairs so
        // far.
        if (deviceIndex >= 0)
            devices[deviceIndex] = {device, EditModify};
        else
            devices.append({device, EditModify});

        if (!dbManager->writeGroupData(group)) {
            errorText = QStringLiteral("updateGroup error gid=[%1] ").arg(gid);
            ok = false;
            break;
        }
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
            // The order must be known in memory; if it is not, the whole batch fails, including
            // pairs already written.
            PTZOrder found;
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

    if (!ok) {
        // Undoes the rows of all earlier pairs, so a batch is stored completely or not at all.
        dbManager->rollbackTransaction();
        appLog(errorLevel, errorText);
        return false;
    }
    if (!dbManager->commitTransaction())
        return false;
    for (const EditPTZDevice &entry : qAsConst(devices))
        updateDeviceToList(entry.editType, entry.device);
    for (const EditPTZGroup &entry : qAsConst(groups))
        updateGroupToList(entry.editType, entry.group);
    for (const EditPTZOrder &entry : qAsConst(orders))
        updateOrderToList(entry.editType, entry.order);
    // The caller's lists are replaced, not extended, which keeps earlier entries because the
    // copies started from them.
    groupEdits = groups;
    deviceEdits = devices;
    return true;
}
