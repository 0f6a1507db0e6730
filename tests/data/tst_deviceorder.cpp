// Device display order and group membership on a real database file: order
// built from nothing, renumbering, missing and stale entries, membership texts
// rewritten from the order, group positions, display order of the lists, the
// refresh as one transaction (and put back when its commit fails), and the
// limits at their maxima.
#include "DataHandlerTestUtil.h"
#include "SettingUtil.h"

#include <QtTest>

using namespace DataHandlerTest;

// Each test seeds devices, groups and order rows through a SeedConnection whose scope ends before
// f.load(), so the handler reads a finished file. It then runs one of the handler's ordering calls
// and compares the model in memory with the file, which a separate RawConnection reads. Order rows
// appear as text "gid,did,position", where gid 0 is the overall order of the devices and other
// gids are groups. The fixture is reset before each test, so a test must seed all it relies on.
class TestDeviceOrder : public QObject
{
    Q_OBJECT

    Fixture f;

private slots:
    void initTestCase() { initApplicationForModel(); }
    void init() { f.reset(); }

    void rebuildFromEmptyOrder();
    void rebuildTakesOnlyNamedMembers();
    void refreshRenumbersAndAppends();
    void staleEntriesGoOnRefresh();
    void inGroupFollowsOrderListOrder();
    void deletedDeviceLeavesItsGroupsOnRefresh();
    void displayOrderOfUnpositionedDevices();
    void groupPositions_data();
    void groupPositions();
    void negativeGroupGivesEmptyList();
    void refreshIsOneTransaction();
    void refreshWhoseCommitFailsLeavesMemoryAndFile();
    void refreshSkippedWhileAnotherWriterHoldsTheLock();
    void clearAllUpdateExeTimeInOneTransaction();
    void limitsAtTheirMaxima();
};

void TestDeviceOrder::rebuildFromEmptyOrder()
{
    {
        SeedConnection raw;
        // The ids go in as 5, 2, 9 so that the result can be told from insertion order: the
        // rebuild must give 2, 5, 9 the overall positions 1, 2, 3.
        for (int did : {5, 2, 9})
            QVERIFY(insertDevice(raw, did));
        // The text names 9 before 2, yet the expected rows put 2 at position 1 and 9 at position
        // 2. With no order rows to go by, the rebuild numbers members by did and not by their
        // place in the text.
        QVERIFY(insertGroup(raw, 1, QStringLiteral("9,2"), 1));
    }
    f.load();
    f.handler->rebuildDeviceOrder();
    const QStringList expected{"0,2,1", "0,5,2", "0,9,3", "1,2,1", "1,9,2"};
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), expected);
    RawConnection raw;
    QCOMPARE(fileOrders(raw), expected);
    // A second rebuild with entries present changes nothing.
    f.handler->rebuildDeviceOrder();
    QCOMPARE(fileOrders(raw), expected);
}

void TestDeviceOrder::rebuildTakesOnlyNamedMembers()
{
    {
        SeedConnection raw;
        for (int did : {5, 2, 9})
            QVERIFY(insertDevice(raw, did));
        // An empty list and parts that are no id give no entries (once did 0).
        QVERIFY(insertGroup(raw, 1, QString(), 1));
        // Split at the commas this gives "9", "x", "", " 2" and "05". Only "9" counts as an id.
        // Devices 2 and 5 do exist, so a parser that accepted the blank or the leading zero would
        // add rows for them and fail the comparison.
        QVERIFY(insertGroup(raw, 2, QStringLiteral("9,x,, 2,05"), 2));
    }
    f.load();
    f.handler->rebuildDeviceOrder();
    const QStringList expected{"0,2,1", "0,5,2", "0,9,3", "2,9,1"};
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), expected);
    RawConnection raw;
    QCOMPARE(fileOrders(raw), expected);
}

