// The main page's data side: the page's copies and their edits, the bus notices
// that keep them current, discovery and CGI device information and the log-in
// correction. Log lines keep the page's names: they are the page's events.
//
// The copies are a PageLists: each list's lock is held only while it is copied
// or changed, never while a function here calls out.
#include "MainPageData.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CgiFunctionType.h>
#include <CgiUtil.h>
#include <ConflictIPHandler.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <GroupDeviceInfo.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <RecordingFileHandler.h>
#include <UtilitySearch.h>

#include <atomic>

namespace {
// Process-wide tally of correctDeviceDataAtLogin calls, shared by all MainPageData objects. Being
// atomic, it can be raised on one thread and read by correctionCount on another without a lock.
std::atomic<int> corrections{0};

// Names a device status for the log: 1 is On, 2 is Standby, and any other number, 0 and negative
// ones included, reads Off.
QString statusName(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("On");
    case 2:
        return QStringLiteral("Standby");
    default:
        return QStringLiteral("Off");
    }
}

// The ids of a "," separated list, empty and non-numeric parts skipped, first
// occurrence kept.
QList<int> idList(const QString &text)
{
    QList<int> ids;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // toInt clears ok for text that is not a whole number or does not fit an int. So "3,
        // x,,3,0" gives 3 and 0: the zero is kept, and callers for whom gid 0 is no real group
        // have to skip it themselves.
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

// Splits a stored member list into trimmed, non-blank entries. Unlike idList it keeps entries that
// are not numbers and keeps duplicates, so a rewritten list does not silently lose an entry it
// cannot read: " 4, ,4,x" gives 4, 4 and x.
QStringList memberParts(const QString &ownCamera)
{
    QStringList parts;
    for (const QString &part : ownCamera.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts;
}

// ownCamera with did appended once (duplicates removed first).
QString withMember(const QString &ownCamera, int did)
{
    // The list is rewritten in its own order with spaces gone: "7, 3,7" with did 3 becomes "7,3",
    // and with did 5 it becomes "7,3,5". Entries are compared as text, so "03" is not the same
    // member as 3.
    QStringList parts = memberParts(ownCamera);
    parts.removeDuplicates();
    const QString id = QString::number(did);
    if (!parts.contains(id))
        parts.append(id);
    return parts.join(QLatin1Char(','));
}

// ownCamera without did. Every occurrence goes: a list stored with the did twice
// would otherwise keep a deleted or departed device as a member.
QString withoutMember(const QString &ownCamera, int did)
{
    // "3,5,3" without 3 becomes "5", and without 5 it becomes "3", because other duplicates are
    // dropped too. Taking out the last member leaves an empty string.
    QStringList parts = memberParts(ownCamera);
    parts.removeAll(QString::number(did));
    parts.removeDuplicates();
    return parts.join(QLatin1Char(','));
}

// Compares whole entries, so did 1 is not found in "11,21", where a plain substring search would
// report a false member.
bool holdsMember(const QString &ownCamera, int did)
{
    return memberParts(ownCamera).contains(QString::number(did));
}

// Name of the authorization state for log lines. A state other than success or fail reads as
// unknown, so a new state would need its own case here to show up in the log.
QString authName(const PTZDevice &device)
{
    switch (device.getAuthStatus()) {
    case DEVICE_AUTH_SUCCESS:
        return QStringLiteral("DEVICE_AUTH_SUCCESS");
    case DEVICE_AUTH_FAIL:
        return QStringLiteral("DEVICE_AUTH_FAIL");
    default:
        return QStringLiteral("DEVICE_AUTH_UNKNOW");
    }
}

// One-line device summary used for the old and new states in isNeedToUpdateCgiDeviceInfo and for a
// failed update, so those lines can be compared field by field. The conflict flag prints as 1 or
// 0.
QString deviceLine(const PTZDevice &device)
{
    return logText(QStringLiteral("did=[%1] IP=[%2] MAC=[%3] model=[%4] FWVer=[%5] conflict=[%6]"),
                   device.did, device.cameraIP, device.cameraMAC, device.cameraModel, device.firmwareVer,
                   device.isIPConflict ? 1 : 0);
}
} // namespace

// ---- Page caches ----

MainPageData::MainPageData(DataHandler *dataHandler, PageHooks hooks, QObject *parent)
    : QObject(parent), dataHandler(dataHandler), hooks(std::move(hooks))
{
}

MainPageData::~MainPageData() = default;

// The hook is asked anew at each call, so a log-out that begins between two notices stops the
// second one. With no hook set, the page counts as running.
bool MainPageData::stopped() const
{
    return hooks.isStopped && hooks.isStopped();
}

// Fetched through the hook at each use instead of being stored here. The result is null when the
// hook is unset or has nothing to give, so callers test it before sending.
CgiUtil *MainPageData::cgi() const
{
    return hooks.cgiUtil ? hooks.cgiUtil() : nullptr;
}

// Null under the same conditions as cgi(); the address conflict steps are then skipped while the
// rest of the notice is still handled.
ConflictIPHandler *MainPageData::conflicts() const
{
    return hooks.conflictIPHandler ? hooks.conflictIPHandler() : nullptr;
}

// Null under the same conditions as cgi(). Take it into a local when several calls follow, as
// handleDeviceNotice does, so that they all go to the same monitor.
DeviceMonitor *MainPageData::deviceMonitor() const
{
    return hooks.monitor ? hooks.monitor() : nullptr;
}

// Fills the page's copies from the data model. Without a DataHandler it returns early and the
// copies stay as they were, so they are not emptied by a failed start.
void MainPageData::initPageData()
{
    if (!dataHandler)
        return;
    // An administrator's log-in starts from the stored state. An ordinary
    // user's log-in leaves the data model whole (schedules, notifications and
    // conflict checks keep seeing every device); only the page's copies are
    // narrowed to what the account may see: its own account, its groups and
    // their devices plus its own cameras.
    const PTZAccount current = dataHandler->getCurrentAccount();
    // The reload has to come before the four view lists are read below; read earlier, they would
    // carry the state from before the reload into the page's copies.
    if (current.isAdmin())
        dataHandler->reloadAndRefresh();
    const QList<PTZAccount> accounts = dataHandler->getViewAccountList();
    // Read again instead of reusing current, which was copied before a possible reload and may no
    // longer match the stored account.
    const PTZAccount login = dataHandler->getCurrentAccount();
    const DeviceList devices = dataHandler->getViewDeviceList();
    const QList<PTZGroup> groups = dataHandler->getViewGroupList();
    // All four values go in with one call, after the last read from the DataHandler, so no list is
    // replaced while another is still being fetched.
    lists.setAll(accounts, login, devices, groups);
    appLog(7, QStringLiteral(
                  "DialogMainPage::initPageData ; account [%1] type %2 accounts %3 devices %4 groups %5")
                  .arg(HeldFolder::printableName(login.userName), QString::number(login.type),
                       QString::number(accounts.size()), QString::number(devices.size()),
                       QString::number(groups.size())));
}

// Hands out a copy, like the three list and account getters below. A caller can walk it while
// edits arrive, but it does not follow them and must be fetched again to see them.
QList<PTZAccount> MainPageData::getAccountList() const
{
    return lists.accounts();
}

PTZAccount MainPageData::getLoginAccount() const
{
    return lists.loginAccount();
}

DeviceList MainPageData::getDeviceList() const
{
    return lists.devices();
}

QList<PTZGroup> MainPageData::getGroupList() const
{
    return lists.groups();
}

// Looks up one device by did. The result says whether out was filled, so callers test it before
// they read out.
bool MainPageData::getDevice(int did, PTZDevice &out) const
{
    return lists.device(did, out);
}

// Group counterpart of getDevice: out is meaningful only when the result is true.
bool MainPageData::getGroup(int gid, PTZGroup &out) const
{
    return lists.group(gid, out);
}

// ---- Cache edits ----

void MainPageData::modifyAccountData(EditType editType, PTZAccount &account)
{
    const char *name = "DialogMainPage::modifyAccountData";
    appLog(7, logText(QStringLiteral("[%1]modify account aid=[%2]userName=[%3]"), QLatin1String(name),
                      account.aid, HeldFolder::printableName(account.userName)));
    // The edit itself runs here, as the argument of listEditWarning, so the list is already
    // changed when the warning is chosen. The two texts cover an account that was already there
    // and one that was not found. An empty result means there is nothing to report.
    const QString warning = listEditWarning(
        lists.editAccount(editType, account),
        QStringLiteral("[%1] Account existed editType=[%2],aid=[%3] userName=[%4]userType=[%5]"),
        QStringLiteral("[%1] No Account existed editType=[%2],aid=[%3] userName=[%4]userType=[%5]"));
    if (!warning.isEmpty())
        appLog(3, logText(warning, QLatin1String(name), int(editType), account.aid,
                          HeldFolder::printableName(account.userName), account.type));
    // Sent whether or not the edit gave a warning, and after the list was changed, so a receiver
    // that reads the page's accounts sees the new state.
    emit accountEdited(editType, account);
    // A deletion stops here: the log-in account's own copy is not touched by it, and
    // loginAccountChanged is not sent.
    if (editType == EditDelete)
        return;
    // followLoginAccount decides whether this edit concerns the logged-in account; only then is
    // the second signal sent, after accountEdited.
    if (lists.followLoginAccount(account))
        emit loginAccountChanged(account);
}

// Changes the page's copy of one device and tells the view. Nothing is written to the database
// here: callers in this class that own a change store it first and call this only when that
// succeeded.
void MainPageData::modifyDeviceData(EditType editType, PTZDevice &device)
{
    const char *name = "DialogMainPage::modifyDeviceData";
    appLog(7, logText(QStringLiteral("[%1]add device did=[%2]IP=[%3]MAC=[%4]"), QLatin1String(name),
                      device.did, device.cameraIP, HeldFolder::printableName(device.cameraMAC)));
    PTZDevice before;
    // The old record has to be taken before editDevice replaces it, or the monitor could not
    // compare the old address with the new one. known stays false for an add, for a delete, and
    // for a modify of a device the page does not hold; an add therefore passes null as the earlier
    // state.
    const bool known = editType == EditModify && getDevice(device.did, before);
    const QString warning =
        listEditWarning(lists.editDevice(editType, device),
                        QStringLiteral("[%1] device existed editType=[%2],did=[%3] IP=[%4]MAC=[%5]"),
                        QStringLiteral("[%1] No dvice existed editType=[%2],did=[%3] IP=[%4]MAC=[%5]"));
    if (!warning.isEmpty())
        appLog(3, logText(warning, QLatin1String(name), int(editType), device.did, device.cameraIP,
                          HeldFolder::printableName(device.cameraMAC)));
    // A camera added, or now at another address, is not shown off before it
    // was asked there (the view learns of it after this).
    if ((editType == EditAdd || known) && deviceMonitor())
        deviceMonitor()->awaitPowerAtNewAddress(device, known ? &before : nullptr);
    emit deviceEdited(editType, device);
}

// Same course as modifyDeviceData without the monitor step: edit the copy, log a warning if the
// edit gave one, then send groupEdited in either case.
void MainPageData::modifyGroupData(EditType editType, PTZGroup &group)
{
    const char *name = "DialogMainPage::modifyGroupData";
    appLog(7, logText(QStringLiteral("[%1]modify group gid=[%2]name=[%3]"), QLatin1String(name), group.gid,
                      HeldFolder::printableName(group.groupName)));
    const QString warning =
        listEditWarning(lists.editGroup(editType, group),
                        QStringLiteral("[%1] Group existed editType=[%2],gid=[%3] groupName=[%4]"),
                        QStringLiteral("[%1] No Group existed editType=[%2],gid=[%3] groupName=[%4]"));
    if (!warning.isEmpty())
        appLog(3, logText(warning, QLatin1String(name), int(editType), group.gid,
                          HeldFolder::printableName(group.groupName)));
    emit groupEdited(editType, group);
}

// Takes the list by value because modifyDeviceData needs a device it may change; the caller's list
// stays as it is. Devices are edited one after the other, and each sends its own deviceEdited.
void MainPageData::updateDevicesData(DeviceList devices)
{
    for (PTZDevice &device : devices)
        modifyDeviceData(EditModify, device);
}

// Works out which order, group and account edits follow from a device edit and appends them to the
// three lists. It neither clears those lists nor applies anything. Call it before the page's copy
// of the device changes: a modify is compared with the cached inGroup, and against an updated copy
// it would find no difference.
void MainPageData::prepareMoidfyDeviceRelatedData(MsgStruct requestMsg, EditGroupDeviceInfoList &orderEdits,
                                                  EditPTZGroupList &groupEdits,
                                                  EditPTZAccountList &accountEdits)
{
    if (!requestMsg.data) {
        appLog(2, "DialogMainPage::prepareMoidfyDeviceRelatedData ; request without a device");
        return;
    }
    const PTZDevice device = *static_cast<const PTZDevice *>(requestMsg.data);
    const int did = device.did;
    const QList<int> requested = idList(device.inGroup);
    QList<PTZGroup> groups = getGroupList();
    // Queues one change of the device's place in the order of a gid. Gid 0 gets an order entry
    // when a device is added or deleted, but no group edit goes with it.
    const auto addOrder = [&](int gid, EditType type) {
        EditGroupDeviceInfo edit;
        edit.gid = gid;
        edit.did = did;
        edit.editType = type;
        orderEdits.append(edit);
    };
    // Changes the group inside the local groups list and queues a copy of the result, so a later
    // edit of the same group would build on the earlier one. A gid that is not in the list queues
    // no group edit.
    const auto editGroup = [&](int gid, bool join) {
        for (PTZGroup &group : groups) {
            if (group.gid != gid)
                continue;
            group.ownCamera = join ? withMember(group.ownCamera, did) : withoutMember(group.ownCamera, did);
            EditPTZGroup edit;
            edit.group = group;
            edit.editType = EditModify;
            groupEdits.append(edit);
            return;
        }
    };

    switch (requestMsg.subMsgType) {
    // Adding did 9 with inGroup "0,2,5" queues order adds for gids 0, 2 and 5, and edits of groups
    // 2 and 5 that gain member 9. Gid 0 is queued once up front, so the loop skips it.
    case EditAdd:
        addOrder(0, EditAdd);
        for (int gid : requested) {
            if (gid == 0)
                continue;
            addOrder(gid, EditAdd);
            editGroup(gid, true);
        }
        break;
    // Only the difference between the cached and the requested groups is queued. With cached "1,2"
    // and requested "2,4", group 4 gains the device and group 1 loses it, while group 2 and the
    // gid 0 order stay untouched. A device missing from the cache has nothing to compare with and
    // queues nothing.
    case EditModify: {
        PTZDevice cached;
        if (!getDevice(did, cached))
            break;
        const QList<int> previous = idList(cached.inGroup);
        for (int gid : requested) {
            if (gid == 0 || previous.contains(gid))
                continue;
            addOrder(gid, EditAdd);
            editGroup(gid, true);
        }
        for (int gid : previous) {
            if (gid == 0 || requested.contains(gid))
                continue;
            addOrder(gid, EditDelete);
            editGroup(gid, false);
        }
        break;
    }
    // Two sources are used on purpose of completeness: order entries follow the device's cached
    // inGroup, while group edits follow each group's own member list. A group that still names the
    // device is thus corrected even when inGroup does not mention it.
    case EditDelete: {
        addOrder(0, EditDelete);
        PTZDevice cached;
        if (getDevice(did, cached)) {
            for (int gid : idList(cached.inGroup)) {
                if (gid != 0)
                    addOrder(gid, EditDelete);
            }
        }
        for (PTZGroup &group : groups) {
            if (!holdsMember(group.ownCamera, did))
                continue;
            group.ownCamera = withoutMember(group.ownCamera, did);
            EditPTZGroup edit;
            edit.group = group;
            edit.editType = EditModify;
            groupEdits.append(edit);
        }
        // Accounts carry their own camera lists, which would otherwise keep naming the deleted
        // device. Each account is copied in the loop because the list is const, and only accounts
        // that hold the did are queued.
        const QList<PTZAccount> accounts = getAccountList();
        for (PTZAccount account : accounts) {
            if (!holdsMember(account.ownCamera, did))
                continue;
            account.ownCamera = withoutMember(account.ownCamera, did);
            EditPTZAccount edit;
            edit.account = account;
            edit.editType = EditModify;
            accountEdits.append(edit);
        }
        break;
    }
    // An unknown edit type is logged and leaves the three lists as the caller passed them.
    default:
        appLog(3, QStringLiteral(
                      "DialogMainPage::prepareMoidfyDeviceRelatedData ; unknown edit type %1 did=[%2]")
                      .arg(requestMsg.subMsgType)
                      .arg(did));
        break;
    }
    appLog(7,
           QStringLiteral("DialogMainPage::prepareMoidfyDeviceRelatedData ; did=[%1] editType=[%2] orders %3 "
                          "groups %4 accounts %5")
               .arg(did)
               .arg(requestMsg.subMsgType)
               .arg(orderEdits.size())
               .arg(groupEdits.size())
               .arg(accountEdits.size()));
}

// ---- Bus notices ----

void MainPageData::handleMsgStructNotify(MsgStruct &msgData)
{
    const char *name = "DialogMainPage::handleMsgStructNotify";
    // From the start of the log-out (and while the page goes) nothing reaches
    // the caches; the message is not even acquired.
    if (stopped())
        return;
    // From a successful accquireData on, control has to reach the releaseData at the end. The
    // handlers called below return to this function for that reason; a return added inside the
    // switch would leave the message acquired.
    MsgHandler *msgHandler = hooks.msgHandler ? hooks.msgHandler() : nullptr;
    if (!msgHandler || !msgHandler->accquireData(msgData.msgId)) {
        appLogFormat(2, "%s ; msgHandler->accquireData(%d) false !!", name, msgData.msgId);
        return;
    }
    appLog(7, QStringLiteral("%1 msgType %2 subMsgType %3")
                  .arg(QLatin1String(name))
                  .arg(msgData.msgType)
                  .arg(msgData.subMsgType));
    // A message without data is not dispatched, since the handlers dereference the pointer at
    // once, but it is still released below.
    if (!msgData.data) {
        appLog(2, QStringLiteral("%1 ; message %2 without data").arg(QLatin1String(name)).arg(msgData.msgId));
    } else {
        // The kind decides what data is cast to: a PTZDevice for DeviceEdit and DeviceState, a
        // PTZGroup, a PTZAccount, a list of GroupDeviceInfo for GroupDevices and an int for
        // GroupOrder. A poster using another type under one of these kinds would have its memory
        // misread. Other kinds are ignored and released.
        switch (msgData.msgType) {
        case MsgKind::DeviceEdit:
            handleDeviceNotice(msgData);
            break;
        case MsgKind::GroupEdit:
            handleGroupNotice(msgData);
            break;
        case MsgKind::DeviceState:
            handleDeviceMaskNotice(msgData);
            break;
        case MsgKind::AccountEdit:
            handleAccountNotice(msgData);
            break;
        case MsgKind::GroupDevices:
            handleGroupDevicesNotice(msgData);
            break;
        case MsgKind::GroupOrder:
            handleGroupOrderNotice(msgData);
            break;
        default:
            break;
        }
    }
    appLogFormat(7, "%s msgHandler->releaseData %d", name, msgData.msgId);
    msgHandler->releaseData(msgData.msgId);
}

void MainPageData::handleGroupNotice(const MsgStruct &msgData)
{
    // Copied because modifyGroupData takes a group it may change, while the message's data is
    // const here and is released after the handler returns.
    PTZGroup group = *static_cast<const PTZGroup *>(msgData.data);
    const int editType = msgData.subMsgType;
    // A notice posted under the page's own name is not applied to the copies again; the view hooks
    // below still run for it.
    if (msgData.wndUid != MsgPoster::MainPage)
        modifyGroupData(EditType(editType), group);
    QString text;
    // The log text is set only when the hook exists and returns true, so an edit the view did not
    // take leaves no GroupChange line. The group tables are rebuilt either way.
    if (hooks.showGroupEdit && hooks.showGroupEdit(editType, group)) {
        switch (editType) {
        case EditAdd:
            text = QStringLiteral("GroupChange (Add)");
            break;
        case EditModify:
            text = QStringLiteral("GroupChange (Modify)");
            break;
        case EditDelete:
            text = QStringLiteral("GroupChange (Delete)");
            break;
        default:
            break;
        }
    }
    if (!text.isEmpty())
        appLog(4, text + QStringLiteral("gid=[%1],GroupName=[%2]")
                             .arg(group.gid)
                             .arg(HeldFolder::printableName(group.groupName)));
    if (hooks.rebuildGroupTables)
        hooks.rebuildGroupTables();
}

// Handles a device that was added, modified or deleted: first the page's copy, then the views and
// the recording handler, then the queries the new state calls for. The order lets a hook that
// reads the page's devices find the new state.
void MainPageData::handleDeviceNotice(const MsgStruct &msgData)
{
    const char *name = "DialogMainPage::handleMsgStructNotify";
    PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
    const int editType = msgData.subMsgType;
    appLog(4, QStringLiteral("%1 DeviceChange msgType %2 subMsgType %3")
                  .arg(QLatin1String(name))
                  .arg(msgData.msgType)
                  .arg(editType));
    // The camera's password never reaches a log line.
    appLog(4, logText(
                  QStringLiteral("%1 DeviceChange did=[%2] IP=[%3] hostName=[%14] MAC=[%11] name=[%10] "
                                 "port=[%4] account=[%5] pw=[%6] remark=[%7] status=[%8] auth=[%9] "
                                 "model=[%12] FWVer=[%13]"),
                  QLatin1String(name), device.did, device.cameraIP, device.port, device.loginAccount,
                  QStringLiteral("***"), HeldFolder::printableName(device.remark), statusName(device.status),
                  authName(device), HeldFolder::printableName(device.cameraName),
                  HeldFolder::printableName(device.cameraMAC), HeldFolder::printableName(device.cameraModel),
                  HeldFolder::printableName(device.firmwareVer), HeldFolder::printableName(device.hostName)));

    // The page edits its copy before it posts, as correctDeviceDataAtLogin shows, so its own
    // notices skip this step. Applied again, the same edit would send deviceEdited twice.
    if (msgData.wndUid != MsgPoster::MainPage)
        modifyDeviceData(EditType(editType), device);

    if (hooks.showDeviceEdit)
        hooks.showDeviceEdit(editType, device);
    RecordingFileHandler *recordingFileHandler =
        hooks.recordingFileHandler ? hooks.recordingFileHandler() : nullptr;
    if (recordingFileHandler)
        recordingFileHandler->handleDeviceListChange(editType, device);
    if (hooks.refreshCameraSelector)
        hooks.refreshCameraSelector();
    DeviceMonitor *monitor = deviceMonitor();
    CgiUtil *cgiUtil = cgi();

    // The device information request is only noted here and sent at the very end, after the hooks
    // have been told of the edit.
    bool askDeviceInfo = false;
    // A device that leaves may have been one side of an address conflict, so the conflicts are
    // queried again. No request goes to the deleted device itself.
    if (editType == EditDelete) {
        appLog(4, "queryIPConflictTimer start!");
        if (monitor)
            monitor->queueIpConflictQuery();
    } else if (editType == EditAdd || editType == EditModify) {
        // A device reached by host name has its name looked up first and is then asked for its
        // information. With an empty host name neither happens. A device in IP mode takes the
        // other branch, which checks it at its address.
        if (device.hostNameType != USE_IP_MODE) {
            if (!device.hostName.isEmpty()) {
                if (monitor)
                    monitor->handleLookupHost(uint(device.did));
                askDeviceInfo = true;
            }
        } else {
            // An NDI source answers no VISCA power inquiry: asking it would
            // mark it silent every cycle.
            if (monitor && !device.isNdiSource())
                monitor->sendViscaOnlineCheckingCmdNoAddOfflineCount(device.cameraIP);
            // While the device setup page is being entered, the search merge and the authorization
            // query are held back; the setup row is still reported below.
            if (!(hooks.isEnteringSetupDevicePage && hooks.isEnteringSetupDevicePage())) {
                if (monitor)
                    monitor->beginUpdateUtilSearchListToPtzData(uint(device.did));
                PTZDevice cached;
                // From here on the page's copy replaces the notice's device, so the conflict test
                // and the row hooks below use what the page holds. If the device is not in the
                // copy, the notice's values stay in use and no authorization query is sent.
                if (getDevice(device.did, cached)) {
                    device = cached;
                    if (cgiUtil && !device.isIPConflict)
                        cgiUtil->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
                }
            }
            if (hooks.setupRowChanged)
                hooks.setupRowChanged(device.isIPConflict ? 0 : device.did);
        }
    }
    // Only an add or a delete changes which devices the group tables can list, so a modify does
    // not rebuild them and updates just its management row.
    if ((editType == EditAdd || editType == EditDelete) && hooks.rebuildGroupTables)
        hooks.rebuildGroupTables();
    if (editType == EditModify && hooks.managementRowChanged)
        hooks.managementRowChanged(device);
    if (askDeviceInfo && cgiUtil)
        cgiUtil->sendGetDeviceInfoList(DeviceList{device});
}

// Handles a state change of one device. Here subMsgType is a set of DeviceChangeList bits, not an
// edit type, so one notice can report several changes at once.
void MainPageData::handleDeviceMaskNotice(const MsgStruct &msgData)
{
    const char *name = "DialogMainPage::handleMsgStructNotify";
    PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
    const int mask = msgData.subMsgType;
    // The mask is logged in three bases: 10 appears as 10, a and 1010. The cast to uint keeps a
    // negative value from printing with a minus sign in the last two.
    const QString detail = QStringLiteral("detail (did:[%1]) (mask:[%2]) (mask(Hex):[%3]) (mask(Bit):[%4])")
                               .arg(device.did)
                               .arg(mask)
                               .arg(QString::number(uint(mask), 16), QString::number(uint(mask), 2));
    appLog(7, QStringLiteral("%1 DeviceChangeByMask msgType %2 subMsgType %3 %4")
                  .arg(QLatin1String(name))
                  .arg(msgData.msgType)
                  .arg(mask)
                  .arg(detail));
    // A successful authorization asks for the stream type below: until it is
    // known the camera's tile waits instead of blaming its video mode.
    if ((mask & DeviceChangeList::ChangeAuth) && device.getAuthStatus() == DEVICE_AUTH_SUCCESS &&
        deviceMonitor())
        deviceMonitor()->awaitStreamMode(device);
    if (hooks.showDeviceMask)
        hooks.showDeviceMask(device, uint(mask));

    // The bit tests below mostly just raise these flags, and the work follows once all bits are
    // read. A mask with both an address and a model change therefore sends one authorization
    // query, not two.
    bool setupRow = false;
    bool managementRow = false;
    bool authQuery = false;
    bool authSucceeded = false;
    bool deviceInfo = false;
    bool conflictUpdate = false;
    bool lanCheck = false;
    bool conflictDialog = false;
    QString text;
    const QString statusFragment =
        QStringLiteral("DeviceChangeByMask status=[%1,%2]").arg(device.statusText()).arg(device.status);
    // A new address makes both the authorization and the conflict map out of date. An address that
    // became empty also asks the conflict update for its LAN check.
    if (mask & DeviceChangeList::ChangeCameraIP) {
        setupRow = managementRow = authQuery = conflictUpdate = true;
        if (device.cameraIP.isEmpty())
            lanCheck = true;
    }
    if (mask & DeviceChangeList::ChangeHostNameType) {
        setupRow = managementRow = true;
        if (device.hostNameType == HOST_NAME_SUCCESS)
            deviceInfo = true;
    }
    if (mask & DeviceChangeList::ChangeCameraMAC)
        text += QStringLiteral(" MAC change MAC=[%1]").arg(HeldFolder::printableName(device.cameraMAC));
    if (mask & DeviceChangeList::ChangeFirmwareVer) {
        text +=
            QStringLiteral(" Firmware_Change FWVer=[%1]").arg(HeldFolder::printableName(device.firmwareVer));
        managementRow = true;
    }
    if (mask & DeviceChangeList::ChangeCameraModel) {
        text +=
            QStringLiteral(" ModelName_Change mode=[%1]").arg(HeldFolder::printableName(device.cameraModel));
        setupRow = authQuery = true;
    }
    // Only status 1 leads to queries; standby and off merely refresh the rows. A device that came
    // on and has a host name is also asked for its information.
    if (mask & DeviceChangeList::ChangeStatus) {
        text += statusFragment;
        setupRow = managementRow = true;
        if (device.status == 1) {
            authQuery = conflictUpdate = lanCheck = true;
            if (!device.hostName.isEmpty())
                deviceInfo = true;
        }
    }
    if (mask & DeviceChangeList::ChangeNdiErrorCode) {
        text += statusFragment;
        setupRow = true;
    }
    // Success marks the stream and NDI queries to be sent further down, while the authorised hook
    // and the frame rate query run right here, before the page's copy is updated. Among the
    // failures, only error code 403 asks for the device information again.
    if (mask & DeviceChangeList::ChangeAuth) {
        text += QStringLiteral(" Author_Change auth=[%1]").arg(device.authStatusText());
        text += QStringLiteral(" getAuthErrorCode=[%1]").arg(device.getAuthErrorCode());
        setupRow = true;
        if (device.getAuthStatus() == DEVICE_AUTH_SUCCESS) {
            authSucceeded = true;
            if (hooks.showAuthorised)
                hooks.showAuthorised(device.did);
            if (RecordingFileHandler *recordingFileHandler =
                    hooks.recordingFileHandler ? hooks.recordingFileHandler() : nullptr)
                recordingFileHandler->queryFrameRateInfoByDid(device.did);
        } else if (device.getAuthErrorCode() == 403) {
            deviceInfo = true;
        }
    }
    if (mask & DeviceChangeList::ChangeUpdateExeTime) {
        text += QStringLiteral(" UpdateExe_Change=[%1]").arg(device.lastUpdateExeTime);
        managementRow = true;
    }
    if (mask & DeviceChangeList::ChangeUpdateDoneTime) {
        text += QStringLiteral(" UpdateDone_Change=[%1]").arg(device.lastUpdateDoneTime);
        managementRow = true;
    }
    if (mask & DeviceChangeList::ChangeStreamStatus) {
        text += QStringLiteral(" StreamMode_Change=[%1]").arg(device.streamTypeText());
        setupRow = true;
    }
    // The authorization query is noted for both directions of the change, but the conflict test
    // before sending drops it while the conflict lasts. In effect it goes out only when the
    // conflict has ended.
    if (mask & DeviceChangeList::ChangeIPConflict) {
        text += QStringLiteral(" IPConflict_Change=[%1]").arg(device.isIPConflict ? 1 : 0);
        setupRow = managementRow = authQuery = true;
        if (device.isIPConflict)
            conflictDialog = true;
    }

    if (msgData.wndUid != MsgPoster::MainPage) {
        // A notice for a device the page does not hold changes no cache entry.
        PTZDevice cached;
        // The copy is updated before the row hooks below run, so a hook that reads the page's
        // devices sees the values of this notice.
        if (getDevice(device.did, cached))
            modifyDeviceData(EditModify, device);
        else
            appLog(3, QStringLiteral("%1 ; DeviceChangeByMask for unknown did=[%2] mask=[%3]")
                          .arg(QLatin1String(name))
                          .arg(device.did)
                          .arg(mask));
    }
    if (managementRow && hooks.managementRowChanged)
        hooks.managementRowChanged(device);
    if (setupRow && hooks.setupRowChanged)
        hooks.setupRowChanged(device.did);
    CgiUtil *cgiUtil = cgi();
    ConflictIPHandler *conflictIPHandler = conflicts();
    // The page's own queries never go to a device with an address conflict.
    if (cgiUtil && !device.isIPConflict) {
        if (authQuery)
            cgiUtil->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
        // The stream mode answer is what the awaitStreamMode call above waits for; the two belong
        // together, and dropping this request would leave the camera's tile waiting.
        if (authSucceeded) {
            cgiUtil->sendCgiRequest(CGI_GET_STREAM_MODE, device, false);
            cgiUtil->sendCgiRequest(CGI_GET_NDI_INFO, device, false);
        }
    }
    if (deviceInfo && cgiUtil)
        cgiUtil->sendGetDeviceInfoList(DeviceList{device});
    // During an import the conflict map is left alone, even if the address or status bit is set.
    // lanCheck is true only for an empty new address or a device that came on.
    if (conflictUpdate && conflictIPHandler && !(hooks.isImporting && hooks.isImporting()))
        conflictIPHandler->updateConflictIPMap(device.did, lanCheck);
    // Comes after the map update, so the list shown includes what this notice changed there. An
    // empty list opens nothing, although the device was reported as conflicting.
    if (conflictDialog && conflictIPHandler) {
        QList<QString> conflicts = conflictIPHandler->getConflictIPList();
        if (!conflicts.isEmpty())
            if (hooks.showConflicts)
                hooks.showConflicts(conflicts);
    }
    if (!text.isEmpty())
        appLog(4, QStringLiteral("DeviceChangeByMask did=[%1] ip=[%2] hostName=[%3]")
                          .arg(device.did)
                          .arg(device.cameraIP, HeldFolder::printableName(device.hostName)) +
                      text);
}

// Logs an account change and, for a modify, lets the page's log-in account follow it. The account
// list is not edited here, and the sender is not checked, so the page's own notices take the same
// path.
void MainPageData::handleAccountNotice(const MsgStruct &msgData)
{
    PTZAccount account = *static_cast<const PTZAccount *>(msgData.data);
    QString text;
    switch (msgData.subMsgType) {
    case EditAdd:
        text = QStringLiteral("AccountChange (Add)");
        break;
    case EditDelete:
        text = QStringLiteral("AccountChange (Delete)");
        break;
    case EditModify: {
        text = QStringLiteral("AccountChange (Modify)");
        if (lists.followLoginAccount(account))
            emit loginAccountChanged(account);
        break;
    }
    default:
        break;
    }
    if (!text.isEmpty())
        appLog(4, text + logText(QStringLiteral("aid=[%1],AccountName=[%2] email=[%3] type=[%4]"),
                                 account.aid, HeldFolder::printableName(account.userName),
                                 HeldFolder::printableName(account.email), account.type));
}

// Reports devices that joined or left groups, one hook call per pair, and rebuilds the group
// tables once after the last pair instead of once for each.
void MainPageData::handleGroupDevicesNotice(const MsgStruct &msgData)
{
    const QList<GroupDeviceInfo> pairs = *static_cast<const QList<GroupDeviceInfo> *>(msgData.data);
    if (hooks.refreshCameraSelector)
        hooks.refreshCameraSelector();
    QString text;
    if (msgData.subMsgType == EditAdd)
        text = QStringLiteral("GroupOwnDeviceChange (Add)");
    else if (msgData.subMsgType == EditDelete)
        text = QStringLiteral("GroupOwnDeviceChange (Delete)");
    for (const GroupDeviceInfo &pair : pairs) {
        PTZGroup group;
        PTZDevice device;
        // Names come from the DataHandler and not from the page's copies, which may be narrowed to
        // what the account can see. Without a DataHandler the pair is still reported, with
        // default-built records supplying the name and address.
        if (dataHandler) {
            dataHandler->getPTZGroupData(pair.gid, group);
            dataHandler->getPTZDeviceData(pair.did, device);
        }
        text += logText(QStringLiteral(" (Gid:[%1]GroupName=[%2] did:[%3]Ip=[%4])"), pair.gid,
                        HeldFolder::printableName(group.groupName), pair.did, device.cameraIP);
        if (hooks.showGroupDevice)
            hooks.showGroupDevice(msgData.subMsgType, pair.gid, pair.did);
    }
    if (hooks.rebuildGroupTables)
        hooks.rebuildGroupTables();
    // Pairs are added to the text for any edit type, so only add and delete have a heading but
    // another type still logs its pairs. No line is written when there is neither a heading nor a
    // pair.
    if (!text.isEmpty())
        appLog(4, text);
}

// The data is a bare gid, and no copy is changed: the new order is passed on to the view, which
// has to fetch what it needs.
void MainPageData::handleGroupOrderNotice(const MsgStruct &msgData)
{
    const int gid = *static_cast<const int *>(msgData.data);
    if (hooks.showGroupOrder)
        hooks.showGroupOrder(msgData.subMsgType, gid);
}

// A full refresh: online check, merge of the search results, then CGI requests.
// updateUtilSearchListToPtzData does the same without the online check.
void MainPageData::handleDeviceUpdate()
{
    if (stopped())
        return;
    if (DeviceMonitor *monitor = deviceMonitor()) {
        monitor->sendCheckingOnlineCmd(false);
        monitor->beginUpdateUtilSearchListToPtzData(0);
    }
    sendCgiDeviceInfoCmd();
}

// ---- Discovery and CGI device information ----

void MainPageData::updateUtilSearchListToPtzData()
{
    if (stopped())
        return;
    if (DeviceMonitor *monitor = deviceMonitor())
        monitor->beginUpdateUtilSearchListToPtzData(0);
    sendCgiDeviceInfoCmd();
}

// Picks the devices whose details have to be asked for over CGI, because the network search did
// not find them or their record is incomplete, and sends one request for the whole selection.
void MainPageData::sendCgiDeviceInfoCmd()
{
    const char *name = "DialogMainPage::sendCgiDeviceInfoCmd";
    if (hooks.isImporting && hooks.isImporting()) {
        appLog(7, QStringLiteral("%1 ; skipped while importing").arg(QLatin1String(name)));
        return;
    }
    UtilitySearch *utilitySearch = hooks.discovery ? hooks.discovery() : nullptr;
    QList<UtilitySearchCamInfo> found;
    // Without a search object the found list stays empty, so every device that is on or in standby
    // counts as not seen and is asked directly.
    if (utilitySearch)
        utilitySearch->getUtilitySearchCamInfoList(found);
    const DeviceList devices = getDeviceList();
    DeviceList requests;
    for (const PTZDevice &device : devices) {
        if (device.isHostNameInvalid())
            continue;
        if (device.status == 1 || device.status == 2) {
            const QString ip = Util::normalizeIP(device.cameraIP);
            const QString mac = Util::normalizeMac(device.cameraMAC);
            bool seen = false;
            for (const UtilitySearchCamInfo &entry : qAsConst(found)) {
                // Either a matching address or a matching MAC is enough. Both sides go through the
                // same normalizer, and an empty value is not compared, otherwise two blank MACs
                // would pass as the same camera.
                if ((!ip.isEmpty() && Util::normalizeIP(entry.ipAdr) == ip) ||
                    (!mac.isEmpty() && Util::normalizeMac(entry.mac) == mac)) {
                    seen = true;
                    break;
                }
            }
            // A device is left out only if the search saw it, its MAC, model and firmware version
            // are all filled in, and it is in IP mode. A seen camera with an empty firmware
            // version is therefore still asked, as is one reached by host name.
            if (seen && !device.cameraMAC.isEmpty() && !device.cameraModel.isEmpty() &&
                !device.firmwareVer.isEmpty() && device.hostNameType == USE_IP_MODE)
                continue;
            QString line =
                logText(QStringLiteral("DEVICE_STATUS_ON  not in utility cameraName[%1] IP[%2] Model[%3] "
                                       "firmwareVer=[%4](did=[%5])"),
                        HeldFolder::printableName(device.cameraName), device.cameraIP,
                        HeldFolder::printableName(device.cameraModel),
                        HeldFolder::printableName(device.firmwareVer), device.did);
            if (seen)
                line += QStringLiteral(" hostNameType=[%1]").arg(device.hostNameStatusText());
            appLog(7, line);
            // Only this branch, for status 1 or 2, adds to the request list. Devices that are off
            // are logged if their record is incomplete and are not asked.
            requests.append(device);
        } else if (device.cameraMAC.isEmpty() || device.cameraModel.isEmpty() ||
                   device.firmwareVer.isEmpty()) {
            appLog(7, logText(
                          QStringLiteral(
                              "DEVICE_STATUS_OFF cameraName[%1] IP[%2] Model[%3] firmwareVer=[%4](did=[%5])"),
                          HeldFolder::printableName(device.cameraName), device.cameraIP,
                          HeldFolder::printableName(device.cameraModel),
                          HeldFolder::printableName(device.firmwareVer), device.did));
        }
    }
    // Runs even when no device needs its information, so the authorization states are refreshed on
    // each pass that was not skipped for an import.
    if (DeviceMonitor *monitor = deviceMonitor())
        monitor->queryAuthorizationStatus(false, false);
    CgiUtil *cgiUtil = cgi();
    if (cgiUtil && !requests.isEmpty())
        cgiUtil->sendGetDeviceInfoList(requests);
}

QList<UtilitySearchCamInfo>
MainPageData::discoveryEntriesFor(QMultiMap<QString, UtilitySearchCamInfo> &entries, QString key)
{
    QList<UtilitySearchCamInfo> out;
    // Equal keys lie next to each other in a QMultiMap, so the walk starts at the first and ends
    // when the key changes. Values inserted last come first. A key that is absent gives an empty
    // list.
    for (auto it = entries.constFind(key); it != entries.cend() && it.key() == key; ++it)
        out.append(it.value());
    return out;
}

// Takes a camera's CGI answer into the records at its address: stores the dialect, fills in MAC,
// model and firmware version where the MAC fits, and reports a conflict if the answer belongs to
// none of them.
void MainPageData::receiveCgiDeviceInfo(PTZDevice device)
{
    const char *name = "DialogMainPage::receiveCgiDeviceInfo";
    if (!mainPageActive.load() || stopped() || !dataHandler || !dataHandler->getDBManager() ||
        (hooks.isEnteringSetupDevicePage && hooks.isEnteringSetupDevicePage()) || device.isNdiSource())
        return;
    ConflictIPHandler *conflictIPHandler = conflicts();
    const QString replyMac = Util::normalizeMac(device.cameraMAC);
    const int dialect = Util::getCgiDialect(device.cameraModel);
    // A reply whose MAC does not read as one tells the dialect only: compared
    // with it, every stored MAC would look foreign and the camera would be
    // reported as an address conflict.
    const bool macUsable = !replyMac.isEmpty();
    if (!macUsable)
        appLog(3,
               QStringLiteral("%1 ; did=[%2] ip=[%3] reply MAC [%4] is not a MAC; only the dialect is used")
                   .arg(QLatin1String(name))
                   .arg(device.did)
                   .arg(device.cameraIP, HeldFolder::printableName(device.cameraMAC)));

    const DeviceList cached = getDeviceList();
    bool atAddress = false;
    bool matched = false;
    bool updated = false;
    QList<int> mismatches;
    DeviceChangeList changes;
    // Records are found by address, not by the did in the reply, because several can share one
    // address and only the MAC tells which camera answered. The walk uses a copy, so the edits
    // made inside it cannot disturb it.
    for (const PTZDevice &entry : cached) {
        if (entry.cameraIP != device.cameraIP)
            continue;
        atAddress = true;
        PTZDevice oldDevice = entry;
        PTZDevice newDevice = entry;
        newDevice.isCheckedModel = dialect;
        // The database is written first and the page's copy follows only on success, so the two do
        // not drift apart. The dialect is stored even for a record whose MAC turns out not to
        // match.
        if (dataHandler->updatePTZDeviceModleChecked(entry.did, dialect))
            modifyDeviceData(EditModify, newDevice);
        else
            appLog(
                2,
                logText(
                    QStringLiteral(
                        "%1 ; did=[%2] ip=[%3] update updatePTZDeviceModleChecked fail isCheckedModel=[%4]"),
                    QLatin1String(name), entry.did, entry.cameraIP, dialect));
        if (!macUsable)
            continue;
        // The dialect has been dealt with above, so the old state is given the new value as well;
        // the comparison further down then reports only what the rest of the reply changed.
        oldDevice.isCheckedModel = newDevice.isCheckedModel;
        // A record without a stored MAC is not a mismatch: it adopts the MAC of the reply. One
        // with a different MAC is only noted here and keeps its data, since the answer came from
        // another camera.
        if (!entry.cameraMAC.isEmpty() && Util::normalizeMac(entry.cameraMAC) != replyMac) {
            mismatches.append(entry.did);
            continue;
        }
        if (!entry.cameraMAC.isEmpty())
            matched = true;
        newDevice.cameraMAC = replyMac;
        newDevice.firmwareVer = device.firmwareVer;
        newDevice.cameraModel = device.cameraModel;
        if (conflictIPHandler) {
            // The earlier CGI conflict has to be removed before isConflictDevice is asked, or the
            // entry just disproved could keep the device marked. What remains true afterwards
            // comes from other causes.
            conflictIPHandler->removeCgiConflictIPItem(entry.did, entry.cameraIP);
            newDevice.isIPConflict = conflictIPHandler->isConflictDevice(entry.did);
        }
        if (isNeedToUpdateCgiDeviceInfo(oldDevice, newDevice)) {
            if (dataHandler->updatePTZDeviceData(newDevice)) {
                // Only a stored change enters the list, so a failed update reaches neither the
                // page's copy nor the notice posted below.
                changes.compareDevice(oldDevice, newDevice);
                updated = true;
            } else {
                appLog(2, QStringLiteral("%1 ; updatePTZDeviceData failed %2")
                              .arg(QLatin1String(name), deviceLine(newDevice)));
            }
        }
    }
    if (!atAddress)
        return;
    // The copies are edited before the notice goes out under the page's name;
    // handleDeviceMaskNotice relies on that and skips its own cache edit for such a notice.
    if (!changes.isEmpty()) {
        updateDevicesData(changes.devices);
        msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
    }
    // A conflict is set only if no record at the address accounts for the answer. With dids 3 and
    // 4 sharing an address and the MAC matching 3, matched is true and 4 is not reported. updated
    // covers the record that had no MAC and has just adopted this one.
    if (!matched && !updated && !mismatches.isEmpty() && conflictIPHandler) {
        for (int did : qAsConst(mismatches)) {
            appLog(3, QStringLiteral("%1 ; did=[%2] ip=[%3] answered with MAC [%4]: CGI address conflict")
                          .arg(QLatin1String(name))
                          .arg(did)
                          .arg(device.cameraIP, replyMac));
            conflictIPHandler->setCgiConflictIPItem(did, device.cameraIP, replyMac);
        }
        QList<QString> conflicts = conflictIPHandler->getConflictIPList();
        if (!conflicts.isEmpty())
            if (hooks.showConflicts)
                hooks.showConflicts(conflicts);
    }
}

// Compares only MAC, firmware version, model and conflict flag, so a database write is saved when
// a camera repeats what is known. A field added to the reply handling has to be added here too, or
// its change alone would not be stored.
bool MainPageData::isNeedToUpdateCgiDeviceInfo(PTZDevice orgDevice, PTZDevice newDevice)
{
    const bool differs =
        orgDevice.cameraMAC != newDevice.cameraMAC || orgDevice.firmwareVer != newDevice.firmwareVer ||
        orgDevice.cameraModel != newDevice.cameraModel || orgDevice.isIPConflict != newDevice.isIPConflict;
    if (differs) {
        appLog(7, QStringLiteral("DialogMainPage::isNeedToUpdateCgiDeviceInfo ; old %1")
                      .arg(deviceLine(orgDevice)));
        appLog(7, QStringLiteral("DialogMainPage::isNeedToUpdateCgiDeviceInfo ; new %1")
                      .arg(deviceLine(newDevice)));
    }
    return differs;
}

// Handles a failed device information request by resetting the camera's stored dialect to 3, in
// the database first and then in the page's copy. Nothing else in the record changes.
void MainPageData::receiveCgiDeviceInfoError(PTZDevice device)
{
    const char *name = "DialogMainPage::receiveCgiDeviceInfoError";
    if (stopped() || !dataHandler)
        return;
    PTZDevice cached;
    if (!getDevice(device.did, cached)) {
        appLog(2, QStringLiteral("%1 ; did=[%2] ip=[%3] not in the page's devices")
                      .arg(QLatin1String(name))
                      .arg(device.did)
                      .arg(device.cameraIP));
        return;
    }
    // The dialect that failed is forgotten, so the next request tries them all.
    if (cached.isCheckedModel == 3 || cached.isCheckedModel != Util::getCgiDialect(device.cameraModel))
        return;
    cached.isCheckedModel = 3;
    if (dataHandler->updatePTZDeviceModleChecked(cached.did, 3))
        modifyDeviceData(EditModify, cached);
    else
        appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3]")
                          .arg(QLatin1String(name))
                          .arg(cached.did)
                          .arg(cached.cameraIP) +
                      QStringLiteral("update updatePTZDeviceModleChecked fail isCheckedModel=[%1]").arg(3));
}

