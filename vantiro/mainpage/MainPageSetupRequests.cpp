// Change requests of the setup pages (MainPageSetupRequests): devices, groups, group memberships, accounts,
// device lists and imports, checked against the logged-in account and the page's
// caches, stored through the data model, applied to the caches, posted on the bus
// and answered.
//
// Every request of a handled kind gets exactly one answer, emitted before the
// request's own emission returns: the connection from the setup area is direct and
// the request's data lives only during that call. Unanswered: a kind not handled,
// a device request of a subtype above 2, a device-list request other than delete.
// An import answers each added device and then the whole import.
#include "MainPageSetupRequests.h"

#include <AppLog.h>
#include <DataHandler.h>
#include <HeldFolder.h>
#include <ImportDeviceItem.h>
#include <SettingUtil.h>
#include <Util.h>

#include <QThread>

namespace {

// The key two addresses are compared by: the normalised dotted form, so that
// "192.168.001.005" and "192.168.1.5" are one camera; other texts as they are.
QString addressKey(const QString &address)
{
    const QString normalized = Util::normalizeIP(address);
    // A text that normalizeIP gives nothing for is compared as typed. Without this fallback two
    // different texts of that kind would both have the empty key and count as one address.
    return normalized.isEmpty() ? address : normalized;
}

bool sameAddress(const QString &a, const QString &b)
{
    return addressKey(a) == addressKey(b);
}

// Splits a comma-separated id text. Empty parts are dropped, so "3,,5," gives two ids and an empty
// text gives none; the limit checks count the entries and would otherwise find one member in an
// empty group.
QStringList idList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The limits the checks use: the process-wide ones, or their defaults.
SettingUtil limitsOf(const SettingUtil *settingUtil)
{
    // Returned by value, so the checks can read their limits without testing settingUtil for null.
    return settingUtil ? *settingUtil : SettingUtil();
}

} // namespace

// dataHandler may be null and each hook may be empty. Without a data model no change is stored and
// requests are answered as failed; without a hook its step is skipped or reads as empty.
MainPageSetupRequests::MainPageSetupRequests(DataHandler *dataHandler, PageHooks hooks, QObject *parent)
    : QObject(parent), dataHandler(dataHandler), hooks(std::move(hooks))
{
}

MainPageSetupRequests::~MainPageSetupRequests() = default;

// ======== The page's caches ========

DeviceList MainPageSetupRequests::cachedDevices() const
{
    // Without the hook the list is empty, so the address and host name checks find no other camera
    // and let the request through.
    return hooks.deviceList ? hooks.deviceList() : DeviceList();
}

QList<PTZGroup> MainPageSetupRequests::cachedGroups() const
{
    return hooks.groupList ? hooks.groupList() : QList<PTZGroup>();
}

bool MainPageSetupRequests::cachedDevice(int did, PTZDevice &out) const
{
    return hooks.device && hooks.device(did, out);
}

bool MainPageSetupRequests::cachedGroup(int gid, PTZGroup &out) const
{
    return hooks.group && hooks.group(gid, out);
}

void MainPageSetupRequests::editCachedDevice(EditType editType, PTZDevice &device)
{
    // Called only after the data model took the change, so the caches do not run ahead of what is
    // stored.
    if (hooks.editDevice)
        hooks.editDevice(editType, device);
}

void MainPageSetupRequests::editCachedGroup(EditType editType, PTZGroup &group)
{
    if (hooks.editGroup)
        hooks.editGroup(editType, group);
}

void MainPageSetupRequests::editCachedAccount(EditType editType, PTZAccount &account)
{
    if (hooks.editAccount)
        hooks.editAccount(editType, account);
}

// ======== Dispatch ========

