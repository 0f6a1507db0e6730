// Data-model writes on a real database file: database first and memory only
// after the commit; failed writes (locked file, blocked commit, refused
// statement) leave memory and file as they were; the write lock held by another
// thread makes a writer give up; the multi-record writes and their edit lists.
#include "DataHandlerTestUtil.h"
#include "TestLogCapture.h"

#include <QThread>
#include <QtTest>

#include <functional>

using namespace DataHandlerTest;

// Lets the function type travel through a test data column, which stores its values as QVariant.
// The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<bool(DataHandler &)>)

namespace {
using Write = std::function<bool(DataHandler &)>;

// The did is left at its default, because addDevice and editDevice fill it in on the caller's
// object once the row is written.
PTZDevice newDevice(const QString &name)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = QStringLiteral("10.1.1.1");
    return device;
}
} // namespace

// The fixture and the log capture live as long as the test object. init() clears the log, rebuilds
// the database through seed() and loads the model before each test function and data row, so the
// exact ids and positions in seed() are what the expected values below are worked out from.
class TestDataHandlerWrites : public QObject
{
    Q_OBJECT

    Fixture f;
    TestLogCapture capture;

private slots:
    void initTestCase()
    {
        initApplicationForModel();
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        // Cleared per row, so that a message logged by an earlier row cannot satisfy a levelOf
        // check in this one.
        capture.clear();
        f.resetSeeded([this] { seed(); });
        f.load();
    }

    void addDeviceReturnsItsId();
    void writesBeforeInitFail();
    void failedWriteLeavesMemoryAndFile_data();
    void failedWriteLeavesMemoryAndFile();
    void writerGivesUpWhileAnotherThreadHoldsTheLock();
    void editDeviceAddRewritesGroupsAndNumbersOrders();
    void editDeviceRefusesOrderModify_data();
    void editDeviceRefusesOrderModify();
    void editDeviceDeleteRollsBackWhenAnAccountWriteFails();
    void deleteGroupRemovesEveryReference();
    void modifyGroupOwnDeviceAddsAfterLastPosition();
    void modifyGroupOwnDeviceRemoves();
    void modifyGroupOwnDeviceRefusals_data();
    void modifyGroupOwnDeviceRefusals();
    void ordinaryUserChangesOnlyItsOwnAccount();

private:
    void seed();
};

// Devices 1..4, group 2 (devices 1, 2; last position 6) and group 5 (device 1),
// group 7 named by devices 3 and 4, account 2 owning groups 7 and 2.
void TestDataHandlerWrites::seed()
{
    // A failed QVERIFY in here returns from seed() alone. init() still goes on to load, but the
    // test is already marked as failed.
    SeedConnection raw;
    QVERIFY(insertDevice(raw, 1, QStringLiteral("2,5")));
    QVERIFY(insertDevice(raw, 2, QStringLiteral("2")));
    // Group 7 is named twice, with 12 in between, so that deleting group 7 has to remove both
    // mentions and keep the rest.
    QVERIFY(insertDevice(raw, 3, QStringLiteral("7,12,7")));
    QVERIFY(insertDevice(raw, 4, QStringLiteral("7")));
    QVERIFY(insertGroup(raw, 2, QStringLiteral("1,2"), 1));
    QVERIFY(insertGroup(raw, 5, QStringLiteral("1"), 2));
    QVERIFY(insertGroup(raw, 7, QStringLiteral("3,4"), 3));
    QVERIFY(insertGroup(raw, 12, QStringLiteral("3"), 4));
    // In group 0 the position equals the device id, so its last position is 4.
    for (int did = 1; did <= 4; ++did)
        QVERIFY(insertOrder(raw, 0, did, did));
    // The positions start at 5 rather than 1. The next free one is therefore 7, which a count of
    // the two entries would get wrong.
    QVERIFY(insertOrder(raw, 2, 1, 5));
    QVERIFY(insertOrder(raw, 2, 2, 6));
    QVERIFY(insertOrder(raw, 5, 1, 1));
    QVERIFY(insertOrder(raw, 7, 3, 1));
    QVERIFY(insertOrder(raw, 7, 4, 2));
    QVERIFY(insertOrder(raw, 12, 3, 1));
    // Account 2 also names group 7 twice, and owns camera 4. In the loaded account list it sits at
    // index 1 and account 3 at index 2, and the tests rely on that.
    QVERIFY(insertAccount(raw, 2, 1, QStringLiteral("7,2,7"), QStringLiteral("4")));
    QVERIFY(insertAccount(raw, 3, 1, QStringLiteral("5"), QString()));
}

