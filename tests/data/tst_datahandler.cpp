// The data-model store over a real database file: loading, a failed load, the
// list primitives and their warnings, the reads, the logged-in account's view
// (narrowed for every account type but the administrator's while the model
// keeps everything), and reads from other threads while the GUI thread writes.
#include "DataHandlerTestUtil.h"
#include "MsgHandler.h"
#include "MsgStruct.h"
#include "MsgUtil.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"

#include <QThread>
#include <QtTest>

#include <atomic>

using namespace DataHandlerTest;

// Drives one DataHandler, held by the fixture, against a database file seeded afresh before each
// test and each data row. Tests change the model through its own calls or write the table behind
// its back over a raw connection, then compare the lists, the log capture and the table. Most
// begin with f.load(), because the seeded rows reach the model only through a load. Ids are
// compared in order, so the expected lists also fix whether a call answers by did, by gid or by
// display position.
class TestDataHandler : public QObject
{
    Q_OBJECT

    Fixture f;
    // One capture serves the whole run: attached in initTestCase, emptied in init and detached in
    // cleanupTestCase. A count of matching lines therefore covers the current row only.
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
        // Qt Test calls init before each data row, not just each function, so no row sees what
        // another wrote. The capture is emptied before the reseeding, so lines logged while
        // seeding would still count in a test's matches.
        capture.clear();
        f.resetSeeded([this] { seed(); });
    }

    void loadsEveryTable();
    void failedLoadKeepsTheList();
    void reloadKeepsWhatWasLearntOfTheSameCamera_data();
    void reloadKeepsWhatWasLearntOfTheSameCamera();
    void singletonLife();
    void primitiveRefusals_data();
    void primitiveRefusals();
    void unknownEditTypeDoesNothing();
    void modifyOfCurrentAccountFollows();
    void reads();
    void snapshotPath();
    void viewOfAccount_data();
    void viewOfAccount();
    void viewFollowsWrites();
    void rightsNameOnlyExactIds_data();
    void rightsNameOnlyExactIds();
    void otherThreadsReadCopies();
    void otherThreadsLeaveTheMapAlone();
    void mapKeptByGuiWhoeverCreatedTheModel();
    void firmwareUpdateTimes_data();
    void firmwareUpdateTimes();

private:
    void seed();
};

// Devices 5, 2, 9, 4; groups 1 (9, 2) and 3 (4, 77 unknown); orders for gid 0
// in a chosen display order; accounts 2 (type 1: group 1 + camera 5) and 3
// (type 2: group 3).
void TestDataHandler::seed()
{
    // The rows go in over a connection of their own, past the model, which stays unaware of them
    // until it loads. A QVERIFY that fails here returns from seed() only, but it marks init as
    // failed, and Qt Test then skips the test body.
    SeedConnection raw;
    for (int did : {5, 2, 9, 4})
        QVERIFY(insertDevice(raw, did));
    // The last argument is the group's position: group 3 stands at 1 and group 1 at 2. Order by
    // position (3, 1) thus differs from order by gid (1, 3), and a test can tell which one a call
    // uses.
    QVERIFY(insertGroup(raw, 3, QStringLiteral("4,77"), 1));
    QVERIFY(insertGroup(raw, 1, QStringLiteral("9,2"), 2));
    QVERIFY(insertOrder(raw, 0, 9, 1));
    QVERIFY(insertOrder(raw, 0, 5, 2));
    QVERIFY(insertOrder(raw, 0, 2, 3));
    QVERIFY(insertOrder(raw, 0, 4, 4));
    QVERIFY(insertOrder(raw, 1, 2, 1));
    QVERIFY(insertOrder(raw, 1, 9, 2));
    QVERIFY(insertOrder(raw, 3, 4, 1));
    // Group 1's member text is "9,2", so this order row names a device that is not a member. It
    // separates calls that read the order rows from calls that read the members:
    // getLastDeviceOrder(1) is 3 because of it, while collectGroupDevices(1) must leave 4 out.
    QVERIFY(insertOrder(raw, 1, 4, 3));
    QVERIFY(insertAccount(raw, 2, 1, QStringLiteral("1"), QStringLiteral("5")));
    QVERIFY(insertAccount(raw, 3, 2, QStringLiteral("3"), QString()));
}