void MainPageSetupRequests::handleSetupDataChange(MsgStruct requestMsg)
{
    // The request's data belongs to the sender's stack and is valid only during
    // its emission: the handler must run inside it, on the page's thread.
    Q_ASSERT_X(QThread::currentThread() == thread(), "DialogMainPage::handleSetupDataChange",
               "a setup request must be a direct call on the page's thread");
    // Builds without assertions come here. The sender may already have left its emission, so the
    // data is not touched and the request gets no answer.
    if (QThread::currentThread() != thread()) {
        appLog(2, QStringLiteral("DialogMainPage::handleSetupDataChange ; called off the page's thread, "
                                 "msgType=[%1] dropped")
                      .arg(requestMsg.msgType));
        return;
    }

    const int type = requestMsg.msgType;
    const int sub = requestMsg.subMsgType;
    // This first switch only sorts: it decides which requests get an answer and stops unknown
    // kinds. The handlers run in the second switch, after data and permission were checked for all
    // of them alike.
    bool answered = true;
    switch (type) {
    case MsgKind::DeviceEdit:
        // Only the device kind tests its edit subtype here and stays silent on an unknown one.
        // Groups, memberships and accounts go on with it, and their handlers answer it as failed.
        answered = sub >= EditAdd && sub <= EditDelete;
        break;
    case MsgKind::GroupEdit:
    case MsgKind::AccountEdit:
    case MsgKind::GroupDevices:
    case MsgKind::Import:
        break;
    case MsgKind::DeviceListRequest:
        appLog(7, QStringLiteral("[%1] editType=[%2] ")
                      .arg(QStringLiteral("DialogMainPage::handleSetupDeviceListChange"))
                      .arg(sub));
        if (sub != EditDelete) {
            appLog(7, QStringLiteral("[%1] unknown editType=[%2] ")
                          .arg(QStringLiteral("DialogMainPage::handleSetupDeviceListChange"))
                          .arg(sub));
            return;
        }
        break;
    default:
        appLog(7, QStringLiteral("[%1]unknow change msgType =[%2]")
                      .arg(QStringLiteral("DialogMainPage::handleSetupDataChange"))
                      .arg(type));
        return;
    }
    if (!answered) {
        // Logged by the device handler; no answer.
        handleSetupDeviceChange(requestMsg);
        return;
    }

    // Must come before the permission check: that one already reads the account behind data, and
    // the group, membership and account handlers dereference it untested.
    if (!requestMsg.data) {
        appLog(2, QStringLiteral("DialogMainPage::handleSetupDataChange ; msgType=[%1] editType=[%2] from "
                                 "wndUid=[%3] carries no data")
                      .arg(type)
                      .arg(sub)
                      .arg(requestMsg.wndUid));
        emit replySetupDataChangeResult(requestMsg, false, tr("Fetch database error."));
        return;
    }
    if (!isSetupRequestAllowed(requestMsg)) {
        emit replySetupDataChangeResult(requestMsg, false, tr("Need administrator permission"));
        return;
    }

    switch (type) {
    case MsgKind::DeviceEdit:
        handleSetupDeviceChange(requestMsg);
        break;
    case MsgKind::GroupEdit:
        handleSetupGroupChange(requestMsg);
        break;
    case MsgKind::AccountEdit:
        handleSetupAccountChange(requestMsg);
        break;
    case MsgKind::GroupDevices:
        handleSetupGroupOwnDeviceChange(requestMsg);
        break;
    case MsgKind::Import:
        handleSetupImportChange(requestMsg);
        break;
    case MsgKind::DeviceListRequest:
        handleSetupDeviceListDelete(requestMsg);
        break;
    }
}

// Decides whether the logged-in account may make this request. The account comes from the data
// model when there is one, otherwise from the page's hook. An administrator passes at once;
// another user has to pass the comparison below. requestMsg.data must not be null.
bool MainPageSetupRequests::isSetupRequestAllowed(const MsgStruct &requestMsg)
{
    const PTZAccount current = dataHandler ? dataHandler->getCurrentAccount()
                                           : (hooks.loginAccount ? hooks.loginAccount() : PTZAccount());
    if (current.isAdmin())
        return true;
    // An ordinary user may modify its own account, never its type or rights; the
    // data model refuses the rest as well, this gives the operator the reason.
    bool allowed = false;
    if (requestMsg.msgType == MsgKind::AccountEdit && requestMsg.subMsgType == EditModify && dataHandler) {
        const PTZAccount &wanted = *static_cast<const PTZAccount *>(requestMsg.data);
        if (wanted.aid == current.aid) {
            // The stored record is the measure, not what the request claims. With a stored
            // ownGroup of "1", a request for the same aid that says "1,2" is refused, while one
            // that differs only in userName passes. An aid that is not in the list is refused as
            // well.
            for (const PTZAccount &stored : dataHandler->getPTZAccountList()) {
                if (stored.aid == wanted.aid) {
                    allowed = stored.type == wanted.type && stored.ownGroup == wanted.ownGroup &&
                              stored.ownCamera == wanted.ownCamera;
                    break;
                }
            }
        }
    }
    if (!allowed)
        appLog(3, QStringLiteral("[%1]Need administrator permission aid=[%2] msgType=[%3] editType=[%4] "
                                 "wndUid=[%5]")
                      .arg(QStringLiteral("DialogMainPage::handleSetupDataChange"))
                      .arg(current.aid)
                      .arg(requestMsg.msgType)
                      .arg(requestMsg.subMsgType)
                      .arg(requestMsg.wndUid));
    return allowed;
}

// ======== Devices ========