void TestDataHandlerWrites::addDeviceReturnsItsId()
{
    PTZDevice device = newDevice(QStringLiteral("new"));
    QVERIFY(f.handler->addDevice(device));
    // Ids 1 to 4 are taken by the seed, so a larger one shows that the id of the new row came back
    // through the argument.
    QVERIFY(device.did > 4);
    PTZDevice listed;
    QVERIFY(f.handler->getPTZDeviceData(device.did, listed));
    QCOMPARE(listed.cameraName, QStringLiteral("new"));
    RawConnection raw;
    QCOMPARE(
        raw.value(QStringLiteral("SELECT cameraName FROM Device WHERE did = %1").arg(device.did)).toString(),
        QStringLiteral("new"));
}

void TestDataHandlerWrites::writesBeforeInitFail()
{
    // This handler never gets initData, so it has no manager to write through. Each write must
    // return false and leave the model empty.
    DataHandler fresh;
    QCOMPARE(fresh.writeLockTimeout(), 500);
    PTZDevice device = newDevice(QStringLiteral("x"));
    PTZGroup group;
    group.groupName = QStringLiteral("g");
    PTZAccount account;
    account.userName = QStringLiteral("u");
    EditGroupDeviceInfoList orders;
    EditPTZGroupList groups;
    EditPTZAccountList accounts;
    EditPTZDeviceList devices;
    QVERIFY(!fresh.addDevice(device));
    QVERIFY(!fresh.addGroup(group));
    QVERIFY(!fresh.addAccount(account));
    // The arguments of PTZOrder are group, device and position.
    QVERIFY(!fresh.addOrder(PTZOrder(1, 1, 1)));
    QVERIFY(!fresh.editDevice(EditAdd, device, orders, groups, accounts));
    QVERIFY(!fresh.deleteGroup(group, devices, accounts));
    QVERIFY(!fresh.modifyGroupOwnDevice(EditAdd, {PTZOrder(1, 1, 0)}, groups, devices));
    QVERIFY(fresh.getPTZDeviceListPtr()->isEmpty());
}

