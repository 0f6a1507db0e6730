// The page's life: what construction acquires, creates and wires, and the
// shutdown order of the destructor, on the real data model, bus and CGI front
// end.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CgiUtil.h>
#include <ConflictIPHandler.h>
#include <DBUtil.h>
#include <DataHandler.h>
#include <GroupStackedTable.h>
#include <MsgHandler.h>
#include <MsgUtil.h>
#include <NDIHandler.h>
#include <PTZControllerHandler.h>
#include <PresetCruiseHandler.h>
#include <RecordingFileHandler.h>
#include <Scheduling.h>
#include <SettingUtil.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>
#include <SystemNotification.h>
#include <TemplateUtil.h>

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace MainPageTestKit;

// One rig serves the whole run: model and log-in are set up once, while each test opens its own
// page and cleanup() closes it. The checks read mostly log lines, so where the capture was last
// cleared decides what a count means.
class TstMainPageLifecycle : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Declared after capture, so it is destroyed first and the log capture outlives the model and
    // page.
    PageRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;

    // Counts only lines captured since the last clear().
    int count(const QString &text) const { return capture.matching(text).size(); }

    // The first captured line holding text, or -1.
    int indexOf(const QString &text) const
    {
        // Two results can be compared for order only when no clear() came between the two calls.
        const QStringList texts = capture.texts();
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.at(i).contains(text))
                return i;
        }
        // A caller comparing positions must rule out -1 first: a missing line would otherwise pass
        // as earlier than one found at 0 or later.
        return -1;
    }

