// Tables Device, deviceGroup and deviceOrder: address normalisation, plain camera
// passwords, update-or-insert, reads by bound id lists, member collection, order
// rows keyed by (gid, did).
#include "AccountPassword.h"
#include "DataTestUtil.h"

#include <QtTest>

using namespace DataTest;

class TestDeviceGroupTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addressIsNormalised_data();
    void addressIsNormalised();
    void cameraPasswordIsStoredPlain();
    void writeOfUnknownDidInserts();
    void readByListEqualsReadAll();
    void runTimeFieldsAreNotStored();
    void deleteDevice();
    void hostileDeviceIdList_data();
    void hostileDeviceIdList();
    void groupsReadInGidOrder();
    void writeOfUnknownGidInserts();
    void collectOwnCamera_data();
    void collectOwnCamera();
    void groupDevices();
    void orderRows();
    void orderFailuresAreReported();

private:
    // Both helpers return the record as the manager left it, including the id assigned on insert.
    // A failure is only logged, because QVERIFY returns without a value and cannot be used in a
    // function that returns one.
    PTZDevice addDevice(const QString &name, const QString &ip = QStringLiteral("10.0.0.1"));
    PTZGroup addGroup(const QString &name, const QString &ownCamera, int gOrder = 0);
    ManagerPtr manager;
};

void TestDeviceGroupTables::initTestCase()
{
    initApplication();
    AccountPassword::setIterations(1000); // the default account is hashed at every fresh start
}

void TestDeviceGroupTables::init()
{
    // The old manager is dropped before its files are removed, and the new one then starts on an
    // empty database. Tests rely on this when they expect ids to begin at 1.
    manager.reset();
    removeDatabaseFiles();
    manager = openManager(100);
}

PTZDevice TestDeviceGroupTables::addDevice(const QString &name, const QString &ip)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    if (!manager->createDevice(device))
        qWarning("createDevice %s failed", qPrintable(name));
    return device;
}

PTZGroup TestDeviceGroupTables::addGroup(const QString &name, const QString &ownCamera, int gOrder)
{
    PTZGroup group;
    group.groupName = name;
    group.ownCamera = ownCamera;
    group.gOrder = gOrder;
    if (!manager->createGroup(group))
        qWarning("createGroup %s failed", qPrintable(name));
    return group;
}

void TestDeviceGroupTables::addressIsNormalised_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stored");
    // Each part is read as decimal and loses its leading zeros: 001 becomes 1, and 010 becomes 10,
    // not the octal 8.
    QTest::newRow("leading zeros") << "192.168.001.010"
                                   << "192.168.1.10";
    QTest::newRow("plain") << "10.1.2.3"
                           << "10.1.2.3";
    // Text that is not a numeric address passes through unchanged, letter case included.
    QTest::newRow("host name") << "Cam-Hall.local"
                               << "Cam-Hall.local";
    QTest::newRow("empty") << ""
                           << "";
}

// The same rule is checked on three separate paths: insert, update and read. Insert and update
// also correct the caller's own record, so memory and table agree.
void TestDeviceGroupTables::addressIsNormalised()
{
    QFETCH(QString, address);
    QFETCH(QString, stored);
    PTZDevice device = addDevice("cam", address);
    QCOMPARE(device.cameraIP, stored);
    RawConnection raw;
    QCOMPARE(raw.value("SELECT cameraIP FROM Device").toString(), stored);

    // The field is set back to the raw spelling because createDevice() already normalised it;
    // otherwise the update path would be given nothing to change.
    device.cameraIP = address;
    QVERIFY(manager->writeDeviceData(device));
    QCOMPARE(device.cameraIP, stored);

    // A value stored by an older version is normalised when read.
    QVERIFY(raw.exec(QStringLiteral("UPDATE Device SET cameraIP='%1'").arg(address)));
    // The raw UPDATE bypassed the manager, so the expected value can only come from normalising
    // during the read.
    DeviceList devices;
    QVERIFY(manager->queryAllDevice(devices));
    QCOMPARE(devices.first().cameraIP, stored);
}

void TestDeviceGroupTables::cameraPasswordIsStoredPlain()
{
    PTZDevice device;
    device.cameraName = QStringLiteral("cam");
    device.password = QStringLiteral("Cam&Pass1");
    QVERIFY(manager->createDevice(device));
    // Reading through a separate connection shows the stored text itself, without any conversion
    // the manager might apply on the way out.
    RawConnection raw;
    QCOMPARE(raw.value("SELECT password FROM Device").toString(), QStringLiteral("Cam&Pass1"));
}

