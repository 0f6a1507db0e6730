// Schedules and notification rules with their map tables: a row and its map
// rows are written and deleted all together or not at all.
#include "AccountPassword.h"
#include "DataTestUtil.h"
#include "TestLogCapture.h"

#include <QtTest>

using namespace DataTest;

// Each test gets a new database, writes schedules or notification rules through the manager, and
// inspects the tables over a separate raw connection. The object kind of a record decides whether
// its ids go to the device map or the group map, and the sid ties map rows to their record.
// Failures are forced by dropping a table or holding an exclusive lock from another connection;
// the tests then check the result code and that the stored rows are unchanged, and in many cases
// the log. Schedules and rules have parallel calls, so many checks come in pairs.
class TestLinkTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void createScheduleForDevices();
    void createScheduleForGroups();
    void scheduleWithoutMapRowsIsOk_data();
    void scheduleWithoutMapRowsIsOk();
    void failedMapInsertWritesNothing();
    void writeScheduleData();
    void modifyScheduleLinkReplacesMaps();
    void deleteScheduleRemovesRowAndMaps();
    void failedMapDeleteIsAFailure();
    void deleteMapsById();
    void singleMapRows_data();
    void singleMapRows();
    void mapReadsGroupAndSort();
    void schedulesAreReadBackAndAppended();
    void busyDatabaseWritesNothing();
    void failedWriteLeavesNoTransactionOpen_data();
    void failedWriteLeavesNoTransactionOpen();
    void notificationRecipients_data();
    void notificationRecipients();
    void notificationFamily();

private:
    ManagerPtr manager;
    // One capture serves the whole run and is emptied before each test, so a message found in it
    // comes from the current test.
    TestLogCapture logs;
};

namespace {
// The sid is left at its default, since the create call fills it in. Days and switches not set
// here, such as isTue and isPowerOff, are expected to be stored as 0.
BraxelSchedule makeSchedule(int object)
{
    BraxelSchedule schedule;
    schedule.onTime = QStringLiteral("08:00");
    schedule.offTime = QStringLiteral("18:00");
    schedule.rebootTime = QStringLiteral("03:00");
    schedule.isEnable = true;
    schedule.isMon = true;
    schedule.isFri = true;
    schedule.scheduleObject = object;
    schedule.isPowerOn = true;
    schedule.isReboot = true;
    return schedule;
}
} // namespace

void TestLinkTables::initTestCase()
{
    initApplication();
    AccountPassword::setIterations(1000);
    logs.attach();
}

void TestLinkTables::cleanupTestCase()
{
    // The manager goes first, while the capture is still attached.
    manager.reset();
    logs.detach();
}

void TestLinkTables::init()
{
    // The old manager is let go before its files are removed: an open database file cannot be
    // deleted on some platforms, and elsewhere the old connection would live on with a deleted
    // file.
    manager.reset();
    removeDatabaseFiles();
    manager = openManager(100);
    // Clearing comes last, so messages from opening the database do not mix with those of the
    // test.
    logs.clear();
}

void TestLinkTables::createScheduleForDevices()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    QCOMPARE(manager->createScheduleLink(schedule, {4, 7}), int(DB_OK));
    // The create call writes the key of the new row back into the caller's object. Later modify
    // and delete calls find the record by this sid.
    QCOMPARE(schedule.sid, 1);
    RawConnection raw;
    QCOMPARE(raw.count("Schedule"), 1);
    QCOMPARE(raw.column("SELECT did FROM ScheduleDeviceMap WHERE sid=1 ORDER BY did"), QVariantList({4, 7}));
    QCOMPARE(raw.count("ScheduleGroupMap"), 0);
    // Stored columns, bools as 0 or 1.
    QSqlQuery row(raw.db());
    // The values are fetched by column index, so these checks depend on the column order of the
    // table. Index 1 is the on time, 3 the reboot time, 4 the enable flag and 5 Monday.
    QVERIFY(row.exec("SELECT * FROM Schedule"));
    QVERIFY(row.next());
    QCOMPARE(row.value(1).toString(), QStringLiteral("08:00"));
    QCOMPARE(row.value(3).toString(), QStringLiteral("03:00"));
    QCOMPARE(row.value(4).toInt(), 1);
    QCOMPARE(row.value(5).toInt(), 1);
    QCOMPARE(row.value(6).toInt(), 0);
    // Index 12 holds the object kind; ObjectDevices is stored as 2. Index 14 is the power-off
    // flag, which makeSchedule() leaves unset, and 15 the reboot flag.
    QCOMPARE(row.value(12).toInt(), 2);
    QCOMPARE(row.value(14).toInt(), 0);
    QCOMPARE(row.value(15).toInt(), 1);
}