// Builds 14 writes times four failure modes, 56 rows. The data function runs before init() has
// loaded the model for a row, so the writes take the handler as a parameter and look up their
// records when they are called.
void TestDataHandlerWrites::failedWriteLeavesMemoryAndFile_data()
{
    QTest::addColumn<Write>("write");
    const QMap<QString, Write> writes{
        {"addAccount",
         [](DataHandler &h) {
             PTZAccount a;
             a.userName = QStringLiteral("newuser");
             a.password = QStringLiteral("pw");
             return h.addAccount(a);
         }},
        {"modifyAccount",
         [](DataHandler &h) {
             PTZAccount a = h.getPTZAccountList().last();
             a.email = QStringLiteral("changed@example.org");
             return h.modifyAccount(a);
         }},
        {"deleteAccount", [](DataHandler &h) { return h.deleteAccount(h.getPTZAccountList().last()); }},
        {"addDevice",
         [](DataHandler &h) {
             PTZDevice d = newDevice(QStringLiteral("n"));
             return h.addDevice(d);
         }},
        {"updatePTZDeviceData",
         [](DataHandler &h) {
             PTZDevice d;
             h.getPTZDeviceData(1, d);
             d.cameraName = QStringLiteral("renamed");
             return h.updatePTZDeviceData(d);
         }},
        {"addGroup",
         [](DataHandler &h) {
             PTZGroup g;
             g.groupName = QStringLiteral("ng");
             return h.addGroup(g);
         }},
        {"modifyGroup",
         [](DataHandler &h) {
             PTZGroup g;
             h.getPTZGroupData(2, g);
             g.groupName = QStringLiteral("renamed");
             return h.modifyGroup(g);
         }},
        {"addOrder", [](DataHandler &h) { return h.addOrder(PTZOrder(5, 2, 2)); }},
        {"modifyOrder", [](DataHandler &h) { return h.modifyOrder(PTZOrder(0, 1, 9)); }},
        {"editDevice add",
         [](DataHandler &h) {
             PTZDevice d = newDevice(QStringLiteral("n"));
             // Device id 0 stands for the device being added, whose id is not known yet. The same
             // goes for the ",0" appended to the group's camera list below.
             EditGroupDeviceInfoList orders{{2, 0, EditAdd}, {0, 0, EditAdd}};
             PTZGroup g;
             h.getPTZGroupData(2, g);
             g.ownCamera += QStringLiteral(",0");
             EditPTZGroupList groups{{g, EditModify}};
             EditPTZAccountList accounts;
             return h.editDevice(EditAdd, d, orders, groups, accounts);
         }},
        {"editDevice modify",
         [](DataHandler &h) {
             PTZDevice d;
             h.getPTZDeviceData(2, d);
             d.cameraName = QStringLiteral("renamed");
             // Changes the device's name and adds it to group 5 in one call, so the device row and
             // the new position must succeed or fail together.
             EditGroupDeviceInfoList orders{{5, 2, EditAdd}};
             EditPTZGroupList groups;
             EditPTZAccountList accounts;
             return h.editDevice(EditModify, d, orders, groups, accounts);
         }},
        {"editDevice delete",
         [](DataHandler &h) {
             PTZDevice d;
             h.getPTZDeviceData(4, d);
             // Device 4 is referred to in three other places: its positions in groups 0 and 7, the
             // camera list "3,4" of group 7, and the cameras of account 2. The caller supplies all
             // these changes, and they are written as one unit.
             EditGroupDeviceInfoList orders{{0, 4, EditDelete}, {7, 4, EditDelete}};
             PTZGroup g;
             h.getPTZGroupData(7, g);
             g.ownCamera = QStringLiteral("3");
             EditPTZGroupList groups{{g, EditModify}};
             PTZAccount a = h.getPTZAccountList().at(1);
             a.ownCamera.clear();
             EditPTZAccountList accounts{{a, EditModify}};
             return h.editDevice(EditDelete, d, orders, groups, accounts);
         }},
        {"deleteGroup",
         [](DataHandler &h) {
             PTZGroup g;
             // Group 7 is named by two devices and an account and has positions of its own, so
             // this one delete touches all four tables.
             h.getPTZGroupData(7, g);
             EditPTZDeviceList devices;
             EditPTZAccountList accounts;
             return h.deleteGroup(g, devices, accounts);
         }},
        {"modifyGroupOwnDevice",
         [](DataHandler &h) {
             EditPTZGroupList groups;
             EditPTZDeviceList devices;
             // Neither device is in group 5 yet. A pair that already exists would be refused even
             // in the control row.
             return h.modifyGroupOwnDevice(EditAdd, {PTZOrder(5, 3, 0), PTZOrder(5, 4, 0)}, groups, devices);
         }},
    };
    // Each write succeeds on an unlocked file (the control row), and fails with
    // every kind of real database failure.
    for (const char *failure : {"none", "file locked", "commit blocked", "statement refused"}) {
        for (auto it = writes.cbegin(); it != writes.cend(); ++it)
            QTest::newRow(qPrintable(it.key() + QStringLiteral(" / ") + QLatin1String(failure))) << it.value();
    }
}