void TestDeviceGroupTables::writeOfUnknownDidInserts()
{
    addDevice("first");
    PTZDevice device;
    // No row has this id, so the write falls back to an insert. The requested 300 is discarded and
    // the next key, 2, is written back into the record; callers must use the id found there
    // afterwards.
    device.did = 300;
    device.cameraName = QStringLiteral("new");
    QVERIFY(manager->writeDeviceData(device));
    QCOMPARE(device.did, 2);
    RawConnection raw;
    QCOMPARE(raw.column("SELECT cameraName FROM Device ORDER BY did"), QVariantList({"first", "new"}));
}

// Reading all devices and reading by id list are separate queries that must fill the same fields.
// Each text field gets its own value, so a column mapped to the wrong field shows up as a
// difference.
void TestDeviceGroupTables::readByListEqualsReadAll()
{
    PTZDevice device;
    device.cameraName = QStringLiteral("full");
    device.cameraIP = QStringLiteral("10.0.0.9");
    device.cameraMAC = QStringLiteral("AA:BB:CC:DD:EE:FF");
    device.port = QStringLiteral("8080");
    device.loginAccount = QStringLiteral("root");
    device.password = QStringLiteral("pw");
    device.remark = QStringLiteral("remark");
    device.inGroup = QStringLiteral("1,2");
    device.cameraModel = QStringLiteral("VX-20");
    device.firmwareVer = QStringLiteral("1.2.3");
    device.lastUpdateExeTime = QStringLiteral("2024-01-01T10:00:00");
    device.lastUpdateDoneTime = QStringLiteral("2024-01-01T10:05:00");
    device.hostName = QStringLiteral("cam.local");
    QVERIFY(manager->createDevice(device));
    // A second row gives the id list something to leave out; with one row, a query that ignored
    // the list would pass as well.
    addDevice("other");

    DeviceList all;
    QVERIFY(manager->queryAllDevice(all));
    DeviceList listed;
    DeviceTable table;
    QVERIFY(table.queryByDidList(manager->database(), QString::number(device.did), listed));
    QCOMPARE(listed.size(), 1);
    const PTZDevice &a = all.first();
    const PTZDevice &b = listed.first();
    for (const auto &pair :
         {std::make_pair(a.cameraName, b.cameraName), std::make_pair(a.cameraIP, b.cameraIP),
          std::make_pair(a.cameraMAC, b.cameraMAC), std::make_pair(a.port, b.port),
          std::make_pair(a.loginAccount, b.loginAccount), std::make_pair(a.password, b.password),
          std::make_pair(a.remark, b.remark), std::make_pair(a.inGroup, b.inGroup),
          std::make_pair(a.cameraModel, b.cameraModel), std::make_pair(a.firmwareVer, b.firmwareVer),
          std::make_pair(a.lastUpdateExeTime, b.lastUpdateExeTime),
          std::make_pair(a.lastUpdateDoneTime, b.lastUpdateDoneTime), std::make_pair(a.hostName, b.hostName)})
        QCOMPARE(pair.first, pair.second);
    // Comparing the two reads with each other would not notice a field that both leave empty, so
    // two fields are also checked against the values written.
    QCOMPARE(b.hostName, QStringLiteral("cam.local"));
    QCOMPARE(b.lastUpdateDoneTime, QStringLiteral("2024-01-01T10:05:00"));
    QCOMPARE(b.did, device.did);
}

// Each field is set to something other than its default before the write. Reading back 0, -1,
// false and 0 therefore shows that the values did not go through the table.
void TestDeviceGroupTables::runTimeFieldsAreNotStored()
{
    PTZDevice device = addDevice("cam");
    device.status = 1;
    device.frameRate = 30;
    device.isIPConflict = true;
    device.hostNameType = 2;
    QVERIFY(manager->writeDeviceData(device));
    DeviceList devices;
    QVERIFY(manager->queryAllDevice(devices));
    QCOMPARE(devices.first().status, 0);
    QCOMPARE(devices.first().frameRate, -1);
    QCOMPARE(devices.first().isIPConflict, false);
    QCOMPARE(devices.first().hostNameType, 0);
}

void TestDeviceGroupTables::deleteDevice()
{
    const PTZDevice device = addDevice("cam");
    QVERIFY(manager->deleteDevice(device.did));
    // Deleting an id that is already gone still reports success, so the return value does not tell
    // whether a row was removed.
    QVERIFY(manager->deleteDevice(device.did));
    RawConnection raw;
    QCOMPARE(raw.count("Device"), 0);
}