void MainPageSetupRequests::handleSetupDeviceChange(MsgStruct requestMsg)
{
    // data can still be null here, because a request with an unknown subtype arrives before the
    // dispatcher's data check; hence the tests in the log line.
    const PTZDevice *device = static_cast<const PTZDevice *>(requestMsg.data);
    appLog(7, QStringLiteral("[%1]modify device did=[%2]ip=[%3] editType=[%4] ")
                  .arg(QStringLiteral("DialogMainPage::handleSetupDeviceChange"))
                  .arg(device ? device->did : 0)
                  .arg(device ? device->cameraIP : QString())
                  .arg(requestMsg.subMsgType));
    if (requestMsg.subMsgType < EditAdd || requestMsg.subMsgType > EditDelete)
        return;
    handleSetupDeviceModify(requestMsg);
}

// Runs one device request and gives its answer. The work sits in applySetupDevice, which leaves
// logging a refusal and answering to its caller, so that the import can use it for each device and
// collect the failures itself.
void MainPageSetupRequests::handleSetupDeviceModify(MsgStruct requestMsg)
{
    QString errorMsg;
    int logLevel = 7;
    QString logMsg;
    const bool result = applySetupDevice(requestMsg, errorMsg, logLevel, logMsg);
    if (!result)
        appLog(logLevel, logMsg);
    emit replySetupDataChangeResult(requestMsg, result, result ? QString() : errorMsg);
}

// Checks, stores and publishes one device change, in this order: refusals, related edits, store,
// caches, bus, and last the request's own record. After a false return neither caches nor bus have
// seen the change; errorMsg then holds the operator's text and logMsg the line that the caller has
// to log.
bool MainPageSetupRequests::applySetupDevice(MsgStruct requestMsg, QString &errorMsg, int &logLevel,
                                             QString &logMsg)
{
    errorMsg.clear();
    logMsg.clear();
    logLevel = 7;
    auto *data = static_cast<PTZDevice *>(requestMsg.data);
    const EditType editType = EditType(requestMsg.subMsgType);
    // A delete can neither take an address nor fill a group, so it skips both checks.
    if (editType != EditDelete) {
        if (!checkDeviceSameIPInDB(requestMsg, errorMsg, logLevel, logMsg))
            return false;
        if (!checkGroupDeviceIsFull(requestMsg, errorMsg, logLevel, logMsg))
            return false;
    }

    // Collected before the store, while the caches still show the device and its groups as they
    // were. Without the hook the lists stay empty.
    EditGroupDeviceInfoList orderEdits;
    EditPTZGroupList groupEdits;
    EditPTZAccountList accountEdits;
    if (hooks.relatedEdits)
        hooks.relatedEdits(requestMsg, orderEdits, groupEdits, accountEdits);
    // The work is done on a copy, so a failed store leaves the sender's record as it was.
    PTZDevice device = *data;
    // This step and the next complement each other: for a camera at an unchanged address this one
    // keeps the reported values, for one at a new address checkDeviceModel turns to the discovery.
    if (editType == EditModify)
        checkModifyDeviceAuth(device);
    if (editType != EditDelete)
        checkDeviceModel(editType, device);

    if (!dataHandler || !dataHandler->editDevice(editType, device, orderEdits, groupEdits, accountEdits)) {
        errorMsg = tr("Fetch database error.");
        logLevel = 7;
        logMsg = QStringLiteral("modifyPTZDeviceDataAndRelatedData fail!");
        return false;
    }
    editCachedDevice(editType, device);
    for (EditPTZGroup &entry : groupEdits)
        editCachedGroup(entry.editType, entry.group);
    // The data model writes account rights only with a delete; the caches follow it.
    if (editType == EditDelete) {
        for (EditPTZAccount &entry : accountEdits)
            editCachedAccount(entry.editType, entry.account);
    }
    // Posted after the caches are edited, so that a listener who reads the page's copies on this
    // notice finds the new state.
    msgUtil.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, editType, device);
    msgUtil.postGroupDeviceEdits(MsgPoster::MainPage, MsgKind::GroupDevices, orderEdits);
    // The answer and the importer see what was stored, an added device with its did.
    *data = device;
    return true;
}

// Gives the extra line of a refusal, for a camera named Hall "Camera name: Hall" with the address
// in brackets. The three texts go into one arg call, which replaces the marks in a single pass, so
// a camera name that contains "%3" stays as it is.
QString MainPageSetupRequests::holderLine(const PTZDevice &holder, const QString &address)
{
    // The refusal alone leaves the operator searching every row for the camera
    // that holds the address.
    return QStringLiteral("\n%1: %2 (%3)").arg(tr("Camera name"), holder.cameraName, address);
}

