// Log-out, close and layout change: the flag that gates the CGI front end is
// cleared first, the front end's busy lock is given at most four 100 ms waits,
// each announcement goes out once, and no maintenance action reaches the page
// after log-out.
#include "MainPageTestKit.h"

#include <GroupStackedTable.h>

#include <AppGlobals.h>
#include <CameraConfig.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <GroupStackedTable.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>

#include <QPointer>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QtTest>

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