void TestDataHandlerWrites::failedWriteLeavesMemoryAndFile()
{
    QFETCH(Write, write);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Takes what follows the separator: "addOrder / file locked" gives "file locked". The names of
    // the writes must not contain " / " themselves.
    const QString failure = tag.section(QStringLiteral(" / "), 1);

    RawConnection raw(QStringLiteral("blocker"));
    // Done before the snapshots, since it changes the database. The two locks are taken after
    // them.
    if (failure == QLatin1String("statement refused")) {
        for (const char *table : {"Account", "Device", "deviceGroup", "deviceOrder"})
            QVERIFY(failWritesOn(raw, QLatin1String(table)));
    }
    const QString memoryBefore = modelState(*f.handler);
    const QByteArray fileBefore = allDatabaseBytes();
    if (failure == QLatin1String("file locked"))
        QVERIFY(raw.lockExclusive());
    else if (failure == QLatin1String("commit blocked"))
        QVERIFY(raw.holdSharedLock());

    const bool ok = write(*f.handler);
    // The lock goes before the file is compared, and in the control row before a second handler
    // loads from it.
    raw.release();

    // The control row proves that the write has an effect. Without it a write that does nothing
    // would pass the unchanged checks of the failure rows.
    if (failure == QLatin1String("none")) {
        QVERIFY(ok);
        QVERIFY(modelState(*f.handler) != memoryBefore);
        QVERIFY(allDatabaseBytes() != fileBefore);
        // What memory holds is what the file holds.
        DataHandler reloaded;
        reloaded.initData(f.manager.get());
        // The section call drops the part after the last '|', so "a|b|c" would compare as "a|b".
        // That last part of the state is left out of the comparison with a fresh load.
        QCOMPARE(modelState(reloaded).section(QLatin1Char('|'), 0, -2),
                 modelState(*f.handler).section(QLatin1Char('|'), 0, -2));
        return;
    }
    QVERIFY(!ok);
    QCOMPARE(modelState(*f.handler), memoryBefore);
    QCOMPARE(allDatabaseBytes(), fileBefore);
}

void TestDataHandlerWrites::writerGivesUpWhileAnotherThreadHoldsTheLock()
{
    // The other writer waits inside its write for a file lock held here, so it
    // holds the model's write lock for as long as the test wants.
    f.manager->setBusyTimeout(20000);
    RawConnection raw(QStringLiteral("blocker"));
    QVERIFY(raw.lockExclusive());
    PTZDevice other = newDevice(QStringLiteral("from other thread"));
    bool otherResult = false;
    QScopedPointer<QThread> thread(QThread::create([&] { otherResult = f.handler->addDevice(other); }));
    thread->start();
    // Waits until the other thread really has the write lock. If this thread went on earlier, its
    // own writes could get the lock first.
    QTRY_VERIFY(f.handler->isWriteLocked());

    // Reading still works while the write lock is held: the snapshot and the group lookup below
    // both go through.
    const QString memoryBefore = modelState(*f.handler);
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(2, group));
    group.groupName = QStringLiteral("renamed");
    QVERIFY(!f.handler->modifyGroup(group));
    PTZDevice mine = newDevice(QStringLiteral("mine"));
    QVERIFY(!f.handler->addDevice(mine));
    QVERIFY(!f.handler->addOrder(PTZOrder(5, 2, 2)));
    EditGroupDeviceInfoList orders{{2, 0, EditAdd}};
    EditPTZGroupList groups;
    EditPTZAccountList accounts;
    EditPTZDeviceList devices;
    QVERIFY(!f.handler->editDevice(EditAdd, mine, orders, groups, accounts));
    QVERIFY(!f.handler->deleteGroup(group, devices, accounts));
    QVERIFY(!f.handler->modifyGroupOwnDevice(EditAdd, {PTZOrder(5, 3, 0)}, groups, devices));
    // This call gives no result to check. Its effect would show in the comparison of the model
    // state below.
    f.handler->refreshGroupDeviceData();
    // The other writer is still inside its write: these gave up on the lock.
    QVERIFY(thread->isRunning());
    QCOMPARE(modelState(*f.handler), memoryBefore);

    raw.release();
    // With the file lock gone the waiting add can finish. otherResult and other belong to that
    // thread until wait() returns, so they are read only after it.
    QVERIFY(thread->wait(30000));
    QVERIFY(otherResult);
    RawConnection check(QStringLiteral("check"));
    // A second look at the file, now that the other writer is done, shows that the refused writes
    // were dropped and not merely postponed: the old group name, no device "mine", four groups and
    // a single position in group 5.
    QCOMPARE(check.value(QStringLiteral("SELECT groupName FROM deviceGroup WHERE gid = 2")).toString(),
             QStringLiteral("group2"));
    QCOMPARE(check.value(QStringLiteral("SELECT COUNT(*) FROM Device WHERE cameraName = 'mine'")).toInt(), 0);
    QCOMPARE(check.count(QStringLiteral("deviceGroup")), 4);
    QCOMPARE(check.value(QStringLiteral("SELECT COUNT(*) FROM deviceOrder WHERE gid = 5")).toInt(), 1);
    PTZDevice listed;
    QVERIFY(f.handler->getPTZDeviceData(other.did, listed));
    QCOMPARE(listed.cameraName, QStringLiteral("from other thread"));
}

