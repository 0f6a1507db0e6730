// Usage statistics of the page, read from the statistics manager's own event
// bodies: one event per control of the table, the two-way-audio event, the
// selectors' events, and the stay times of the page and setup meters.
#include "MainPageTestKit.h"

#include <PtzControlPanel.h>
#include <PtzMicrophone.h>

#include <CameraComboBox.h>
#include <ClickableLabel.h>
#include <PageStayMeters.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

using namespace MainPageTestKit;

class TstMainPageStatistics : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    std::unique_ptr<StatsRig> stats;
    DialogMainPage *page = nullptr;
    // Since just before the page opened: every stay measured on it is at most this long.
    QElapsedTimer sincePageOpened;

    static bool sharedPage() { return QByteArray(QTest::currentTestFunction()) == "senders"; }
    void closePage()
    {
        rig.closePage();
        stats.reset();
        page = nullptr;
    }
    // The meters' texts "name=seconds": the names in order, and each value a
    // whole number of seconds no longer than the page has been open (a busy
    // machine may make a stay last a second or more).
    void verifyStays(const QStringList &stays, const QStringList &names, int atLeast = 0)
    {
        const qint64 open = sincePageOpened.elapsed() / 1000;
        QStringList seen;
        for (const QString &stay : stays) {
            const int equals = stay.indexOf(QLatin1Char('='));
            QVERIFY2(equals > 0, qPrintable(stay));
            seen << stay.left(equals);
            bool whole = false;
            const int seconds = stay.mid(equals + 1).toInt(&whole);
            QVERIFY2(whole && seconds >= atLeast && seconds <= open,
                     qPrintable(QStringLiteral("%1 (open %2 s)").arg(stay).arg(open)));
        }
        QCOMPARE(seen, names);
    }
    void clickTab(const char *name)
    {
        QTest::mouseClick(rig.widget<ClickableLabel>(name), Qt::LeftButton);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        operations.followNewViews();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase()
    {
        closePage();
        rig.close();
    }
    void init()
    {
        // The rows of "senders" share a page (statistics do not depend on the page shown).
        if (page && !sharedPage())
            closePage();
        if (!page) {
            stats.reset(new StatsRig);
            sincePageOpened.start();
            page = rig.openPage(1080);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
        }
        // The about dialog applies the log level of the settings again.
        capture.attach();
        capture.clear();
    }
    void cleanup()
    {
        if (!sharedPage())
            closePage();
    }

    void senders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("event");
        const QList<QPair<const char *, const char *>> clicks = {
            {"labelCameraBtn", "MainCamera"},
            {"labelSetupBtn", "MainSetup"},
            {"labelManageBtn", "MainManagement"},
            {"labelLogout", "Logout"},
            {"labelDeviceBtn", "SetupDevice"},
            {"labelUserBtn", "SetupUser"},
            {"labelSystemBtn", "SetupSystem"},
            {"btnAbout", "About"},
            {"btnCameraSelect", "CameraSelect"},
            {"btnDivideNon", "Divide1"},
            {"btnQuarter", "Divide4"},
            {"btnSixteenth", "Divide16"},
            {"btnPreviousCameraPage", "PreviousCameraPage"},
            {"btnNextCameraPage", "NextCameraPage"},
            {"btnSnapshot", "Snapshot"},
            {"btnPresetPreviousPage", "PresetPreviousPage"},
            {"btnPresetNextPage", "PresetNextPage"},
            {"btnClickTrack", "ClickTrack"},
            {"btnScheduling", "Scheduling"},
            {"btnSysNotifi", "ClickSystemNotification"},
            {"btnShowDialogRecodingFile", "ClickShowDialogRecodingFile"},
            {"btnCruise", "btnCruise"},
            {"btnIncSpeed", "PanTiltSpeedInc"},
            {"btnDecSpeed", "PanTiltSpeedDec"},
            {"btnRecord", "Record"},
            {"radioButtonTrackingOn", "TrackingOn"},
            {"radioButtonWideArea", "Presenter"},
            {"radioButtonTrackingOff", "TrackingOff"},
            {"radioButtonSegment", "Zone"},
            {"radioButtonHybird", "Hybrid"},
            {"radioButtonAutoZoomOn", "AutoZoomOn"},
            {"radioButtonAutoZoomOff", "AutoZoomOff"},
            {"toolButtonFrmwaveUpdate", "FrmwaveUpdate"},
        };
        for (const auto &entry : clicks)
            QTest::newRow(entry.first) << entry.first << "clicked" << entry.second;
        QTest::newRow("lineEditPointNumber") << "lineEditPointNumber"
                                             << "editingFinished"
                                             << "PresetEdit";
        QTest::newRow("lineEditSavePreset") << "lineEditSavePreset"
                                            << "editingFinished"
                                            << "SavePresetEdit";
        // The mute toggle sends its own event (with its state); other controls
        // outside the table send nothing.
        QTest::newRow("btnMute") << "btnMute"
                                 << "clicked"
                                 << "Mute";
        QTest::newRow("btnSavePreset") << "btnSavePreset"
                                       << "clicked"
                                       << "";
    }
    void senders()
    {
        QFETCH(QString, sender);
        QFETCH(QString, signal);
        QFETCH(QString, event);
        QObject *control = rig.widget<QObject>(sender.toLatin1().constData());
        QVERIFY(control);
        if (sender == "btnAbout")
            whenModal("DialogAboutPage", [](QWidget *dialog) { static_cast<QDialog *>(dialog)->accept(); });
        if (sender == "btnCruise")
            whenModal("DialogCruiseManagement",
                      [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        // The control's own signal, as a click or the end of an edit emits it.
        QVERIFY(QMetaObject::invokeMethod(control, signal.toLatin1().constData()));
        QCoreApplication::processEvents();
        const QStringList events = buttonEvents(capture);
        QCOMPARE(events, event.isEmpty() ? QStringList() : QStringList{event});
    }

    void recordWhileTheMicrophoneSendsIsTwoWayAudio()
    {
        page->ptzPanel()->microphone()->startStay("BX-K100");
        QTest::qWait(1100);
        QVERIFY(QMetaObject::invokeMethod(rig.widget<QObject>("btnRecord"), "clicked"));
        QVERIFY(buttonEvents(capture).isEmpty());
        const QList<UsageEvent> events = usageEvents(capture);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QString("Two_Way_Audio"));
        QVERIFY(events.first().params.value("Time").toInt() >= 1);
        QCOMPARE(events.first().params.value("ModelName").toString(), QString("BX-K100"));
    }

    void selectorEvents()
    {
        auto *groups = rig.widget<QComboBox>("comboBoxGroupList");
        emit groups->activated(0);
        emit groups->activated(2);
        auto *cameras = rig.widget<CameraComboBox>("comboBoxCameraList");
        emit cameras->activated(1);
        QCOMPARE(buttonEvents(capture), QStringList({"MainGroupCameraCombobox", "MainGroupCameraCombobox",
                                                     "MainDeviceCameraCombobox"}));
        const QList<UsageEvent> events = usageEvents(capture);
        QCOMPARE(events.at(0).params.value("Status").toString(), QString("AllGroup"));
        QCOMPARE(events.at(1).params.value("Status").toString(), QString("UserGroup"));
        QVERIFY(!events.at(2).params.contains("Status"));
    }

    void stayTimeMeters()
    {
        PageStayMeters &meters = page->stayMeters();
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        QVERIFY(meters.setupIdle());
        meters.showGroup("UserGroup");

        clickTab("labelSetupBtn");
        QCOMPARE(meters.pageName(), QString("PageSetting"));
        QCOMPARE(meters.setupName(), QString("SetupDevice"));
        clickTab("labelUserBtn");
        QCOMPARE(meters.setupName(), QString("SetupUser"));
        clickTab("labelManageBtn");
        QCOMPARE(meters.pageName(), QString("PageManagement"));
        QVERIFY(meters.setupIdle());
        QVERIFY(meters.groupIdle());
        clickTab("labelCameraBtn");
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        // Each meter sends what it measured when the operator moves on, once;
        // the view sends its own page's stay when the camera page is left.
        verifyStays(stayTimes(capture), {"PageCamera", "FourView", "UserGroup", "SetupDevice", "PageSetting",
                                         "SetupUser", "PageManagement"});
        QCOMPARE(operations.operationCalls().count("sendStayTimeStat()"), 2);
    }

    void staySecondsAreWholeSeconds()
    {
        QTest::qWait(1100);
        clickTab("labelManageBtn");
        // At least the second waited, counted in seconds (not milliseconds).
        verifyStays(stayTimes(capture).mid(0, 1), {"PageCamera"}, 1);
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageStatistics test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagestatistics.moc"