void TestLinkTables::createScheduleForGroups()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectGroups);
    QCOMPARE(manager->createScheduleLink(schedule, {2, 9, 3}), int(DB_OK));
    RawConnection raw;
    // Sorting by key gives insertion order, so 2, 9, 3 shows that the map rows are written in the
    // order of the ids passed in.
    QCOMPARE(raw.column("SELECT gid FROM ScheduleGroupMap ORDER BY key"), QVariantList({2, 9, 3}));
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
}

void TestLinkTables::scheduleWithoutMapRowsIsOk_data()
{
    QTest::addColumn<int>("object");
    QTest::addColumn<QList<int>>("ids");
    // A schedule for all devices needs no map rows, so the ids 1 and 2 are ignored and not stored.
    QTest::newRow("all devices") << int(BraxelSchedule::ObjectAllDevices) << QList<int>{1, 2};
    // A device schedule with an empty id list counts as valid: the row is written and the result
    // is DB_OK.
    QTest::newRow("chosen devices, none chosen") << int(BraxelSchedule::ObjectDevices) << QList<int>{};
}

void TestLinkTables::scheduleWithoutMapRowsIsOk()
{
    QFETCH(int, object);
    QFETCH(QList<int>, ids);
    BraxelSchedule schedule = makeSchedule(object);
    QCOMPARE(manager->createScheduleLink(schedule, ids), int(DB_OK));
    // The call that writes only map rows must treat these cases the same way: nothing to insert is
    // a success.
    QCOMPARE(manager->createScheduleMaps(schedule, ids), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.count("Schedule"), 1);
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
    QCOMPARE(raw.count("ScheduleGroupMap"), 0);
}

void TestLinkTables::failedMapInsertWritesNothing()
{
    BraxelSchedule kept = makeSchedule(BraxelSchedule::ObjectDevices);
    QCOMPARE(manager->createScheduleLink(kept, {1}), int(DB_OK));
    {
        // The raw connection gets its own name because Qt SQL keeps connections by name, and
        // adding one under a name in use replaces the other. The scope ends it before the manager
        // is used again.
        RawConnection raw(QStringLiteral("dropper"));
        QVERIFY(raw.exec("DROP TABLE ScheduleDeviceMap"));
    }
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    // A recognisable sid shows whether the caller's object was touched. After the failure it must
    // still be 55 and not the key of a row that was rolled back.
    schedule.sid = 55;
    QCOMPARE(manager->createScheduleLink(schedule, {4, 7}), int(DB_ERR_SQL));
    QCOMPARE(schedule.sid, 55);
    QCOMPARE(logs.levelOf(QStringLiteral(
                 "DBManager::createScheduleLink ; sqlErrLog, Prepare GroupsSchedule insert failed")),
             2);
    RawConnection raw;
    // Only the first schedule is left: the row of the second one must go when its map rows cannot
    // be written.
    QCOMPARE(raw.count("Schedule"), 1);

    // The schedule row exists here, so the missing map table alone causes the failure.
    QCOMPARE(manager->createScheduleMaps(kept, {5}), int(DB_ERR_SQL));
    // The device id comes first and the sid second. Both are ints, so the compiler does not notice
    // when they are swapped.
    QCOMPARE(manager->createScheduleDeviceMap(5, kept.sid), int(DB_ERR_SQL));
    QVERIFY(!logs
                 .matching(QStringLiteral(
                     "DBManager::createScheduleDeviceMap ; sqlErrLog, Prepare GroupsSchedule insert failed"))
                 .isEmpty());
}