void TestDeviceOrder::refreshRenumbersAndAppends()
{
    {
        SeedConnection raw;
        for (int did : {1, 2, 3, 4, 5, 6})
            QVERIFY(insertDevice(raw, did));
        // Group 4 names 6 and 5 without entries; its positions are 1, 3, 7.
        QVERIFY(insertGroup(raw, 4, QStringLiteral("3,1,2,6,5"), 1));
        // The positions have gaps on purpose. After the refresh 3, 1, 2 hold positions 1, 2, 3 and
        // the two appended devices take 4 and 5.
        QVERIFY(insertOrder(raw, 4, 3, 1));
        QVERIFY(insertOrder(raw, 4, 1, 3));
        QVERIFY(insertOrder(raw, 4, 2, 7));
        // The overall positions start as 10, 20 up to 60 and must come back as 1 to 6, which is
        // why getLastDeviceOrder(0) is expected to be 6 and not 60.
        for (int did = 1; did <= 6; ++did)
            QVERIFY(insertOrder(raw, 0, did, did * 10));
    }
    f.load();
    f.handler->refreshGroupDeviceData();
    // Kept order 3, 1, 2; then 5 and 6 in device-list order.
    QCOMPARE(f.handler->getGroupDeviceIdList(4), (QStringList{"3", "1", "2", "5", "6"}));
    QCOMPARE(f.handler->getLastDeviceOrder(4), 5);
    QCOMPARE(f.handler->getLastDeviceOrder(0), 6);
    RawConnection raw;
    // The renumbered rows must reach the file as well as the model; comparing the two lists
    // catches a refresh that updates one side only.
    QCOMPARE(fileOrders(raw), memoryOrders(f.handler->getPTZOrderList()));
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(4, group));
    // The seeded text ended in "6,5". It now ends in "5,6", because the membership text is rebuilt
    // from the order rows and not kept as it was typed.
    QCOMPARE(group.ownCamera, QStringLiteral("3,1,2,5,6"));
    QCOMPARE(raw.value(QStringLiteral("SELECT ownCamera FROM deviceGroup WHERE gid = 4")).toString(),
             QStringLiteral("3,1,2,5,6"));
    for (int did = 1; did <= 6; ++did) {
        PTZDevice device;
        QVERIFY(f.handler->getPTZDeviceData(did, device));
        // Device 4 is in no group.
        QCOMPARE(device.inGroup, did == 4 ? QString() : QStringLiteral("4"));
    }
    // The records come back in group position order, so 3 stands ahead of 1.
    QCOMPARE(dids(f.handler->getGroupPTZDeviceList(4)), (QList<int>{3, 1, 2, 5, 6}));
}

void TestDeviceOrder::staleEntriesGoOnRefresh()
{
    {
        SeedConnection raw;
        // Device 1 claims groups 2 and 8, device 2 only group 8, and group 8 is never created. The
        // refresh must cut the first text to "2" and empty the second.
        QVERIFY(insertDevice(raw, 1, QStringLiteral("2,8")));
        QVERIFY(insertDevice(raw, 2, QStringLiteral("8")));
        QVERIFY(insertGroup(raw, 2, QStringLiteral("1"), 1));
        QVERIFY(insertOrder(raw, 0, 1, 1));
        QVERIFY(insertOrder(raw, 0, 2, 2));
        QVERIFY(insertOrder(raw, 0, 30, 3)); // device 30 was deleted
        QVERIFY(insertOrder(raw, 2, 1, 1));
        QVERIFY(insertOrder(raw, 8, 1, 1)); // group 8 was deleted
        QVERIFY(insertOrder(raw, 8, 2, 2));
        // This row has a real group and a missing device, while the rows of group 8 have real
        // devices and a missing group. An order row survives only if both sides exist.
        QVERIFY(insertOrder(raw, 2, 30, 2));
    }
    f.load();
    f.handler->refreshGroupDeviceData();
    // Three of the seven seeded rows are left: the overall rows of devices 1 and 2, and device 1
    // in group 2.
    const QStringList expected{"0,1,1", "0,2,2", "2,1,1"};
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), expected);
    RawConnection raw;
    QCOMPARE(fileOrders(raw), expected);
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(1, device));
    QCOMPARE(device.inGroup, QStringLiteral("2"));
    QVERIFY(f.handler->getPTZDeviceData(2, device));
    QCOMPARE(device.inGroup, QString());
    QCOMPARE(raw.value(QStringLiteral("SELECT inGroup FROM Device WHERE did = 1")).toString(),
             QStringLiteral("2"));
}

