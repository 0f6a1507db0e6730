// The main page's data side without any widget: bus notices posted on the real
// bus reach the copies and the page's hooks in the page's order, a notice from
// the page itself changes no copy, a stopped page takes no notice, and the
// logged-in account follows its own edits only.
#include <DeviceChangeList.h>
#include <MainPageData.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <MsgUtil.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <TestRecords.h>

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {
// The did fixes both the name and the address, so two calls with the same did give matching
// records: 13 becomes Cam13 at 127.0.0.13. It also serves as the last part of the address, so keep
// it within 0 to 255.
PTZDevice deviceOf(int did)
{
    PTZDevice device =
        TestRecords::deviceOf(did, QStringLiteral("Cam%1").arg(did), QStringLiteral("127.0.0.%1").arg(did));
    device.hostNameType = USE_IP_MODE;
    return device;
}

using TestRecords::groupOf;

// Two calls with the same aid and different emails stand for one account before and after an edit,
// which is how the account test builds its changes.
PTZAccount accountOf(int aid, const QString &email)
{
    PTZAccount account = TestRecords::accountOf(aid, QStringLiteral("user%1").arg(aid));
    account.email = email;
    return account;
}

// Gives the log text that deliver() counts to learn that a handler has let go of a notice. It must
// match the logged wording exactly, or deliver() waits until its timeout.
QString releaseLine(const QString &handler)
{
    return handler + QStringLiteral(" msgHandler->releaseData");
}
} // namespace

// The receiver and its thread last for the whole run, while data is rebuilt for each test. A
// posted notice travels from the bus to the receiver, whose signal calls data, which then calls
// the hooks. With the default connection type the handler runs in the thread data lives in, the
// test's own, so the hooks can write calls without a lock.
class TstMainPageDataNotices : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    QThread receiverThread;
    MsgReciverObj *receiver = nullptr;
    std::unique_ptr<MainPageData> data;
    QStringList calls; // the hooks the data side called, in order
    // The isStopped hook reads this through this, so a test may change it after init() has built
    // the data side.
    bool stopped = false;
    int stopChecks = 0; // how often the data side asked whether the page stopped
    bool hasGroupSelector = true;

    int count(const QString &text) const { return capture.matching(text).size(); }

    // Posts on the real bus and waits until the data side has let go of it.
    template<typename Post> void deliver(Post post)
    {
        // Taken before the post: a release logged between posting and counting would otherwise be
        // part of the starting value, and the wait below would never see an increase.
        const int before = count(releaseLine("DialogMainPage::handleMsgStructNotify"));
        MsgUtil poster;
        QVERIFY(post(poster));
        // The wait keeps the event loop running, which lets a queued notice reach data. A failed
        // check here returns from deliver() alone, so the calling test still goes on to its own
        // comparisons.
        QTRY_VERIFY_WITH_TIMEOUT(count(releaseLine("DialogMainPage::handleMsgStructNotify")) > before, 10000);
    }