void TestLinkTables::writeScheduleData()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    // A sid of 0 is refused as a bad parameter, whereas 12 below is well formed but has no row,
    // and so gives DB_ERR_NOT_EXIST. Callers can tell the two cases apart.
    schedule.sid = 0;
    QCOMPARE(manager->writeScheduleData(schedule), int(DB_ERR_INVALID_PARAM));
    QCOMPARE(
        logs.levelOf(QStringLiteral(
            "DBManager::writeScheduleData ; sqlErrLog, Write schedule failed, invalid sid or deviceName")),
        2);
    schedule.sid = 12;
    QCOMPARE(manager->writeScheduleData(schedule), int(DB_ERR_NOT_EXIST));
    QVERIFY(!logs.matching(QStringLiteral(
                               "DBManager::writeScheduleData ; sqlErrLog, Schedule does not exist in db"))
                 .isEmpty());

    // After this call the object refers to a stored row, so the same write that just failed for
    // sid 12 can succeed below.
    QCOMPARE(manager->createScheduleLink(schedule, {3}), int(DB_OK));
    schedule.isEnable = false;
    schedule.offTime = QStringLiteral("20:30");
    schedule.scheduleObject = BraxelSchedule::ObjectAllDevices;
    QCOMPARE(manager->writeScheduleData(schedule), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.value("SELECT offTime FROM Schedule").toString(), QStringLiteral("20:30"));
    QCOMPARE(raw.value("SELECT isEnable FROM Schedule").toInt(), 0);
    // ObjectAllDevices is stored as 1.
    QCOMPARE(raw.value("SELECT scheduleObject FROM Schedule").toInt(), 1);
    // The map rows are not touched by a write of the row.
    QCOMPARE(raw.count("ScheduleDeviceMap"), 1);
}

void TestLinkTables::modifyScheduleLinkReplacesMaps()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    QCOMPARE(manager->createScheduleLink(schedule, {1, 2}), int(DB_OK));
    // The object kind changes together with the ids. The modify call therefore has to clear the
    // device map as well as fill the group map; clearing only the map of the new kind would leave
    // the rows for 1 and 2 behind.
    schedule.scheduleObject = BraxelSchedule::ObjectGroups;
    schedule.onTime = QStringLiteral("07:15");
    QCOMPARE(manager->modifyScheduleLink(schedule, {5}), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
    QCOMPARE(raw.column("SELECT gid FROM ScheduleGroupMap"), QVariantList({5}));
    QCOMPARE(raw.value("SELECT onTime FROM Schedule").toString(), QStringLiteral("07:15"));

    // A modify of a schedule that is gone changes no map row.
    BraxelSchedule missing = makeSchedule(BraxelSchedule::ObjectDevices);
    missing.sid = 40;
    // The check that the device map is still empty matters here: id 8 must not be stored under sid
    // 40, which has no schedule.
    QCOMPARE(manager->modifyScheduleLink(missing, {8}), int(DB_ERR_NOT_EXIST));
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
}

void TestLinkTables::deleteScheduleRemovesRowAndMaps()
{
    BraxelSchedule first = makeSchedule(BraxelSchedule::ObjectDevices);
    BraxelSchedule second = makeSchedule(BraxelSchedule::ObjectGroups);
    QCOMPARE(manager->createScheduleLink(first, {1, 2}), int(DB_OK));
    QCOMPARE(manager->createScheduleLink(second, {3}), int(DB_OK));
    QCOMPARE(manager->deleteSchedule(first), int(DB_OK));
    RawConnection raw;
    // The second schedule and its group row must survive, so the delete has to be limited to one
    // sid.
    QCOMPARE(raw.column("SELECT sid FROM Schedule"), QVariantList({second.sid}));
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
    QCOMPARE(raw.count("ScheduleGroupMap"), 1);
    // Deleting what is not there is fine.
    QCOMPARE(manager->deleteSchedule(first), int(DB_OK));
}