// Refuses a device whose address a cached camera already holds. A device with a host name and no
// address goes to the host name check instead. Nothing is refused while isBlockSameIP is off.
bool MainPageSetupRequests::checkDeviceSameIPInDB(MsgStruct requestMsg, QString &errorMsg, int &logLevel,
                                                  QString &logMsg)
{
    const PTZDevice &device = *static_cast<const PTZDevice *>(requestMsg.data);
    if (device.cameraIP.isEmpty() && !device.hostName.isEmpty())
        return checkDeviceSameHostNameInDB(requestMsg, errorMsg, logLevel, logMsg);
    if (!limitsOf(settingUtil).isBlockSameIP())
        return true;
    const QString wanted = addressKey(device.cameraIP);
    for (const PTZDevice &other : cachedDevices()) {
        if (addressKey(other.cameraIP) != wanted)
            continue;
        // A modified camera is in the cache under its own did and must not collide with itself.
        // For an add no entry is skipped, whatever did the request carries.
        if (requestMsg.subMsgType == EditModify && other.did == device.did)
            continue;
        logLevel = 3;
        logMsg = QStringLiteral("[%1]editType=[%2]ip=[%3]IPAddress is already Existing.")
                     .arg(QStringLiteral("DialogMainPage::checkDeviceSameIPInDB"))
                     .arg(requestMsg.subMsgType)
                     .arg(device.cameraIP);
        errorMsg = tr("This device's IP is already existing.") + holderLine(other, other.cameraIP);
        return false;
    }
    return true;
}

// The host name counterpart of the address check, under the same setting. Case does not count, so
// "CAM-1" and "cam-1" collide. Nothing else is normalised: a short name and its full domain form
// count as different.
bool MainPageSetupRequests::checkDeviceSameHostNameInDB(MsgStruct requestMsg, QString &errorMsg,
                                                        int &logLevel, QString &logMsg)
{
    const PTZDevice &device = *static_cast<const PTZDevice *>(requestMsg.data);
    if (!limitsOf(settingUtil).isBlockSameIP())
        return true;
    for (const PTZDevice &other : cachedDevices()) {
        if (other.hostName.compare(device.hostName, Qt::CaseInsensitive) != 0)
            continue;
        if (requestMsg.subMsgType == EditModify && other.did == device.did)
            continue;
        logLevel = 3;
        logMsg = QStringLiteral("[%1]editType=[%2] hostname=[%3] hostname is already Existing.")
                     .arg(QStringLiteral("DialogMainPage::checkDeviceSameHostNameInDB"))
                     .arg(requestMsg.subMsgType)
                     .arg(HeldFolder::printableName(device.hostName));
        errorMsg = tr("This device's hostname is already existing.") + holderLine(other, other.hostName);
        return false;
    }
    return true;
}

// Refuses a device that would push one of its groups over the limit. The groups are those named in
// the device's inGroup, their members come from the cached groups, and a gid that the cache does
// not know is ignored.
bool MainPageSetupRequests::checkGroupDeviceIsFull(MsgStruct requestMsg, QString &errorMsg, int &logLevel,
                                                   QString &logMsg)
{
    const PTZDevice &device = *static_cast<const PTZDevice *>(requestMsg.data);
    const SettingUtil limits = limitsOf(settingUtil);
    QStringList wanted = idList(device.inGroup);
    wanted.removeDuplicates();
    QStringList fullGroups;
    for (const PTZGroup &group : cachedGroups()) {
        if (!wanted.contains(QString::number(group.gid)))
            continue;
        // Counts the group as it would be with this device. With members "7,9", did 12 gives 3.
        // Did 9 gives "7,9,9" and, without duplicates, 2, so saving a camera that is already a
        // member does not count it twice.
        QStringList members = idList(group.ownCamera);
        members << QString::number(device.did);
        members.removeDuplicates();
        if (limits.isOverGroupContainLimit(members.size()))
            fullGroups << group.groupName;
    }
    if (fullGroups.isEmpty())
        return true;
    // The loop went through all groups instead of stopping at the first full one, so the operator
    // sees at once which ones to leave out.
    errorMsg = tr("The number of devices in a group exceeds the maximum number supported") +
               tr(" (max. %1).").arg(limits.maxGroupContainLimit) + QLatin1Char('\n') + tr("Group") +
               QStringLiteral(":\n");
    for (const QString &name : qAsConst(fullGroups))
        errorMsg += QStringLiteral("[%1]").arg(name) + QLatin1Char('\n');
    logLevel = 3;
    logMsg = errorMsg;
    return false;
}

// Replaces the reported values in the record by the cached ones, so that an edit of, say, the name
// does not store older or empty ones. Does nothing for an unknown did, a changed address or an NDI
// source on either side.
void MainPageSetupRequests::checkModifyDeviceAuth(PTZDevice &newDevice)
{
    PTZDevice cached;
    if (!cachedDevice(newDevice.did, cached))
        return;
    if (!sameAddress(cached.cameraIP, newDevice.cameraIP) || cached.isNdiSource() || newDevice.isNdiSource())
        return;
    // What the camera reported stays valid while it is reached at the same address...
    newDevice.cameraModel = cached.cameraModel;
    newDevice.cameraMAC = cached.cameraMAC;
    newDevice.firmwareVer = cached.firmwareVer;
    newDevice.status = cached.status;
    // ...and its authorization and streams while it is reached the same way.
    if (cached.port == newDevice.port && cached.loginAccount == newDevice.loginAccount &&
        cached.password == newDevice.password) {
        // With another port, account or password the earlier log-in proves nothing, so both states
        // then stay as the request has them.
        newDevice.authStatus = cached.authStatus;
        newDevice.streamStatus = cached.streamStatus;
    }
}

