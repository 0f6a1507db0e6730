/*
 * Gathers address conflicts from three checks in conflictIPMap and turns the result into the
 * devices' conflict flags. A full update empties that map, enters the pending CGI items, runs the
 * database check and then the LAN check, which also looks at devices the first one entered;
 * sendIPConflictMessage finally compares map and flags and posts the differences. CGI reports come
 * in between updates and use the same map and message. The helpers take the locks themselves and
 * the locks are not recursive, so no helper may be called with its lock held. The dialog
 * bookkeeping at the end uses no lock.
 */
#include "ConflictIPHandler.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "DataHandler.h"
#include "DeviceChangeList.h"
#include "MsgStruct.h"
#include "SettingUtil.h"
#include "TemplateUtil.h"
#include "UtilitySearch.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace {
// A MAC as the maps hold it: normalised, or the trimmed text when it is not one.
QString macKey(const QString &mac)
{
    const QString normalized = CoreUtil::normalizeMac(mac);
    return normalized.isEmpty() ? mac.trimmed() : normalized;
}
} // namespace

ConflictIPHandler::ConflictIPHandler()
    : dataHandler(TemplateUtil<DataHandler>::acquireInstantiate()), utilitySearch(UtilitySearch::acquire()),
      settingUtil(TemplateUtil<SettingUtil>::acquireInstantiate())
{
}

ConflictIPHandler::~ConflictIPHandler()
{
    // Gives back what the constructor acquired. UtilitySearch::release takes no pointer, so the
    // member is cleared by hand.
    TemplateUtil<DataHandler>::release(dataHandler);
    UtilitySearch::release();
    utilitySearch = nullptr;
    TemplateUtil<SettingUtil>::release(settingUtil);
    // The message bus goes with msgUtil, after this body.
}

QString ConflictIPHandler::ipKey(const QString &ip)
{
    // Only blank text gives an empty key, which callers test as "no address"; a host name stays as
    // its trimmed text.
    const QString normalized = CoreUtil::normalizeIP(ip.trimmed());
    return normalized.isEmpty() ? ip.trimmed() : normalized;
}

void ConflictIPHandler::addConflictDevice(const QString &ip, int did)
{
    // QMultiMap would store the same pair twice, and a count of 1 at an address must mean one
    // device. Test and insert share one write lock so that no other thread gets in between.
    QWriteLocker lock(&conflictIPLock);
    if (!conflictIPMap.contains(ip, did))
        conflictIPMap.insert(ip, did);
}