void TestLinkTables::failedMapDeleteIsAFailure()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectGroups);
    QCOMPARE(manager->createScheduleLink(schedule, {3, 4}), int(DB_OK));
    {
        RawConnection raw(QStringLiteral("dropper"));
        // The schedule is for groups, yet the device map is the table dropped. The delete clears
        // both maps whatever the object kind, so losing the table that holds none of its rows
        // still makes it fail.
        QVERIFY(raw.exec("DROP TABLE ScheduleDeviceMap"));
    }
    QCOMPARE(manager->deleteSchedule(schedule), int(DB_ERR_SQL));
    QCOMPARE(manager->deleteScheduleMaps(schedule), int(DB_ERR_SQL));
    RawConnection raw;
    QCOMPARE(raw.count("Schedule"), 1);
    // Both group rows and the schedule row are still there, so neither of the failed calls left a
    // partial delete behind.
    QCOMPARE(raw.count("ScheduleGroupMap"), 2);
}

void TestLinkTables::deleteMapsById()
{
    BraxelSchedule devices = makeSchedule(BraxelSchedule::ObjectDevices);
    BraxelSchedule groups = makeSchedule(BraxelSchedule::ObjectGroups);
    QCOMPARE(manager->createScheduleLink(devices, {1, 2}), int(DB_OK));
    QCOMPARE(manager->createScheduleLink(groups, {2, 5}), int(DB_OK));
    // Id 2 is in both maps, as a device and as a group. Deleting by device id may only touch the
    // device map, so gid 2 has to remain in the group map afterwards.
    QCOMPARE(manager->deleteScheduleDeviceMapByDid(2), int(DB_OK));
    QCOMPARE(manager->deleteScheduleGroupMapByGid(5), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.column("SELECT did FROM ScheduleDeviceMap"), QVariantList({1}));
    QCOMPARE(raw.column("SELECT gid FROM ScheduleGroupMap"), QVariantList({2}));
    QCOMPARE(manager->deleteScheduleMaps(devices), int(DB_OK));
    QCOMPARE(raw.count("ScheduleDeviceMap"), 0);
    // Deleting the maps of a schedule leaves the schedule row itself in place, so both rows are
    // still counted.
    QCOMPARE(raw.count("Schedule"), 2);
}

void TestLinkTables::singleMapRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    // The operation text serves twice: as the key into the table of calls in singleMapRows() and
    // as the method name expected in the log line.
    QTest::addColumn<QString>("operation");
    QTest::newRow("schedule device") << "ScheduleDeviceMap"
                                     << "did"
                                     << "createScheduleDeviceMap";
    QTest::newRow("schedule group") << "ScheduleGroupMap"
                                    << "gid"
                                    << "createScheduleGroupMap";
    QTest::newRow("rule device") << "SysNotiDeviceMap"
                                 << "did"
                                 << "createSysNotiDeviceMap";
    QTest::newRow("rule group") << "SysNotiGroupMap"
                                << "gid"
                                << "createSysNotiGroupMap";
}

void TestLinkTables::singleMapRows()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, operation);
    // The lambdas give the four calls one signature, id first and sid second. A data row whose
    // operation is not listed here would yield an empty function, and calling that throws.
    const QMap<QString, std::function<int(int, int)>> operations = {
        {"createScheduleDeviceMap",
         [this](int id, int sid) { return manager->createScheduleDeviceMap(id, sid); }},
        {"createScheduleGroupMap",
         [this](int id, int sid) { return manager->createScheduleGroupMap(id, sid); }},
        {"createSysNotiDeviceMap",
         [this](int id, int sid) { return manager->createSysNotiDeviceMap(id, sid); }},
        {"createSysNotiGroupMap",
         [this](int id, int sid) { return manager->createSysNotiGroupMap(id, sid); }},
    };
    const auto insert = operations.value(operation);

    // No record with sid 3 was created, so map rows can be written on their own, without their
    // parent row.
    QCOMPARE(insert(7, 3), int(DB_OK));
    QCOMPARE(insert(2, 3), int(DB_OK));
    RawConnection raw;
    // Both columns are read back, because swapped arguments would otherwise pass unnoticed: the
    // sid must be 3 twice and the ids 2 and 7.
    QCOMPARE(raw.column(QStringLiteral("SELECT sid FROM %1 ORDER BY %2").arg(table, column)),
             QVariantList({3, 3}));
    QCOMPARE(raw.column(QStringLiteral("SELECT %2 FROM %1 ORDER BY %2").arg(table, column)),
             QVariantList({2, 7}));

    {
        RawConnection dropper(QStringLiteral("dropper"));
        QVERIFY(dropper.exec(QStringLiteral("DROP TABLE %1").arg(table)));
    }
    QCOMPARE(insert(9, 3), int(DB_ERR_SQL));
    const QString prefix = QStringLiteral("DBManager::%1 ; sqlErrLog, ").arg(operation);
    // A dropped table may show up when the statement is prepared or only when it is executed.
    // Either message will do, but together they must occur exactly once.
    const QStringList failures =
        logs.matching(prefix + QStringLiteral("Prepare GroupsSchedule insert failed")) +
        logs.matching(prefix + QStringLiteral("Execute insert failed"));
    QCOMPARE(failures.size(), 1);
    QCOMPARE(logs.levelOf(failures.first()), 2);
}