void TestDataHandlerWrites::editDeviceAddRewritesGroupsAndNumbersOrders()
{
    PTZDevice device = newDevice(QStringLiteral("added"));
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(2, group));
    // Mixes the cases the handler has to tidy up: 0 becomes the new id, the empty entry goes and
    // the second 3 is dropped. With a new id of 5 the result is "3,5".
    group.ownCamera = QStringLiteral("3,0,,3");
    EditPTZGroupList groups{{group, EditModify}};
    EditGroupDeviceInfoList orders{{2, 0, EditAdd}, {5, 0, EditAdd}, {0, 0, EditAdd}};
    EditPTZAccountList accounts;
    QVERIFY(f.handler->editDevice(EditAdd, device, orders, groups, accounts));
    const int did = device.did;
    QVERIFY(did > 4);
    const QString expected = QStringLiteral("3,%1").arg(did);
    // The caller's own list is rewritten as well, so it shows the real id in place of the 0.
    QCOMPARE(groups.first().group.ownCamera, expected);
    PTZGroup stored;
    QVERIFY(f.handler->getPTZGroupData(2, stored));
    QCOMPARE(stored.ownCamera, expected);
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT ownCamera FROM deviceGroup WHERE gid = 2")).toString(),
             expected);
    // Group 2's last position was 6, group 5's 1, gid 0's 4.
    PTZOrder order;
    QVERIFY(f.handler->getPTZOrderData(2, did, order));
    // The new position follows the highest one in the group, 6 + 1 = 7, although group 2 has just
    // two entries. In the same way group 5 gives 1 + 1 = 2 and group 0 gives 4 + 1 = 5.
    QCOMPARE(order.dOrder, 7);
    QVERIFY(f.handler->getPTZOrderData(5, did, order));
    QCOMPARE(order.dOrder, 2);
    QVERIFY(f.handler->getPTZOrderData(0, did, order));
    QCOMPARE(order.dOrder, 5);
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
}

void TestDataHandlerWrites::editDeviceRefusesOrderModify_data()
{
    QTest::addColumn<int>("editType");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("add") << int(EditAdd) << "Add Device Fail";
    QTest::newRow("modify") << int(EditModify) << "Modify Device Fail";
}

void TestDataHandlerWrites::editDeviceRefusesOrderModify()
{
    QFETCH(int, editType);
    QFETCH(QString, errorText);
    PTZDevice device;
    if (editType == EditAdd)
        device = newDevice(QStringLiteral("never"));
    else
        QVERIFY(f.handler->getPTZDeviceData(2, device));
    // The name is set for both edit types, so the count of "never" at the end would catch a device
    // row that was inserted or renamed despite the refusal.
    device.cameraName = QStringLiteral("never");
    // The first entry is valid on its own and the second is the one refused. The position in group
    // 5 must therefore not survive either.
    EditGroupDeviceInfoList orders{{5, device.did, EditAdd}, {2, device.did, EditModify}};
    EditPTZGroupList groups;
    EditPTZAccountList accounts;
    const QString memoryBefore = modelState(*f.handler);
    const QByteArray fileBefore = allDatabaseBytes();
    QVERIFY(!f.handler->editDevice(EditType(editType), device, orders, groups, accounts));
    QCOMPARE(capture.levelOf(errorText), 7);
    QCOMPARE(modelState(*f.handler), memoryBefore);
    QCOMPARE(allDatabaseBytes(), fileBefore);
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM Device WHERE cameraName = 'never'")).toInt(), 0);
}

