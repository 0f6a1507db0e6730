#pragma once

#include "DeviceList.h"
#include "EditType.h"
#include "PTZAccount.h"
#include "PTZGroup.h"
#include "PTZOrder.h"
#include "PresetCruiseInfo.h"
#include "RecordingFileInfo.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QScopedPointer>
#include <QStringList>

#include <atomic>

class AccountDataHandler;
class DBManager;
class DeviceDataHandler;
class GroupDataHandler;
class QThread;

// Vantiro's in-memory data model over the database: accounts, devices, groups,
// device order, the per-device recording and cruise settings. Every write goes to
// the database first and changes memory only when the database holds it. The
// model always holds every record; an ordinary user's narrowed view is offered
// through the view accessors for the user-facing pages.
//
// Threads: the copy reads take the list's lock and may be called from any
// thread. The pointer reads hand out the live lists and are for the GUI thread,
// which makes the writes.
class DataHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultWriteLockTimeoutMs = 500;

    explicit DataHandler(QObject *parent = nullptr);
    ~DataHandler() override;

    // How long a writer waits for another writer before it gives up with false.
    void setWriteLockTimeout(int ms) { writeLockTimeoutMs = ms; }
    int writeLockTimeout() const { return writeLockTimeoutMs; }
    // Whether some writer holds the write lock at this moment (for checks).
    bool isWriteLocked();

    // ---- life and loading ----
    void initData(DBManager *db);
    void loadAccountList();
    void loadDeviceList();
    void loadGroupList();
    void loadOrderList();
    void setPTZAccountList(const QList<PTZAccount> &list);
    void setPTZDeviceList(const DeviceList &list);
    void setPTZGroupList(const QList<PTZGroup> &list);
    void setCurrentAccount(const PTZAccount &account);
    // The pass after log-in: loads the four lists, then numbers the groups and
    // refreshes order and membership in one transaction, then builds the map.
    void reloadAndRefresh();

    // ---- reads ----
    DBManager *getDBManager() const { return dbManager; }
    QList<PTZAccount> getPTZAccountList();
    QList<PTZAccount> *getPTZAccountListPtr() { return &accountList; }
    PTZAccount getCurrentAccount();
    PTZAccount *getCurrentAccountPtr() { return &currentAccount; }
    QString getSnapshotPath();
    bool getPTZDeviceData(int did, PTZDevice &out);
    DeviceList *getPTZDeviceListPtr() { return &deviceList; }
    DeviceList getPTZDeviceList();
    DeviceList getGroupPTZDeviceList(int gid);
    bool getPTZGroupData(int gid, PTZGroup &out);
    QList<PTZGroup> getPTZGroupList();
    QList<PTZGroup> *getPTZGroupListPtr() { return &groupList; }
    QList<PTZGroup> *getSortedGroupListPtr() { return &sortedGroupList; }
    QList<PTZGroup> getSortedGroupList();
    QMap<int, DeviceList> *getGroupDeviceMapPtr() { return &groupDeviceMap; }
    QList<PTZOrder> *getPTZOrderListPtr() { return &orderList; }
    QList<PTZOrder> getPTZOrderList();
    bool getPTZOrderData(int gid, int did, PTZOrder &out);
    QList<PTZOrder> getGroupOrderList(int gid);
    int getLastDeviceOrder(int gid);
    QStringList getDeviceGroupIdList(int did);
    QStringList getGroupDeviceIdList(int gid);
    DeviceList collectGroupDevices(int gid);

    // ---- the logged-in account's view (what the user-facing pages show) ----
    // An administrator (type 0) sees everything; every other account type sees
    // only its own account, its groups and the devices of those groups plus its
    // own cameras. The model itself is never narrowed.
    bool isViewNarrowed();
    QList<PTZAccount> getViewAccountList();
    // Visible devices in display order.
    DeviceList getViewDeviceList();
    // Visible groups in display order.
    QList<PTZGroup> getViewGroupList();
    // A visible group's devices in its order (empty for a group not visible).
    DeviceList getViewGroupDeviceList(int gid);
    // The ids a stored list ("3,4,5": members, or an account's groups and
    // cameras) names: a part counts only when it is exactly an id's decimal
    // text, so " 5", "05", "+5" or "x" name nothing and never grant a right.
    static QList<int> namedIds(const QString &text);

    // ---- list primitives ----
    void updateAccountToList(int editType, PTZAccount account);
    void updateDeviceToList(int editType, PTZDevice device);
    void updateGroupToList(int editType, PTZGroup group);
    void updateOrderToList(int editType, PTZOrder order);

    // ---- single-record writes ----
    bool addAccount(PTZAccount &account);
    bool modifyAccount(const PTZAccount &account);
    bool deleteAccount(const PTZAccount &account);
    bool addDevice(PTZDevice &device);
    bool updatePTZDeviceData(const PTZDevice &device);
    bool addGroup(PTZGroup &group);
    bool modifyGroup(const PTZGroup &group);
    bool addOrder(const PTZOrder &order);
    bool modifyOrder(const PTZOrder &order);

    // ---- multi-record writes, one transaction each ----
    bool editDevice(EditType editType, PTZDevice &device, EditGroupDeviceInfoList &orderEdits,
                    EditPTZGroupList &groupEdits, EditPTZAccountList &accountEdits);
    bool deleteGroup(const PTZGroup &group, EditPTZDeviceList &deviceEdits, EditPTZAccountList &accountEdits);
    bool modifyGroupOwnDevice(EditType editType, const QList<PTZOrder> &pairs, EditPTZGroupList &groupEdits,
                              EditPTZDeviceList &deviceEdits);

    // ---- device order and group membership ----
    void fillGroupDeviceList(int gid, DeviceList &out);
    void updateGroupDeviceMap(int gid);
    void refreshGroupDeviceData();
    void sortGroupByOrder();
    void rebuildDeviceOrder();
    void renumberGroupOrder(int gid);
    void appendMissingOrder(int gid);
    void removeOrderOfMissingGroup();
    void removeOrderOfMissingDevice();
    void updateDeviceInGroupByOrder();
    void updateGroupOwnDeviceByOrder();

    // ---- device run-time state (memory only) ----
    bool updatePTZDeviceStatus(int did, int value);
    bool updatePTZDeviceStreamStatus(int did, int value);
    bool updatePTZDeviceIPConflict(int did, bool value);
    bool updatePTZDeviceNDIErrorCode(int did, int value);
    bool updatePTZDeviceHostNameStatus(int did, int value);
    bool updatePTZDeviceModleChecked(int did, int value);
    bool updatePTZDeviceAuthCode(int did, int authStatus, int errorCode);
    // Stamps the firmware-update times of the device with device's did (the first
    // true flag decides: done, started, failed), stores it and posts the change.
    void updateDeviceUpdateTime(const PTZDevice &device, bool updateDone, bool updateExe, bool updateFail);
    // Takes back a done stamp: the device's done time becomes previousDoneTime and
    // its start time empty; stored and posted as updateDeviceUpdateTime does.
    void restoreDeviceUpdateTime(const PTZDevice &device, const QString &previousDoneTime);
    // At start: clears every device's firmware-update start time, in one transaction.
    void clearAllUpdateExeTime();

    // ---- recording-file and preset-cruise settings ----
    // Each changes memory only after its row was written; false otherwise.
    void loadRecordingFileInfo();
    void loadPresetCruiseInfo();
    bool addRecordingFileInfo(RecordingFileInfo info);
    bool addPresetCruiseInfo(PresetCruiseInfo info);
    bool modifyRecordingFileInfo(const RecordingFileInfo &info);
    bool modifyPresetCruiseInfo(PresetCruiseInfo info);
    bool setPresetCruiseByDid(int did, QStringList cruise, bool enable);
    void setRecordingFileFrameRate(int did, int frameRate);
    bool deleteRecordingFileInfo(RecordingFileInfo info);
    bool deletePresetCruiseInfo(PresetCruiseInfo info);
    bool getPresetCruiseData(int did, PresetCruiseInfo &out);
    bool getRecordingFileData(int did, RecordingFileInfo &out);
    QList<RecordingFileInfo> getRecordingFileInfoList();
    QList<PresetCruiseInfo> getPresetCruiseInfoList();