// Handles the devices whose known model may no longer fit: a new one, one moved to another
// address, and one changing between camera and NDI source. It runs before the store, so a hook
// still has its say on the record that is stored.
void MainPageSetupRequests::checkDeviceModel(EditType editType, PTZDevice &newDevice)
{
    if (editType == EditAdd) {
        if (hooks.matchDiscovery)
            hooks.matchDiscovery(newDevice);
        return;
    }
    if (editType != EditModify)
        return;
    PTZDevice cached;
    if (!cachedDevice(newDevice.did, cached))
        return;
    // The model compared below is the request's own: checkModifyDeviceAuth returns early when
    // either side is an NDI source and so has not replaced it by the cached one.
    const bool eitherNdi = cached.isNdiSource() || newDevice.isNdiSource();
    if (eitherNdi && cached.cameraModel != newDevice.cameraModel) {
        // Between an NDI source and a camera: the panel cannot steer it as it was.
        if (hooks.sourceKindChanging)
            hooks.sourceKindChanging(newDevice);
    } else if (!eitherNdi && !sameAddress(cached.cameraIP, newDevice.cameraIP)) {
        if (hooks.matchDiscovery)
            hooks.matchDiscovery(newDevice);
    }
}

// Deletes the listed devices one by one, so a failure does not stop the rest. If the second of
// three fails, two are deleted and posted, and the single answer is a success whose text names the
// second. If nothing was deleted, as with an empty list, the answer is a failure.
void MainPageSetupRequests::handleSetupDeviceListDelete(MsgStruct inputRequestMsg)
{
    const DeviceList devices = *static_cast<const DeviceList *>(inputRequestMsg.data);
    QString errorMsg;
    int logLevel = 7;
    QString logText;
    DeviceList deleted;
    EditGroupDeviceInfoList allOrderEdits;
    for (const PTZDevice &listed : devices) {
        PTZDevice device = listed;
        // The hook takes a whole message, so a single delete request is built for each device. Its
        // data points at the loop's local copy and is valid only within this pass.
        MsgStruct itemRequest;
        itemRequest.wndUid = inputRequestMsg.wndUid;
        itemRequest.msgType = MsgKind::DeviceEdit;
        itemRequest.subMsgType = EditDelete;
        itemRequest.data = &device;
        EditGroupDeviceInfoList orderEdits;
        EditPTZGroupList groupEdits;
        EditPTZAccountList accountEdits;
        // Asked for after the caches took the earlier deletions of this loop, so the edits can
        // build on groups that already lack those devices.
        if (hooks.relatedEdits)
            hooks.relatedEdits(itemRequest, orderEdits, groupEdits, accountEdits);
        if (dataHandler &&
            dataHandler->editDevice(EditDelete, device, orderEdits, groupEdits, accountEdits)) {
            deleted << device;
            allOrderEdits << orderEdits;
            editCachedDevice(EditDelete, device);
            for (EditPTZGroup &entry : groupEdits)
                editCachedGroup(entry.editType, entry.group);
            for (EditPTZAccount &entry : accountEdits)
                editCachedAccount(entry.editType, entry.account);
            continue;
        }
        if (errorMsg.isEmpty())
            errorMsg = tr("Fetch database error.") + QLatin1Char('\n');
        errorMsg += tr("Camera name") + QStringLiteral(":[%1] \n").arg(device.cameraName);
        logLevel = 2;
        logText += QStringLiteral("modifyPTZDeviceDataAndRelatedData did:[%1] ip:[%2] fail!\n")
                       .arg(device.did)
                       .arg(device.cameraIP);
    }
    // The notices wait until the loop is over, so listeners find the caches with all deletions
    // done, and the membership edits go out in one call.
    if (!deleted.isEmpty()) {
        for (const PTZDevice &device : qAsConst(deleted))
            msgUtil.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, EditDelete, device);
        msgUtil.postGroupDeviceEdits(MsgPoster::MainPage, MsgKind::GroupDevices, allOrderEdits);
    }
    if (!logText.isEmpty())
        appLog(logLevel, logText);
    emit replySetupDataChangeResult(inputRequestMsg, !deleted.isEmpty(), errorMsg);
}