void TestLinkTables::mapReadsGroupAndSort()
{
    {
        RawConnection raw;
        QVERIFY(raw.exec("INSERT INTO ScheduleDeviceMap (sid, did) VALUES (1, 3)"));
        // Device 3 is inserted before device 2 under the same sid. The read must group both under
        // key 1 and return them sorted, as {2, 3}.
        QVERIFY(raw.exec("INSERT INTO ScheduleDeviceMap (sid, did) VALUES (1, 2)"));
        QVERIFY(raw.exec("INSERT INTO ScheduleDeviceMap (sid, did) VALUES (2, 5)"));
        QVERIFY(raw.exec("INSERT INTO SysNotiGroupMap (sid, gid) VALUES (4, 9)"));
    }
    ScheduleMap map;
    QCOMPARE(manager->queryScheduleDeviceMap(map), int(DB_OK));
    QCOMPARE(map, ScheduleMap({{1, {2, 3}}, {2, {5}}}));
    ScheduleMap groups;
    QCOMPARE(manager->queryScheduleGroupMap(groups), int(DB_OK));
    // An empty table is no error: the result is DB_OK with an empty map.
    QVERIFY(groups.isEmpty());
    ScheduleMap rules;
    QCOMPARE(manager->querySysNotiGroupMap(rules), int(DB_OK));
    QCOMPARE(rules, ScheduleMap({{4, {9}}}));

    {
        RawConnection raw(QStringLiteral("dropper"));
        QVERIFY(raw.exec("DROP TABLE ScheduleDeviceMap"));
        QVERIFY(raw.exec("DROP TABLE SysNotiDeviceMap"));
    }
    // The map is filled beforehand to show that a failed read leaves the caller's data alone
    // instead of clearing it or handing back a partial result.
    ScheduleMap kept = {{7, {1}}};
    QCOMPARE(manager->queryScheduleDeviceMap(kept), int(DB_ERR_SQL));
    QCOMPARE(kept, ScheduleMap({{7, {1}}}));
    QCOMPARE(logs.levelOf(QStringLiteral(
                 "DBManager::queryScheduleDeviceMap ; sqlErrLog, Query Schedule exist failed")),
             2);
    QCOMPARE(manager->querySysNotiDeviceMap(kept), int(DB_ERR_SQL));
    QVERIFY(!logs
                 .matching(QStringLiteral(
                     "DBManager::querySysNotiDeviceMap ; sqlErrLog, Query SysNotiDeviceMap exist failed"))
                 .isEmpty());
}