void TestDeviceOrder::inGroupFollowsOrderListOrder()
{
    {
        SeedConnection raw;
        QVERIFY(insertDevice(raw, 1));
        QVERIFY(insertGroup(raw, 1, QStringLiteral("1"), 1));
        QVERIFY(insertGroup(raw, 3, QStringLiteral("1"), 2));
        QVERIFY(insertOrder(raw, 0, 1, 1));
        // Group 3 gets its row before group 1. The expected text "3,1" therefore shows that groups
        // are listed as they come in the order list, not by gid, and that gid 0 is left out.
        QVERIFY(insertOrder(raw, 3, 1, 1));
        QVERIFY(insertOrder(raw, 1, 1, 1));
    }
    f.load();
    // Only this step of the refresh is run, so the seeded rows are not renumbered or removed
    // first.
    f.handler->updateDeviceInGroupByOrder();
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(1, device));
    QCOMPARE(device.inGroup, QStringLiteral("3,1"));
}

void TestDeviceOrder::deletedDeviceLeavesItsGroupsOnRefresh()
{
    {
        SeedConnection raw;
        for (int did : {1, 2, 3})
            QVERIFY(insertDevice(raw, did));
        QVERIFY(insertGroup(raw, 1, QStringLiteral("1,2,3"), 1));
        QVERIFY(insertGroup(raw, 2, QStringLiteral("2"), 2));
    }
    f.load();
    // No order rows were seeded, so this first refresh builds them: 1, 2, 3 get positions 1, 2, 3
    // in group 1, and device 2 gets position 1 in group 2.
    f.handler->reloadAndRefresh();
    QCOMPARE(f.handler->getGroupDeviceIdList(1), (QStringList{"1", "2", "3"}));
    // Deleted with its overall position only: its group rows stay behind.
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(2, device));
    EditGroupDeviceInfoList orders{{0, 2, EditDelete}};
    // Both lists stay empty, so the edit passes no new membership texts and "1,2,3" still names
    // device 2 until the refresh.
    EditPTZGroupList groups;
    EditPTZAccountList accounts;
    QVERIFY(f.handler->editDevice(EditDelete, device, orders, groups, accounts));
    f.handler->reloadAndRefresh();
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(1, group));
    QCOMPARE(group.ownCamera, QStringLiteral("1,3"));
    QVERIFY(f.handler->getPTZGroupData(2, group));
    // Device 2 was the only member of group 2. The group itself stays, with an empty member text.
    QCOMPARE(group.ownCamera, QString());
    RawConnection raw;
    // The overall row of device 2 went with the edit, so device 3 moves up to 2 there. In group 1
    // the row was still present when the refresh began, and device 3 keeps position 3 for now.
    QCOMPARE(fileOrders(raw), (QStringList{"0,1,1", "0,3,2", "1,1,1", "1,3,3"}));
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
    QCOMPARE(raw.value(QStringLiteral("SELECT ownCamera FROM deviceGroup WHERE gid = 1")).toString(),
             QStringLiteral("1,3"));
    // The gap closes at the next refresh.
    f.handler->reloadAndRefresh();
    QCOMPARE(fileOrders(raw), (QStringList{"0,1,1", "0,3,2", "1,1,1", "1,3,2"}));
    QCOMPARE(dids(f.handler->getGroupPTZDeviceList(1)), (QList<int>{1, 3}));
}

