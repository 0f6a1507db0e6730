// The page's copies of the data model and what keeps them current: bus notices, cache
// edits, discovery and CGI device information, the log-in correction and the
// pending power switches.
//
// Operations whose bodies say "not built yet" only log their call: the main-page work
// named in DialogMainPage.h fills them in.
#include "DialogMainPage.h"

#include <AppLog.h>
#include <DataHandler.h>
#include <MsgUtil.h>

#include <QReadLocker>
#include <QWriteLocker>

#include <atomic>

namespace {
// Logs a call of an operation whose work is not built yet.
void notBuiltYet(const char *operation)
{
    // QLatin1String wraps the literal without copying it, so callers pass the bare operation name
    // and the class prefix is added here.
    appLog(7, QStringLiteral("DialogMainPage::%1 ; not built yet").arg(QLatin1String(operation)));
}
} // namespace

namespace {
// One counter for the whole process, shared by all page objects. It is atomic because
// correctDeviceDataAtLogin() raises it and correctionCount() reads it without taking a lock.
std::atomic<int> corrections{0};
}

// ---- Page caches ----

void DialogMainPage::initPageData()
{
    // Without both helpers the caches keep what they held before; nothing is cleared.
    if (!dataHandler || !dbUtil)
        return;
    // What the logged-in account may see: an administrator everything, an
    // ordinary user its own account, its groups and their devices.
    {
        // Each cache has its own lock, held just for its own assignment. The four locks are never
        // held together, so no lock order has to be kept, but a reader may briefly see the new
        // account beside the old device list.
        QWriteLocker lock(&loginAccountLock);
        loginAccount = dataHandler->getCurrentAccount();
    }
    {
        QWriteLocker lock(&accountListLock);
        accountList = dataHandler->getViewAccountList();
    }
    {
        QWriteLocker lock(&deviceListLock);
        deviceList = dataHandler->getViewDeviceList();
    }
    {
        QWriteLocker lock(&groupListLock);
        groupList = dataHandler->getViewGroupList();
    }
    // The getters take the same locks for reading, so this log has to stay after the scopes that
    // hold them for writing; inside one of those it could block on itself.
    appLog(7, QStringLiteral("DialogMainPage::initPageData ; account [%1] devices %2 groups %3")
                  .arg(getLoginAccount().userName)
                  .arg(getDeviceList().size())
                  .arg(getGroupList().size()));
}

// Like the other getters, hands out a copy made under the read lock, so the caller can walk the
// list without a lock while initPageData() replaces the cache. Changes to the copy do not reach
// the cache.
QList<PTZAccount> DialogMainPage::getAccountList()
{
    QReadLocker lock(&accountListLock);
    return accountList;
}

PTZAccount DialogMainPage::getLoginAccount()
{
    PTZAccount account;
    QReadLocker lock(&loginAccountLock);
    account = loginAccount;
    return account;
}

DeviceList DialogMainPage::getDeviceList()
{
    QReadLocker lock(&deviceListLock);
    return deviceList;
}

QList<PTZGroup> DialogMainPage::getGroupList()
{
    QReadLocker lock(&groupListLock);
    return groupList;
}

// Linear search for the first entry with this did. On false, out keeps what the caller put in it,
// so the result has to be tested before out is used.
bool DialogMainPage::getDevice(int did, PTZDevice &out)
{
    QReadLocker lock(&deviceListLock);
    for (const PTZDevice &device : qAsConst(deviceList)) {
        if (device.did == did) {
            out = device;
            return true;
        }
    }
    return false;
}

// Works as getDevice() does, on the group cache: first match wins, and out is untouched when the
// gid is unknown.
bool DialogMainPage::getGroup(int gid, PTZGroup &out)
{
    QReadLocker lock(&groupListLock);
    for (const PTZGroup &group : qAsConst(groupList)) {
        if (group.gid == gid) {
            out = group;
            return true;
        }
    }
    return false;
}

// ---- Log-in correction ----