// The devices went in as 5, 2, 9, 4 and must come back sorted by did. Account 1 is not written by
// seed() but is already in the fixture's database. The current account has aid 0 until someone
// logs in, loaded accounts or not.
void TestDataHandler::loadsEveryTable()
{
    f.load();
    QCOMPARE(aids(f.handler->getPTZAccountList()), (QList<int>{1, 2, 3}));
    QCOMPARE(dids(*f.handler->getPTZDeviceListPtr()), (QList<int>{2, 4, 5, 9}));
    QCOMPARE(gids(f.handler->getPTZGroupList()), (QList<int>{1, 3}));
    QCOMPARE(f.handler->getPTZOrderList().size(), 8);
    QCOMPARE(f.handler->getCurrentAccount().aid, 0);
    // A second initData keeps the writers and loads again.
    RawConnection raw;
    // Written behind the model's back, so only a real second read of the table can bring the count
    // from 4 to 5.
    QVERIFY(insertDevice(raw, 11));
    f.load();
    QCOMPARE(f.handler->getPTZDeviceListPtr()->size(), 5);
}

// A load that cannot read its table must leave the old list standing, neither emptied nor half
// filled. The exclusive lock held by the second connection makes all four loads fail.
void TestDataHandler::failedLoadKeepsTheList()
{
    f.load();
    RawConnection raw;
    // Inserted before the lock is taken, so the table and the model already differ. Had the load
    // under the lock gone through, device 12 would show up in the comparison below.
    QVERIFY(insertDevice(raw, 12));
    QVERIFY(raw.lockExclusive());
    f.handler->loadDeviceList();
    f.handler->loadGroupList();
    f.handler->loadOrderList();
    f.handler->loadAccountList();
    raw.release();
    QCOMPARE(dids(*f.handler->getPTZDeviceListPtr()), (QList<int>{2, 4, 5, 9}));
    QCOMPARE(f.handler->getPTZOrderList().size(), 8);
    QCOMPARE(f.handler->getPTZAccountList().size(), 3);
    // With the lock gone the same call succeeds and finds device 12, so the failed attempt did not
    // leave the store unable to load.
    f.handler->loadDeviceList();
    QCOMPARE(f.handler->getPTZDeviceListPtr()->size(), 5);
}

void TestDataHandler::reloadKeepsWhatWasLearntOfTheSameCamera_data()
{
    QTest::addColumn<QString>("change"); // a statement on the table between the loads; empty: none
    QTest::addColumn<bool>("kept");
    QTest::newRow("nothing changed") << QString() << true;
    QTest::newRow("the name changed") << "UPDATE Device SET cameraName = 'renamed' WHERE did = 5" << true;
    QTest::newRow("the address changed") << "UPDATE Device SET cameraIP = '10.0.0.99' WHERE did = 5" << false;
    QTest::newRow("the host name changed")
        << "UPDATE Device SET hostName = 'cam-five' WHERE did = 5" << false;
    QTest::newRow("the model changed") << "UPDATE Device SET cameraModel = 'BX-K200' WHERE did = 5" << false;
}

// A load (an administrator's log-in) after the program learnt that camera 5
// is on and authorised: the same camera keeps that; one whose address, host
// name or model changed in the table meanwhile is read as off, its
// authorization and stream type unknown.
void TestDataHandler::reloadKeepsWhatWasLearntOfTheSameCamera()
{
    // The run-time fields (status, authorization, stream) are set in the model first, then the
    // table is changed, then the devices are loaded again. A changed name leaves the camera the
    // same one, while a changed address, host name or model makes it another.
    QFETCH(QString, change);
    QFETCH(bool, kept);
    f.load();
    QVERIFY(f.handler->updatePTZDeviceStatus(5, 1));
    QVERIFY(f.handler->updatePTZDeviceAuthCode(5, DEVICE_AUTH_SUCCESS, 0));
    QVERIFY(f.handler->updatePTZDeviceStreamStatus(5, DEVICE_STREAM_ONLY));
    // Camera 9 is the control: no row changes it, so it must stay at status 1 even when camera 5
    // is reset. A load that reset every camera would fail here.
    QVERIFY(f.handler->updatePTZDeviceStatus(9, 1));
    // The connection lives in this block only, so its destructor has run before the model reads
    // the table again.
    if (!change.isEmpty()) {
        RawConnection raw;
        QVERIFY(raw.exec(change));
    }
    f.handler->loadDeviceList();
    PTZDevice five;
    QVERIFY(f.handler->getPTZDeviceData(5, five));
    QCOMPARE(five.status, kept ? 1 : 0);
    QCOMPARE(five.getAuthStatus(), int(kept ? DEVICE_AUTH_SUCCESS : DEVICE_AUTH_UNKNOW));
    QCOMPARE(five.streamStatus, int(kept ? DEVICE_STREAM_ONLY : DEVICE_STREAM_UNKNOW));
    // The table's fields are read as they are now.
    if (change.contains(QLatin1String("renamed")))
        QCOMPARE(five.cameraName, QStringLiteral("renamed"));
    if (change.contains(QLatin1String("10.0.0.99")))
        QCOMPARE(five.cameraIP, QStringLiteral("10.0.0.99"));
    // Another camera keeps its own state either way.
    PTZDevice nine;
    QVERIFY(f.handler->getPTZDeviceData(9, nine));
    QCOMPARE(nine.status, 1);
}

