#pragma once

#include <DeviceList.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <PageLists.h>
#include <UtilitySearchCamInfo.h>

#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QString>

#include <functional>

class CgiUtil;
class ConflictIPHandler;
class DataHandler;
class DeviceMonitor;
class MsgHandler;
class RecordingFileHandler;
class UtilitySearch;

// The main page's data side, without widgets: the page's copies of the lists
// and their edits, the bus notices that keep them current, the CGI device
// information and the log-in correction. What a notice means for the page's
// widgets goes out through the hooks and the edit signals.
//
// Lives and is called on the page's (GUI) thread; the copies may be read from
// any thread.
class MainPageData : public QObject
{
    Q_OBJECT

public:
    // The page's side. An empty hook reads as nothing there and does nothing.
    struct PageHooks
    {
        // Log-out began or the page goes: no notice reaches the copies.
        std::function<bool()> isStopped;
        // The setup's device page is being entered (no discovery merge, no CGI reply).
        std::function<bool()> isEnteringSetupDevicePage;
        std::function<bool()> isImporting;
        // The page's shared objects, as far as it has them yet.
        std::function<MsgHandler *()> msgHandler;
        std::function<CgiUtil *()> cgiUtil;
        std::function<ConflictIPHandler *()> conflictIPHandler;
        std::function<DeviceMonitor *()> monitor;
        std::function<RecordingFileHandler *()> recordingFileHandler;
        // The discovery, acquired by the page when first asked.
        std::function<UtilitySearch *()> discovery;
        // A group notice for the group selector; false when the page has none.
        std::function<bool(int editType, const PTZGroup &group)> showGroupEdit;
        // A device notice for the view and the panel (which lets go of a deleted camera first).
        std::function<void(int editType, const PTZDevice &device)> showDeviceEdit;
        // A change-by-mask notice for the view.
        std::function<void(const PTZDevice &device, uint mask)> showDeviceMask;
        // A camera's authorization succeeded: the view selects its tile again.
        std::function<void(int did)> showAuthorised;
        // A membership notice for the view's shown group.
        std::function<void(int editType, int gid, int did)> showGroupDevice;
        // A group's device order changed.
        std::function<void(int editType, int gid)> showGroupOrder;
        std::function<void()> refreshCameraSelector;
        std::function<void()> rebuildGroupTables;
        // The setup's device row and the maintenance row of a changed device.
        std::function<void(int did)> setupRowChanged;
        std::function<void(PTZDevice &device)> managementRowChanged;
        std::function<void(QList<QString> &ips)> showConflicts;
    };

    // dataHandler may be null (then nothing is loaded or stored).
    MainPageData(DataHandler *dataHandler, PageHooks hooks, QObject *parent = nullptr);
    ~MainPageData() override;

    // ---- The copies ----
    // Takes the data model's view for the logged-in account (an administrator's
    // log-in reloads the model first).
    void initPageData();
    QList<PTZAccount> getAccountList() const;
    PTZAccount getLoginAccount() const;
    DeviceList getDeviceList() const;
    QList<PTZGroup> getGroupList() const;
    bool getDevice(int did, PTZDevice &out) const;
    bool getGroup(int gid, PTZGroup &out) const;
    // The copies themselves: reads, and edits that tell no one.
    PageLists &copies() { return lists; }

    // ---- Edits of the copies, each told on by its signal ----
    void modifyAccountData(EditType editType, PTZAccount &account);
    void modifyDeviceData(EditType editType, PTZDevice &device);
    void modifyGroupData(EditType editType, PTZGroup &group);
    void updateDevicesData(DeviceList devices);
    // The membership, group and account edits that go with one device request.
    void prepareMoidfyDeviceRelatedData(MsgStruct requestMsg, EditGroupDeviceInfoList &orderEdits,
                                        EditPTZGroupList &groupEdits, EditPTZAccountList &accountEdits);

    // ---- Bus notices ----
    // Holds the message for its handling; every kind of edit notice.
    void handleMsgStructNotify(MsgStruct &msgData);
    void handleDeviceUpdate();

    // ---- Discovery and CGI device information ----
    void updateUtilSearchListToPtzData();
    void sendCgiDeviceInfoCmd();
    void receiveCgiDeviceInfo(PTZDevice device);
    void receiveCgiDeviceInfoError(PTZDevice device);
    static bool isNeedToUpdateCgiDeviceInfo(PTZDevice orgDevice, PTZDevice newDevice);
    static QList<UtilitySearchCamInfo> discoveryEntriesFor(QMultiMap<QString, UtilitySearchCamInfo> &entries,
                                                           QString key);

    // ---- Log-in correction ----
    // Logs every device and writes back those whose texts held line breaks,
    // posting each change on the bus.
    void correctDeviceDataAtLogin();
    // How often correctDeviceDataAtLogin ran in this process.
    static int correctionCount();

signals:
    // One edit applied to the copies (direct: the setup frame and the group
    // tables follow in connection order).
    void accountEdited(EditType editType, PTZAccount account);
    void deviceEdited(EditType editType, PTZDevice device);
    void groupEdited(EditType editType, PTZGroup group);
    // The logged-in account's record changed.
    void loginAccountChanged(PTZAccount account);

private:
    void handleGroupNotice(const MsgStruct &msgData);
    void handleDeviceNotice(const MsgStruct &msgData);
    void handleDeviceMaskNotice(const MsgStruct &msgData);
    void handleAccountNotice(const MsgStruct &msgData);
    void handleGroupDevicesNotice(const MsgStruct &msgData);
    void handleGroupOrderNotice(const MsgStruct &msgData);
    bool stopped() const;
    CgiUtil *cgi() const;
    ConflictIPHandler *conflicts() const;
    DeviceMonitor *deviceMonitor() const;

    DataHandler *dataHandler = nullptr;
    PageHooks hooks;
    PageLists lists;
    MsgUtil msgUtil;
};
