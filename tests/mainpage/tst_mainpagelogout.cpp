// Log-out, close and layout change: the flag that gates the CGI front end is
// cleared first, the front end's busy lock is given at most four 100 ms waits,
// the log-out step and each announcement run once, streams still opening end
// as a teardown without error lines, and no maintenance action reaches the
// page after log-out.
#include "MainPageTestKit.h"

#include <GroupStackedTable.h>

#include <AppGlobals.h>
#include <CameraConfig.h>
#include <CameraHttpServer.h>
#include <CameraItem.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <GroupStackedTable.h>
#include <RtspClientSession.h>
#include <RtspTestKit.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>

#include <QPointer>
#include <QRegularExpression>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace MainPageTestKit;

class TstMainPageLogout : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;
    DialogMainPage *page = nullptr;

    void clickLogout() { QTest::mouseClick(rig.widget<ClickableLabel>("labelLogout"), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }
    void init()
    {
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        capture.clear();
    }
    void cleanup()
    {
        DialogMainPage::setCgiBusyProbe({});
        rig.closePage();
        page = nullptr;
    }

    void logoutByLabel()
    {
        QSignalSpy logouts(page, &DialogMainPage::announceLogout);
        QSignalSpy closes(page, &DialogMainPage::announceClose);
        bool activeAtAnnouncement = true;
        connect(page, &DialogMainPage::announceLogout, this, [&] { activeAtAnnouncement = mainPageActive; });
        clickLogout();
        QTRY_COMPARE(logouts.count(), 1);
        QVERIFY(!activeAtAnnouncement);
        QVERIFY(page->logoutStarted());
        QVERIFY(page->closeByLogout());
        // mainPageActive goes first, before the view lets its streams go.
        const QStringList texts = capture.texts();
        const int cleared = texts.indexOf(QRegularExpression(".*logoutProcess ; mainPageActive cleared.*"));
        const int released = texts.indexOf(QRegularExpression(".*StackedWidgetView::releaseAllForLogout.*"));
        QVERIFY(cleared >= 0);
        QVERIFY(released > cleared);

        // A close after the log-out announces nothing and clears the flag.
        page->close();
        QCOMPARE(closes.count(), 0);
        QVERIFY(!page->closeByLogout());
        // Deleting the page does not announce the log-out again.
        rig.closePage();
        page = nullptr;
        QCOMPARE(logouts.count(), 1);
        QCOMPARE(closes.count(), 0);
    }

    // A log-out runs its step once, however it ends: by the label, by the
    // window's close or by a change of layout, each followed by the page's
    // deletion as the log-in window deletes it.
    void logoutStepRunsOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("log-out label") << "label";
        QTest::newRow("window closed") << "close";
        QTest::newRow("layout change") << "layout";
        QTest::newRow("page deleted") << "delete";
    }
    void logoutStepRunsOnce()
    {
        QFETCH(QString, way);
        if (way == QLatin1String("label"))
            clickLogout();
        else if (way == QLatin1String("close"))
            page->close();
        else if (way == QLatin1String("layout"))
            emit rig.setup()->emitChangeAppResolution();
        QTRY_VERIFY(way == QLatin1String("delete") || page->logoutStarted());
        rig.closePage();
        page = nullptr;
        QCOMPARE(capture.count(QStringLiteral("4 DialogMainPage::logoutProcess ; mainPageActive cleared")),
                 1);
        QCOMPARE(capture.count(QStringLiteral("4 StackedWidgetView::releaseAllForLogout")), 1);
    }

    // Streams still opening at log-out (each camera accepts the connection
    // and says nothing) are let go, which is no failure of theirs: each ends
    // with one teardown line and no error line.
    void logoutWhileStreamsOpen()
    {
        rig.closePage();
        std::vector<std::unique_ptr<RtspTestKit::TcpPeer>> cameras;
        for (int n = 0; n < rig.dids.size(); ++n) {
            cameras.push_back(std::make_unique<RtspTestKit::TcpPeer>(RtspTestKit::TcpPeer::Silent));
            // Camera n of the model answers on 127.0.0.<n+2>.
            QVERIFY(cameras.back()->listenOn(QStringLiteral("127.0.0.%1").arg(n + 2), 554));
        }
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // The cameras as the device monitoring finds them (on, authorized,
        // streaming); a layout switch builds the page's tiles and streams.
        StackedWidgetView *view = rig.view();
        QVERIFY(view);
        for (CameraItem *item : view->cameraItems()) {
            item->device.status = 1;
            item->device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
            item->device.streamStatus = DEVICE_STREAM_ONLY;
        }
        view->setViewPage(StackedWidgetView::SixteenLayout);
        view->setViewPage(StackedWidgetView::FourLayout);
        // Each camera's session of the shown page runs, blocked in its opening.
        const auto sessionsRunning = [&] {
            for (int did : rig.dids) {
                RtspClientSession *session = view->sessionByDeviceId(did);
                if (!session || !session->isRunning())
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(sessionsRunning(), 20000);
        QList<int> opening;
        for (int did : rig.dids)
            opening << view->sessionByDeviceId(did)->objId();
        const auto connected = [&] {
            int n = 0;
            for (const auto &camera : cameras)
                n += camera->connections() > 0 ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(connected(), int(cameras.size()), 20000);
        capture.clear();
        clickLogout();
        QTRY_VERIFY(page->logoutStarted());
        rig.closePage();
        page = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, 20000);
        for (int objId : opening) {
            QTRY_COMPARE_WITH_TIMEOUT(
                capture.count(
                    QStringLiteral("4 RtspClientSession::run exit, opening ended by stop ObjId = [%1]")
                        .arg(objId)),
                1, 20000);
        }
        QStringList errors;
        for (const TestLogCapture::Line &line : capture.lines()) {
            if (line.level <= 2 && line.text.contains(QLatin1String("RtspClientSession")))
                errors << line.text;
        }
        QCOMPARE(errors, QStringList());
        QCOMPARE(capture.count(QStringLiteral("RtspClientSession::run exit, initial fail")), 0);
    }

    void plainCloseAnnouncesClose()
    {
        QSignalSpy logouts(page, &DialogMainPage::announceLogout);
        QSignalSpy closes(page, &DialogMainPage::announceClose);
        page->close();
        QCOMPARE(closes.count(), 1);
        QVERIFY(page->logoutStarted());
        QVERIFY(!mainPageActive);
        QCOMPARE(logouts.count(), 0);
        rig.closePage();
        page = nullptr;
        // The destructor's log-out step is the one announcement of the log-out.
        QCOMPARE(logouts.count(), 1);
        QCOMPARE(closes.count(), 1);
    }

    void layoutChangeLogsOutFirst()
    {
        QSignalSpy changes(page, &DialogMainPage::emitAppResolutionChange);
        bool loggedOutFirst = false;
        connect(page, &DialogMainPage::emitAppResolutionChange, this,
                [&] { loggedOutFirst = page->logoutStarted() && !mainPageActive; });
        emit rig.setup()->emitChangeAppResolution();
        QCOMPARE(changes.count(), 1);
        QVERIFY(loggedOutFirst);
    }

    void busyFrontEndGetsAtMostFourWaits_data()
    {
        QTest::addColumn<int>("busyAnswers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("result");
        QTest::newRow("free") << 0 << 1 << false;
        QTest::newRow("busy twice") << 2 << 3 << false;
        QTest::newRow("always busy") << 100 << 4 << true;
    }
    void busyFrontEndGetsAtMostFourWaits()
    {
        QFETCH(int, busyAnswers);
        QFETCH(int, questions);
        QFETCH(bool, result);
        int asked = 0;
        DialogMainPage::setCgiBusyProbe([&](CgiUtil *cgi) {
            // The page holds the front end it asks.
            if (!cgi)
                qFatal("no front end");
            return asked++ < busyAnswers;
        });
        QCOMPARE(page->logoutProcess(), result);
        QCOMPARE(asked, questions);
        QCOMPARE(capture.matching("CGI front end still busy").size(), result ? 1 : 0);
    }

    void cgiRefusedAfterLogout()
    {
        CameraConfig config = CameraConfig::forModel("BX-H400", 2);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        PTZDevice device;
        device.did = 2;
        device.cameraIP = camera.http()->address().toString();
        device.port = QString::number(camera.http()->port());
        device.loginAccount = config.account;
        device.password = config.password;
        device.cameraModel = config.model;
        device.status = 1;
        CgiUtil *cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        QSignalSpy answers(cgi, &CgiUtil::replyFrameRateInfo);
        cgi->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
        QCOMPARE(camera.http()->requestCount(), 1);

        clickLogout();
        QTRY_VERIFY(page->logoutStarted());
        cgi->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
        QTest::qWait(300);
        QCOMPARE(camera.http()->requestCount(), 1);
        TemplateUtil<CgiUtil>::release(cgi);
    }

    void noMaintenanceActionAfterLogout()
    {
        // The maintenance page's own mappers, made with the first group's table.
        page->showManagement();
        rig.widget<GroupStackedTable>("widgetStackedManageTable")->showGroupTable(rig.firstGroup);
        auto *management = page->findChild<ManagementPage *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(management);
        QTRY_VERIFY(management->rowCells()->mappers().size() >= 3);
        QWidget button;
        QList<QPointer<QSignalMapper>> made;
        for (QSignalMapper *mapper : management->rowCells()->mappers()) {
            mapper->setMapping(&button, rig.dids.first());
            made << mapper;
        }
        // Before log-out the request goes on (the box or dialog it opens is closed).
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                static_cast<QDialog *>(modal)->reject();
        });
        closer.start(20);
        made.first()->map(&button);
        QTRY_COMPARE(capture.matching("Click Factory Reset,did=").size(), 1);
        closer.stop();
        QCOMPARE(capture.matching("after log-out").size(), 0);

        clickLogout();
        QTRY_VERIFY(page->logoutStarted());
        for (const auto &mapper : qAsConst(made))
            mapper->map(&button);
        QCoreApplication::processEvents();
        // The mappers no longer reach the page.
        QCOMPARE(capture.matching("Click Factory Reset,did=").size(), 1);

        // The destructor deletes each mapper once.
        rig.closePage();
        page = nullptr;
        for (const auto &mapper : qAsConst(made))
            QVERIFY(mapper.isNull());
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageLogout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagelogout.moc"