void TestDataHandlerWrites::editDeviceDeleteRollsBackWhenAnAccountWriteFails()
{
    RawConnection raw;
    // Just the Account table refuses. The writes to the device and its positions are acceptable on
    // their own and must be undone because of the account.
    QVERIFY(failWritesOn(raw, QStringLiteral("Account")));
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(4, device));
    EditGroupDeviceInfoList orders{{0, 4, EditDelete}, {7, 4, EditDelete}};
    PTZAccount account = f.handler->getPTZAccountList().at(1);
    account.ownCamera.clear();
    EditPTZAccountList accounts{{account, EditModify}};
    EditPTZGroupList groups;
    const QString memoryBefore = modelState(*f.handler);
    QVERIFY(!f.handler->editDevice(EditDelete, device, orders, groups, accounts));
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM Device WHERE did = 4")).toInt(), 1);
    // Device 4 has two positions, in groups 0 and 7, and both must still be there.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM deviceOrder WHERE did = 4")).toInt(), 2);
    QCOMPARE(modelState(*f.handler), memoryBefore);

    // Without the refusal the same delete goes through, rights included.
    QVERIFY(raw.exec(QStringLiteral("DROP TRIGGER fail_Account_UPDATE")));
    QVERIFY(f.handler->editDevice(EditDelete, device, orders, groups, accounts));
    PTZDevice gone;
    QVERIFY(!f.handler->getPTZDeviceData(4, gone));
    QCOMPARE(raw.value(QStringLiteral("SELECT ownCamera FROM Account WHERE aid = 2")).toString(), QString());
    QCOMPARE(f.handler->getPTZAccountList().at(1).ownCamera, QString());
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
}

void TestDataHandlerWrites::deleteGroupRemovesEveryReference()
{
    // Listed once while the group exists.
    QCOMPARE(dids(f.handler->getGroupPTZDeviceList(7)), (QList<int>{3, 4}));
    // A position of a device whose inGroup does not name the group goes too.
    {
        // The seed gives device 2 the group list "2", so this position in group 7 has no
        // counterpart in the device's own record.
        RawConnection raw(QStringLiteral("extra"));
        QVERIFY(insertOrder(raw, 7, 2, 9));
    }
    // The row was added past the handler, so the order list has to be read again before memory
    // knows about it.
    f.handler->loadOrderList();
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(7, group));
    EditPTZDeviceList devices;
    EditPTZAccountList accounts;
    QVERIFY(f.handler->deleteGroup(group, devices, accounts));

    // Devices 3 and 4 are reported because their group lists changed. Device 2 loses its stray
    // position, but its record stays the same and it is not listed.
    QCOMPARE(devices.size(), 2);
    for (const EditPTZDevice &entry : devices)
        QCOMPARE(entry.editType, EditModify);
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(3, device));
    // "7,12,7" becomes "12": both mentions of group 7 go. Account 2 goes from "7,2,7" to "2" in
    // the same way, while account 3 does not name the group and is not reported.
    QCOMPARE(device.inGroup, QStringLiteral("12"));
    QVERIFY(f.handler->getPTZDeviceData(4, device));
    QCOMPARE(device.inGroup, QString());
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().editType, EditModify);
    QCOMPARE(accounts.first().account.ownGroup, QStringLiteral("2"));

    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT inGroup FROM Device WHERE did = 3")).toString(),
             QStringLiteral("12"));
    QCOMPARE(raw.value(QStringLiteral("SELECT ownGroup FROM Account WHERE aid = 2")).toString(),
             QStringLiteral("2"));
    // Covers the two seeded positions and the stray one of device 2.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM deviceOrder WHERE gid = 7")).toInt(), 0);
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM deviceGroup WHERE gid = 7")).toInt(), 0);
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
    PTZGroup gone;
    QVERIFY(!f.handler->getPTZGroupData(7, gone));
    QVERIFY(f.handler->getGroupPTZDeviceList(7).isEmpty());
    // The password stored for the account is left as it was.
    QCOMPARE(raw.value(QStringLiteral("SELECT password FROM Account WHERE aid = 2")).toString(), QString());
}