void DialogMainPage::correctDeviceDataAtLogin()
{
    // Counted before any device is looked at, so the number tells how often the correction ran and
    // not how many devices it changed.
    ++corrections;
    // Taken from the data handler's full list and not from the page's cache, which initPageData()
    // fills with the view list of the logged-in account.
    const DeviceList devices = dataHandler->getPTZDeviceList();
    for (PTZDevice device : devices) {
        appLog(4, QStringLiteral("DialogMainPage::correctDeviceDataAtLogin ; did=[%1] name=[%2] ip=[%3] "
                                 "model=[%4]")
                      .arg(device.did)
                      .arg(device.cameraName, device.cameraIP, device.cameraModel));
        // The loop variable is a copy, so the correction works on a record of its own. An empty
        // report means there is nothing to store for this device.
        const QString report = device.removeLineBreaks();
        if (report.isEmpty())
            continue;
        appLog(3, QStringLiteral("DialogMainPage::correctDeviceDataAtLogin ; did=[%1]%2")
                      .arg(device.did)
                      .arg(report));
        // The notice goes out only after the store took the record, so receivers are not told of a
        // change that was not kept. A failed write is logged and the loop goes on with the next
        // device.
        if (dataHandler->updatePTZDeviceData(device))
            msgUtil.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, EditModify, device);
        else
            appLog(2, QStringLiteral("DialogMainPage::correctDeviceDataAtLogin ; did=[%1] not stored")
                          .arg(device.did));
    }
}

int DialogMainPage::correctionCount()
{
    return corrections;
}

void DialogMainPage::handleMsgStructNotify(MsgStruct &)
{
    notBuiltYet("handleMsgStructNotify");
}

void DialogMainPage::handleDeviceUpdate()
{
    notBuiltYet("handleDeviceUpdate");
}

void DialogMainPage::modifyAccountData(EditType, PTZAccount &)
{
    notBuiltYet("modifyAccountData");
}

void DialogMainPage::modifyDeviceData(EditType, PTZDevice &)
{
    notBuiltYet("modifyDeviceData");
}

void DialogMainPage::modifyGroupData(EditType, PTZGroup &)
{
    notBuiltYet("modifyGroupData");
}

void DialogMainPage::updateDevicesData(DeviceList)
{
    notBuiltYet("updateDevicesData");
}

void DialogMainPage::prepareMoidfyDeviceRelatedData(MsgStruct, EditGroupDeviceInfoList &, EditPTZGroupList &,
                                                    EditPTZAccountList &)
{
    notBuiltYet("prepareMoidfyDeviceRelatedData");
}

void DialogMainPage::updateUtilSearchListToPtzData()
{
    notBuiltYet("updateUtilSearchListToPtzData");
}

void DialogMainPage::sendCgiDeviceInfoCmd()
{
    notBuiltYet("sendCgiDeviceInfoCmd");
}

void DialogMainPage::disconnectUtilitySearch()
{
    notBuiltYet("disconnectUtilitySearch");
}

QList<UtilitySearchCamInfo> DialogMainPage::discoveryEntriesFor(QMultiMap<QString, UtilitySearchCamInfo> &,
                                                                QString)
{
    notBuiltYet("discoveryEntriesFor");
    return QList<UtilitySearchCamInfo>();
}

void DialogMainPage::receiveCgiDeviceInfo(PTZDevice)
{
    notBuiltYet("receiveCgiDeviceInfo");
}

void DialogMainPage::receiveCgiDeviceInfoError(PTZDevice)
{
    notBuiltYet("receiveCgiDeviceInfoError");
}

bool DialogMainPage::isNeedToUpdateCgiDeviceInfo(PTZDevice, PTZDevice)
{
    notBuiltYet("isNeedToUpdateCgiDeviceInfo");
    return false;
}

bool PowerSwitchRequest::isReached(int) const
{
    notBuiltYet("isReached");
    return false;
}

bool PowerSwitchRequest::isTimedOut() const
{
    notBuiltYet("isTimedOut");
    return false;
}

void DialogMainPage::removePowerSwitchRequest(int)
{
    notBuiltYet("removePowerSwitchRequest");
}

void DialogMainPage::settlePowerSwitchRequest(int, int)
{
    notBuiltYet("settlePowerSwitchRequest");
}
