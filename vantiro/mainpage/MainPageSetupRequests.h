#pragma once

#include <DeviceList.h>
#include <EditType.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class DataHandler;
class SettingUtil;

// Answers the setup pages' change requests (devices, groups, group memberships,
// accounts, device lists, imports): checks each against the logged-in account
// and the page's caches, stores it through the data model, applies it to the
// caches, posts it on the bus and answers it. No widgets: what it reads from
// and does to the page goes through PageHooks.
//
// Every request of a handled kind gets exactly one answer, emitted before the
// request's own emission returns: the connection from the setup area is direct
// and the request's data lives only during that call. Unanswered: a kind not
// handled, a device request of a subtype above 2, a device-list request other
// than delete. An import answers each added device and then the whole import.
//
// Lives and is called on one thread (the page's); holds no lock of its own, the
// caches behind the hooks keep theirs.
class MainPageSetupRequests : public QObject
{
    Q_OBJECT

public:
    // The page's side: its caches (read and edited here, owned there), the
    // discovery's device facts and the view's reaction to a device changing
    // between camera and NDI source. An empty hook reads as nothing there and
    // does nothing.
    struct PageHooks
    {
        std::function<PTZAccount()> loginAccount;
        std::function<DeviceList()> deviceList;
        std::function<QList<PTZGroup>()> groupList;
        std::function<bool(int did, PTZDevice &out)> device;
        std::function<bool(int gid, PTZGroup &out)> group;
        std::function<void(EditType, PTZDevice &)> editDevice;
        std::function<void(EditType, PTZGroup &)> editGroup;
        std::function<void(EditType, PTZAccount &)> editAccount;
        // The membership, group and account edits that go with one device request.
        std::function<void(const MsgStruct &request, EditGroupDeviceInfoList &orderEdits,
                           EditPTZGroupList &groupEdits, EditPTZAccountList &accountEdits)>
            relatedEdits;
        // Fills what discovery knows of a device at its address (model, MAC, ...).
        std::function<void(PTZDevice &device)> matchDiscovery;
        // A stored device is about to change between camera and NDI source.
        std::function<void(const PTZDevice &device)> sourceKindChanging;
    };

    // dataHandler may be null (every store then fails with "Fetch database error.").
    MainPageSetupRequests(DataHandler *dataHandler, PageHooks hooks, QObject *parent = nullptr);
    ~MainPageSetupRequests() override;

    // The process-wide limits (group size, same address); null: the defaults.
    void setLimits(const SettingUtil *limits) { settingUtil = limits; }

signals:
    void replySetupDataChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

public slots:
    // Every request of the setup pages, by kind; must be a direct call on this
    // object's thread.
    void handleSetupDataChange(MsgStruct requestMsg);

    // The handlers of one kind each, without the dispatch's data and permission checks.
    void handleSetupDeviceChange(MsgStruct requestMsg);
    void handleSetupDeviceModify(MsgStruct requestMsg);
    void handleSetupDeviceListDelete(MsgStruct inputRequestMsg);
    void handleSetupImportChange(MsgStruct inputRequestMsg);
    void handleSetupGroupChange(MsgStruct requestMsg);
    void handleSetupGroupOwnDeviceChange(MsgStruct requestMsg);
    void handleSetupAccountChange(MsgStruct requestMsg);

private:
    // The line that names the camera already holding an address: "\nCamera name: <name> (<address>)".
    static QString holderLine(const PTZDevice &holder, const QString &address);
    bool checkDeviceSameIPInDB(MsgStruct requestMsg, QString &errorMsg, int &logLevel, QString &logMsg);
    bool checkDeviceSameHostNameInDB(MsgStruct requestMsg, QString &errorMsg, int &logLevel, QString &logMsg);
    bool checkGroupDeviceIsFull(MsgStruct requestMsg, QString &errorMsg, int &logLevel, QString &logMsg);
    void checkModifyDeviceAuth(PTZDevice &newDevice);
    void checkDeviceModel(EditType editType, PTZDevice &newDevice);
    bool handleSetupGroupModify(MsgStruct requestMsg, QString &errorMsg);
    bool handleSetupGroupDelete(MsgStruct requestMsg, QString &errorMsg);
    bool handleSetupGroupOwnDeviceModify(MsgStruct requestMsg, QString &errorMsg, int &logLevel,
                                         QString &logMsg);
    // One device request checked, stored, applied to the caches and posted, without
    // its answer; the stored device (with its did) goes back into the request's data.
    bool applySetupDevice(MsgStruct requestMsg, QString &errorMsg, int &logLevel, QString &logMsg);
    // Whether the logged-in account may make this request (an ordinary user only
    // its own account's modify with its rights unchanged).
    bool isSetupRequestAllowed(const MsgStruct &requestMsg);

    // The hooks, each safe to call when empty.
    DeviceList cachedDevices() const;
    QList<PTZGroup> cachedGroups() const;
    bool cachedDevice(int did, PTZDevice &out) const;
    bool cachedGroup(int gid, PTZGroup &out) const;
    void editCachedDevice(EditType editType, PTZDevice &device);
    void editCachedGroup(EditType editType, PTZGroup &group);
    void editCachedAccount(EditType editType, PTZAccount &account);

    DataHandler *dataHandler = nullptr;
    const SettingUtil *settingUtil = nullptr;
    PageHooks hooks;
    MsgUtil msgUtil;
};