void TestLinkTables::schedulesAreReadBackAndAppended()
{
    BraxelSchedule stored = makeSchedule(BraxelSchedule::ObjectGroups);
    stored.isSun = true;
    stored.isPowerOff = true;
    QCOMPARE(manager->createScheduleLink(stored, {1}), int(DB_OK));
    BraxelSchedule second = makeSchedule(BraxelSchedule::ObjectAllDevices);
    QCOMPARE(manager->createScheduleLink(second, {}), int(DB_OK));

    QList<BraxelSchedule> schedules;
    BraxelSchedule earlier;
    // The entry with sid 99 was in the list before the query and must stay at index 0. The two
    // stored schedules follow it at indexes 1 and 2, so a caller who wants only stored rows has to
    // pass an empty list.
    earlier.sid = 99;
    schedules << earlier;
    QCOMPARE(manager->queryAllSchedule(schedules), 0);
    QCOMPARE(schedules.size(), 3);
    QCOMPARE(schedules.at(0).sid, 99);
    const BraxelSchedule &read = schedules.at(1);
    QCOMPARE(read.sid, stored.sid);
    QCOMPARE(read.onTime, stored.onTime);
    QCOMPARE(read.offTime, stored.offTime);
    QCOMPARE(read.rebootTime, stored.rebootTime);
    QCOMPARE(read.isEnable, true);
    QCOMPARE(read.isMon, true);
    QCOMPARE(read.isTue, false);
    QCOMPARE(read.isSun, true);
    // ObjectGroups reads back as 3.
    QCOMPARE(read.scheduleObject, 3);
    QCOMPARE(read.isPowerOn, true);
    QCOMPARE(read.isPowerOff, true);
    QCOMPARE(read.isReboot, true);
    QCOMPARE(schedules.at(2).sid, second.sid);
}

void TestLinkTables::busyDatabaseWritesNothing()
{
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    QCOMPARE(manager->createScheduleLink(schedule, {1}), int(DB_OK));
    RawConnection locker(QStringLiteral("locker"));
    // With a rollback journal an exclusive lock keeps other connections from reading as well as
    // writing, which is why the query below fails along with the writes.
    QVERIFY(locker.lockExclusive());
    BraxelSchedule other = makeSchedule(BraxelSchedule::ObjectDevices);
    QCOMPARE(manager->createScheduleLink(other, {4, 5}), int(DB_ERR_SQL));
    QCOMPARE(manager->modifyScheduleLink(schedule, {8}), int(DB_ERR_SQL));
    QCOMPARE(manager->deleteSchedule(schedule), int(DB_ERR_SQL));
    // The row does exist, so a lock must be reported as an SQL error and not as DB_ERR_NOT_EXIST.
    QCOMPARE(manager->writeScheduleData(schedule), int(DB_ERR_SQL));
    QList<BraxelSchedule> schedules;
    // The two list queries report in another way than the writes: 0 for success and -1 here for
    // failure, not a DB_ERR code.
    QCOMPARE(manager->queryAllSchedule(schedules), -1);
    locker.release();
    RawConnection raw;
    QCOMPARE(raw.count("Schedule"), 1);
    // Device 1 is still the only map row. Neither the new schedule's 4 and 5 nor the modify's 8
    // was written, and the delete removed nothing.
    QCOMPARE(raw.column("SELECT did FROM ScheduleDeviceMap"), QVariantList({1}));
}

void TestLinkTables::failedWriteLeavesNoTransactionOpen_data()
{
    QTest::addColumn<bool>("notification");
    QTest::addColumn<QString>("write");
    // Two record kinds times five writes give ten rows, with tags such as "schedule createLink".
    for (const bool notification : {false, true}) {
        for (const char *write : {"createLink", "createMaps", "modifyLink", "deleteLink", "deleteMaps"}) {
            QTest::addRow("%s %s", notification ? "notification" : "schedule", write)
                << notification << QString::fromLatin1(write);
        }
    }
}