void TestDeviceOrder::displayOrderOfUnpositionedDevices()
{
    {
        SeedConnection raw;
        for (int did : {8, 3, 6, 1})
            QVERIFY(insertDevice(raw, did));
        // Only 6 and 3 have a position. Devices 1 and 8 have none and must follow the positioned
        // ones in ascending did, giving 6, 3, 1, 8. No refresh is run, so the list call has to
        // cope with missing rows.
        QVERIFY(insertOrder(raw, 0, 6, 1));
        QVERIFY(insertOrder(raw, 0, 3, 2));
    }
    f.load();
    QCOMPARE(dids(f.handler->getPTZDeviceList()), (QList<int>{6, 3, 1, 8}));
    // The list hands out records as they are now.
    QVERIFY(f.handler->updatePTZDeviceStatus(8, 1));
    QCOMPARE(f.handler->getPTZDeviceList().last().status, 1);
}

void TestDeviceOrder::groupPositions_data()
{
    // The column names and types must match the QFETCH calls in groupPositions(), since Qt Test
    // looks the values up by name.
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QList<int>>("sorted");
    // Groups 1, 2, 3 start at positions 2, 0, 1. A single 0 counts as unset and makes the sort
    // renumber all of them by gid, so the valid 2 and 1 are lost too.
    QTest::newRow("one unset") << QList<int>{2, 0, 1} << QList<int>{1, 2, 3} << QList<int>{1, 2, 3};
    // With no 0 present the positions stay as stored. Group 2 has position 1 and group 1 has
    // position 2, so the display order is 2, 1, 3.
    QTest::newRow("all set") << QList<int>{2, 1, 3} << QList<int>{2, 1, 3} << QList<int>{2, 1, 3};
}

void TestDeviceOrder::groupPositions()
{
    QFETCH(QList<int>, positions);
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, sorted);
    {
        SeedConnection raw;
        for (int i = 0; i < positions.size(); ++i)
            QVERIFY(insertGroup(raw, i + 1, QString(), positions.at(i)));
    }
    f.load();
    f.handler->sortGroupByOrder();
    RawConnection raw;
    QList<int> file;
    // Reading by gid lines the values up with the test row: entry i belongs to group i + 1.
    for (const QVariant &v : raw.column(QStringLiteral("SELECT gOrder FROM deviceGroup ORDER BY gid")))
        file << v.toInt();
    QCOMPARE(file, stored);
    QList<int> memory;
    for (const PTZGroup &group : f.handler->getPTZGroupList())
        memory << group.gOrder;
    QCOMPARE(memory, stored);
    QCOMPARE(gids(f.handler->getSortedGroupList()), sorted);
}

void TestDeviceOrder::negativeGroupGivesEmptyList()
{
    {
        SeedConnection raw;
        QVERIFY(insertDevice(raw, 1));
    }
    f.load();
    // Gid 0 stands for all devices, but a negative gid must not be taken for it: -1 gives nothing,
    // 0 gives the one device.
    QVERIFY(f.handler->getGroupPTZDeviceList(-1).isEmpty());
    QCOMPARE(f.handler->getGroupPTZDeviceList(0).size(), 1);
}

namespace {
// 40 devices in 4 groups, all without order: the refresh writes many rows.
void seedUnordered()
{
    SeedConnection raw;
    for (int did = 1; did <= 40; ++did)
        insertDevice(raw, did);
    for (int gid = 1; gid <= 4; ++gid) {
        QStringList members;
        // Steps of four deal the devices out evenly: group 3 gets 3, 7, 11 up to 39. Each device
        // lands in exactly one group and each group has ten members.
        for (int did = gid; did <= 40; did += 4)
            members << QString::number(did);
        insertGroup(raw, gid, members.join(QLatin1Char(',')), 0);
    }
}
} // namespace