private slots:
    void initTestCase()
    {
        registerMsgStructMetaType();
        TemplateUtil<MsgHandler>::acquireInstantiate();
        receiver = new MsgReciverObj(QStringLiteral("DialogMainPage"));
        receiverThread.setObjectName(QStringLiteral("DialogMainPage"));
        receiver->listenOn(&receiverThread);
        receiverThread.start();
    }

    void cleanupTestCase()
    {
        // The thread must have ended before the receiver is deleted. If the wait fails, QVERIFY
        // returns first and the receiver is left alone instead of being deleted under a running
        // thread.
        receiverThread.quit();
        QVERIFY(receiverThread.wait(30000));
        delete receiver;
    }

    void init()
    {
        calls.clear();
        stopped = false;
        stopChecks = 0;
        hasGroupSelector = true;
        MainPageData::PageHooks hooks;
        hooks.isStopped = [this] {
            ++stopChecks;
            return stopped;
        };
        // No discovery merge, so no monitor is needed for device notices.
        hooks.isEnteringSetupDevicePage = [] { return true; };
        hooks.msgHandler = [] { return TemplateUtil<MsgHandler>::acquireInstantiate(); };
        hooks.showGroupEdit = [this](int editType, const PTZGroup &group) {
            calls << QStringLiteral("showGroupEdit:%1:%2").arg(editType).arg(group.gid);
            return hasGroupSelector;
        };
        hooks.showDeviceEdit = [this](int editType, const PTZDevice &device) {
            calls << QStringLiteral("showDeviceEdit:%1:%2").arg(editType).arg(device.did);
        };
        hooks.showDeviceMask = [this](const PTZDevice &device, uint mask) {
            calls << QStringLiteral("showDeviceMask:%1:%2").arg(device.did).arg(mask);
        };
        hooks.refreshCameraSelector = [this] { calls << QStringLiteral("refreshCameraSelector"); };
        hooks.rebuildGroupTables = [this] { calls << QStringLiteral("rebuildGroupTables"); };
        hooks.setupRowChanged = [this](int did) { calls << QStringLiteral("setupRowChanged:%1").arg(did); };
        hooks.managementRowChanged = [this](PTZDevice &device) {
            calls << QStringLiteral("managementRowChanged:%1").arg(device.did);
        };
        hooks.showGroupOrder = [this](int editType, int gid) {
            calls << QStringLiteral("showGroupOrder:%1:%2").arg(editType).arg(gid);
        };
        // The hooks are moved in here, so every one of them has to be set before this line.
        data = std::make_unique<MainPageData>(nullptr, std::move(hooks));
        // The expected values of the tests build on this start: accounts 1 and 2 with 2 logged in,
        // devices 11 and 12, and group 5.
        data->copies().setAll({accountOf(1, "a@x"), accountOf(2, "b@x")}, accountOf(2, "b@x"),
                              {deviceOf(11), deviceOf(12)}, {groupOf(5, "North")});
        // With data as the receiving object, destroying it in cleanup() also ends this connection,
        // so the long-lived receiver doesn't gather one handler per test.
        connect(receiver, &MsgReciverObj::emitGetMsgNotify, data.get(), &MainPageData::handleMsgStructNotify);
        // The signals write to the same list as the hooks, so a comparison of calls also checks
        // the order between signals and hooks.
        connect(data.get(), &MainPageData::deviceEdited, this,
                [this](EditType editType, const PTZDevice &device) {
                    calls << QStringLiteral("deviceEdited:%1:%2").arg(int(editType)).arg(device.did);
                });
        connect(data.get(), &MainPageData::groupEdited, this,
                [this](EditType editType, const PTZGroup &group) {
                    calls << QStringLiteral("groupEdited:%1:%2").arg(int(editType)).arg(group.gid);
                });
        // Cleared last, so that lines logged during the setup don't count in tests that expect an
        // exact number.
        capture.clear();
    }

    void cleanup() { data.reset(); }

    // What a device notice reaches, in the page's order. A notice the page
    // posted itself finds the copy already edited.
    void deviceNoticeReachesThePage_data()
    {
        QTest::addColumn<int>("wndUid");
        QTest::addColumn<int>("editType");
        QTest::addColumn<int>("did");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("dids");
        // The expected texts carry the edit type as a number: 0 for add, 1 for modify, 2 for
        // delete.
        QTest::newRow("add from another")
            << 16 << int(EditAdd) << 13
            << QStringList{"deviceEdited:0:13", "showDeviceEdit:0:13", "refreshCameraSelector",
                           "setupRowChanged:13", "rebuildGroupTables"}
            << QList<int>{11, 12, 13};
        QTest::newRow("modify from another")
            << 16 << int(EditModify) << 12
            << QStringList{"deviceEdited:1:12", "showDeviceEdit:1:12", "refreshCameraSelector",
                           "setupRowChanged:12", "managementRowChanged:12"}
            << QList<int>{11, 12};
        QTest::newRow("delete from another") << 16 << int(EditDelete) << 11
                                             << QStringList{"deviceEdited:2:11", "showDeviceEdit:2:11",
                                                            "refreshCameraSelector", "rebuildGroupTables"}
                                             << QList<int>{12};
        // The test never edits the copy itself, so device 11 is still held afterwards. That shows
        // the notice left the copy alone, and deviceEdited is missing for the same reason.
        QTest::newRow("delete from the page")
            << int(MsgPoster::MainPage) << int(EditDelete) << 11
            << QStringList{"showDeviceEdit:2:11", "refreshCameraSelector", "rebuildGroupTables"}
            << QList<int>{11, 12};
    }
    void deviceNoticeReachesThePage()
    {
        QFETCH(int, wndUid);
        QFETCH(int, editType);
        QFETCH(int, did);
        QFETCH(QList<int>, dids);
        const PTZDevice device = deviceOf(did);
        deliver([&](MsgUtil &poster) {
            return poster.postDevice(wndUid, MsgKind::DeviceEdit, editType, device);
        });
        QTEST(calls, "expected");
        // Collected in list order, so the comparison also checks that an added device goes to the
        // end: 11, 12, 13.
        QList<int> held;
        for (const PTZDevice &cached : data->getDeviceList())
            held << cached.did;
        QCOMPARE(held, dids);
        // Both delete rows expect this line once, the page's own delete included; add and modify
        // expect none.
        QCOMPARE(count("queryIPConflictTimer start!"), editType == EditDelete ? 1 : 0);
    }

    // A mask notice for a device the copies lack changes no copy and is logged.
    void maskNoticeOfAnUnknownDevice()
    {
        PTZDevice device = deviceOf(40);
        device.firmwareVer = QStringLiteral("9.9");
        deliver([&](MsgUtil &poster) {
            return poster.postDevice(16, MsgKind::DeviceState, DeviceChangeList::ChangeFirmwareVer, device);
        });
        // The hooks still get the device, taken from the notice, although no copy with did 40
        // exists.
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("showDeviceMask:40:%1").arg(DeviceChangeList::ChangeFirmwareVer),
                              "managementRowChanged:40"}));
        QCOMPARE(count("DeviceChangeByMask for unknown did=[40]"), 1);
        QCOMPARE(data->getDeviceList().size(), 2);
    }

    // The group selector's answer decides whether the change is logged.
    void groupNoticeWithAndWithoutSelector_data()
    {
        QTest::addColumn<bool>("selector");
        QTest::newRow("selector") << true;
        QTest::newRow("no selector") << false;
    }
    void groupNoticeWithAndWithoutSelector()
    {
        QFETCH(bool, selector);
        hasGroupSelector = selector;
        // The %1 in the name checks that the log text keeps it as it is; filling a pattern with
        // successive arg() calls could replace it with a later value.
        const PTZGroup group = groupOf(6, QStringLiteral("So%1th"));
        deliver([&](MsgUtil &poster) { return poster.postGroup(16, MsgKind::GroupEdit, EditAdd, group); });
        QCOMPARE(calls, (QStringList{"groupEdited:0:6", "showGroupEdit:0:6", "rebuildGroupTables"}));
        QCOMPARE(count("GroupChange (Add)gid=[6],GroupName=[So%1th]"), selector ? 1 : 0);
        PTZGroup held;
        QVERIFY(data->getGroup(6, held));
    }

    void groupOrderNotice()
    {
        deliver([](MsgUtil &poster) { return poster.postInt(16, MsgKind::GroupOrder, 1, 5); });
        QCOMPARE(calls, QStringList{"showGroupOrder:1:5"});
    }

    // From the start of the log-out nothing reaches the copies or the page.
    void stoppedPageTakesNoNotice()
    {
        stopped = true;
        const PTZDevice device = deviceOf(13);
        // Posted without deliver(), since a stopped page is not expected to log the release line
        // it waits for. The count of stop checks shows the arrival instead.
        MsgUtil poster;
        QVERIFY(poster.postDevice(16, MsgKind::DeviceEdit, EditAdd, device));
        // The notice reached the data side, which asked first whether the page stopped.
        QTRY_VERIFY_WITH_TIMEOUT(stopChecks >= 1, 10000);
        // The handler runs in this thread, so it has already returned by the time the wait above
        // sees the raised count, and a missing line is not just a late one.
        QCOMPARE(count("DialogMainPage::handleMsgStructNotify msgType"), 0);
        QVERIFY(calls.isEmpty());
        QCOMPARE(data->getDeviceList().size(), 2);
    }

    // Only an edit of the logged-in account's record changes it, by edit or by notice.
    void loggedInAccountFollowsItsOwnEdits()
    {
        // Attached before the first edit, so the counts below are running totals: 0 after the
        // other account's edit, 1 after the direct edit, 2 after the notice.
        QSignalSpy followed(data.get(), &MainPageData::loginAccountChanged);
        PTZAccount other = accountOf(1, "new@x");
        data->modifyAccountData(EditModify, other);
        QCOMPARE(followed.count(), 0);
        PTZAccount own = accountOf(2, "own@x");
        data->modifyAccountData(EditModify, own);
        QCOMPARE(followed.count(), 1);
        QCOMPARE(data->getLoginAccount().email, QString("own@x"));
        // A third email, different from own@x, so the last comparison can pass only if the notice
        // itself was applied.
        own.email = QStringLiteral("bus@x");
        deliver(
            [&](MsgUtil &poster) { return poster.postAccount(16, MsgKind::AccountEdit, EditModify, own); });
        QCOMPARE(followed.count(), 2);
        QCOMPARE(data->getLoginAccount().email, QString("bus@x"));
        // A deleted account is never followed.
        data->modifyAccountData(EditDelete, own);
        QCOMPARE(followed.count(), 2);
        QCOMPARE(data->getAccountList().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstMainPageDataNotices)
#include "tst_mainpagedatanotices.moc"