// The holder counts its users: two acquires give one object, the first release leaves it alive for
// the other user and the second ends it. A model got this way is empty and has no manager until
// initData is called on it.
void TestDataHandler::singletonLife()
{
    DataHandler *first = TemplateUtil<DataHandler>::acquireInstantiate();
    DataHandler *second = TemplateUtil<DataHandler>::acquireInstantiate();
    QCOMPARE(first, second);
    QVERIFY(first->getPTZDeviceListPtr()->isEmpty());
    QVERIFY(!first->getDBManager());
    TemplateUtil<DataHandler>::release(second);
    QVERIFY(TemplateUtil<DataHandler>::exists());
    TemplateUtil<DataHandler>::release(first);
    QVERIFY(!TemplateUtil<DataHandler>::exists());
}

// Edit types are 0 for add, 1 for modify and 2 for delete. An add is refused when the id exists, a
// modify or delete when it does not. An order has no id of its own: its gid and did together are
// the key.
void TestDataHandler::primitiveRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("editType");
    QTest::addColumn<QString>("warning");
    QTest::newRow("add existing device")
        << "device" << 0
        << "[DataHandler::updateDeviceToList] device existed editType=[0],id=[5] Name=[cam5]";
    QTest::newRow("modify missing device")
        << "device-missing" << 1
        << "[DataHandler::updateDeviceToList] No device existed editType=[1],id=[404] Name=[ghost]";
    QTest::newRow("delete missing order")
        << "order-missing" << 2
        << "[DataHandler::updateOrderToList] No order existed editType=[2],gid=[3] did=[9]";
    QTest::newRow("add existing order")
        << "order" << 0 << "[DataHandler::updateOrderToList] order existed editType=[0],gid=[1] did=[2]";
    QTest::newRow("add existing account")
        << "account" << 0
        << "[DataHandler::updateAccountToList] account existed editType=[0],id=[2] Name=[user2]";
    QTest::newRow("delete missing group")
        << "group-missing" << 2
        << "[DataHandler::updateGroupToList] No group existed editType=[2],id=[8] Name=[g8]";
}

void TestDataHandler::primitiveRefusals()
{
    QFETCH(QString, kind);
    QFETCH(int, editType);
    QFETCH(QString, warning);
    f.load();
    // The whole model is taken as one text, so a refused edit that touched another list would be
    // noticed too.
    const QString before = modelState(*f.handler);
    if (kind == QLatin1String("device")) {
        PTZDevice device;
        QVERIFY(f.handler->getPTZDeviceData(5, device));
        f.handler->updateDeviceToList(editType, device);
    } else if (kind == QLatin1String("device-missing")) {
        PTZDevice device;
        device.did = 404;
        device.cameraName = QStringLiteral("ghost");
        f.handler->updateDeviceToList(editType, device);
    } else if (kind == QLatin1String("order-missing")) {
        f.handler->updateOrderToList(editType, PTZOrder(3, 9, 0));
    } else if (kind == QLatin1String("order")) {
        // The pair (1, 2) exists at position 1. Passing 40 makes a wrongly accepted add visible in
        // the model's state, as a second row or as a changed position.
        f.handler->updateOrderToList(editType, PTZOrder(1, 2, 40));
    } else if (kind == QLatin1String("account")) {
        // Index 1 is account 2, since the list runs by aid: 1, 2, 3. The tests below pick their
        // accounts in the same way.
        f.handler->updateAccountToList(editType, f.handler->getPTZAccountList().at(1));
    } else {
        PTZGroup group;
        group.gid = 8;
        group.groupName = QStringLiteral("g8");
        f.handler->updateGroupToList(editType, group);
    }
    QCOMPARE(modelState(*f.handler), before);
    // Exactly one line: a refusal that is silent or reported twice fails.
    QCOMPARE(capture.matching(warning).size(), 1);
    QCOMPARE(capture.levelOf(warning), 3);
}