// The names column is the expected result for both the direct query and the group lookup. A list
// holding anything but whole decimal numbers, commas and blanks is refused entirely, not trimmed
// down to its usable part.
void TestDeviceGroupTables::hostileDeviceIdList_data()
{
    QTest::addColumn<QString>("ids");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("always true") << "0) OR (1=1" << false << QStringList();
    QTest::newRow("statement") << "1); DELETE FROM Device; --" << false << QStringList();
    QTest::newRow("hex") << "0x1" << false << QStringList();
    QTest::newRow("decimal point") << "1.5" << false << QStringList();
    // No ids is a valid request with an empty result, not an error; the next row shows that empty
    // items between commas are skipped in the same way.
    QTest::newRow("empty") << "" << true << QStringList();
    QTest::newRow("commas only") << ",," << true << QStringList();
    // The repeated 2 yields one device and the unknown 99 none. The result is a, b and not b, a,
    // because rows come in table order, whatever the order of the list.
    QTest::newRow("repeated and unknown ids") << "2,2,99,1" << true << QStringList({"a", "b"});
    QTest::newRow("blanks") << " 2 " << true << QStringList({"b"});
}

void TestDeviceGroupTables::hostileDeviceIdList()
{
    QFETCH(QString, ids);
    QFETCH(bool, ok);
    QFETCH(QStringList, names);
    addDevice("a");
    addDevice("b");
    // The same text is stored as the group's member list, so the group lookup further down has to
    // cope with it as well. This group gets gid 1.
    addGroup("g", ids);

    DeviceTable table;
    DeviceList out;
    // The placeholder entry tells two outcomes apart: a successful query replaces the content of
    // the list, while a refused one leaves it untouched.
    out << PTZDevice();
    QCOMPARE(table.queryByDidList(manager->database(), ids, out), ok);
    QStringList seen;
    if (ok) {
        for (const PTZDevice &device : out)
            seen << device.cameraName;
        QCOMPARE(seen, names);
    } else {
        QCOMPARE(out.size(), 1); // left as it was
    }
    QStringList groupMembers;
    // This lookup returns only a list and has no status, so a refused member list looks the same
    // to the caller as a group without members.
    for (const PTZDevice &device : manager->queryGroupDevices(1))
        groupMembers << device.cameraName;
    QCOMPARE(groupMembers, names);

    GroupTable groups;
    QList<PTZGroup> groupOut;
    // The group table has to accept and refuse the same lists as the device table. Only the status
    // is compared, since the names column describes devices.
    QCOMPARE(groups.queryByGidList(manager->database(), ids, groupOut), ok);
    RawConnection raw;
    // Both row counts are unchanged, so none of the lists altered the tables, including the one
    // that carries a DELETE.
    QCOMPARE(raw.count("Device"), 2);
    QCOMPARE(raw.count("deviceGroup"), 1);
}

// The gOrder values 3, 1, 2 disagree with the insertion order, so the result a, b, c shows that
// rows are sorted by gid. The field is stored and read back but does not sort this query.
void TestDeviceGroupTables::groupsReadInGidOrder()
{
    addGroup("a", "", 3);
    addGroup("b", "", 1);
    addGroup("c", "", 2);
    QList<PTZGroup> groups;
    QVERIFY(manager->queryAllGroup(groups));
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).groupName, QStringLiteral("a"));
    QCOMPARE(groups.at(1).groupName, QStringLiteral("b"));
    QCOMPARE(groups.at(2).groupName, QStringLiteral("c"));
    QCOMPARE(groups.at(2).gOrder, 2);
}

void TestDeviceGroupTables::writeOfUnknownGidInserts()
{
    PTZGroup group;
    group.gid = 40;
    group.groupName = QStringLiteral("new");
    group.ownCamera = QStringLiteral("5,6");
    group.gOrder = 4;
    QVERIFY(manager->writeGroupData(group));
    // As with devices, the unknown id 40 is replaced by the key of the inserted row, here 1 in an
    // empty table.
    QCOMPARE(group.gid, 1);
    QList<PTZGroup> groups;
    QVERIFY(manager->queryAllGroup(groups));
    QCOMPARE(groups.first().groupName, QStringLiteral("new"));
    QCOMPARE(groups.first().ownCamera, QStringLiteral("5,6"));
    QCOMPARE(groups.first().gOrder, 4);

    group.groupName = QStringLiteral("renamed");
    // The record now carries gid 1, so this second write updates the existing row. A record still
    // holding 40 would have missed it.
    QVERIFY(manager->writeGroupData(group));
    QVERIFY(manager->queryAllGroup(groups));
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().groupName, QStringLiteral("renamed"));
}