// Adds each imported device as if it had been requested alone, with the same checks. Because
// applySetupDevice also edits the caches, a device is checked against those added before it: of
// two items with one address the second is refused while isBlockSameIP is on. One added device is
// enough for the import to be answered as a success.
void MainPageSetupRequests::handleSetupImportChange(MsgStruct inputRequestMsg)
{
    auto *items = static_cast<ImportDeviceItemList *>(inputRequestMsg.data);
    // The results are gathered in a copy and written back before the closing answer, so its
    // receiver finds the added flags and the stored records behind the request's data.
    ImportDeviceItemList updated = *items;
    QString errorMsg;
    int added = 0;
    for (ImportDeviceItem &item : updated) {
        PTZDevice device = item.device;
        MsgStruct itemRequest;
        itemRequest.wndUid = inputRequestMsg.wndUid;
        itemRequest.msgType = MsgKind::DeviceEdit;
        itemRequest.subMsgType = EditAdd;
        itemRequest.data = &device;
        QString itemError;
        int logLevel = 7;
        QString logMsg;
        item.added = applySetupDevice(itemRequest, itemError, logLevel, logMsg);
        if (item.added) {
            item.device = device;
            ++added;
            // The device is answered like a single add from the same window. Its data points at
            // the local device, so a receiver must copy what it wants to keep before the emission
            // returns.
            emit replySetupDataChangeResult(itemRequest, true, QString());
            continue;
        }
        appLog(logLevel, logMsg);
        // The operator learns which devices did not come in.
        if (errorMsg.isEmpty())
            errorMsg = tr("Fetch database error.") + QLatin1Char('\n');
        errorMsg += tr("Camera name") + QStringLiteral(":[%1] \n").arg(device.cameraName);
    }
    *items = updated;
    emit replySetupDataChangeResult(inputRequestMsg, added > 0, errorMsg);
}

// ======== Groups ========

void MainPageSetupRequests::handleSetupGroupChange(MsgStruct requestMsg)
{
    // A successful add or modify writes the stored group back through this pointer, so the success
    // line and the post below carry it, with the new gid after an add.
    auto *group = static_cast<PTZGroup *>(requestMsg.data);
    appLog(7, QStringLiteral("[%1]modify group gid=[%2]name=[%3] editType=[%4] ")
                  .arg(QStringLiteral("DialogMainPage::handleSetupGroupChange"))
                  .arg(group->gid)
                  .arg(HeldFolder::printableName(group->groupName))
                  .arg(requestMsg.subMsgType));
    QString errorMsg;
    bool result = false;
    switch (requestMsg.subMsgType) {
    case EditAdd:
    case EditModify:
        result = handleSetupGroupModify(requestMsg, errorMsg);
        break;
    case EditDelete:
        result = handleSetupGroupDelete(requestMsg, errorMsg);
        break;
    default:
        break;
    }
    if (result) {
        appLog(7, QStringLiteral("[%1]modify group success, gid=[%2]name=[%3] editType=[%4] ")
                      .arg(QStringLiteral("DialogMainPage::handleSetupGroupChange"))
                      .arg(group->gid)
                      .arg(HeldFolder::printableName(group->groupName))
                      .arg(requestMsg.subMsgType));
        msgUtil.postGroup(MsgPoster::MainPage, MsgKind::GroupEdit, requestMsg.subMsgType, *group);
    }
    emit replySetupDataChangeResult(requestMsg, result, errorMsg);
}

// Adds or renames a group. A taken name or a failed store gives the operator a text; a gid that
// does not fit the subtype, known for an add or unknown for a modify, is only logged and leaves
// errorMsg empty.
bool MainPageSetupRequests::handleSetupGroupModify(MsgStruct requestMsg, QString &errorMsg)
{
    auto *data = static_cast<PTZGroup *>(requestMsg.data);
    PTZGroup group = *data;
    const QList<PTZGroup> groups = cachedGroups();
    bool known = false;
    // One pass settles two questions: whether another group has the name, which ends the request,
    // and whether the gid is known. The comparison is exact, so "Hall" and "hall" are two names. A
    // group may keep its own name, since its gid is equal.
    for (const PTZGroup &cached : groups) {
        if (cached.gid != group.gid && cached.groupName == group.groupName) {
            errorMsg = tr("Your group name is already taken. Please choose another one.");
            return false;
        }
        known = known || cached.gid == group.gid;
    }

    switch (requestMsg.subMsgType) {
    case EditAdd:
        if (known) {
            appLog(2, QStringLiteral("Add Group,gid is already existing,groupName[%1](gid=%2)")
                          .arg(HeldFolder::printableName(group.groupName))
                          .arg(group.gid));
            return false;
        }
        if (!dataHandler || !dataHandler->addGroup(group)) {
            errorMsg = tr("Add group date Fail.");
            appLog(
                2,
                QStringLiteral("Add group Fail name=[%1]").arg(HeldFolder::printableName(group.groupName)));
            return false;
        }
        appLog(4, QStringLiteral("Add groupName [%1](gid=%2)")
                      .arg(HeldFolder::printableName(group.groupName))
                      .arg(group.gid));
        break;
    case EditModify:
        if (!known) {
            appLog(2, QStringLiteral("Modify Group Name:Can't found groupName[%1](gid=%2)")
                          .arg(HeldFolder::printableName(group.groupName))
                          .arg(group.gid));
            return false;
        }
        // Members change only through membership and device requests: a rename
        // keeps the stored members even when the request's copy is stale or empty.
        if (dataHandler) {
            PTZGroup stored;
            if (dataHandler->getPTZGroupData(group.gid, stored))
                group.ownCamera = stored.ownCamera;
        }
        if (!dataHandler || !dataHandler->modifyGroup(group)) {
            errorMsg = tr("Update group date Fail.");
            appLog(2, QStringLiteral("Update group Fail ,groupName[%1](gid=%2)")
                          .arg(HeldFolder::printableName(group.groupName))
                          .arg(group.gid));
            return false;
        }
        appLog(4, QStringLiteral("Update groupName [%1](gid=%2)")
                      .arg(HeldFolder::printableName(group.groupName))
                      .arg(group.gid));
        break;
    default:
        appLog(2, QStringLiteral("Unknow type=[%1](gid=%2)").arg(requestMsg.subMsgType).arg(group.gid));
        return false;
    }
    // The stored group (an added one with its new gid) goes to the caches, and
    // back into the request so that the answer and the post carry it.
    PTZGroup stored;
    // dataHandler is not null here, because both branches return without one. Should the reading
    // fail, the local copy that went through the store is used.
    if (dataHandler->getPTZGroupData(group.gid, stored))
        group = stored;
    editCachedGroup(EditType(requestMsg.subMsgType), group);
    *data = group;
    return true;
}