void TestDataHandler::unknownEditTypeDoesNothing()
{
    f.load();
    const QString before = modelState(*f.handler);
    PTZDevice device;
    device.did = 5;
    // Device 5 exists and is passed without a name, so treating type 3 as a modify or delete would
    // change the model. The order (7, 7, 7) does not exist, so treating it as an add would as
    // well.
    f.handler->updateDeviceToList(3, device);
    f.handler->updateOrderToList(3, PTZOrder(7, 7, 7));
    QCOMPARE(modelState(*f.handler), before);
    // "existed" occurs in both kinds of refusal, "device existed" and "No device existed", so this
    // one search covers them all.
    QVERIFY(capture.matching(QStringLiteral("existed")).isEmpty());
}

// The current account is kept apart from the list. A modify of the same aid must reach both, but a
// delete takes the account out of the list only: the list goes from 3 to 2 and the logged-in
// account stays aid 2.
void TestDataHandler::modifyOfCurrentAccountFollows()
{
    f.load();
    PTZAccount account = f.handler->getPTZAccountList().at(1);
    f.handler->setCurrentAccount(account);
    account.email = QStringLiteral("new@example.org");
    f.handler->updateAccountToList(EditModify, account);
    QCOMPARE(f.handler->getCurrentAccount().email, QStringLiteral("new@example.org"));
    f.handler->updateAccountToList(EditDelete, account);
    QCOMPARE(f.handler->getPTZAccountList().size(), 2);
    QCOMPARE(f.handler->getCurrentAccount().aid, 2);
}

void TestDataHandler::reads()
{
    f.load();
    // A group without order rows answers 0. Otherwise the answer is the highest position used:
    // group 1 has 1, 2 and 3.
    QCOMPARE(f.handler->getLastDeviceOrder(42), 0);
    QCOMPARE(f.handler->getLastDeviceOrder(1), 3);
    // The answer follows the order rows in table order, not the member texts: camera 4 has rows
    // for gids 0, 3 and 1, and gid 0, which stands for all devices, is left out. Camera 5 has a
    // row for gid 0 only, so its list is empty.
    QCOMPARE(f.handler->getDeviceGroupIdList(4), (QStringList{"3", "1"}));
    QCOMPARE(f.handler->getDeviceGroupIdList(5), QStringList());
    QCOMPARE(f.handler->getGroupDeviceIdList(0), (QStringList{"9", "5", "2", "4"}));
    // Group 3 names 4 and 77, and no device 77 exists, so that part is dropped without failing the
    // call. collectGroupDevices answers by did, as gid 0 shows: 2, 4, 5, 9 against the display
    // order 9, 5, 2, 4.
    QCOMPARE(dids(f.handler->collectGroupDevices(3)), QList<int>{4});
    QCOMPARE(dids(f.handler->collectGroupDevices(1)), (QList<int>{2, 9}));
    QCOMPARE(dids(f.handler->collectGroupDevices(0)), (QList<int>{2, 4, 5, 9}));
    QVERIFY(f.handler->collectGroupDevices(55).isEmpty());
    // A part names a device only as the did's exact decimal text.
    PTZGroup loose;
    QVERIFY(f.handler->getPTZGroupData(3, loose));
    // Only "2" is the exact text of a did. "04", " 9" and "+5" would all pass a lenient number
    // conversion, and the trailing comma leaves an empty part that names nothing.
    loose.ownCamera = QStringLiteral("04, 9,+5,2,");
    f.handler->updateGroupToList(EditModify, loose);
    QCOMPARE(dids(f.handler->collectGroupDevices(3)), QList<int>{2});
    QCOMPARE(dids(f.handler->getGroupPTZDeviceList(3)), QList<int>{2});
    PTZOrder order;
    QVERIFY(f.handler->getPTZOrderData(1, 9, order));
    QCOMPARE(order.dOrder, 2);
    QVERIFY(!f.handler->getPTZOrderData(3, 9, order));
    PTZDevice device;
    device.cameraName = QStringLiteral("untouched");
    // A failed read returns false and leaves the caller's object as it was, which the name set
    // above proves.
    QVERIFY(!f.handler->getPTZDeviceData(77, device));
    QCOMPARE(device.cameraName, QStringLiteral("untouched"));
}