void TestDataHandlerWrites::modifyGroupOwnDeviceAddsAfterLastPosition()
{
    EditPTZGroupList groups;
    EditPTZDeviceList devices;
    // The position in the pairs is given as 0 and assigned by the handler. Two devices go into the
    // same group, so the second has to count on from the first: 7, then 8.
    QVERIFY(f.handler->modifyGroupOwnDevice(
        EditAdd, {PTZOrder(2, 3, 0), PTZOrder(2, 4, 0), PTZOrder(5, 3, 0)}, groups, devices));
    PTZOrder order;
    QVERIFY(f.handler->getPTZOrderData(2, 3, order));
    QCOMPARE(order.dOrder, 7);
    QVERIFY(f.handler->getPTZOrderData(2, 4, order));
    QCOMPARE(order.dOrder, 8);
    // Three pairs give two groups and two devices. Group 2 and device 3 occur twice but are
    // reported once, with their changes combined.
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.first().group.gid, 2);
    QCOMPARE(groups.first().group.ownCamera, QStringLiteral("1,2,3,4"));
    QCOMPARE(devices.size(), 2);
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(3, device));
    // The new groups 2 and 5 are appended in the order of the pairs. The repeated 7 that was there
    // before stays, as adding does not tidy the old list.
    QCOMPARE(device.inGroup, QStringLiteral("7,12,7,2,5"));
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT inGroup FROM Device WHERE did = 3")).toString(),
             QStringLiteral("7,12,7,2,5"));
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
}

void TestDataHandlerWrites::modifyGroupOwnDeviceRemoves()
{
    EditPTZGroupList groups;
    EditPTZDeviceList devices;
    // Taking device 1 out of group 2 changes three places: the group's cameras go from "1,2" to
    // "2", the device's groups from "2,5" to "5", and the position is removed.
    QVERIFY(f.handler->modifyGroupOwnDevice(EditDelete, {PTZOrder(2, 1, 0)}, groups, devices));
    PTZGroup group;
    QVERIFY(f.handler->getPTZGroupData(2, group));
    QCOMPARE(group.ownCamera, QStringLiteral("2"));
    PTZDevice device;
    QVERIFY(f.handler->getPTZDeviceData(1, device));
    QCOMPARE(device.inGroup, QStringLiteral("5"));
    PTZOrder order;
    QVERIFY(!f.handler->getPTZOrderData(2, 1, order));
    RawConnection raw;
    QCOMPARE(memoryOrders(f.handler->getPTZOrderList()), fileOrders(raw));
}

void TestDataHandlerWrites::modifyGroupOwnDeviceRefusals_data()
{
    QTest::addColumn<int>("editType");
    QTest::addColumn<QList<PTZOrder>>("pairs");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("level");
    // Device 1 is in group 2, but device 2 has no position in group 5. The good pair comes first,
    // so the refusal has to cover the whole list. The rows for the unknown device and the existing
    // pair are built the same way.
    QTest::newRow("remove pair without order")
        << int(EditDelete) << QList<PTZOrder>{PTZOrder(2, 1, 0), PTZOrder(5, 2, 0)}
        << "getPTZOrderData error gid=[5] did=[2]" << 3;
    QTest::newRow("unknown device") << int(EditAdd) << QList<PTZOrder>{PTZOrder(2, 3, 0), PTZOrder(2, 99, 0)}
                                    << "getPTZDeviceData error did=[99]" << 3;
    QTest::newRow("unknown group") << int(EditAdd) << QList<PTZOrder>{PTZOrder(98, 3, 0)}
                                   << "getPTZGroupData error gid=[98] " << 3;
    QTest::newRow("pair already there")
        << int(EditAdd) << QList<PTZOrder>{PTZOrder(5, 2, 0), PTZOrder(2, 1, 0)}
        << "addOrder error gid=[2] did=[1]" << 3;
    // No message is expected for an empty list, so the level in this row is not looked at.
    QTest::newRow("empty") << int(EditAdd) << QList<PTZOrder>() << QString() << 7;
}

