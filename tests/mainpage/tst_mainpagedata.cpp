// The main page's copies of the data model: what they hold at log-in, the cache
// edits and the related edits of a device request, the bus notices of every kind
// (posted on the real bus and handed over by the page's receiver thread), the
// CGI device information from a simulated camera, and the pending power switches.
#include "MainPageTestKit.h"

#include <CameraConfig.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <ConflictIPHandler.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <GroupStackedTable.h>
#include <MainPageData.h>
#include <MsgHandler.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The page's data side, its group selector and its maintenance page through
// their public faces.
class PageDataProbe
{
public:
    // The probe borrows the page and does not own it. It must be dropped before the page is
    // closed, which is why cleanup() resets the probe first.
    explicit PageDataProbe(DialogMainPage *page) : page(page) {}

    // Asked of the page on each call, so the probe keeps no second pointer that could go stale.
    MainPageData *data() const { return page->pageDataObject(); }
    // This edits the page's cache only. A case that needs the data model to agree writes there as
    // well with updatePTZDeviceData().
    void modifyDevice(EditType type, PTZDevice device) { data()->modifyDeviceData(type, device); }
    void modifyGroup(EditType type, PTZGroup group) { data()->modifyGroupData(type, group); }
    void modifyAccount(EditType type, PTZAccount account) { data()->modifyAccountData(type, account); }
    // Wraps the device in a request message, as the bus would carry it, and lets the page's data
    // side work out which order, group and account edits follow from it. The three lists are
    // outputs. Callers clear them between calls, so that each check counts the edits of its own
    // request only.
    void prepare(int editType, PTZDevice device, EditGroupDeviceInfoList &orders, EditPTZGroupList &groups,
                 EditPTZAccountList &accounts)
    {
        MsgStruct request;
        request.wndUid = 21;
        request.msgType = MsgKind::DeviceEdit;
        request.subMsgType = editType;
        // Points at the by-value parameter, so the message is good only until prepare() returns.
        request.data = &device;
        data()->prepareMoidfyDeviceRelatedData(request, orders, groups, accounts);
    }
    // Hands the message straight to the page, past the bus and the receiver thread. This is how a
    // case can present a message id that the bus does not hold.
    void notify(MsgStruct &msg) { page->handleMsgStructNotify(msg); }
    // Looks the selector up by object name, so renaming the widget makes this return null.
    QComboBox *groupSelector() const
    {
        return page->findChild<QComboBox *>(QStringLiteral("comboBoxGroupList"));
    }
    // Feeds a device-information reply in directly. No camera and no network request is involved,
    // so a case can choose the exact MAC and firmware text.
    void receiveDeviceInfo(PTZDevice reply) { page->receiveCgiDeviceInfo(reply); }
    // The pending power switches are the maintenance page's (its public face).
    ManagementPage *management() const
    {
        // An empty name matches on type alone, so the search is kept to the page's direct children
        // and does not descend into nested widgets.
        return page->findChild<ManagementPage *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // A failed QCOMPARE in here returns from this helper only. The calling case is marked as
    // failed but runs on.
    void addPowerSwitch(int did, int target)
    {
        QCOMPARE(management()->pendingSwitches().add(did, target), PowerSwitchBook::Done);
    }
    bool hasPowerSwitch(int did) { return management()->pendingSwitches().contains(did); }
    // Reports a device status to the pending switches. Whether it settled the switch is then read
    // back with hasPowerSwitch().
    void settle(int did, int status) { management()->settlePowerSwitchRequest(did, status); }

private:
    DialogMainPage *page;
};

using namespace MainPageTestKit;

namespace {
// Keeps the list order, so comparing the result checks the order of the devices as well as which
// ones are there.
QList<int> dids(const DeviceList &devices)
{
    QList<int> out;
    for (const PTZDevice &device : devices)
        out << device.did;
    return out;
}

QList<int> gids(const QList<PTZGroup> &groups)
{
    QList<int> out;
    for (const PTZGroup &group : groups)
        out << group.gid;
    return out;
}

// Writes each order edit as "gid:editType" so that a whole list compares in one line. With 0 for
// add and 2 for delete, "0:0" is an add to group 0 and "7:2" a removal from group 7.
QStringList orderTexts(const EditGroupDeviceInfoList &orders)
{
    QStringList out;
    for (const EditGroupDeviceInfo &edit : orders)
        out << QStringLiteral("%1:%2").arg(edit.gid).arg(int(edit.editType));
    return out;
}
} // namespace

// One rig, with its model, serves the whole suite, while init() opens a new page for each case and
// data row. Most cases change the page's cache through the probe or post on the bus, then read the
// result from the page, the setup frame, the view and the captured log. The log is the only
// witness for steps that leave no state behind, so the exact wording of many log lines is part of
// what is tested.
class TstMainPageData : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;
    // Borrowed from the rig and valid from openPage() to closePage().
    DialogMainPage *page = nullptr;
    // Holds a raw pointer to the page, so it is reset before the page closes and made anew after
    // each openPage().
    std::unique_ptr<PageDataProbe> access;

    // Counts log lines, not occurrences within a line. init() clears the capture last, so the
    // number covers the running case alone.
    int count(const QString &text) const { return capture.matching(text).size(); }
    // Position of the first line containing the text, or -1 if there is none. Two positions
    // compared tell which of two steps came first.
    int indexOf(const QString &text) const
    {
        const QStringList texts = capture.texts();
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.at(i).contains(text))
                return i;
        }
        return -1;
    }
    // The result of getDevice() is dropped on purpose: for an unknown did the page leaves the
    // output as it was, so the caller gets a default-constructed device.
    PTZDevice cached(int did)
    {
        PTZDevice device;
        page->getDevice(did, device);
        return device;
    }
    // Posts on the real bus and waits until the page has released the message.
    // (Each message is handled within one event, so its first line means it is done.)
    static QString handled(int msgType, int subMsgType)
    {
        // This is the complete log line, not just a part of it: deviceNoticeFromThePageOrAnother()
        // looks it up by equality, while post() only counts matches.
        return QStringLiteral("DialogMainPage::handleMsgStructNotify msgType %1 subMsgType %2")
            .arg(msgType)
            .arg(subMsgType);
    }
    void post(int wndUid, int msgType, int subMsgType, const PTZDevice &device)
    {
        MsgUtil poster;
        // Read before posting, so that an earlier notice of the same kind does not end the wait.
        // With two such lines in the log, the wait is for a third.
        const int before = count(handled(msgType, subMsgType));
        QVERIFY(poster.postDevice(wndUid, msgType, subMsgType, device));
        // The QTRY macro runs the event loop while it waits, and the page needs that loop to
        // receive the message. A plain sleep here would block the delivery.
        QTRY_VERIFY_WITH_TIMEOUT(count(handled(msgType, subMsgType)) > before, 10000);
    }
    // The counterpart of post() for groups, with the message type fixed to GroupEdit. The same
    // before-and-after count decides when the page is done.
    void postGroup(int wndUid, int subMsgType, const PTZGroup &group)
    {
        MsgUtil poster;
        const int before = count(handled(MsgKind::GroupEdit, subMsgType));
        QVERIFY(poster.postGroup(wndUid, MsgKind::GroupEdit, subMsgType, group));
        QTRY_VERIFY_WITH_TIMEOUT(count(handled(MsgKind::GroupEdit, subMsgType)) > before, 10000);
    }