void TestDataHandler::snapshotPath()
{
    f.load();
    // With nobody logged in the path is empty and nothing is logged. Once an account with a folder
    // is set, the read logs the path at level 4, against 3 for the refusals.
    QCOMPARE(f.handler->getSnapshotPath(), QString());
    QVERIFY(capture.matching(QStringLiteral("getSnapshotPath")).isEmpty());
    PTZAccount account = f.handler->getPTZAccountList().at(1);
    account.snapshotFolder = QStringLiteral("/tmp/shots/");
    f.handler->setCurrentAccount(account);
    QCOMPARE(f.handler->getSnapshotPath(), QStringLiteral("/tmp/shots/"));
    QCOMPARE(capture.levelOf(QStringLiteral("getSnapshotPath()  = /tmp/shots/")), 4);
}

void TestDataHandler::viewOfAccount_data()
{
    QTest::addColumn<int>("aid");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("accounts");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<QList<int>>("groups");
    // Display order of gid 0 is 9, 5, 2, 4; groups by position: 3, then 1.
    QTest::newRow("administrator") << 1 << 0 << QList<int>{1, 2, 3} << QList<int>{9, 5, 2, 4}
                                   << QList<int>{3, 1};
    QTest::newRow("user type 1") << 2 << 1 << QList<int>{2} << QList<int>{9, 5, 2} << QList<int>{1};
    QTest::newRow("user type 2") << 3 << 2 << QList<int>{3} << QList<int>{4} << QList<int>{3};
    // Account 2 with a type the program does not know must be narrowed by its rights exactly like
    // type 1, so an unexpected value in the table never opens the administrator's view.
    QTest::newRow("unknown type 7") << 2 << 7 << QList<int>{2} << QList<int>{9, 5, 2} << QList<int>{1};
}

void TestDataHandler::viewOfAccount()
{
    QFETCH(int, aid);
    QFETCH(int, type);
    QFETCH(QList<int>, accounts);
    QFETCH(QList<int>, devices);
    QFETCH(QList<int>, groups);
    f.load();
    // Has to run before the view is read, as the rows expect groups by position. getPTZGroupList
    // is still expected by gid at the end of the test.
    f.handler->sortGroupByOrder();
    PTZAccount account;
    for (const PTZAccount &a : f.handler->getPTZAccountList()) {
        if (a.aid == aid)
            account = a;
    }
    account.type = type;
    f.handler->setCurrentAccount(account);

    QCOMPARE(f.handler->isViewNarrowed(), type != 0);
    QCOMPARE(aids(f.handler->getViewAccountList()), accounts);
    QCOMPARE(dids(f.handler->getViewDeviceList()), devices);
    QCOMPARE(gids(f.handler->getViewGroupList()), groups);
    for (int gid : {1, 3}) {
        // A visible group's page is the same as the full one. For a hidden group the answer is
        // empty even when its gid is asked for directly: account 3 sees group 3 and gets nothing
        // for group 1.
        const DeviceList members = f.handler->getViewGroupDeviceList(gid);
        if (groups.contains(gid))
            QCOMPARE(dids(members), dids(f.handler->getGroupPTZDeviceList(gid)));
        else
            QVERIFY(members.isEmpty());
    }
    // The model itself always holds everything, whoever is logged in.
    QCOMPARE(aids(f.handler->getPTZAccountList()), (QList<int>{1, 2, 3}));
    // getPTZDeviceList answers in display order, while the list behind getPTZDeviceListPtr is
    // sorted by did.
    QCOMPARE(dids(f.handler->getPTZDeviceList()), (QList<int>{9, 5, 2, 4}));
    QCOMPARE(gids(f.handler->getPTZGroupList()), (QList<int>{1, 3}));
}