// Deletes a group. The data model hands back the device and account edits that go with it, and the
// caches are brought in line from those lists. After a failed delete the caches stay as they are.
bool MainPageSetupRequests::handleSetupGroupDelete(MsgStruct requestMsg, QString &errorMsg)
{
    PTZGroup group = *static_cast<const PTZGroup *>(requestMsg.data);
    EditPTZDeviceList deviceEdits;
    EditPTZAccountList accountEdits;
    if (!dataHandler || !dataHandler->deleteGroup(group, deviceEdits, accountEdits)) {
        appLog(3, QStringLiteral("Delete group Fail,GroupName[%1](gid=%2)")
                      .arg(HeldFolder::printableName(group.groupName))
                      .arg(group.gid));
        errorMsg = tr("Fetch database error.");
        return false;
    }
    appLog(4, QStringLiteral("Delete group name[%1](gid=%2)")
                  .arg(HeldFolder::printableName(group.groupName))
                  .arg(group.gid));
    editCachedGroup(EditType(requestMsg.subMsgType), group);
    for (EditPTZDevice &entry : deviceEdits)
        editCachedDevice(entry.editType, entry.device);
    for (EditPTZAccount &entry : accountEdits)
        editCachedAccount(entry.editType, entry.account);
    return true;
}

// Adds cameras to a group or takes them out, then posts and answers. The posted list is the
// request's own, not the edits returned by the data model. Another subtype is still answered, as a
// failure without text.
void MainPageSetupRequests::handleSetupGroupOwnDeviceChange(MsgStruct requestMsg)
{
    const QString where = QStringLiteral("DialogMainPage::handleSetupGroupOwnDeviceChange");
    appLog(7, QStringLiteral("[%1] editType=[%2] ").arg(where).arg(requestMsg.subMsgType));
    QString errorMsg;
    bool result = false;
    if (requestMsg.subMsgType != EditAdd && requestMsg.subMsgType != EditDelete) {
        appLog(7, QStringLiteral("[%1] unknown editType=[%2] ").arg(where).arg(requestMsg.subMsgType));
    } else {
        int logLevel = 7;
        QString logMsg;
        result = handleSetupGroupOwnDeviceModify(requestMsg, errorMsg, logLevel, logMsg);
        if (result)
            msgUtil.postList(MsgPoster::MainPage, MsgKind::GroupDevices, requestMsg.subMsgType,
                             *static_cast<const QList<GroupDeviceInfo> *>(requestMsg.data));
        else if (!logMsg.isEmpty())
            appLog(logLevel, logMsg);
    }
    emit replySetupDataChangeResult(requestMsg, result, errorMsg);
}