void TestDeviceOrder::refreshIsOneTransaction()
{
    seedUnordered();
    f.load();
    // The counter is read after the load, so that writes made while opening or loading are not
    // counted against the refresh.
    const quint32 before = fileChangeCounter();
    f.handler->reloadAndRefresh();
    // 80 order rows, 40 device rows, 4 group rows (twice): one commit.
    QCOMPARE(fileChangeCounter(), before + 1);
    RawConnection raw;
    // 40 overall rows plus one group row for each of the 40 devices.
    QCOMPARE(raw.count(QStringLiteral("deviceOrder")), 80);
    QCOMPARE(fileOrders(raw), memoryOrders(f.handler->getPTZOrderList()));
    QCOMPARE(raw.value(QStringLiteral("SELECT inGroup FROM Device WHERE did = 7")).toString(),
             QStringLiteral("3"));
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM deviceGroup WHERE gOrder = 0")).toInt(), 0);
    QCOMPARE(dids(f.handler->getGroupPTZDeviceList(2)).first(), 2);
    // A second refresh of a consistent model ends in the same state.
    const QStringList orders = fileOrders(raw);
    f.handler->reloadAndRefresh();
    QCOMPARE(fileOrders(raw), orders);
}

void TestDeviceOrder::refreshWhoseCommitFailsLeavesMemoryAndFile()
{
    seedUnordered();
    f.load();
    const QString memoryBefore = modelState(*f.handler);
    const QByteArray fileBefore = allDatabaseBytes();
    RawConnection raw(QStringLiteral("reader"));
    // With SQLite's rollback journal a shared lock lets another connection begin and make its
    // changes, but not commit. The refresh thus fails at its last step, when the model may already
    // be altered, and has to restore it.
    QVERIFY(raw.holdSharedLock());
    f.handler->refreshGroupDeviceData();
    raw.release();
    QCOMPARE(modelState(*f.handler), memoryBefore);
    QCOMPARE(allDatabaseBytes(), fileBefore);
    // Once the reader is gone the same refresh goes through.
    f.handler->refreshGroupDeviceData();
    QCOMPARE(raw.count(QStringLiteral("deviceOrder")), 80);
}

void TestDeviceOrder::refreshSkippedWhileAnotherWriterHoldsTheLock()
{
    seedUnordered();
    f.load();
    // The wait must be long enough that addDevice() on the other thread is still blocked, and has
    // not given up, when the checks below run.
    f.manager->setBusyTimeout(20000);
    RawConnection raw(QStringLiteral("blocker"));
    QVERIFY(raw.lockExclusive());
    PTZDevice other;
    other.cameraName = QStringLiteral("other");
    bool otherResult = false;
    QScopedPointer<QThread> thread(QThread::create([&] { otherResult = f.handler->addDevice(other); }));
    thread->start();
    // The refresh may start only once the other thread holds the handler's write lock; otherwise
    // it would not meet the case under test.
    QTRY_VERIFY(f.handler->isWriteLocked());
    f.handler->refreshGroupDeviceData();
    // The add is still waiting for the file, so the refresh came back without waiting for the
    // write lock. If it had waited, this thread could not have reached release().
    QVERIFY(thread->isRunning());
    QVERIFY(f.handler->getPTZOrderList().isEmpty());
    raw.release();
    // The limit exceeds the 20000 of the busy timeout. Waiting for the thread's end also makes
    // otherResult, which that thread writes, fit to read here.
    QVERIFY(thread->wait(30000));
    QVERIFY(otherResult);
    QCOMPARE(raw.count(QStringLiteral("deviceOrder")), 0);
}

void TestDeviceOrder::clearAllUpdateExeTimeInOneTransaction()
{
    {
        SeedConnection raw;
        for (int did = 1; did <= 20; ++did)
            QVERIFY(insertDevice(raw, did));
        QVERIFY(raw.exec(QStringLiteral("UPDATE Device SET lastUpdateExeTime = '2026-01-01T10:00:00'")));
    }
    f.load();
    const quint32 before = fileChangeCounter();
    f.handler->clearAllUpdateExeTime();
    // Twenty rows are cleared, yet the counter may rise by one only: one commit for all devices.
    QCOMPARE(fileChangeCounter(), before + 1);
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM Device WHERE lastUpdateExeTime <> ''")).toInt(),
             0);
    for (const PTZDevice &device : *f.handler->getPTZDeviceListPtr())
        QVERIFY(device.lastUpdateExeTime.isEmpty());
}