void TestDataHandler::viewFollowsWrites()
{
    f.load();
    f.handler->setCurrentAccount(f.handler->getPTZAccountList().at(1));
    PTZDevice device;
    device.cameraName = QStringLiteral("late");
    // Done while account 2 is logged in: the device is stored, but neither that account's cameras
    // nor its group names it, so it stays out of the view.
    QVERIFY(f.handler->addDevice(device));
    QVERIFY(!dids(f.handler->getViewDeviceList()).contains(device.did));
    EditPTZGroupList groups;
    EditPTZDeviceList devices;
    // Joining a group the user sees makes the device visible at once.
    f.handler->setCurrentAccount(f.handler->getPTZAccountList().at(0));
    // Done as account 1. Account 2's own rights are not touched: it sees the device afterwards
    // only because group 1, which it may see, now contains it.
    QVERIFY(f.handler->modifyGroupOwnDevice(EditAdd, {PTZOrder(1, device.did, 0)}, groups, devices));
    f.handler->setCurrentAccount(f.handler->getPTZAccountList().at(1));
    QVERIFY(dids(f.handler->getViewDeviceList()).contains(device.did));
    QVERIFY(dids(f.handler->getViewGroupDeviceList(1)).contains(device.did));
}

void TestDataHandler::rightsNameOnlyExactIds_data()
{
    QTest::addColumn<QString>("ownGroup");
    QTest::addColumn<QString>("ownCamera");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<QList<int>>("groups");
    // Devices 9, 5, 2, 4 in display order; group 1 holds "9,2", group 3 "4,77".
    QTest::newRow("exact ids") << "1"
                               << "5" << QList<int>{9, 5, 2} << QList<int>{1};
    QTest::newRow("camera with a space") << ""
                                         << " 5" << QList<int>{} << QList<int>{};
    QTest::newRow("camera with a leading zero") << ""
                                                << "05" << QList<int>{} << QList<int>{};
    QTest::newRow("camera with a plus sign") << ""
                                             << "+5" << QList<int>{} << QList<int>{};
    // U+FF15 is a Unicode digit of value 5 but not the character "5", so a check that accepts any
    // digit would wrongly grant camera 5.
    QTest::newRow("full-width digit") << "" << QStringLiteral("\uff15") << QList<int>{} << QList<int>{};
    QTest::newRow("group with a space") << " 1"
                                        << "" << QList<int>{} << QList<int>{};
    QTest::newRow("group with a leading zero") << "01"
                                               << "" << QList<int>{} << QList<int>{};
    // The unusable parts are skipped without spoiling the good ones: "3" gives group 3 with device
    // 4, "2" gives device 2, and in display order that makes 2, 4.
    QTest::newRow("exact parts among others") << "3,01,x"
                                              << "2,,y" << QList<int>{2, 4} << QList<int>{3};
}

// Rights are read the way a group's members are: a part grants a device or
// group only when it is exactly its id, so the devices listed are exactly
// those of the visible groups' pages plus the account's own cameras.
void TestDataHandler::rightsNameOnlyExactIds()
{
    QFETCH(QString, ownGroup);
    QFETCH(QString, ownCamera);
    QFETCH(QList<int>, devices);
    QFETCH(QList<int>, groups);
    f.load();
    f.handler->sortGroupByOrder();
    PTZAccount account = f.handler->getPTZAccountList().at(1);
    account.ownGroup = ownGroup;
    account.ownCamera = ownCamera;
    f.handler->setCurrentAccount(account);
    QCOMPARE(dids(f.handler->getViewDeviceList()), devices);
    QCOMPARE(gids(f.handler->getViewGroupList()), groups);
    // Gathers what the account may see from the other side. In the last row the pages give 4
    // (group 1 is hidden and adds nothing) and namedIds gives 2, which covers both listed devices.
    // Doubles do no harm, as only containment is checked.
    QList<int> fromPages =
        dids(f.handler->getViewGroupDeviceList(1)) + dids(f.handler->getViewGroupDeviceList(3));
    for (const int did : DataHandler::namedIds(ownCamera))
        fromPages.append(did);
    for (const int did : devices)
        QVERIFY(fromPages.contains(did));
}