private slots:
    void initTestCase()
    {
        // Has to precede the first page: constructionWiresThePage looks for calls the view
        // received while the page was being built.
        operations.followNewViews();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }
    // Drops what the previous test's closing page logged, which would otherwise add to this test's
    // counts.
    void init() { capture.clear(); }
    // Qt Test runs this even after a failed check has left the test early, so no page carries over
    // into the next one.
    void cleanup() { rig.closePage(); }

    void eachSingletonAcquiredAndDeletedOnce()
    {
        // The test holds the data model and, as the log-in window does, the message bus;
        // nothing else exists.
        const QStringList owned = {
            "DBUtil",  "ConflictIPHandler", "PTZControllerHandler", "PresetCruiseHandler",
            "CgiUtil", "SettingUtil",       "RecordingFileHandler"};
        // Were a front end already alive, the page would share it and the count of one creation
        // below could not be met.
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        // Baselines, because the test has holders of its own; the page is judged by the rise above
        // them and the return to them.
        const int modelHolders = TemplateUtil<DataHandler>::holderCount();
        const int busHolders = TemplateUtil<MsgHandler>::holderCount();

        rig.openPage(1080);
        for (const QString &name : owned) {
            QCOMPARE(count(QString("TemplateUtil<class %1>::acquireInstantiate new inst").arg(name)), 1);
        }
        // The model existed before the page, so the page adds holders without creating an
        // instance.
        QCOMPARE(count("TemplateUtil<class DataHandler>::acquireInstantiate new inst"), 0);
        QVERIFY(TemplateUtil<DataHandler>::holderCount() > modelHolders);
        QVERIFY(TemplateUtil<MsgHandler>::holderCount() > busHolders);
        // A QPointer turns null when its object is deleted, which is how the check after the close
        // sees that the schedules went with the page.
        QPointer<Scheduling> schedules = rig.page()->schedulingObject();
        QVERIFY(schedules);
        QCOMPARE(SystemNotification::liveCount(), 1);

        // From here the counts cover the closing alone.
        capture.clear();
        rig.closePage();
        for (const QString &name : owned) {
            QCOMPARE(count(QString("TemplateUtil<class %1>::release ; instObjCnt").arg(name)), 1);
        }
        // A release that would give back a reference twice is logged as a fault.
        QCOMPARE(count("holder holds nothing"), 0);
        QCOMPARE(count("holder is not the shared object"), 0);
        QCOMPARE(count("refCount already 0"), 0);
        // The page's holds are given back, as the next check shows, yet this line must not appear:
        // the model lives on with the test as holder.
        QCOMPARE(count("TemplateUtil<class DataHandler>::release ; instObjCnt"), 0);
        QCOMPARE(TemplateUtil<DataHandler>::holderCount(), modelHolders);
        QCOMPARE(TemplateUtil<MsgHandler>::holderCount(), busHolders);
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        QVERIFY(!TemplateUtil<PTZControllerHandler>::exists());
        QVERIFY(!TemplateUtil<ConflictIPHandler>::exists());
        QVERIFY(schedules.isNull());
        QCOMPARE(SystemNotification::liveCount(), 0);
    }

    void shutdownStatisticsComeBeforeTheLogout()
    {
        StatsRig stats;
        rig.openPage(1080);
        // Statistics logged while opening must not be taken for those of the shutdown.
        capture.clear();
        rig.closePage();
        const int deviceCount = indexOf("\"Status\":\"DeviceCnt\"");
        const int logout = indexOf("DialogMainPage::logoutProcess ; mainPageActive cleared");
        QVERIFY(deviceCount >= 0);
        QVERIFY(logout >= 0);
        QVERIFY2(deviceCount < logout, "statistics after the log-out step");
        QStringList counts;
        for (const UsageEvent &event : usageEvents(capture)) {
            if (event.name == "System_Info")
                counts << QString("%1=%2")
                              .arg(event.params.value("Status").toString())
                              .arg(event.params.value("Number").toInt());
        }
        // Still valid after the page is gone, since the rig keeps the model.
        DataHandler *model = rig.model().model();
        // Comparing whole lists fixes the number and order of the events too: with 3 devices the
        // first entry must be DeviceCnt=3, and a repeated or extra event fails.
        QCOMPARE(counts, QStringList({QString("DeviceCnt=%1").arg(model->getPTZDeviceList().size()),
                                      QString("AccountCnt=%1").arg(model->getPTZAccountList().size()),
                                      QString("GroupCnt=%1").arg(model->getPTZGroupList().size())}));
        QCOMPARE(stayTimes(capture).value(0), QString("PageCamera=0"));
        // Then the log-out itself: the view lets its streams go.
        QVERIFY(indexOf("StackedWidgetView::releaseAllForLogout") > logout);
    }

    void constructionWiresThePage()
    {
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(mainPageActive);
        StackedWidgetSetup *setup = rig.setup();
        StackedWidgetView *view = rig.view();
        // The setup area gets the page's copies.
        QCOMPARE(setup->getAccountList().size(), page->getAccountList().size());
        QCOMPARE(setup->getCurrentAccount().userName, page->getLoginAccount().userName);
        QCOMPARE(setup->getDeviceList().size(), 3);
        QCOMPARE(setup->getGroupList().size(), 2);
        // Its group tables too.
        QCOMPARE(setup->groupTables()->groupList().size(), 2);
        // Audio starts muted; the view's statistics start before its first layout.
        const QStringList viewCalls = operations.operationCalls();
        QVERIFY(count("StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 0") > 0);
        QVERIFY(viewCalls.contains("initStayTimeStat()"));
        QCOMPARE(view->layoutMode(), int(StackedWidgetView::FourLayout));
        QCOMPARE(page->shownCameraLayout(), 1);
        // The group tables know the groups.
        QCOMPARE(rig.widget<GroupStackedTable>("widgetStackedManageTable")->groupList().size(), 2);
        // The schedules are armed for the next midnight at their construction.
        QVERIFY(page->schedulingObject()->isMidnightArmed());

        // Busy cursor requests of the setup area arrive queued.
        emit setup->showBusyCursor();
        // The retrying compare runs the event loop, which a queued call needs to be delivered.
        // Seeing the busy shape first also keeps the arrow check below from passing on the
        // cursor's earlier state.
        QTRY_COMPARE(page->cursor().shape(), Qt::BusyCursor);
        emit setup->hideBusyCursor();
        QTRY_COMPARE(page->cursor().shape(), Qt::ArrowCursor);
    }

    void busNoticesReachThePageOnTheGuiThread()
    {
        rig.openPage(1080);
        MsgUtil poster;
        PTZDevice device;
        device.did = rig.dids.first();
        // The second and third arguments come back in the page's log line as msgType 3 and
        // subMsgType 16.
        QVERIFY(poster.postDevice(7, 3, 16, device));
        QTRY_COMPARE_WITH_TIMEOUT(count("DialogMainPage::handleMsgStructNotify msgType 3 subMsgType 16"), 1, 10000);
        QVERIFY(count("MsgReciverObj::receiveMsgNotify ; call from DialogMainPage") >= 1);
    }

    void cruiseStepsRecallThroughTheView()
    {
        rig.openPage(1080);
        // The page already holds this handler, so this yields the same shared object, the one
        // whose signals the page listens to.
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        const int did = rig.dids.at(1);
        // The cruise worker emits from a thread of its own.
        QThread *worker = QThread::create([cruises, did] { emit cruises->emitRecallPreset(7, did); });
        worker->start();
        // The thread must have ended before it is deleted. This wait runs no event loop, so a
        // recall queued to this thread is handled only in the retrying check that follows.
        QVERIFY(worker->wait(10000));
        delete worker;
        QTRY_VERIFY(operations.operationCalls().contains(QString("recallPresetValueByDid(7,%1)").arg(did)));
        // Balances the acquire; a hold left here would keep the handler alive after the page
        // closes.
        TemplateUtil<PresetCruiseHandler>::release(cruises);
    }

    void ndiInformationAndReceiversGoToTheNdiHandler()
    {
        NDIHandler handler(nullptr);
        // Set before the page opens, so the handler is in place during construction as well.
        ndiHandler = &handler;
        rig.openPage(1080);
        CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        PTZDevice device;
        device.did = rig.dids.first();
        device.ndiGroupName = "Studio";
        QSignalSpy groupAdded(&handler, &NDIHandler::emitNDIGroupInfoChange);
        emit cgi->replyNDIInfo(device);
        // Checked with no event loop run in between, so the reply has to reach the handler within
        // the emit itself.
        QCOMPARE(groupAdded.count(), 1);
        QVERIFY(!handler.isGroupNameUnused("Studio"));
        TemplateUtil<CgiUtil>::release(cgi);
        // Only receivers stopped by the closing may count.
        capture.clear();
        rig.closePage();
        // Each device's receiver is stopped at the close.
        for (int did : qAsConst(rig.dids))
            QVERIFY2(count(QString("NDIHandler::stopReceive index %1").arg(did)) >= 1,
                     qPrintable(capture.texts().join(' ')));
        // The handler is a local of this test, so the global pointer is reset before it goes, but
        // after the close, which still uses it.
        ndiHandler = nullptr;
    }

    void ordinaryUserSeesOnlyItsPart()
    {
        // The shared log-in is replaced for this test, so everything is closed and opened again
        // with an ordinary account.
        rig.close();
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn(true));
        DialogMainPage *page = rig.openPage(1080);
        QCOMPARE(page->getLoginAccount().type, 1);
        // Of the model's 3 devices this account gets 2, along with one group and one account
        // entry.
        QCOMPARE(page->getDeviceList().size(), 2);
        QCOMPARE(page->getGroupList().size(), 1);
        QCOMPARE(page->getAccountList().size(), 1);
        // The data model itself keeps everything.
        QCOMPARE(rig.model().model()->getPTZDeviceList().size(), 3);
        // initTestCase runs only once, so the default model and log-in are put back here for
        // whichever test follows.
        rig.close();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
};

int main(int argc, char **argv)
{
    // Runs before the application object exists, so it cannot depend on one.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    // Created after the application and so destroyed before it: widgets the rig may still own need
    // a living QApplication.
    TstMainPageLifecycle test;
    // The number of failed tests becomes the exit code, with zero for success.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagelifecycle.moc"
