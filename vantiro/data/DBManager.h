#pragma once

#include "AccountTable.h"
#include "BraxelNotification.h"
#include "BraxelSchedule.h"
#include "DBResult.h"
#include "DeviceList.h"
#include "DeviceTable.h"
#include "GroupTable.h"
#include "NDIGroupInfo.h"
#include "OrderTable.h"
#include "PTZAccount.h"
#include "PTZGroup.h"
#include "PTZOrder.h"
#include "PresetCruiseInfo.h"
#include "RecordingFileInfo.h"
#include "ScheduleMap.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class DBNoticeUtil;
struct DBLinkFamily;
class QSqlQuery;
class QThread;

// Owner of Vantiro's SQLite database "VantiroDB.db": opens it (private to the
// user), creates and upgrades the thirteen tables, runs transactions and carries
// every table operation. A connection is used only on the thread that opened it:
// the constructing thread uses the main connection, every other thread gets a
// connection of its own, opened on first use and closed when that thread ends.
class DBManager
{
public:
    static constexpr int DefaultBusyTimeoutMs = 5000;

    explicit DBManager(int busyTimeoutMs = DefaultBusyTimeoutMs);
    virtual ~DBManager();

    DBManager(const DBManager &) = delete;
    DBManager &operator=(const DBManager &) = delete;

    // <generic data>/Vantiro/dbManagement/ and the database file in it.
    static QString databaseFolder();
    static QString databaseFilePath();

    void openDatabase();
    // The main connection's name once it opened; empty when it did not.
    QString connectionName() const;
    bool isOpen() const;
    // Why the database did not open (empty when it did); for the log-in window.
    QString openErrorText() const;
    // Where the database file found with a second name (a hard link someone
    // made) was moved aside to, keeping its data, when openDatabase() made a
    // new one in its place; empty otherwise.
    QString setAsideText() const;

    // How long a statement waits for another connection's lock before it fails.
    // Applies to the connections open now and to those opened later.
    void setBusyTimeout(int ms);
    int busyTimeout() const;

    // The connection of the calling thread.
    QSqlDatabase database();

    // Transactions on the calling thread's connection. A transaction begun while
    // one is open nests as a savepoint, so table writers also work inside a
    // larger transaction. A failed commit rolls back and reports false.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();
    bool isInTransaction();

    // ---- Account ----
    bool createAccount(PTZAccount &account);
    bool deleteAccount(int aid);
    bool writeAccountData(PTZAccount &account);
    bool queryAllAccount(QList<PTZAccount> &out);
    DeviceList queryAccountDevices(int aid);
    QList<PTZGroup> queryAccountGroups(int aid);
    // Checks a typed password against the account's stored credential (read
    // afresh by aid). A legacy Base64 credential that matches is replaced by a
    // hash; account.password then holds the new stored form.
    bool verifyAccountPassword(PTZAccount &account, const QString &typedPassword);

    // ---- Device ----
    bool createDevice(PTZDevice &device);
    bool deleteDevice(int did);
    bool writeDeviceData(PTZDevice &device);
    bool queryAllDevice(DeviceList &out);

    // ---- deviceGroup and deviceOrder ----
    bool createGroup(PTZGroup &group);
    bool deleteGroup(int gid);
    bool writeGroupData(PTZGroup &group);
    bool queryAllGroup(QList<PTZGroup> &out);
    DeviceList queryGroupDevices(int gid);
    bool createOrder(const PTZOrder &order);
    bool deleteOrder(int gid, int did);
    bool writeOrderData(const PTZOrder &order);
    bool queryAllOrder(QList<PTZOrder> &out);

    // ---- Schedule with its two map tables ----
    // The row and its map rows are written in one transaction: all or nothing.
    int createScheduleLink(BraxelSchedule &schedule, const QList<int> &ids);
    int createScheduleMaps(const BraxelSchedule &schedule, const QList<int> &ids);
    int createScheduleDeviceMap(int did, int sid);
    int createScheduleGroupMap(int gid, int sid);
    // Replaces the map rows and writes the row in one transaction.
    int modifyScheduleLink(const BraxelSchedule &schedule, const QList<int> &ids);
    int writeScheduleData(const BraxelSchedule &schedule);
    int deleteSchedule(const BraxelSchedule &schedule);
    int deleteScheduleMaps(const BraxelSchedule &schedule);
    int deleteScheduleDeviceMapByDid(int did);
    int deleteScheduleGroupMapByGid(int gid);
    int queryAllSchedule(QList<BraxelSchedule> &out);
    int queryScheduleDeviceMap(ScheduleMap &out);
    int queryScheduleGroupMap(ScheduleMap &out);