void TestDeviceOrder::limitsAtTheirMaxima()
{
    const SettingUtil limits;
    const int deviceCount = limits.maxDeviceLimit;
    const int groupCount = limits.maxGroupLimit;
    const int perGroup = limits.maxGroupContainLimit;
    // The sums below rest on these values, so a changed limit fails here first instead of in some
    // later count.
    QCOMPARE(deviceCount, 256);
    QCOMPARE(groupCount, 64);
    QCOMPARE(perGroup, 16);
    QCOMPARE(limits.maxUserLimit, 100);
    {
        SeedConnection raw;
        // Devices stored in reverse so that table order differs from did order.
        for (int did = deviceCount; did >= 1; --did)
            QVERIFY(insertDevice(raw, did));
        for (int gid = 1; gid <= groupCount; ++gid) {
            QStringList members;
            for (int k = 0; k < perGroup; ++k)
                members << QString::number((gid * 7 + k * 13) % deviceCount + 1);
            QVERIFY(insertGroup(raw, gid, members.join(QLatin1Char(',')), groupCount - gid + 1));
        }
        // One administrator already exists: 99 more accounts, each owning two groups.
        for (int aid = 2; aid <= limits.maxUserLimit; ++aid)
            QVERIFY(insertAccount(
                raw, aid, 1,
                QStringLiteral("%1,%2").arg(aid % groupCount + 1).arg((aid + 1) % groupCount + 1),
                QString()));
    }
    f.load();
    const quint32 before = fileChangeCounter();
    f.handler->reloadAndRefresh();
    QCOMPARE(fileChangeCounter(), before + 1);

    QCOMPARE(f.handler->getPTZAccountList().size(), limits.maxUserLimit);
    const DeviceList all = f.handler->getPTZDeviceList();
    QCOMPARE(all.size(), deviceCount);
    // Built from nothing, the gid-0 order is by did.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i).did, i + 1);
    RawConnection raw;
    // 256 overall rows plus 64 groups of 16 members, 1280 in all.
    QCOMPARE(raw.count(QStringLiteral("deviceOrder")), deviceCount + groupCount * perGroup);
    for (int gid = 1; gid <= groupCount; ++gid) {
        const DeviceList members = f.handler->getGroupPTZDeviceList(gid);
        QCOMPARE(members.size(), perGroup);
        for (int i = 1; i < members.size(); ++i)
            QVERIFY(members.at(i - 1).did < members.at(i).did);
    }
    // Groups were stored last-first: the display order runs backwards by gid.
    const QList<PTZGroup> sorted = f.handler->getSortedGroupList();
    QCOMPARE(sorted.size(), groupCount);
    QCOMPARE(sorted.first().gid, groupCount);
    QCOMPARE(sorted.last().gid, 1);
    // The last user sees its two groups' devices only; the model keeps all.
    f.handler->setCurrentAccount(f.handler->getPTZAccountList().last());
    const QList<PTZGroup> viewGroups = f.handler->getViewGroupList();
    QCOMPARE(viewGroups.size(), 2);
    // A set counts a device once even if both groups name it. The last account created, aid 100,
    // owns groups 37 and 38.
    QSet<int> expected;
    for (const PTZGroup &group : viewGroups) {
        for (const QString &id : group.ownCamera.split(QLatin1Char(',')))
            expected.insert(id.toInt());
    }
    const DeviceList visible = f.handler->getViewDeviceList();
    QCOMPARE(visible.size(), expected.size());
    for (const PTZDevice &device : visible)
        QVERIFY(expected.contains(device.did));
    QCOMPARE(f.handler->getPTZDeviceList().size(), deviceCount);
}

// This main runs without a GUI application. The moc file is included below it because the Q_OBJECT
// class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceOrder)
#include "tst_deviceorder.moc"