// Each write kind that fails half-way (its map table gone) ends its transaction:
// this connection has none open and another connection can write at once,
// instead of getting "database is locked".
void TestLinkTables::failedWriteLeavesNoTransactionOpen()
{
    QFETCH(bool, notification);
    QFETCH(QString, write);
    BraxelSchedule schedule = makeSchedule(BraxelSchedule::ObjectDevices);
    BraxelNotification rule;
    rule.notifyEnum = BraxelNotification::NotifyDevices;
    rule.EMail = QStringList({"ops@x.io"});
    // Only the record kind under test is stored, so its table holds exactly one row before the
    // failing write. The final count of 2 relies on that.
    if (notification)
        QCOMPARE(manager->createSysNotiLink(rule, {1, 2}), int(DB_OK));
    else
        QCOMPARE(manager->createScheduleLink(schedule, {1, 2}), int(DB_OK));
    {
        RawConnection dropper(QStringLiteral("dropper"));
        QVERIFY(dropper.exec(notification ? "DROP TABLE SysNotiDeviceMap" : "DROP TABLE ScheduleDeviceMap"));
    }

    int result = DB_OK;
    if (write == QLatin1String("createLink")) {
        // The create calls take copies, so the stored record's object, with its sid, is not the
        // one being written.
        BraxelSchedule newSchedule = schedule;
        BraxelNotification newRule = rule;
        result = notification ? manager->createSysNotiLink(newRule, {3})
                              : manager->createScheduleLink(newSchedule, {3});
    } else if (write == QLatin1String("createMaps")) {
        result =
            notification ? manager->createSysNotiMaps(rule, {3}) : manager->createScheduleMaps(schedule, {3});
    } else if (write == QLatin1String("modifyLink")) {
        result =
            notification ? manager->modifySysNotiLink(rule, {3}) : manager->modifyScheduleLink(schedule, {3});
    } else if (write == QLatin1String("deleteLink")) {
        result = notification ? manager->deleteSysNoti(rule) : manager->deleteSchedule(schedule);
    } else {
        // This branch stands for "deleteMaps" and also takes any name not tested above. A new kind
        // of write in the data function needs its own branch, or it would silently run this one.
        result = notification ? manager->deleteSysNotiMaps(rule) : manager->deleteScheduleMaps(schedule);
    }
    QCOMPARE(result, int(DB_ERR_SQL));
    QVERIFY(!manager->isInTransaction());

    RawConnection other(QStringLiteral("other"));
    // The probe is a plain insert into the parent table, which still exists. It can fail only if
    // something else, such as a transaction left open, blocks the file.
    QVERIFY2(other.exec(notification ? "INSERT INTO SystemNotification (isEnable) VALUES (1)"
                                     : "INSERT INTO Schedule (onTime) VALUES ('07:00')"),
             "another connection could not write after the failed write");
    // The failed write changed nothing: the first record is still the only one besides the probe.
    QCOMPARE(other.count(notification ? "SystemNotification" : "Schedule"), 2);
}

void TestLinkTables::notificationRecipients_data()
{
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<QString>("stored");
    // Recipients share one text column, joined with semicolons and with none at the end.
    QTest::newRow("two") << QStringList({"a@x.io", "b@x.io"}) << "a@x.io;b@x.io";
    QTest::newRow("one") << QStringList({"a@x.io"}) << "a@x.io";
    // Splitting an empty text in Qt gives a list with one empty string. The reader has to handle
    // this case apart, so that no recipients come back as an empty list.
    QTest::newRow("none") << QStringList() << "";
}

void TestLinkTables::notificationRecipients()
{
    QFETCH(QStringList, recipients);
    QFETCH(QString, stored);
    BraxelNotification rule;
    rule.isEnable = true;
    rule.notifyEnum = BraxelNotification::NotifyDevices;
    rule.isEventNotify = true;
    rule.EMail = recipients;
    QCOMPARE(manager->createSysNotiLink(rule, {6}), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.value("SELECT EMail FROM SystemNotification").toString(), stored);
    QList<BraxelNotification> rules;
    QCOMPARE(manager->queryAllSysNoti(rules), 0);
    QCOMPARE(rules.size(), 1);
    // An empty column reads as no recipient at all.
    QCOMPARE(rules.first().EMail, recipients);
}