    // ---- SystemNotification with its two map tables ----
    int createSysNotiLink(BraxelNotification &rule, const QList<int> &ids);
    int createSysNotiMaps(const BraxelNotification &rule, const QList<int> &ids);
    int createSysNotiDeviceMap(int did, int sid);
    int createSysNotiGroupMap(int gid, int sid);
    int modifySysNotiLink(const BraxelNotification &rule, const QList<int> &ids);
    int writeSysNotiData(const BraxelNotification &rule);
    int deleteSysNoti(const BraxelNotification &rule);
    int deleteSysNotiMaps(const BraxelNotification &rule);
    int deleteSysNotiDeviceMapByDid(int did);
    int deleteSysNotiGroupMapByGid(int gid);
    int queryAllSysNoti(QList<BraxelNotification> &out);
    int querySysNotiDeviceMap(ScheduleMap &out);
    int querySysNotiGroupMap(ScheduleMap &out);

    // ---- NDIGroupInfo, RecordingFile, PresetCruise ----
    int createNDIGroupInfoItem(NDIGroupInfo &info);
    int writeNDIGroupInfo(const NDIGroupInfo &info);
    int deleteNDIGroupInfo(const NDIGroupInfo &info);
    int queryAllNDIGroupInfo(QList<NDIGroupInfo> &out);
    int createOneRecordingFileInfo(RecordingFileInfo &info);
    int writeRecordingFileInfo(const RecordingFileInfo &info);
    int deleteRecordingFileInfo(const RecordingFileInfo &info);
    int queryAllRecordingFileInfo(QList<RecordingFileInfo> &out);
    int createOnePresetCruiseInfo(PresetCruiseInfo &info);
    int writePresetCruiseInfo(const PresetCruiseInfo &info);
    int deletePresetCruiseInfo(const PresetCruiseInfo &info);
    int queryAllPresetCruiseInfo(QList<PresetCruiseInfo> &out);

private:
    struct ConnectionState;
    struct Registry;

    ConnectionState &stateForThisThread();
    QSqlDatabase openThreadConnection(ConnectionState &state);
    bool execTransactionStatement(const QString &statement);

    // Raises a change mark after a successful write and publishes (which, with
    // the switch off, only clears the marks).
    bool noticeWrite(bool ok, void (DBNoticeUtil::*setFlag)(bool));

    void createScheduleTables();
    void createSysNotiTables();
    void createNDIGroupInfoTable();
    void createRecordingFileTable();
    void createPresetCruiseTable();
    bool tableExists(const QString &table);

    int createLink(const DBLinkFamily &family, const char *operation, int object, const QList<int> &ids,
                   const std::function<void(QSqlQuery &)> &bindRow, int &sid);
    int createMaps(const DBLinkFamily &family, const char *operation, int object, int sid,
                   const QList<int> &ids);
    int insertMapRow(const DBLinkFamily &family, const char *operation, bool groups, int id, int sid);
    int writeMainRow(const DBLinkFamily &family, const char *operation, int sid,
                     const std::function<void(QSqlQuery &)> &bindRow);
    int modifyLink(const DBLinkFamily &family, const char *operation, int object, int sid,
                   const QList<int> &ids, const std::function<void(QSqlQuery &)> &bindRow);
    int deleteLink(const DBLinkFamily &family, int sid);
    int deleteMaps(const DBLinkFamily &family, int sid);
    int deleteMapRowsById(const QString &table, const char *column, int id);
    int queryMap(const QString &table, const char *column, const QString &logText, ScheduleMap &out);
    int finishTransaction(int result);

    int createUidRow(const QString &table, const char *operation, const QString &insertText,
                     const std::function<void(QSqlQuery &)> &bind, int &uid);
    int writeUidRow(const QString &table, const char *operation, int uid, const QString &updateText,
                    const std::function<void(QSqlQuery &)> &bind);
    int deleteUidRow(const QString &table, const char *operation, int uid, bool logFailure);
    bool selectAll(const QString &table, const char *operation, bool logFailure,
                   const std::function<void(const QSqlQuery &)> &readRow);

    QSqlDatabase db;
    QString connName;
    QString openError;
    QString setAside;
    AccountTable accountTable;
    DeviceTable deviceTable;
    GroupTable groupTable;
    OrderTable orderTable;
    DBNoticeUtil *noticeUtil = nullptr;
    // Nothing sets it, so publishing only clears the marks.
    std::atomic<bool> publishSwitch{false};

    QThread *ownerThread = nullptr;
    std::atomic<int> busyTimeoutMs{DefaultBusyTimeoutMs};
    int instanceSerial = 0;
    std::unique_ptr<ConnectionState> ownerState;
    std::shared_ptr<Registry> registry;
};