private:
    class WriteScope;
    class PassScope;
    struct Snapshot
    {
        QList<PTZAccount> accounts;
        PTZAccount current;
        DeviceList devices;
        QList<PTZGroup> groups;
        QList<PTZOrder> orders;
    };

    Snapshot takeSnapshot();
    void restoreSnapshot(const Snapshot &snapshot);

    // One deviceOrder row in a small transaction of its own (a savepoint inside
    // a pass), applied to the order list on success.
    bool writeOrderRow(EditType editType, const PTZOrder &order);
    // One record: the write lock, the database write, then the list primitive.
    template<typename Record, typename DbWrite>
    bool lockedWrite(bool ready, Record &record, EditType editType, DbWrite dbWrite,
                     void (DataHandler::*apply)(int, Record));
    // Whether the logged-in account may make this account change.
    bool accountChangeAllowed(EditType editType, const PTZAccount &account);
    // The sorted group list from what the group list holds now.
    void rebuildSortedGroupList();
    // The map entries for gid: entry 0 for gid 0 or below, with every group's
    // when allGroups; otherwise the one group's entry.
    QMap<int, DeviceList> buildGroupDeviceEntries(int gid, bool allGroups);
    // Sorts devices by their first position among one gid's order entries.
    static void sortByOrderRule(DeviceList &devices, const QList<PTZOrder> &groupOrders);
    // The devices, in list order, that an ownCamera text names.
    static DeviceList membersOf(const QString &ownCamera, const DeviceList &devices);
    QList<int> viewDeviceIds(const PTZAccount &account, const QList<PTZGroup> &groups) const;
    template<typename Setter> bool updateDeviceField(int did, Setter setter);
    template<typename Info, typename DbWrite>
    bool modifySetting(QList<Info> &list, const Info &info, DbWrite dbWrite);

    void assignNewDeviceId(int did, EditGroupDeviceInfoList &orders, EditPTZGroupList &groups);
    bool writeGroupEdits(EditPTZGroupList &groups);
    bool writeOrderEdits(const EditGroupDeviceInfoList &in, EditPTZOrderList &done);
    bool removeGroupFromDevices(int gid, EditPTZDeviceList &devices, EditPTZOrderList &orders);
    bool removeGroupFromAccounts(int gid, EditPTZAccountList &accounts);

    QList<PTZAccount> accountList;
    PTZAccount currentAccount;
    DeviceList deviceList;
    QList<PTZGroup> groupList;
    QList<PTZOrder> orderList;
    QMap<int, DeviceList> groupDeviceMap;
    QList<PTZGroup> sortedGroupList;
    QList<RecordingFileInfo> recordingFileList;
    QList<PresetCruiseInfo> presetCruiseList;
    DBManager *dbManager = nullptr;

    // The account mutex also guards the current account; the view mutex the
    // map and the sorted group list; the settings mutex both setting lists.
    QMutex accountMutex;
    QMutex deviceMutex;
    QMutex groupMutex;
    QMutex orderMutex;
    QMutex viewMutex;
    QMutex settingsMutex;
    QReadWriteLock writeLock;
    std::atomic<int> writeLockTimeoutMs{DefaultWriteLockTimeoutMs};
    // The thread running a one-transaction pass; it already holds the write lock.
    std::atomic<QThread *> passOwner{nullptr};

    QScopedPointer<AccountDataHandler> accountWriter;
    QScopedPointer<DeviceDataHandler> deviceWriter;
    QScopedPointer<GroupDataHandler> groupWriter;
};