// Stores the memberships and brings the caches in line. An add needs at least one entry, a known
// group and room in it. The group is taken from the first entry, so an add list has to concern a
// single group. A delete goes to the data model without these checks.
bool MainPageSetupRequests::handleSetupGroupOwnDeviceModify(MsgStruct requestMsg, QString &errorMsg,
                                                            int &logLevel, QString &logMsg)
{
    const QString where = QStringLiteral("DialogMainPage::handleSetupGroupOwnDeviceModify");
    const QList<GroupDeviceInfo> list = *static_cast<const QList<GroupDeviceInfo> *>(requestMsg.data);
    const EditType editType = EditType(requestMsg.subMsgType);
    if (editType == EditAdd) {
        if (list.isEmpty()) {
            errorMsg = tr("Fetch database error.");
            logLevel = 3;
            logMsg = QStringLiteral("modifyGroupDeviceList size=0");
            return false;
        }
        PTZGroup group;
        if (!cachedGroup(list.first().gid, group)) {
            errorMsg = tr("Fetch database error.");
            logLevel = 3;
            logMsg = QStringLiteral("[%1] no group gid=[%2]").arg(where).arg(list.first().gid);
            return false;
        }
        const SettingUtil limits = limitsOf(settingUtil);
        // Two entries for a group with members "4,7,9" give 5. Duplicates are not removed here, so
        // the count takes the listed cameras as not being members yet.
        if (limits.isOverGroupContainLimit(list.size() + idList(group.ownCamera).size())) {
            errorMsg = tr("The number of devices in a group exceeds the maximum number supported") +
                       tr(" (max. %1).").arg(limits.maxGroupContainLimit);
            logLevel = 3;
            logMsg = errorMsg;
            return false;
        }
    }

    QList<PTZOrder> pairs;
    for (const GroupDeviceInfo &entry : list)
        pairs << PTZOrder(entry.gid, entry.did, 0);
    EditPTZGroupList groupEdits;
    EditPTZDeviceList deviceEdits;
    if (!dataHandler || !dataHandler->modifyGroupOwnDevice(editType, pairs, groupEdits, deviceEdits)) {
        errorMsg = tr("Fetch database error.");
        return false;
    }
    // A membership is noted on both sides, in the device's inGroup and in the group's ownCamera,
    // so both caches have to follow the store.
    for (EditPTZDevice &entry : deviceEdits) {
        appLog(7, QStringLiteral("[%1] did=[%2]").arg(where).arg(entry.device.did));
        editCachedDevice(entry.editType, entry.device);
    }
    for (EditPTZGroup &entry : groupEdits) {
        appLog(7, QStringLiteral("[%1] gid=[%2]").arg(where).arg(entry.group.gid));
        editCachedGroup(entry.editType, entry.group);
    }
    return true;
}

// ======== Accounts ========

void MainPageSetupRequests::handleSetupAccountChange(MsgStruct requestMsg)
{
    const QString where = QStringLiteral("DialogMainPage::handleSetupAccountChange");
    auto *data = static_cast<PTZAccount *>(requestMsg.data);
    PTZAccount account = *data;
    const int sub = requestMsg.subMsgType;
    // Captures by reference, so a line logged after a store attempt shows the account as that call
    // left it.
    const auto line = [&](const QString &format) {
        return format.arg(where).arg(account.aid).arg(account.userName).arg(sub);
    };
    appLog(7, line(QStringLiteral("[%1]modify accouunt aid=[%2] name=[%3] editType=[%4] ")));

    bool result = false;
    QString errorMsg;
    switch (sub) {
    case EditAdd:
        result = dataHandler && dataHandler->addAccount(account);
        if (!result) {
            appLog(3, line(QStringLiteral("[%1]Add accouunt Fail !aid=[%2] name=[%3] editType=[%4] ")));
            errorMsg = tr("Fetch database error.");
        }
        break;
    case EditModify:
        result = dataHandler && dataHandler->modifyAccount(account);
        if (!result) {
            appLog(3, line(QStringLiteral("[%1]Modify accouunt Fail !aid=[%2] name=[%3] editType=[%4] ")));
            errorMsg = tr("Fetch database error.");
        }
        break;
    case EditDelete:
        result = dataHandler && dataHandler->deleteAccount(account);
        if (!result) {
            appLog(7, line(QStringLiteral("[%1]Delete accouunt Fail !aid=[%2] name=[%3] editType=[%4] ")));
            errorMsg = tr("Delete User date Fail.");
        }
        break;
    default:
        appLog(7, QString());
        break;
    }
    if (result) {
        // The stored account (an added one with its aid) goes to the caches and back
        // into the request.
        PTZAccount stored = account;
        // A true result implies a data model, so no null test is needed. If the aid is not found,
        // the working copy serves instead.
        for (const PTZAccount &candidate : dataHandler->getPTZAccountList()) {
            if (candidate.aid == account.aid) {
                stored = candidate;
                break;
            }
        }
        // After a delete the caches and the notice get the record that was asked to go, whatever
        // the search found.
        if (sub == EditDelete)
            stored = account;
        editCachedAccount(EditType(sub), stored);
        msgUtil.postAccount(MsgPoster::MainPage, MsgKind::AccountEdit, sub, stored);
        *data = stored;
    }
    emit replySetupDataChangeResult(requestMsg, result, errorMsg);
}