private slots:
    void initTestCase()
    {
        // The device monitoring stays out of these checks: no online-check
        // cycle marks the (silent) cameras off meanwhile.
        DeviceMonitor::Intervals quiet;
        // One hour in milliseconds, far longer than the run, so none of the three timers is due
        // while a case is checking requests or statuses.
        quiet.onlineCheckMs = 3600 * 1000;
        quiet.refreshMs = 3600 * 1000;
        quiet.hostLookupMs = 3600 * 1000;
        // Set before init() opens the first page, so every page of the suite starts with the long
        // intervals.
        DeviceMonitor::setIntervals(quiet);
        // The model has to be open before an account can be looked up in it, hence opening first
        // and logging in second.
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    // The probe goes first because closing the rig takes the page away from under it.
    void cleanupTestCase()
    {
        access.reset();
        rig.close();
    }
    void init()
    {
        // Cleared before the page opens, so the start-up notices counted below are those of this
        // page and not leftovers of the case before.
        capture.clear();
        page = rig.openPage(1080);
        access = std::make_unique<PageDataProbe>(page);
        // The page's start-up notices (the devices in IP mode, host-name state
        // bit) are handled before a case posts its own.
        int inIpMode = 0;
        // A device with an address and no host name is expected to cause one start-up notice.
        // Three such cameras make the wait below last until three lines are logged; with none it
        // passes at once.
        for (const PTZDevice &device : page->getDeviceList())
            inIpMode += (!device.cameraIP.isEmpty() && device.hostName.isEmpty()) ? 1 : 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            count(handled(MsgKind::DeviceState, DeviceChangeList::ChangeHostNameType)) >= inIpMode, 10000);
        // Cleared a second time because many cases compare exact line counts, which the start-up
        // lines would spoil.
        capture.clear();
    }
    // Qt Test runs this after every case and data row, failed ones included, so nothing a case
    // changed here leaks into the next.
    void cleanup()
    {
        // A negative value brings the default time-out back. powerSwitchRecord() relies on it: it
        // expects 59999 after an earlier row has set 50.
        PowerSwitchRequest::setTimeOutMs(-1);
        access.reset();
        rig.closePage();
        page = nullptr;
        // The next init() opens its page for whoever is logged in. Without this, the row of the
        // ordinary user would leave the following cases with two cameras instead of three.
        rig.logIn();
    }

    // ---- caches at log-in ----

    void cachesFollowTheAccount_data()
    {
        QTest::addColumn<bool>("ordinaryUser");
        QTest::newRow("administrator") << false;
        QTest::newRow("ordinary user") << true;
    }
    // init() has already opened a page for the default account, so the case closes it, logs in as
    // the row asks and opens another. It then compares three levels: the page's caches, which are
    // filtered by account, the data model, which is not, and the setup frame's copies, which start
    // from the caches.
    void cachesFollowTheAccount()
    {
        QFETCH(bool, ordinaryUser);
        // From here until the probe is replaced below, it still points to the closed page and must
        // not be used.
        rig.closePage();
        QVERIFY(rig.logIn(ordinaryUser));
        page = rig.openPage(1080);
        access = std::make_unique<PageDataProbe>(page);
        DataHandler *model = rig.model().model();
        if (ordinaryUser) {
            // Its own account, its group "First" and that group's two cameras.
            QCOMPARE(dids(page->getDeviceList()), rig.dids.mid(0, 2));
            QCOMPARE(gids(page->getGroupList()), QList<int>{rig.firstGroup});
            QCOMPARE(page->getAccountList().size(), 1);
            QCOMPARE(page->getAccountList().first().aid, page->getLoginAccount().aid);
            QVERIFY(page->getLoginAccount().isOrdinaryUser());
        } else {
            QCOMPARE(dids(page->getDeviceList()), rig.dids);
            QCOMPARE(gids(page->getGroupList()), (QList<int>{rig.firstGroup, rig.secondGroup}));
            QVERIFY(page->getLoginAccount().isAdmin());
        }
        // The data model still holds everything either way.
        QCOMPARE(model->getPTZDeviceList().size(), 3);
        QCOMPARE(model->getPTZGroupList().size(), 2);
        // A lower bound rather than an exact count: the ordinary user's row needs at least that
        // account beside the administrator, while other accounts may exist as well.
        QVERIFY(model->getPTZAccountList().size() >= (ordinaryUser ? 2 : 1));
        // The setup copies start from the caches.
        QCOMPARE(dids(rig.setup()->getDeviceList()), dids(page->getDeviceList()));
        // A failed lookup returns false and leaves the output alone. The marker name proves it,
        // and cached() depends on the same rule.
        PTZDevice out;
        out.cameraName = "untouched";
        QVERIFY(!page->getDevice(9999, out));
        QCOMPARE(out.cameraName, QString("untouched"));
        PTZGroup group;
        QVERIFY(page->getGroup(rig.firstGroup, group));
        QCOMPARE(group.groupName, QString("First"));
    }

    // ---- cache edits ----

    void deviceEditsWarnAndPassOn()
    {
        // Follows two counts through the case: the known did is passed on once for the add and
        // once for the modify, the missing did once for its modify and once for its delete. A
        // warning therefore does not stop an edit from reaching the setup copy.
        PTZDevice device = cached(rig.dids.first());
        // Add of an existing did: warned, the cache keeps one entry, the setup copy is told.
        const auto passedOn = [this](int did) {
            // The closing bracket is part of the pattern, so did 1 is not counted for a line about
            // did 12.
            return count(QStringLiteral("[StackedWidgetSetup::modifyDeviceData]modify device did=[%1]").arg(did));
        };
        access->modifyDevice(EditAdd, device);
        QCOMPARE(count("[DialogMainPage::modifyDeviceData] device existed editType=[0],did=[" +
                       QString::number(device.did)),
                 1);
        QCOMPARE(page->getDeviceList().size(), 3);
        QCOMPARE(passedOn(device.did), 1);
        // Modify replaces the record, here and in the setup copy.
        device.cameraName = "Renamed";
        access->modifyDevice(EditModify, device);
        QCOMPARE(cached(device.did).cameraName, QString("Renamed"));
        // Modify and delete of a missing did: warned and still passed on.
        PTZDevice missing;
        missing.did = 4242;
        access->modifyDevice(EditModify, missing);
        access->modifyDevice(EditDelete, missing);
        QCOMPARE(count("[DialogMainPage::modifyDeviceData] No dvice existed editType=[1],did=[4242]"), 1);
        QCOMPARE(count("[DialogMainPage::modifyDeviceData] No dvice existed editType=[2],did=[4242]"), 1);
        // Still two, although two more edits have gone through: those carried did 4242 and are
        // counted separately.
        QCOMPARE(passedOn(device.did), 2);
        QCOMPARE(passedOn(4242), 2);
        // Delete removes it.
        access->modifyDevice(EditDelete, device);
        // The device doubles as the output here, which does no harm because a failed lookup leaves
        // it unchanged.
        QVERIFY(!page->getDevice(device.did, device));
        QCOMPARE(page->getDeviceList().size(), 2);
    }

    // Sends group edits through the page's cache and looks for them in the group table widget,
    // which keeps a list of its own. Both must gain and lose group 77 together.
    void groupEditsReachTheGroupTables()
    {
        auto *tables = rig.widget<GroupStackedTable>("widgetStackedManageTable");
        PTZGroup group;
        group.gid = 77;
        group.groupName = "Third";
        access->modifyGroup(EditAdd, group);
        QVERIFY(page->getGroup(77, group));
        QVERIFY(gids(tables->groupList()).contains(77));
        // The repeated add is warned about and stores no second entry: the single delete below is
        // enough to make the group disappear from both lists.
        access->modifyGroup(EditAdd, group);
        QCOMPARE(count("[DialogMainPage::modifyGroupData] Group existed editType=[0],gid=[77]"), 1);
        access->modifyGroup(EditDelete, group);
        QVERIFY(!page->getGroup(77, group));
        QVERIFY(!gids(tables->groupList()).contains(77));
    }

    // The page holds the logged-in account separately from its account list, and the setup frame
    // has a copy too. An edit with the same aid has to update all three; an edit with another aid
    // may only change the list.
    void loggedInAccountFollowsItsEdit()
    {
        PTZAccount account = page->getLoginAccount();
        account.email = "new@example.org";
        access->modifyAccount(EditModify, account);
        QCOMPARE(page->getLoginAccount().email, QString("new@example.org"));
        QCOMPARE(page->getAccountList().first().email, QString("new@example.org"));
        QCOMPARE(rig.setup()->getCurrentAccount().email, QString("new@example.org"));
        // Another account does not touch the logged-in one.
        const int accounts = page->getAccountList().size();
        // An aid other than the logged-in one, so the list grows by one entry while both
        // current-account copies keep their aid and email.
        PTZAccount other;
        other.aid = 555;
        other.userName = "other";
        access->modifyAccount(EditAdd, other);
        QCOMPARE(page->getLoginAccount().email, QString("new@example.org"));
        QCOMPARE(page->getAccountList().size(), accounts + 1);
        QCOMPARE(rig.setup()->getCurrentAccount().aid, account.aid);
        QCOMPARE(rig.setup()->getCurrentAccount().email, QString("new@example.org"));
    }

    // Names are the user's own text: a "%1" in them is logged as it is, not
    // filled with a later value of the same line.
    void userTextWithPlacesIsLoggedAsItIs()
    {
        PTZAccount account;
        account.aid = 556;
        // With chained arg() calls the name would go in first and its own "%1" would then be the
        // lowest place, so the type would land there: "ops2", with the type's place left unfilled.
        account.userName = QStringLiteral("ops%1");
        account.type = 2;
        access->modifyAccount(EditAdd, account);
        // The first add stores the account and the second meets it, which is what produces the
        // warning carrying the name. Hence exactly one line each from the page and the setup
        // frame.
        access->modifyAccount(EditAdd, account);
        QCOMPARE(count("[DialogMainPage::modifyAccountData] Account existed editType=[0],aid=[556] "
                       "userName=[ops%1]userType=[2]"),
                 1);
        // The setup frame's copy was told too and warns the same way.
        QCOMPARE(count("[StackedWidgetSetup::modifyAccountData] Account existed editType=[0],aid=[556] "
                       "userName=[ops%1]userType=[2]"),
                 1);
        access->modifyAccount(EditDelete, account);

        PTZDevice device = cached(rig.dids.first());
        // QString reads up to two digits after the percent sign, so "%12" is place twelve and not
        // place one followed by a 2. The remark tests the same with eleven and thirteen.
        device.cameraName = QStringLiteral("Hall%12");
        device.remark = QStringLiteral("%11%13");
        post(MsgPoster::MainPage, MsgKind::DeviceEdit, EditModify, device);
        // The expected text contains places itself. Two arguments given in one call fill the two
        // lowest numbers, %1 and %2, and leave %11, %12 and %13 standing as literal text.
        QCOMPARE(count(QStringLiteral("name=[Hall%12] port=[%1] account=[%2] pw=[***] remark=[%11%13]")
                           .arg(device.port, device.loginAccount)),
                 1);
    }

    // The same for the list edits of devices and groups, on the page and in the
    // setup frame's copy: an address or a name with places is logged as it is.
    void listEditsLogUserTextAsItIs()
    {
        PTZDevice device;
        device.did = 4300;
        device.cameraIP = QStringLiteral("cam%1.test");
        device.cameraMAC = QStringLiteral("%2");
        access->modifyDevice(EditAdd, device);
        access->modifyDevice(EditAdd, device);
        // Two, because the line is logged for each add, the refused one included. The warning
        // further down appears only for the second add.
        QCOMPARE(count("[DialogMainPage::modifyDeviceData]add device did=[4300]IP=[cam%1.test]MAC=[%2]"), 2);
        QCOMPARE(
            count("[StackedWidgetSetup::modifyDeviceData]modify device did=[4300]IP=[cam%1.test]MAC=[%2] "
                  "editType=[0]"),
            2);
        QCOMPARE(count("[DialogMainPage::modifyDeviceData] device existed editType=[0],did=[4300] "
                       "IP=[cam%1.test]MAC=[%2]"),
                 1);
        QCOMPARE(count("[StackedWidgetSetup::modifyDeviceData] Device existed editType=[0],did=[4300]"
                       "IP=[cam%1.test]MAC=[%2]"),
                 1);
        // Comes after the counts, since a delete is passed on as well and would log further lines
        // for this did.
        access->modifyDevice(EditDelete, device);
        QVERIFY(!page->getDevice(4300, device));

        PTZGroup group;
        group.gid = 78;
        group.groupName = QStringLiteral("g%1%2");
        access->modifyGroup(EditAdd, group);
        access->modifyGroup(EditAdd, group);
        QCOMPARE(count("[DialogMainPage::modifyGroupData]modify group gid=[78]name=[g%1%2]"), 2);
        QCOMPARE(count("[StackedWidgetSetup::modifyGroupData]modify group gid=[78]name=[g%1%2]"), 2);
        // The group tables warn twice: the maintenance page's and the setup page's.
        const QList<QPair<QString, int>> warnings{
            {"DialogMainPage", 1}, {"StackedWidgetSetup", 1}, {"GroupStackedTable", 2}};
        // The expected line is joined with plus signs instead of arg(), because the group name in
        // it holds "%1%2", which arg() would fill.
        for (const auto &warning : warnings)
            QCOMPARE(count(QLatin1Char('[') + warning.first +
                           QStringLiteral(
                               "::modifyGroupData] Group existed editType=[0],gid=[78] groupName=[g%1%2]")),
                     warning.second);
        access->modifyGroup(EditDelete, group);
        QVERIFY(!page->getGroup(78, group));
    }

    // ---- related edits of a device request ----

    void relatedEditsOfADeviceRequest()
    {
        // Checks what a device request implies for order entries, groups and accounts. prepare()
        // only works the edits out and does not apply them: after the move to "Second" has been
        // prepared, the cached camera is still in "First", and the delete below starts from there.
        const int first = rig.firstGroup;   // holds dids 0 and 1
        const int second = rig.secondGroup; // holds did 2
        const int did = rig.dids.first();
        // An account that may see the camera.
        PTZAccount viewer;
        viewer.aid = 900;
        viewer.userName = "viewer";
        // A deliberately untidy list. For did 1 it reads "1,,1,77": the camera twice, an empty
        // entry and another did. Deleting the camera must leave just "77".
        viewer.ownCamera = QStringLiteral("%1,,%1,77").arg(did);
        access->modifyAccount(EditAdd, viewer);

        // A new device joining both groups.
        PTZDevice added;
        added.did = 50;
        // The trailing comma leaves an empty last entry, which must not turn into an order edit of
        // its own.
        added.inGroup = QStringLiteral("%1,%2,").arg(first).arg(second);
        EditGroupDeviceInfoList orders;
        EditPTZGroupList groups;
        EditPTZAccountList accounts;
        access->prepare(EditAdd, added, orders, groups, accounts);
        // Group 0 comes first, then the groups in the order the device names them, all with edit
        // type 0 for add.
        QCOMPARE(orderTexts(orders),
                 (QStringList{"0:0", QString("%1:0").arg(first), QString("%1:0").arg(second)}));
        QCOMPARE(groups.size(), 2);
        for (const EditPTZGroup &edit : groups) {
            QCOMPARE(edit.editType, EditModify);
            // Split before searching, so that a did such as 150 would not pass for 50.
            QVERIFY(edit.group.ownCamera.split(',').contains("50"));
        }
        // Adding a camera changes no account, even though one with its own camera list exists.
        QVERIFY(accounts.isEmpty());

        // The first camera moves from "First" to "Second".
        PTZDevice moved = cached(did);
        // The move below makes sense only if the camera starts in "First" alone, so this is
        // settled before anything is changed.
        QCOMPARE(moved.inGroup.split(',', Qt::SkipEmptyParts), QStringList{QString::number(first)});
        moved.inGroup = QString::number(second);
        // The account list is not cleared because it was just found empty.
        orders.clear();
        groups.clear();
        access->prepare(EditModify, moved, orders, groups, accounts);
        // The joined group comes first with 0 and the left one second with 2. Group 0 is absent,
        // since a modified camera does not enter or leave it.
        QCOMPARE(orderTexts(orders), (QStringList{QString("%1:0").arg(second), QString("%1:2").arg(first)}));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).group.gid, second);
        // The newcomer is put at the end, behind the camera already in the group, so the order of
        // the existing members holds.
        QCOMPARE(groups.at(0).group.ownCamera, QStringLiteral("%1,%2").arg(rig.dids.at(2)).arg(did));
        QCOMPARE(groups.at(1).group.gid, first);
        QCOMPARE(groups.at(1).group.ownCamera, QString::number(rig.dids.at(1)));

        // Deleting it: out of group 0 and "First", of the group and of every account.
        orders.clear();
        groups.clear();
        access->prepare(EditDelete, cached(did), orders, groups, accounts);
        QCOMPARE(orderTexts(orders), (QStringList{"0:2", QString("%1:2").arg(first)}));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().group.ownCamera, QString::number(rig.dids.at(1)));
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts.first().account.aid, 900);
        QCOMPARE(accounts.first().account.ownCamera, QString("77"));
        QCOMPARE(accounts.first().editType, EditModify);

        // A modify of a device the page does not hold changes nothing.
        PTZDevice unknown;
        unknown.did = 4242;
        // A valid group is named on purpose: it is the unknown did alone that must keep the
        // request from producing edits.
        unknown.inGroup = QString::number(first);
        orders.clear();
        groups.clear();
        accounts.clear();
        access->prepare(EditModify, unknown, orders, groups, accounts);
        QVERIFY(orders.isEmpty() && groups.isEmpty() && accounts.isEmpty());
    }

    // ---- bus notices ----

    void deviceNoticeFromThePageOrAnother_data()
    {
        QTest::addColumn<int>("poster");
        QTest::addColumn<bool>("cacheFollows");
        QTest::newRow("page itself") << 3 << false;
        QTest::newRow("setup import") << 26 << true;
    }
    // The poster's uid decides whether the page updates its own copy. With the page's own uid 3
    // the cache keeps the old name and the setup copy is not told; with 26 both follow. The view
    // is told in either case.
    void deviceNoticeFromThePageOrAnother()
    {
        QFETCH(int, poster);
        QFETCH(bool, cacheFollows);
        StackedWidgetView *view = rig.view();
        PTZDevice device = cached(rig.dids.at(1));
        device.cameraName = "Renamed";
        // A distinctive text, so that searching the whole log for it shows whether a password
        // slipped through anywhere.
        device.password = "s3cret";
        post(poster, MsgKind::DeviceEdit, EditModify, device);
        // The view follows both. A notice posted as the page's own leaves the
        // page's copy as it was, and a camera's answer that arrives meanwhile
        // (the monitoring asks a changed camera at once) is posted from that
        // copy: there the view's being told is what is checked.
        bool viewFollowed = false;
        for (CameraItem *item : view->cameraItems())
            viewFollowed |= item->device.did == device.did && item->device.cameraName == "Renamed";
        if (cacheFollows)
            QVERIFY(viewFollowed);
        else
            QVERIFY(capture.contains(
                QStringLiteral("StackedWidgetView::handleDeviceListChange(1,%1)").arg(device.did)));
        QCOMPARE(cached(device.did).cameraName == "Renamed", cacheFollows);
        // Within the notice's own handling (a camera's answer handled later may
        // pass the page's copy on by itself).
        const QStringList texts = capture.texts();
        // Searches for a whole line, unlike the member indexOf(), and gives -1 if it is missing.
        // The loop below then does not run, and the check of start after it reports the failure.
        const int start = texts.indexOf(handled(MsgKind::DeviceEdit, EditModify));
        bool passedOn = false;
        for (int i = start + 1; start >= 0 && i < texts.size(); ++i) {
            if (texts.at(i).startsWith(
                    QStringLiteral("DialogMainPage::handleMsgStructNotify msgHandler->releaseData")))
                break;
            passedOn |= texts.at(i).contains(QStringLiteral("StackedWidgetSetup::modifyDeviceData")) &&
                        texts.at(i).contains(QStringLiteral("did=[%1]").arg(device.did));
        }
        QVERIFY(start >= 0);
        QCOMPARE(passedOn, cacheFollows);
        // The password never reaches the log.
        QCOMPARE(count("s3cret"), 0);
        QCOMPARE(count("pw=[***]"), 1);
    }

    // A new camera that belongs to no group is added twice, once while a single group shows and
    // once while all cameras show. The cache takes it both times, but the view only gets a tile
    // when the shown group covers it.
    void addWhileAnotherGroupShows()
    {
        StackedWidgetView *view = rig.view();
        view->changeShownGroup(rig.firstGroup);
        // Counted after the group change, because that change itself decides how many items the
        // view holds.
        const int itemsBefore = view->cameraItems().size();
        PTZDevice device;
        device.did = 60;
        device.cameraName = "New";
        device.cameraIP = "127.0.0.60";
        device.hostNameType = USE_IP_MODE;
        post(16, MsgKind::DeviceEdit, EditAdd, device);
        QCOMPARE(view->cameraItems().size(), itemsBefore);
        QCOMPARE(count("StackedWidgetView::handleDeviceListChange(0,60)"), 0);
        QVERIFY(page->getDevice(60, device));
        // The group tables are still rebuilt.
        QVERIFY(count("DialogMainPage::handleMsgStructNotify DeviceChange did=[60]") == 1);

        // With all cameras shown the view gets the camera.
        view->changeShownGroup(0);
        // Counted afresh, since switching to all cameras may already bring in camera 60. Only
        // camera 61 has to account for the extra item.
        const int allItems = view->cameraItems().size();
        device.did = 61;
        post(16, MsgKind::DeviceEdit, EditAdd, device);
        QCOMPARE(view->cameraItems().size(), allItems + 1);
    }

    void deleteClearsThePanelFirst_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("emptyGroupChosen");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("selected camera") << true << false << true;
        QTest::newRow("chosen group left empty") << false << true << true;
        QTest::newRow("another camera of a full group") << false << false << false;
    }
    // When the deleted camera is selected, or the chosen group has no devices, the control panel
    // must be cleared before the view drops the camera's item. In the opposite order the panel
    // would outlive the item it was set to. Log positions prove the order.
    void deleteClearsThePanelFirst()
    {
        QFETCH(bool, selected);
        QFETCH(bool, emptyGroupChosen);
        QFETCH(bool, cleared);
        StackedWidgetView *view = rig.view();
        view->changeShownGroup(0);
        QComboBox *selector = access->groupSelector();
        // The selector is refilled by hand so that the row controls the choice. Each entry carries
        // its gid as user data, with 0 for all cameras.
        selector->clear();
        selector->addItem("All", 0u);
        // A group the data model holds no device of.
        selector->addItem("Empty", 4321u);
        selector->setCurrentIndex(emptyGroupChosen ? 1 : 0);
        CameraItem *item = nullptr;
        for (CameraItem *candidate : view->cameraItems())
            if (candidate->device.did == rig.dids.at(2))
                item = candidate;
        QVERIFY(item);
        // Chosen as the operator does: a click on its tile.
        if (selected)
            view->handleDeviceClicked(item->device.did, true, item);
        const int itemsBefore = view->cameraItems().size();
        const PTZDevice device = cached(rig.dids.at(2));
        // Drops the lines of the click and of the selector changes, so the positions below belong
        // to the delete alone.
        capture.clear();
        post(16, MsgKind::DeviceEdit, EditDelete, device);
        const int clearedAt = indexOf("DialogMainPage::setControlPanelCamera");
        const int removedAt =
            indexOf(QStringLiteral("StackedWidgetView::handleDeviceListChange(2,%1)").arg(device.did));
        // Checked before the order, as a missing line gives -1 and would make the comparison of
        // positions meaningless.
        QVERIFY(removedAt >= 0);
        QCOMPARE(clearedAt >= 0, cleared);
        if (cleared)
            QVERIFY(clearedAt < removedAt);
        QCOMPARE(view->cameraItems().size(), itemsBefore - 1);
        PTZDevice gone;
        QVERIFY(!page->getDevice(device.did, gone));
        // Removing a camera can resolve an address conflict, and the log shows the conflict query
        // timer being started once for the delete.
        QCOMPARE(count("queryIPConflictTimer start!"), 1);
    }

    // Deletes the group chosen in the selector, then renames the remaining one and sends an edit
    // for a gid nobody has. Cache and selector are checked side by side.
    void deleteOfTheChosenGroup()
    {
        QComboBox *selector = access->groupSelector();
        selector->clear();
        selector->addItem("All", 0u);
        selector->addItem("First", uint(rig.firstGroup));
        selector->addItem("Second", uint(rig.secondGroup));
        selector->setCurrentIndex(1);
        // Created after the selector is filled and set, so only changes caused by the delete are
        // recorded. qOverload picks the signal variant that carries the index.
        QSignalSpy changes(selector, qOverload<int>(&QComboBox::currentIndexChanged));
        PTZGroup group;
        QVERIFY(page->getGroup(rig.firstGroup, group));
        postGroup(16, EditDelete, group);
        QCOMPARE(changes.count(), 1);
        // The choice falls back to "All" at index 0, not to "Second", which moves up into index 1
        // when "First" is removed.
        QCOMPARE(changes.first().first().toInt(), 0);
        QCOMPARE(selector->count(), 2);
        QCOMPARE(selector->itemText(1), QString("Second"));
        QVERIFY(!page->getGroup(rig.firstGroup, group));
        QCOMPARE(count("GroupChange (Delete)gid=[" + QString::number(rig.firstGroup)), 1);

        // Rename and add reach the selector too; an unknown gid changes nothing there.
        PTZGroup second;
        QVERIFY(page->getGroup(rig.secondGroup, second));
        second.groupName = "Renamed";
        // Uid 3 is the page's own in the device rows above, yet the selector follows the rename
        // all the same.
        postGroup(3, EditModify, second);
        QCOMPARE(selector->itemText(1), QString("Renamed"));
        PTZGroup unknown;
        unknown.gid = 999;
        unknown.groupName = "Ghost";
        // The edit is warned about and adds no entry, so a modification cannot bring a group into
        // the selector.
        postGroup(16, EditModify, unknown);
        QCOMPARE(selector->count(), 2);
        QCOMPARE(count("[DialogMainPage::modifyGroupData] No Group existed editType=[1],gid=[999]"), 1);
    }

    // The mask is a set of bits telling which part of the device changed: in these rows 2 goes
    // with the MAC, 16 with the status and 32 with the authorization. The last three columns say
    // which follow-up the page must start, and a row also fails if it starts one of the others.
    void maskNotices_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("authQuery");
        QTest::addColumn<bool>("deviceInfo");
        QTest::addColumn<bool>("reselected");
        QTest::newRow("MAC only") << 2 << 1 << false << int(DEVICE_AUTH_SUCCESS) << " MAC change MAC=["
                                  << false << false << false;
        QTest::newRow("status on without host name")
            << 16 << 1 << false << int(DEVICE_AUTH_SUCCESS) << "DeviceChangeByMask status=[" << true << false
            << false;
        QTest::newRow("authorized while conflicting") << 32 << 1 << true << int(DEVICE_AUTH_SUCCESS)
                                                      << " Author_Change auth=[" << false << false << true;
        QTest::newRow("forbidden") << 32 << 1 << false << int(DEVICE_AUTH_FAIL) << " getAuthErrorCode=[403]"
                                   << false << true << false;
    }
    // Posts one changed device and observes the effect from three sides: the log, the page's cache
    // and the requests that arrive at a simulated camera. Sorting those requests by target tells
    // the page's follow-up actions apart.
    void maskNotices()
    {
        QFETCH(int, mask);
        QFETCH(int, status);
        QFETCH(bool, conflict);
        QFETCH(int, auth);
        QFETCH(QString, fragment);
        QFETCH(bool, authQuery);
        QFETCH(bool, deviceInfo);
        QFETCH(bool, reselected);
        // The first camera, simulated at its address.
        CameraConfig config = CameraConfig::forModel(cached(rig.dids.first()).cameraModel, 1);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        // The camera must be listening before the notice is posted, because handling the notice
        // may send queries at once.
        QVERIFY2(camera.start(&error), qPrintable(error));

        PTZDevice device = cached(rig.dids.first());
        device.status = status;
        device.isIPConflict = conflict;
        device.hostName.clear();
        // The camera's own MAC, so that its device-information reply matches.
        device.cameraMAC = Util::normalizeMac(config.mac);
        // The error code goes with the failure only; 403 is what the "forbidden" row expects to
        // find in the log.
        device.setAuthStatus(auth, auth == DEVICE_AUTH_FAIL ? 403 : 0);
        // Marks where the log stands before posting, so that the search for the first view line
        // skips earlier ones.
        const int linesBefore = capture.texts().size();
        post(16, MsgKind::DeviceState, mask, device);
        QCOMPARE(count(fragment), 1);
        // The view is told first, always.
        QString firstViewLine;
        for (const QString &text : capture.texts().mid(linesBefore)) {
            if (text.contains(QStringLiteral("StackedWidgetView::"))) {
                firstViewLine = text;
                break;
            }
        }
        // With no view line at all the text is empty and this fails too, so it checks both that
        // the view was told and that it was told first.
        QVERIFY2(firstViewLine.contains(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask(")),
                 qPrintable(firstViewLine));
        // The cache follows as a modification.
        QCOMPARE(cached(device.did).cameraMAC, Util::normalizeMac(config.mac));
        // What reached the camera: "/" is the authorization query, the rest the
        // device-information probes.
        QTest::qWait(500);
        // device-information probes; stream settings (frame rate, stream mode)
        // are read with get_av_cfg.
        int authRequests = 0;
        int infoRequests = 0;
        int streamRequests = 0;
        for (const HttpRequest &request : camera.http()->requests()) {
            const QString target = QString::fromLatin1(request.rawTarget);
            if (request.path == "/")
                ++authRequests;
            else if (target.contains("get_av_cfg") || target.contains("vdo_enc_stm"))
                ++streamRequests;
            else
                ++infoRequests;
        }
        // Only presence is compared for these two kinds, as their number is not fixed here. Stream
        // requests below are counted exactly.
        QCOMPARE(authRequests > 0, authQuery);
        QCOMPARE(infoRequests > 0, deviceInfo);
        // After an authorization success the label is reselected and the frame
        // rate asked for; the page's own stream-mode query is not sent to a
        // conflicting camera, so the frame rate is the only stream request.
        QCOMPARE(count("RecordingFileHandler::queryFrameRateInfo"), reselected ? 1 : 0);
        QCOMPARE(streamRequests, reselected ? 1 : 0);
    }

    // A state notice for a did missing from the cache is logged and dropped. It must not create an
    // entry, so the list of dids is compared before and after.
    void maskNoticeForAnUnknownDevice()
    {
        const DeviceList before = page->getDeviceList();
        PTZDevice device;
        device.did = 4711;
        device.status = 1;
        post(16, MsgKind::DeviceState, 16, device);
        QCOMPARE(count("DeviceChangeByMask for unknown did=[4711]"), 1);
        QCOMPARE(dids(page->getDeviceList()), dids(before));
    }

    // Once the log-out has begun, a notice may still reach the receiver but must not be handled by
    // the page any more. The late name must therefore not turn up in the cache.
    void noticeAfterLogoutBegan()
    {
        // The real log-out's first step marks the page.
        page->logoutProcess();
        PTZDevice device = cached(rig.dids.first());
        device.cameraName = "Late";
        MsgUtil poster;
        // Posted directly because post() waits for the line that says the message was handled, and
        // here that line must not come.
        QVERIFY(poster.postDevice(16, MsgKind::DeviceEdit, EditModify, device));
        QTRY_VERIFY_WITH_TIMEOUT(count("MsgReciverObj::receiveMsgNotify ; call from DialogMainPage") >= 1,
                                 10000);
        // The receiver has the message by now; the extra time is for the page, whose handling
        // would follow in a later event.
        QTest::qWait(200);
        QCOMPARE(count("DialogMainPage::handleMsgStructNotify msgType"), 0);
        QVERIFY(cached(device.did).cameraName != "Late");
    }

    void messageTheBusNoLongerKnows()
    {
        PTZDevice device = cached(rig.dids.first());
        MsgStruct msg;
        msg.wndUid = 16;
        msg.msgType = MsgKind::DeviceEdit;
        msg.subMsgType = EditModify;
        // An id the bus has not given out. Acquiring it fails, so the page must also skip the
        // release, which belongs only to a successful acquire.
        msg.msgId = 9999;
        msg.data = &device;
        access->notify(msg);
        QCOMPARE(count("DialogMainPage::handleMsgStructNotify ; msgHandler->accquireData(9999) false !!"), 1);
        QCOMPARE(count("msgHandler->releaseData 9999"), 0);
    }

    // Covers the remaining kinds of notice in one go: an account edit, a change of group members
    // and a new order within a group. The last two depend on which group the view shows, so the
    // shown group is set before they are posted.
    void accountGroupMemberAndOrderNotices()
    {
        // An account notice for the logged-in account (posted by anyone) updates it.
        PTZAccount account = page->getLoginAccount();
        account.email = "moved@example.org";
        MsgUtil poster;
        QVERIFY(poster.postAccount(16, MsgKind::AccountEdit, EditModify, account));
        // Waits for the effect instead of the log line. The page handles a message within one
        // event, so the setup copy checked next is up to date as well.
        QTRY_COMPARE_WITH_TIMEOUT(page->getLoginAccount().email, QString("moved@example.org"), 10000);
        QCOMPARE(rig.setup()->getCurrentAccount().email, QString("moved@example.org"));
        QCOMPARE(count("AccountChange (Modify)aid=[" + QString::number(account.aid)), 1);

        // A member change of the shown group reaches the view; one of another group does not.
        StackedWidgetView *view = rig.view();
        view->changeShownGroup(rig.secondGroup);
        const int linesBefore = capture.texts().size();
        // One message carries two pairs, one for the shown group and one for the other. Both reach
        // the page together, which shows that it filters pair by pair and not by message.
        const QList<GroupDeviceInfo> pairs{{rig.secondGroup, rig.dids.first()},
                                           {rig.firstGroup, rig.dids.at(1)}};
        const int before = count(handled(MsgKind::GroupDevices, EditAdd));
        QVERIFY(poster.postList(16, MsgKind::GroupDevices, EditAdd, pairs));
        QTRY_VERIFY_WITH_TIMEOUT(count(handled(MsgKind::GroupDevices, EditAdd)) > before, 10000);
        const QString calls = capture.texts().mid(linesBefore).join(QLatin1Char('\n'));
        QVERIFY(calls.contains(QStringLiteral("StackedWidgetView::handleDeviceMessage(0,%1,%2)")
                                   .arg(rig.secondGroup)
                                   .arg(rig.dids.first())));
        QVERIFY(!calls.contains(QStringLiteral("StackedWidgetView::handleDeviceMessage(0,%1,%2)")
                                    .arg(rig.firstGroup)
                                    .arg(rig.dids.at(1))));
        // The view adds the camera to the shown group.
        QVERIFY(calls.contains(
            QStringLiteral("StackedWidgetView::handleDeviceListChange(0,%1)").arg(rig.dids.first())));
        QVERIFY(!calls.contains(
            QStringLiteral("StackedWidgetView::handleDeviceListChange(0,%1)").arg(rig.dids.at(1))));
        QCOMPARE(count(QStringLiteral(
                           "GroupOwnDeviceChange (Add) (Gid:[%1]GroupName=[Second] did:[%2]Ip=[127.0.0.2])")
                           .arg(rig.secondGroup)
                           .arg(rig.dids.first())),
                 1);

        // A new order of the shown group is shown again.
        const int orderBefore = count(handled(MsgKind::GroupOrder, 1));
        QVERIFY(poster.postInt(16, MsgKind::GroupOrder, 1, rig.secondGroup));
        QTRY_VERIFY_WITH_TIMEOUT(count(handled(MsgKind::GroupOrder, 1)) > orderBefore, 10000);
        // The view must still be on the same group after the reorder, not reset to another one.
        QCOMPARE(view->currentGroupId(), rig.secondGroup);
    }

    // Line breaks in a stored name are removed at log-in, in the data model and in the page's
    // cache alike, and the change is announced once on the bus.
    void logInCorrectionCleansTheCaches()
    {
        PTZDevice device = cached(rig.dids.at(1));
        device.cameraName = "Hall\r\nEast";
        // The damaged name is written to the model and to the cache, because they are separate
        // copies and the correction has to reach both.
        QVERIFY(rig.model().model()->updatePTZDeviceData(device));
        access->modifyDevice(EditModify, device);
        page->correctDeviceDataAtLogin();
        // The carriage return and line feed are dropped without a space in their place, so the two
        // words close up.
        QCOMPARE(cached(device.did).cameraName, QString("HallEast"));
        PTZDevice stored;
        QVERIFY(rig.model().model()->getPTZDeviceData(device.did, stored));
        QCOMPARE(stored.cameraName, QString("HallEast"));
        QCOMPARE(count("Correct Device Data,"), 1);
        QCOMPARE(count("All Device Data:"), 1);
        // Posted once as the page's own modification.
        QTRY_COMPARE_WITH_TIMEOUT(count(handled(MsgKind::DeviceEdit, EditModify)), 1, 10000);
        QCOMPARE(count("DeviceChange did=[" + QString::number(device.did) + "]"), 1);
    }

    // A device update asks a camera for its information only if its status is on. Both simulated
    // cameras are running, so silence at the second one shows the page's decision and not an
    // unreachable address.
    void deviceUpdateAsksOnlinePoweredCameras()
    {
        // Cam1 on, Cam2 off; neither is described by discovery.
        PTZDevice on = cached(rig.dids.at(0));
        PTZDevice off = cached(rig.dids.at(1));
        on.status = 1;
        on.hostNameType = USE_IP_MODE;
        off.status = 0;
        off.hostNameType = USE_IP_MODE;
        off.cameraMAC.clear();
        // Only the cache is edited, which is enough because the update goes by the page's own
        // device list.
        access->modifyDevice(EditModify, on);
        access->modifyDevice(EditModify, off);
        CameraConfig firstConfig = CameraConfig::forModel(on.cameraModel, 1);
        firstConfig.fallbackPort = false;
        SimCamera first(firstConfig);
        CameraConfig secondConfig = CameraConfig::forModel(off.cameraModel, 2);
        secondConfig.fallbackPort = false;
        SimCamera second(secondConfig);
        QString error;
        QVERIFY2(first.start(&error), qPrintable(error));
        QVERIFY2(second.start(&error), qPrintable(error));
        page->handleDeviceUpdate();
        // The path "/" alone is the authorization query and would not prove that device
        // information was asked for, hence any other path is awaited.
        QVERIFY(first.http()->waitForRequest([](const HttpRequest &request) { return request.path != "/"; },
                                             10000));
        // That no request comes cannot be waited for, so the second camera gets a short fixed time
        // before its count is read.
        QTest::qWait(300);
        QCOMPARE(second.http()->requestCount(), 0);
        QCOMPARE(count(QStringLiteral("DEVICE_STATUS_ON  not in utility cameraName[%1]").arg(on.cameraName)),
                 1);
        QCOMPARE(count(QStringLiteral("DEVICE_STATUS_OFF cameraName[%1]").arg(off.cameraName)), 1);
    }

    // ---- CGI device information ----

    void deviceInformationReplies_data()
    {
        // The rows pair a stored MAC with the one in the reply. Equal after normalising, or none
        // stored, means the reply belongs to this camera and is taken. A different valid MAC means
        // another device at the address, so a conflict is recorded. A malformed or empty one
        // proves neither, so nothing is updated and no conflict arises.
        QTest::addColumn<QString>("storedMac");
        QTest::addColumn<QString>("replyMac");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<bool>("cgiConflict");
        QTest::newRow("same MAC") << "02:00:00:00:00:01"
                                  << "02-00-00-00-00-01" << true << false;
        QTest::newRow("no MAC stored") << ""
                                       << "02:00:00:00:00:01" << true << false;
        QTest::newRow("other MAC") << "02:00:00:00:00:99"
                                   << "02:00:00:00:00:01" << false << true;
        QTest::newRow("malformed MAC") << "02:00:00:00:00:99"
                                       << "02:00:00:00" << false << false;
        QTest::newRow("empty MAC") << "02:00:00:00:00:99"
                                   << "" << false << false;
    }
    // Feeds the reply in directly and compares cache, data model, bus posts and the conflict list.
    // Firmware "0.9" is stored and "2.0" replied, so the version shows at once whether the reply
    // was taken.
    void deviceInformationReplies()
    {
        QFETCH(QString, storedMac);
        QFETCH(QString, replyMac);
        QFETCH(bool, updated);
        QFETCH(bool, cgiConflict);
        PTZDevice device = cached(rig.dids.first());
        device.cameraMAC = storedMac;
        device.firmwareVer = "0.9";
        QVERIFY(rig.model().model()->updatePTZDeviceData(device));
        access->modifyDevice(EditModify, device);

        PTZDevice reply = device;
        reply.cameraMAC = replyMac;
        reply.firmwareVer = "2.0";
        // Taken before the reply goes in, as the single post caused by it is measured against this
        // number.
        const int postsBefore = count("Firmware_Change FWVer=[2.0]");
        access->receiveDeviceInfo(reply);
        if (updated) {
            QCOMPARE(cached(device.did).firmwareVer, QString("2.0"));
            // The cache holds the normalised form with colons, also in the row whose reply used
            // dashes.
            QCOMPARE(cached(device.did).cameraMAC, QString("02:00:00:00:00:01"));
            PTZDevice stored;
            QVERIFY(rig.model().model()->getPTZDeviceData(device.did, stored));
            QCOMPARE(stored.firmwareVer, QString("2.0"));
            // One post of the changed bits, handled by the page as its own.
            QTRY_COMPARE_WITH_TIMEOUT(count("Firmware_Change FWVer=[2.0]"), postsBefore + 1, 10000);
        } else {
            // A refused reply posts nothing, so a fixed wait gives a wrong post the time to appear
            // before the counts are compared.
            QTest::qWait(200);
            QCOMPARE(cached(device.did).firmwareVer, QString("0.9"));
            QCOMPARE(cached(device.did).cameraMAC, storedMac);
            QCOMPARE(count("Firmware_Change FWVer=[2.0]"), postsBefore);
        }
        // Acquired here and released below; the two calls must stay paired.
        ConflictIPHandler *conflicts = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
        QCOMPARE(!conflicts->getCgiConflictList(device.cameraIP).isEmpty(), cgiConflict);
        QCOMPARE(count("DialogMainPage::showUnBlockedConflictIPDialog") > 0, cgiConflict);
        // Removes what the row added, so the next one starts with an empty conflict list. The
        // limit of ten rounds keeps the loop from running forever if an entry stays.
        for (int i = 0; i < 10 && !conflicts->getCgiConflictList(device.cameraIP).isEmpty(); ++i)
            conflicts->removeCgiConflictIPItem(device.did, device.cameraIP);
        TemplateUtil<ConflictIPHandler>::release(conflicts);
        // True for the empty MAC and for the one with only four parts. Such a reply still serves
        // to set the dialect, as the last check shows.
        if (Util::normalizeMac(replyMac).isEmpty())
            QCOMPARE(count("is not a MAC; only the dialect is used"), 1);
        // The dialect is taken from every reply.
        QCOMPARE(cached(device.did).isCheckedModel, Util::getCgiDialect(reply.cameraModel));
    }

    // The full way of the device information: request, simulated camera, reply, cache. First the
    // camera answers and its values must arrive; then it fails every query and the dialect learned
    // before must be dropped again.
    void deviceInformationFromASimulatedCamera()
    {
        const int did = rig.dids.first();
        PTZDevice device = cached(did);
        CameraConfig config = CameraConfig::forModel(device.cameraModel, 1);
        config.fallbackPort = false;
        config.firmware = "3.1.4";
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        // MAC and firmware are emptied and the dialect is set to 3, the value for an unknown one,
        // so whatever is found later can only have come from the camera.
        device.cameraMAC.clear();
        device.firmwareVer.clear();
        device.status = 1;
        device.isCheckedModel = 3;
        QVERIFY(rig.model().model()->updatePTZDeviceData(device));
        access->modifyDevice(EditModify, device);
        CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        cgi->sendGetDeviceInfoList(DeviceList{device});
        // The answer arrives asynchronously. Once its firmware is in the cache, the MAC and the
        // dialect of the same reply can be compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(cached(did).firmwareVer, QString("3.1.4"), 10000);
        QCOMPARE(cached(did).cameraMAC, Util::normalizeMac(config.mac));
        QCOMPARE(cached(did).isCheckedModel, int(config.dialect));

        // The camera now fails the query in its dialect: the dialect is forgotten.
        HttpFault fault;
        fault.path = "/";
        // As a prefix, "/" covers every path, so no query can succeed in any dialect.
        fault.prefix = true;
        fault.status = 500;
        camera.http()->addFault(fault);
        // Sends the cached device, which now carries the dialect found above, so there is
        // something to forget.
        cgi->sendGetDeviceInfoList(DeviceList{cached(did)});
        QTRY_COMPARE_WITH_TIMEOUT(cached(did).isCheckedModel, 3, 10000);
        PTZDevice stored;
        // The reset has to reach the data model too, or the outdated dialect would return with the
        // next log-in.
        QVERIFY(rig.model().model()->getPTZDeviceData(did, stored));
        QCOMPARE(stored.isCheckedModel, 3);
        TemplateUtil<CgiUtil>::release(cgi);
    }

    // ---- pending power switches ----

    void powerSwitchSettles_data()
    {
        // Switching off is reached by status 0 and also by standby, status 2, while switching on
        // is reached by status 1 alone. The last row settles without reaching its target because
        // its time has run out.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("settled");
        QTest::newRow("off reached by off") << 0 << 0 << false << true;
        QTest::newRow("off reached by standby") << 0 << 2 << false << true;
        QTest::newRow("on reached") << 1 << 1 << false << true;
        QTest::newRow("on not yet") << 1 << 0 << false << false;
        QTest::newRow("off not yet") << 0 << 1 << false << false;
        QTest::newRow("timed out") << 1 << 0 << true << true;
    }
    // Adds a pending switch, reports a status and looks whether the switch is still pending. The
    // timed-out row reports the same status twice, before and after the time limit, and only the
    // second report may settle it.
    void powerSwitchSettles()
    {
        QFETCH(int, target);
        QFETCH(int, status);
        QFETCH(bool, timedOut);
        QFETCH(bool, settled);
        if (timedOut)
            PowerSwitchRequest::setTimeOutMs(50);
        const int did = rig.dids.first();
        access->addPowerSwitch(did, target);
        access->settle(did, status);
        if (timedOut) {
            // Not before its time.
            QVERIFY(access->hasPowerSwitch(did));
            // Well over the limit of 50 ms, so the second report is surely late.
            QTest::qWait(120);
            access->settle(did, status);
        }
        QCOMPARE(access->hasPowerSwitch(did), !settled);
    }

    // The same rule reached through the bus: a status notice for the device has to pass its status
    // on to the pending switches. With target off, status 1 leaves the switch pending and status 2
    // settles it.
    void powerSwitchSettledByABusNotice()
    {
        const int did = rig.dids.first();
        access->addPowerSwitch(did, 0);
        PTZDevice device = cached(did);
        device.status = 1;
        post(16, MsgKind::DeviceState, 16, device);
        QVERIFY(access->hasPowerSwitch(did));
        device.status = 2;
        post(16, MsgKind::DeviceState, 16, device);
        QVERIFY(!access->hasPowerSwitch(did));
    }

    // Tests the record by itself. One that was not started has no time and does not count as timed
    // out; start() sets both the target and the time.
    void powerSwitchRecord()
    {
        PowerSwitchRequest request;
        QVERIFY(!request.isTimedOut());
        QVERIFY(request.time.isNull());
        // The default limit in milliseconds, just under one minute. The check also shows that
        // cleanup() undid the 50 ms of the earlier row.
        QCOMPARE(PowerSwitchRequest::timeOutMs(), qint64(59999));
        request.start(1);
        QVERIFY(!request.time.isNull());
        QVERIFY(!request.isTimedOut());
        QVERIFY(request.isReached(1));
        // Standby counts as reached for a switch to off only, not for a switch to on.
        QVERIFY(!request.isReached(2));
    }
};

// Written out because initApplication() is called before the QApplication is constructed, and
// QTEST_MAIN, which creates the application itself, leaves no place for that.
int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstMainPageData test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagedata.moc"