void TestDataHandler::otherThreadsReadCopies()
{
    f.load();
    // Atomics, because both threads use them. The checks inside the reader only count faults, and
    // the main thread judges the count once the reader has ended.
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::atomic<int> rounds{0};
    // A reader the way a schedule or recording thread reads, while the GUI
    // thread adds devices and the reader itself flips run-time fields.
    QScopedPointer<QThread> reader(QThread::create([&] {
        while (!stop.load()) {
            const DeviceList all = f.handler->getPTZDeviceList();
            QSet<int> seen;
            for (const PTZDevice &device : all) {
                // A did seen twice or an empty name would mean the reader got a list in the middle
                // of a write. All devices here have names, both the seeded ones and those added
                // below.
                if (seen.contains(device.did) || device.cameraName.isEmpty())
                    ++faults;
                seen.insert(device.did);
            }
            for (const PTZGroup &group : f.handler->getPTZGroupList()) {
                if (group.groupName.isEmpty())
                    ++faults;
            }
            // Cycles through 0, 1 and 2, so the reader also writes to the model while the main
            // thread is adding.
            f.handler->updatePTZDeviceStatus(5, rounds % 3);
            PTZDevice five;
            if (!f.handler->getPTZDeviceData(5, five))
                ++faults;
            f.handler->getPTZOrderList();
            ++rounds;
        }
    }));
    reader->start();
    for (int i = 0; i < 40; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("w%1").arg(i);
        QVERIFY(f.handler->addDevice(device));
        // Positions start at 10, clear of the seeded 1 to 4. With 40 devices added to the 4
        // seeded, the final count is 44.
        QVERIFY(f.handler->addOrder(PTZOrder(0, device.did, 10 + i)));
    }
    // The writes may be over before the reader has got going, so the test waits for more than 5
    // full rounds before stopping it.
    QTRY_VERIFY(rounds.load() > 5);
    stop = true;
    QVERIFY(reader->wait(10000));
    QCOMPARE(faults.load(), 0);
    QCOMPARE(f.handler->getPTZDeviceList().size(), 44);
    // The reader has ended by now, so nothing else sets the status and the 2 must stay. An unknown
    // did is refused with false.
    QVERIFY(f.handler->updatePTZDeviceStatus(5, 2));
    PTZDevice five;
    QVERIFY(f.handler->getPTZDeviceData(5, five));
    QCOMPARE(five.status, 2);
    QVERIFY(!f.handler->updatePTZDeviceStatus(404, 1));
}

void TestDataHandler::otherThreadsLeaveTheMapAlone()
{
    f.load();
    // A load leaves the map empty. It is filled by the first device read on the GUI thread, which
    // is what the end of this test shows.
    QCOMPARE(f.handler->getGroupDeviceMapPtr()->isEmpty(), true);
    QList<int> all;
    QList<int> groupOne;
    QScopedPointer<QThread> reader(QThread::create([&] {
        all = dids(f.handler->getPTZDeviceList());
        groupOne = dids(f.handler->getGroupPTZDeviceList(1));
    }));
    reader->start();
    // The two lists are plain variables written by the worker, so they may be read only after the
    // wait. The worker must get full answers, in display order, without the map.
    QVERIFY(reader->wait(10000));
    QCOMPARE(all, (QList<int>{9, 5, 2, 4}));
    QCOMPARE(groupOne, (QList<int>{2, 9}));
    // The GUI thread reads the map through its pointer: no other thread writes it.
    QVERIFY(f.handler->getGroupDeviceMapPtr()->isEmpty());
    QCOMPARE(dids(f.handler->getPTZDeviceList()), all);
    // A single read of all devices filled the map for every group: key 0 for all devices, 1 and 3
    // for the groups.
    QCOMPARE(f.handler->getGroupDeviceMapPtr()->keys(), (QList<int>{0, 1, 3}));
}