void TestLinkTables::notificationFamily()
{
    BraxelNotification rule;
    rule.isEnable = true;
    rule.notifyEnum = BraxelNotification::NotifyGroups;
    rule.isFirmwareNotify = true;
    rule.EMail = QStringList({"ops@x.io"});
    QCOMPARE(manager->createSysNotiLink(rule, {2, 3}), int(DB_OK));
    RawConnection raw;
    QCOMPARE(raw.column("SELECT gid FROM SysNotiGroupMap ORDER BY gid"), QVariantList({2, 3}));

    rule.isEnable = false;
    rule.EMail << QStringLiteral("boss@x.io");
    // Writing the rule updates its row alone. The maps for groups 2 and 3 stay as they are until
    // the modify call further down.
    QCOMPARE(manager->writeSysNotiData(rule), int(DB_OK));
    QCOMPARE(raw.value("SELECT EMail FROM SystemNotification").toString(),
             QStringLiteral("ops@x.io;boss@x.io"));
    QList<BraxelNotification> rules;
    QCOMPARE(manager->queryAllSysNoti(rules), 0);
    QCOMPARE(rules.first().isEnable, false);
    // NotifyGroups is stored as 3, the same number that ObjectGroups has for schedules.
    QCOMPARE(rules.first().notifyEnum, 3);
    QCOMPARE(rules.first().isFirmwareNotify, true);
    QCOMPARE(rules.first().isEventNotify, false);

    BraxelNotification missing;
    // As with schedules, a sid of 0 is an invalid parameter, and 31 is valid in form but matches
    // no row.
    missing.sid = 0;
    QCOMPARE(manager->writeSysNotiData(missing), int(DB_ERR_INVALID_PARAM));
    QVERIFY(!logs.matching(QStringLiteral("DBManager::writeSysNotiData ; sqlErrLog, Write SystemNotification "
                                          "failed, invalid sid or deviceName"))
                 .isEmpty());
    missing.sid = 31;
    QCOMPARE(manager->writeSysNotiData(missing), int(DB_ERR_NOT_EXIST));
    QVERIFY(!logs.matching(QStringLiteral("SystemNotification does not exist in db")).isEmpty());

    QCOMPARE(manager->modifySysNotiLink(rule, {7}), int(DB_OK));
    // Groups 2 and 3 are gone and only 7 is left: a modify replaces the id list and does not add
    // to it.
    QCOMPARE(raw.column("SELECT gid FROM SysNotiGroupMap"), QVariantList({7}));
    QCOMPARE(manager->deleteSysNotiGroupMapByGid(7), int(DB_OK));
    QCOMPARE(raw.count("SysNotiGroupMap"), 0);
    // The copy still carries the sid of the first rule. The create call must give it a new one, or
    // the two deletes below would aim at the same row and leave one behind.
    BraxelNotification devicesRule = rule;
    devicesRule.notifyEnum = BraxelNotification::NotifyDevices;
    QCOMPARE(manager->createSysNotiLink(devicesRule, {4}), int(DB_OK));
    QCOMPARE(manager->deleteSysNotiDeviceMapByDid(4), int(DB_OK));
    QCOMPARE(raw.count("SysNotiDeviceMap"), 0);
    QCOMPARE(manager->createSysNotiMaps(devicesRule, {8}), int(DB_OK));
    QCOMPARE(manager->deleteSysNotiMaps(devicesRule), int(DB_OK));
    QCOMPARE(raw.count("SysNotiDeviceMap"), 0);
    // The map rows of both rules are already gone at this point, and the delete still succeeds.
    QCOMPARE(manager->deleteSysNoti(rule), int(DB_OK));
    QCOMPARE(manager->deleteSysNoti(devicesRule), int(DB_OK));
    QCOMPARE(raw.count("SystemNotification"), 0);

    {
        RawConnection dropper(QStringLiteral("dropper"));
        QVERIFY(dropper.exec("DROP TABLE SystemNotification"));
    }
    BraxelNotification failing = rule;
    // With an empty id list no map row is involved, so the error can only come from the rule row
    // itself.
    QCOMPARE(manager->createSysNotiLink(failing, {}), int(DB_ERR_SQL));
    // SQLite notices the dropped table when preparing or, with a cached schema, when executing.
    QCOMPARE(logs.matching(QStringLiteral(
                               "DBManager::createSysNotiLink ; sqlErrLog, Prepare create Schedule error"))
                     .size() +
                 logs.matching(QStringLiteral(
                                   "DBManager::createSysNotiLink ; sqlErrLog, Create SysNoti info failed "))
                     .size(),
             1);
}

QTEST_GUILESS_MAIN(TestLinkTables)
#include "tst_linktables.moc"