// ---- Log-in correction ----

void MainPageData::correctDeviceDataAtLogin()
{
    const char *name = "DialogMainPage::correctDeviceDataAtLogin";
    // Counted before the DataHandler is checked, so the tally is of calls, not of devices
    // corrected.
    ++corrections;
    if (!dataHandler)
        return;
    appLog(4, QStringLiteral("%1 All Device Data:").arg(QLatin1String(name)));
    const DeviceList devices = getDeviceList();
    DeviceList corrected;
    // Works on a copy, and the values are logged before removeLineBreaks changes them, so the log
    // keeps what was stored. An empty report means the device needed no correction and is passed
    // over.
    for (PTZDevice device : devices) {
        appLog(
            4,
            QStringLiteral("%8 ; id=[%1] Name=[%2] IP=[%3] hostName=[%7] MAC=[%4] ModelName=[%5] FWVer=[%6]")
                .arg(device.did)
                .arg(HeldFolder::printableName(device.cameraName), HeldFolder::printableName(device.cameraIP),
                     HeldFolder::printableName(device.cameraMAC),
                     HeldFolder::printableName(device.cameraModel),
                     HeldFolder::printableName(device.firmwareVer),
                     HeldFolder::printableName(device.hostName), QLatin1String(name)));
        QString report = device.removeLineBreaks();
        if (report.isEmpty())
            continue;
        // The report's texts are escaped; its entries, one a line, go on the
        // one line of the log that reports them.
        report.replace(QLatin1Char('\n'), QLatin1Char(' '));
        appLog(4, QStringLiteral("errorMsg={%1} ").arg(report));
        appLog(4, QStringLiteral("%1 Correct Device Data, id=[%2] Name=[%3] IP=[%4]")
                      .arg(QLatin1String(name))
                      .arg(device.did)
                      .arg(HeldFolder::printableName(device.cameraName),
                           HeldFolder::printableName(device.cameraIP)));
        corrected.append(device);
    }
    // A second loop, so the complete device listing is in the log before the first record is
    // written.
    for (PTZDevice &device : corrected) {
        // Store, then edit the page's copy, then post. The post carries the page's name, so
        // handleDeviceNotice leaves the copy alone but still refreshes views and sends its
        // queries. If storing fails, the page keeps the uncorrected device and nobody is notified.
        if (dataHandler->updatePTZDeviceData(device)) {
            modifyDeviceData(EditModify, device);
            msgUtil.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, EditModify, device);
        } else {
            appLog(2, QStringLiteral("updatePTZDeviceData Failed!id=[%1] Name=[%2] IP=[%3] MAC=[%4] ")
                          .arg(device.did)
                          .arg(HeldFolder::printableName(device.cameraName),
                               HeldFolder::printableName(device.cameraIP),
                               HeldFolder::printableName(device.cameraMAC)));
        }
    }
}

// Reads the process-wide tally, which also includes calls that ended early for want of a
// DataHandler.
int MainPageData::correctionCount()
{
    return corrections;
}