void TestDeviceGroupTables::collectOwnCamera_data()
{
    QTest::addColumn<QString>("gids");
    QTest::addColumn<QString>("cameras");
    // The groups hold 3,4 and 4,5. Camera 4 belongs to both but is listed once, giving 3,4,5.
    QTest::newRow("two groups") << "1,2"
                                << "3,4,5";
    // Swapping the gids must not change the text, so callers may compare the results of two calls
    // directly.
    QTest::newRow("reverse order of gids") << "2,1"
                                           << "3,4,5";
    QTest::newRow("no such group") << "7,8"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestDeviceGroupTables::collectOwnCamera()
{
    QFETCH(QString, gids);
    QFETCH(QString, cameras);
    addGroup("g1", "3,4");
    addGroup("g2", "4,5");
    GroupTable table;
    QCOMPARE(table.collectOwnCamera(manager->database(), gids), cameras);
}

void TestDeviceGroupTables::groupDevices()
{
    addDevice("a");
    addDevice("b");
    addDevice("c");
    // The members are given as 3,1 but come back as a, c, so the order within ownCamera is lost
    // here.
    const PTZGroup members = addGroup("members", "3,1");
    const PTZGroup empty = addGroup("empty", "");
    QStringList names;
    for (const PTZDevice &device : manager->queryGroupDevices(members.gid))
        names << device.cameraName;
    QCOMPARE(names, QStringList({"a", "c"})); // table order
    // A group without members and a gid that does not exist both give an empty list; the caller
    // cannot tell them apart.
    QVERIFY(manager->queryGroupDevices(empty.gid).isEmpty());
    QVERIFY(manager->queryGroupDevices(99).isEmpty());
}

void TestDeviceGroupTables::orderRows()
{
    QVERIFY(manager->createOrder(PTZOrder(1, 2, 3)));
    // A row is identified by its group and device together, so a second row for (1, 2) is refused
    // even with another position. Changing a position takes writeOrderData().
    QVERIFY(!manager->createOrder(PTZOrder(1, 2, 9)));
    // Group 0 is accepted as an ordinary key, and device 2 may have one row for each group.
    QVERIFY(manager->createOrder(PTZOrder(0, 2, 1)));

    // Unlike the device and group writes, this one does not insert a missing row; it fails, so a
    // new position needs createOrder().
    QVERIFY(!manager->writeOrderData(PTZOrder(5, 5, 1)));
    QVERIFY(manager->writeOrderData(PTZOrder(1, 2, 7)));
    QList<PTZOrder> orders;
    QVERIFY(manager->queryAllOrder(orders));
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders.at(0).gid, 1);
    QCOMPARE(orders.at(0).did, 2);
    // The position is 7: the refused insert left the row alone and the update changed it from 3.
    QCOMPARE(orders.at(0).dOrder, 7);
    QCOMPARE(orders.at(1).dOrder, 1);

    // Deleting a pair that does not exist succeeds, as it does for devices.
    QVERIFY(manager->deleteOrder(9, 9));
    QVERIFY(manager->deleteOrder(1, 2));
    QVERIFY(manager->queryAllOrder(orders));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().gid, 0);
    RawConnection raw;
    QCOMPARE(raw.count("deviceOrder"), 1);
}

void TestDeviceGroupTables::orderFailuresAreReported()
{
    QVERIFY(manager->createOrder(PTZOrder(1, 2, 3)));
    // A second, separately named connection takes the exclusive lock, which makes the manager's
    // own statements fail until it is released.
    RawConnection locker(QStringLiteral("locker"));
    QVERIFY(locker.lockExclusive());
    // The row does exist, so false here means that the statement failed; a missing row would have
    // returned true.
    QVERIFY(!manager->deleteOrder(1, 2));
    QVERIFY(!manager->createOrder(PTZOrder(1, 3, 4)));
    QList<PTZOrder> orders;
    // The entry shows that a failed read does not clear or partly fill the caller's list.
    orders << PTZOrder(9, 9, 9);
    QVERIFY(!manager->queryAllOrder(orders));
    QCOMPARE(orders.size(), 1); // left as it was
    locker.release();
    // Once the lock is gone the same manager works again without being reopened. The single entry
    // with device 2 replaces the placeholder and shows that neither the failed delete nor the
    // failed insert took effect.
    QVERIFY(manager->queryAllOrder(orders));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.first().did, 2);
}

QTEST_GUILESS_MAIN(TestDeviceGroupTables)
#include "tst_devicegrouptables.moc"