void TestDataHandler::mapKeptByGuiWhoeverCreatedTheModel()
{
    // The first holder may be a worker thread; the GUI thread still keeps the map.
    DataHandler *made = nullptr;
    // The constructor runs on the worker, and all later calls come from the main thread. If the
    // model took its creating thread for the map's keeper, the map would stay empty below.
    QScopedPointer<QThread> maker(QThread::create([&made] { made = new DataHandler; }));
    maker->start();
    QVERIFY(maker->wait(10000));
    QScopedPointer<DataHandler> model(made);
    model->initData(f.manager.get());
    QCOMPARE(dids(model->getPTZDeviceList()), (QList<int>{9, 5, 2, 4}));
    QCOMPARE(model->getGroupDeviceMapPtr()->keys(), (QList<int>{0, 1, 3}));
}

void TestDataHandler::firmwareUpdateTimes_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("exe");
    QTest::addColumn<bool>("fail");
    QTest::addColumn<bool>("exeSet");
    QTest::addColumn<bool>("doneSet");
    QTest::addColumn<int>("mask");
    // The device starts with a start time and no done time.
    QTest::newRow("done wins over started") << true << true << false << false << true << (64 | 128);
    QTest::newRow("started") << false << true << false << true << false << 64;
    QTest::newRow("failed") << false << false << true << false << false << 64;
    QTest::newRow("no flag") << false << false << false << true << false << 0;
}

void TestDataHandler::firmwareUpdateTimes()
{
    QFETCH(bool, done);
    QFETCH(bool, exe);
    QFETCH(bool, fail);
    QFETCH(bool, exeSet);
    QFETCH(bool, doneSet);
    QFETCH(int, mask);
    {
        // The old start time has to be in the table before the load, so that the model starts with
        // it and a cleared or replaced value can be told from one never set.
        RawConnection raw;
        QVERIFY(raw.exec(
            QStringLiteral("UPDATE Device SET lastUpdateExeTime = '2020-01-01T00:00:00' WHERE did = 5")));
    }
    f.load();
    MsgUtil poster;
    MsgHandler *bus = poster.getHandler();
    QVERIFY(bus);
    QMutex mutex;
    QList<QPair<int, int>> posted;
    // The direct connection runs the lambda on the thread that emits, hence the mutex. Only two
    // numbers are copied out, so the message is not needed after the call.
    connect(
        bus, &MsgHandler::msgStructNotify, bus,
        [&](MsgStruct &msg) {
            QMutexLocker lock(&mutex);
            posted << qMakePair(msg.wndUid, msg.subMsgType);
        },
        Qt::DirectConnection);

    PTZDevice device;
    device.did = 5;
    // The device passed in carries only its did. The result is therefore read back from the model
    // and from the table, and the two must agree.
    f.handler->updateDeviceUpdateTime(device, done, exe, fail);
    PTZDevice stored;
    QVERIFY(f.handler->getPTZDeviceData(5, stored));
    QCOMPARE(!stored.lastUpdateExeTime.isEmpty(), exeSet);
    QCOMPARE(!stored.lastUpdateDoneTime.isEmpty(), doneSet);
    // Holds for the "started" row only, where a new time must replace the seeded one rather than
    // leave it standing.
    if (exeSet && exe)
        QVERIFY(stored.lastUpdateExeTime != QStringLiteral("2020-01-01T00:00:00"));
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT lastUpdateExeTime FROM Device WHERE did = 5")).toString(),
             stored.lastUpdateExeTime);
    QCOMPARE(raw.value(QStringLiteral("SELECT lastUpdateDoneTime FROM Device WHERE did = 5")).toString(),
             stored.lastUpdateDoneTime);
    // The bus thread appends: every read takes the lock.
    auto postedCount = [&] {
        QMutexLocker lock(&mutex);
        return posted.size();
    };
    if (mask == 0) {
        // That nothing arrives cannot be polled for, so a stray message gets 50 ms to show up. The
        // other rows wait until one message is there, and a done update must put both bits into
        // that one.
        QTest::qWait(50);
        QCOMPARE(postedCount(), 0);
    } else {
        QTRY_COMPARE(postedCount(), 1);
        QMutexLocker lock(&mutex);
        QCOMPARE(posted.first(), qMakePair(16, mask));
    }
}

// Runs the tests under a QCoreApplication, without a display. The main thread is the one the
// comments call the GUI thread.
QTEST_GUILESS_MAIN(TestDataHandler)
#include "tst_datahandler.moc"