void ConflictIPHandler::removeConflictDevice(int did)
{
    // The map is keyed by address, so the device is searched by value. The key is copied out
    // because the removal ends the iterator's life.
    QWriteLocker lock(&conflictIPLock);
    QString ip;
    bool found = false;
    for (auto it = conflictIPMap.cbegin(); it != conflictIPMap.cend(); ++it) {
        if (it.value() == did) {
            ip = it.key();
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // With ids 3 and 8 at an address, removing 3 leaves a count of 1, so 8 goes as well. An id
    // that stood alone leaves a count of 0 and nothing more to do.
    conflictIPMap.remove(ip, did);
    // A single device left at the address has no conflict any more.
    if (conflictIPMap.count(ip) == 1)
        conflictIPMap.remove(ip);
}

void ConflictIPHandler::clearConflictIPMap()
{
    QWriteLocker lock(&conflictIPLock);
    conflictIPMap.clear();
}

QList<int> ConflictIPHandler::getAllConflictDidList()
{
    QReadLocker lock(&conflictIPLock);
    return conflictIPMap.values();
}

void ConflictIPHandler::updateConflictIPMap(int did, bool checkLan)
{
    const QString where = QStringLiteral("ConflictIPHandler::updateConflictIPMap");
    // Both checks work on this one copy of the list; its size is compared with a new reading at
    // the end to notice devices added or removed meanwhile.
    const DeviceList devices = dataHandler->getPTZDeviceList();
    const int orgDeviceSize = devices.size();

    // Only a full update starts from an empty map. An update for one device leaves the entries of
    // the others in place.
    if (did == 0) {
        clearConflictIPMap();
        QMap<QString, CgiConflictItem> cgiItems;
        {
            // Copied so that cgiConflictLock is free again before addConflictDevice takes
            // conflictIPLock; the two are not held together.
            QReadLocker lock(&cgiConflictLock);
            cgiItems = cgiConflictMap;
        }
        for (auto it = cgiItems.cbegin(); it != cgiItems.cend(); ++it)
            addConflictDevice(it.key(), it.value().did);
    }

    if (settingUtil->isIPConflictInDBDisabled())
        appLog(3, QStringLiteral("%1 IsDisableIPConflictInDB!").arg(where));
    else
        checkConflictInDB(did, devices);

    if (settingUtil->isIPConflictInLANDisabled()) {
        appLog(3, QStringLiteral("%1 IsDisableIPConflictInLAN!").arg(where));
    } else if (checkLan) {
        {
            // setLanConflictList only appends, so without this a MAC that has left the network
            // would stay listed. When checkLan is false the previous result stands.
            QWriteLocker lock(&lanConflictLock);
            lanConflictMap.clear();
        }
        checkConflictInLAN(devices);
    }

    const int newDeviceSize = dataHandler->getPTZDeviceList().size();
    // All flags are brought in line even after an update for one device, because its group can add
    // or drop other ids. With 5 devices at the start and 4 now, the map is emptied instead and no
    // flag is touched.
    if (newDeviceSize == orgDeviceSize && newDeviceSize != 0) {
        sendIPConflictMessage(0);
    } else if (newDeviceSize == orgDeviceSize) {
        clearConflictIPMap();
        appLog(2, QStringLiteral("%1 DeviceSize is Zero !newDeviceSize=[%2] ").arg(where).arg(0));
    } else {
        // The list changed meanwhile: the next update rebuilds the map.
        clearConflictIPMap();
        appLog(2, QStringLiteral("%1 DeviceSize Change!orgDeviceSize=[%2] newDeviceSize=[%3] ")
                      .arg(where)
                      .arg(orgDeviceSize)
                      .arg(newDeviceSize));
    }
}

void ConflictIPHandler::findSameIPDevices(const PTZDevice &device, const QList<int> &sameKey, QList<int> &out)
{
    out.clear();
    out.append(device.did);
    // sameKey holds the device's own id too, which is already first in out.
    for (int id : sameKey) {
        if (id != device.did)
            out.append(id);
    }
}

void ConflictIPHandler::checkConflictInDB(int did, const DeviceList &devices)
{
    // Every device's key once, grouped in list order: the groups are pairwise
    // comparisons otherwise. A device without a usable address (host name
    // not resolved) belongs to no group, as it never has a conflict.
    QHash<QString, QList<int>> idsByKey;
    for (const PTZDevice &device : devices) {
        const QString key = ipKey(device.cameraIP);
        if (!key.isEmpty() && !device.isHostNameInvalid())
            idsByKey[key].append(device.did);
    }
    QSet<int> handled;
    for (const PTZDevice &device : devices) {
        // Tested before the did filter, so an update for one device also clears the others whose
        // host name is invalid.
        if (device.isHostNameInvalid()) {
            removeConflictDevice(device.did);
            continue;
        }
        if (did != 0 && device.did != did)
            continue;
        // A group is stored whole at its first member, so the later members need no second pass.
        if (handled.contains(device.did))
            continue;
        const QString key = ipKey(device.cameraIP);
        QList<int> group;
        // A device without an address shares it with nobody.
        if (key.isEmpty())
            group.append(device.did);
        else
            findSameIPDevices(device, idsByKey.value(key), group);
        // Replaces everything stored at the address: with 3, 8 and 9 in the map and 9 since moved
        // away, the group 3, 8 is what remains. One write lock covers removal and inserts, so a
        // reader never sees half a group.
        if (group.size() > 1) {
            QWriteLocker lock(&conflictIPLock);
            conflictIPMap.remove(key);
            for (int id : qAsConst(group))
                conflictIPMap.insert(key, id);
        } else {
            removeConflictDevice(device.did);
        }
        for (int id : qAsConst(group))
            handled.insert(id);
    }
}

void ConflictIPHandler::checkConflictInLAN(const DeviceList &devices)
{
    // A failed search counts as nothing seen, whatever it may have left in the list.
    QList<UtilitySearchCamInfo> found;
    if (!utilitySearch->getUtilitySearchCamInfoList(found))
        found.clear();
    // address key -> MACs seen there, in the order found.
    QMap<QString, QStringList> seen;
    for (const UtilitySearchCamInfo &entry : qAsConst(found)) {
        const QString ip = CoreUtil::normalizeIP(entry.ipAdr);
        const QString mac = CoreUtil::normalizeMac(entry.mac);
        if (!ip.isEmpty() && !mac.isEmpty())
            seen[ip].append(mac);
    }

    // Each device's key once; what remains at an address after this loop are
    // MACs that no device stored there has.
    QVector<QString> keys;
    // keys runs parallel to devices: the second loop reads keys.at(i) for devices.at(i), so this
    // loop must append for every device, even one without an address.
    keys.reserve(devices.size());
    for (const PTZDevice &device : devices) {
        keys.append(ipKey(device.cameraIP));
        auto it = seen.find(keys.last());
        // If the search saw MACs A and B at an address and a device stored there has A, B remains
        // as foreign. The MACs of all devices must be gone before any is judged, hence two loops;
        // otherwise a second stored device would look foreign to the first.
        if (it != seen.end())
            it.value().removeAll(macKey(device.cameraMAC));
    }

    // One clock reading for the whole pass (the power state depends on it).
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < devices.size(); ++i) {
        const PTZDevice &device = devices.at(i);
        if (device.isHostNameInvalid()) {
            removeConflictDevice(device.did);
            continue;
        }
        // Without a stored MAC the device's own camera cannot be told from a foreign one.
        if (device.cameraMAC.isEmpty())
            continue;
        // The last test also takes in devices that the database check has just entered, so that
        // check has to run first.
        const bool watched =
            device.isIPConflict || device.getPowerStatus(now) == 1 || isConflictDevice(device.did);
        if (!watched)
            continue;
        // An address where nothing was seen yields an empty list. With no foreign MAC the device
        // is passed over, and an entry made by the database check stays.
        QStringList macs = seen.value(keys.at(i));
        macs.removeDuplicates();
        if (macs.isEmpty())
            continue;
        // The foreign camera need not be a stored device, so a single id at an address can be a
        // conflict here.
        addConflictDevice(keys.at(i), device.did);
        setLanConflictList(keys.at(i), macs);
    }
}

void ConflictIPHandler::setLanConflictList(const QString &ip, const QStringList &macs)
{
    QWriteLocker lock(&lanConflictLock);
    QStringList &list = lanConflictMap[ip];
    // Two devices stored at one address bring the same MACs twice.
    for (const QString &mac : macs) {
        if (!list.contains(mac))
            list.append(mac);
    }
}

void ConflictIPHandler::setCgiConflictIPItem(int did, QString ip, QString info)
{
    if (settingUtil->isIPConflictInCGIDisabled()) {
        appLog(3, QStringLiteral("%1 IsDisableIPConflictInCGI!")
                      .arg(QStringLiteral("ConflictIPHandler::setCgiConflictIPItem")));
        return;
    }
    const QString key = ipKey(ip);
    const QString mac = macKey(info);
    {
        QWriteLocker lock(&cgiConflictLock);
        // A further report for the address sets the countdown back to its full value, so matching
        // replies only count when no foreign one comes between them.
        auto it = cgiConflictMap.find(key);
        if (it == cgiConflictMap.end()) {
            CgiConflictItem item;
            item.did = did;
            item.macs.append(mac);
            cgiConflictMap.insert(key, item);
        } else {
            // The item keeps the device it was first reported for.
            it->countdown = CgiCountdown;
            if (!it->macs.contains(mac))
                it->macs.append(mac);
        }
    }
    addConflictDevice(key, did);
    sendIPConflictMessage(0);
}

void ConflictIPHandler::removeCgiConflictIPItem(int did, QString ip)
{
    const QString key = ipKey(ip);
    bool dropped = false;
    {
        QWriteLocker lock(&cgiConflictLock);
        auto it = cgiConflictMap.find(key);
        if (it == cgiConflictMap.end())
            return;
        // Starting from 3, matching replies give 2, 1 and 0, and the third erases the item. Until
        // then the conflict stays as it is.
        if (--it->countdown <= 0) {
            cgiConflictMap.erase(it);
            dropped = true;
        }
    }
    if (!dropped)
        return;
    int idsAtAddress = 0;
    {
        QReadLocker lock(&conflictIPLock);
        idsAtAddress = conflictIPMap.count(key);
    }
    // Two or more ids are a conflict among those devices, which the end of the CGI item does not
    // settle.
    if (idsAtAddress == 1) {
        removeConflictDevice(did);
        sendIPConflictMessage(did);
    }
}

void ConflictIPHandler::sendIPConflictMessage(int did)
{
    const QString where = QStringLiteral("ConflictIPHandler::sendIPConflictMessage");
    const QList<int> allIds = getAllConflictDidList();
    const QSet<int> conflictIds(allIds.cbegin(), allIds.cend());
    DeviceList devices;
    if (did != 0) {
        PTZDevice device;
        if (dataHandler->getPTZDeviceData(did, device))
            devices.append(device);
        else
            appLog(2, QStringLiteral("%1 getPTZDeviceData Failed !sendDid=[%2]").arg(where).arg(did));
    } else {
        devices = dataHandler->getPTZDeviceList();
    }
    if (devices.isEmpty()) {
        appLog(2, QStringLiteral("%1 DeviceSize is Zero !newDeviceSize=[%2] sendDid=[%3]")
                      .arg(where)
                      .arg(devices.size())
                      .arg(did));
        return;
    }
    DeviceChangeList changes;
    for (const PTZDevice &device : qAsConst(devices)) {
        const bool flag = conflictIds.contains(device.did);
        // A flag that already fits is neither written nor announced, so repeated calls are
        // harmless.
        if (flag == device.isIPConflict)
            continue;
        if (!dataHandler->updatePTZDeviceIPConflict(device.did, flag)) {
            // The device went meanwhile: nothing changed, so nothing is announced.
            appLog(2, QStringLiteral("%1 updatePTZDeviceIPConflict Fail!did=[%2] IP=[%3] isIPConflict=[%4]")
                          .arg(where)
                          .arg(device.did)
                          .arg(device.cameraIP)
                          .arg(flag));
            continue;
        }
        // The copy differs from device in the flag alone, so the comparison of before and after
        // yields just that change.
        PTZDevice after = device;
        after.isIPConflict = flag;
        changes.compareDevice(device, after);
    }
    msgUtil.postDeviceChangeList(MsgPoster::ConflictIP, MsgKind::DeviceState, changes);
}

QStringList ConflictIPHandler::getConflictIPList()
{
    QReadLocker lock(&conflictIPLock);
    QStringList ips = conflictIPMap.uniqueKeys();
    std::sort(ips.begin(), ips.end());
    return ips;
}

QList<int> ConflictIPHandler::getConflictDidList(QString ip)
{
    QList<int> ids;
    {
        QReadLocker lock(&conflictIPLock);
        ids = conflictIPMap.values(ipKey(ip));
    }
    // QMultiMap returns the values of one key latest first, so they are put in order here.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList ConflictIPHandler::getCgiConflictList(QString ip)
{
    QReadLocker lock(&cgiConflictLock);
    const auto it = cgiConflictMap.constFind(ipKey(ip));
    if (it == cgiConflictMap.cend() || it->countdown <= 0)
        return {};
    return it->macs;
}

QStringList ConflictIPHandler::getLanConflictList(QString ip)
{
    QReadLocker lock(&lanConflictLock);
    return lanConflictMap.value(ipKey(ip));
}

QStringList ConflictIPHandler::getConflictNetworkList(QString ip)
{
    QStringList list = getLanConflictList(ip) + getCgiConflictList(ip);
    list.removeDuplicates();
    return list;
}

bool ConflictIPHandler::isConflictDevice(int did)
{
    // Takes the read lock itself: calling it while holding conflictIPLock for writing would
    // deadlock.
    QReadLocker lock(&conflictIPLock);
    for (auto it = conflictIPMap.cbegin(); it != conflictIPMap.cend(); ++it) {
        if (it.value() == did)
            return true;
    }
    return false;
}

bool ConflictIPHandler::isUnBlockedConflictIP(QString ip, DeviceList devices)
{
    const QString key = ipKey(ip);
    // An empty key would otherwise match every device that has no address.
    if (key.isEmpty())
        return false;
    const bool someDevice = std::any_of(devices.cbegin(), devices.cend(),
                                        [&key](const PTZDevice &d) { return ipKey(d.cameraIP) == key; });
    if (!someDevice || blockedConflictIPs.contains(key))
        return false;
    for (auto it = conflictDialogMap.cbegin(); it != conflictDialogMap.cend(); ++it) {
        if (it.value() == key)
            return false;
    }
    return true;
}

void ConflictIPHandler::addConflictIPDialog(QObject *dialog, QString ip)
{
    if (!dialog)
        return;
    // Connected once per dialog; a second call for an open dialog only replaces its address.
    if (!conflictDialogMap.contains(dialog))
        connect(dialog, &QObject::destroyed, this, &ConflictIPHandler::forgetConflictIPDialog);
    conflictDialogMap.insert(dialog, ipKey(ip));
}

void ConflictIPHandler::handleConflictIPDialogClose(bool doNotShowAgain)
{
    // sender() is null when this is not run by a signal. No entry has a null key, as
    // addConflictIPDialog refuses one, so such a call ends at the lookup.
    QObject *dialog = sender();
    const auto it = conflictDialogMap.find(dialog);
    if (it == conflictDialogMap.end())
        return;
    // The address stays blocked under its key, not under the dialog's pointer,
    // which the deleted dialog leaves free for the next object.
    if (doNotShowAgain)
        blockedConflictIPs.insert(it.value());
    conflictDialogMap.erase(it);
    // The dialog may live on and be registered again, which would connect it a second time if this
    // connection stayed.
    disconnect(dialog, &QObject::destroyed, this, &ConflictIPHandler::forgetConflictIPDialog);
}

void ConflictIPHandler::forgetConflictIPDialog(QObject *dialog)
{
    // The dialog is already being destroyed, so its pointer serves as a key only and must not be
    // dereferenced.
    conflictDialogMap.remove(dialog);
}