void TestDataHandlerWrites::modifyGroupOwnDeviceRefusals()
{
    QFETCH(int, editType);
    QFETCH(QList<PTZOrder>, pairs);
    QFETCH(QString, errorText);
    QFETCH(int, level);
    const QString memoryBefore = modelState(*f.handler);
    const QByteArray fileBefore = allDatabaseBytes();
    EditPTZGroupList groups;
    EditPTZDeviceList devices;
    QVERIFY(!f.handler->modifyGroupOwnDevice(EditType(editType), pairs, groups, devices));
    // On failure the caller's lists must stay empty, or it would go on to handle changes that were
    // not made.
    QVERIFY(groups.isEmpty());
    QVERIFY(devices.isEmpty());
    QCOMPARE(modelState(*f.handler), memoryBefore);
    QCOMPARE(allDatabaseBytes(), fileBefore);
    if (!errorText.isEmpty())
        QCOMPARE(capture.levelOf(errorText), level);
}

void TestDataHandlerWrites::ordinaryUserChangesOnlyItsOwnAccount()
{
    QList<PTZAccount> accounts = f.handler->getPTZAccountList();
    QCOMPARE(accounts.size(), 3);
    PTZAccount self = accounts.at(1);
    PTZAccount other = accounts.at(2);
    // From here on the handler judges the writes by the rights of account 2, an ordinary user.
    f.handler->setCurrentAccount(self);

    PTZAccount changed = self;
    changed.email = QStringLiteral("me@example.org");
    QVERIFY(f.handler->modifyAccount(changed));
    // The handler keeps the current account apart from the one passed in, so a change to one's own
    // record has to reach that as well.
    QCOMPARE(f.handler->getCurrentAccount().email, QStringLiteral("me@example.org"));

    PTZAccount promoted = changed;
    // An account may change its e-mail address but not its own rights. Type, groups and cameras
    // are tried one at a time, each starting from the accepted record, so a refusal can be put
    // down to that one field.
    promoted.type = PTZAccount::AdminType;
    QVERIFY(!f.handler->modifyAccount(promoted));
    PTZAccount widened = changed;
    widened.ownGroup += QStringLiteral(",5");
    QVERIFY(!f.handler->modifyAccount(widened));
    PTZAccount moreCameras = changed;
    moreCameras.ownCamera += QStringLiteral(",7");
    QVERIFY(!f.handler->modifyAccount(moreCameras));
    other.email = QStringLiteral("other@example.org");
    QVERIFY(!f.handler->modifyAccount(other));
    QVERIFY(!f.handler->deleteAccount(other));
    // Its own account it may change, never delete: the record as stored, and
    // one as it was before the change above.
    QVERIFY(!f.handler->deleteAccount(changed));
    QVERIFY(!f.handler->deleteAccount(self));
    PTZAccount fresh;
    fresh.userName = QStringLiteral("sneaky");
    fresh.password = QStringLiteral("pw");
    QVERIFY(!f.handler->addAccount(fresh));

    RawConnection raw;
    // The file still has the old type and cameras, account 3 has no e-mail address, and the count
    // of three shows that nothing was added or deleted.
    QCOMPARE(raw.value(QStringLiteral("SELECT type FROM Account WHERE aid = 2")).toInt(), 1);
    QCOMPARE(raw.value(QStringLiteral("SELECT ownCamera FROM Account WHERE aid = 2")).toString(), QStringLiteral("4"));
    QCOMPARE(f.handler->getCurrentAccount().ownCamera, QStringLiteral("4"));
    QCOMPARE(raw.value(QStringLiteral("SELECT email FROM Account WHERE aid = 3")).toString(), QString());
    QCOMPARE(raw.count(QStringLiteral("Account")), 3);

    // An administrator may.
    f.handler->setCurrentAccount(accounts.at(0));
    // The same two records that were refused above are now accepted, so the refusals came from the
    // current account and not from the data.
    QVERIFY(f.handler->modifyAccount(other));
    QVERIFY(f.handler->addAccount(fresh));
}

// No GUI is needed. The moc output is included below because the test class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDataHandlerWrites)
#include "tst_datahandlerwrites.moc"
