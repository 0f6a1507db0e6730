// The view's PTZ relay on its own, without any widget: the selection is a
// list the test hands it and the usage statistics a recording double. Two
// simulated VISCA cameras, each in a network namespace of its own joined by a
// veth pair, log the datagrams that reach them.
#include "ViewTestKit.h"
#include "ViscaCameraPair.h"

#include <CameraItem.h>
#include <NetworkInterfaceMonitor.h>
#include <TestLogCapture.h>
#include <ViewPtzRelay.h>

#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {
// Subnets other than the 10.77.51 and 10.77.52 of tst_viewptzrelay, and they must agree with the
// prefixes given to cameras.start below.
const QString IpA = QStringLiteral("10.77.53.2");
const QString IpB = QStringLiteral("10.77.54.2");
const QString PanLeft = QStringLiteral("81 01 06 01 09 09 01 03 ff");
const QString PanStop = QStringLiteral("81 01 06 01 09 09 03 03 ff");
} // namespace

// QTest::addColumn and QFETCH carry their values in a QVariant, which needs the enum registered as
// a meta type.
Q_DECLARE_METATYPE(ViewPtzRelay::Drive)

class TstViewPtzRelayRoad : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ViscaCameraPair cameras;
    NetnsCamera *cameraA = nullptr;
    NetnsCamera *cameraB = nullptr;
    std::unique_ptr<ModelRig> rig;
    // Built anew for each test, so speed and remembered movements start fresh; it uses the model
    // owned by rig and must go before it.
    std::unique_ptr<ViewPtzRelay> relay;
    // The three items are filled by hand and never added to the model, so the relay has to take
    // address and kind from the item itself.
    CameraItem itemA;
    CameraItem itemB;
    CameraItem ndiItem;
    // The relay asks for this list through a callback, so a test changes the selection simply by
    // assigning to it between two calls.
    QList<CameraItem *> selection;
    // The usage reports: "group/cmd/did/preset".
    QStringList reports;
    int cruiseDid = -1;


private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        QVERIFY2(cameras.start(QStringLiteral("10.77.53"), QStringLiteral("10.77.54"), QStringLiteral("vp")),
                 qPrintable(cameras.error()));
        cameraA = cameras.a.get();
        cameraB = cameras.b.get();

        rig = std::make_unique<ModelRig>();
        QVERIFY(rig->open());
        PTZDevice cruise;
        cruise.cameraName = QStringLiteral("Cruise");
        cruise.cameraModel = QStringLiteral("BX-H400");
        // Shares camera B's address, so camera B's log shows the recalls by device id.
        cruise.cameraIP = IpB;
        cruise.port = QStringLiteral("80");
        QVERIFY(rig->model()->addDevice(cruise));
        cruiseDid = cruise.did;

        itemA.device.did = 501;
        itemA.device.cameraModel = QStringLiteral("BX-H400");
        itemA.device.cameraIP = IpA;
        itemB.device.did = 502;
        itemB.device.cameraModel = QStringLiteral("BX-H400");
        itemB.device.cameraIP = IpB;
        ndiItem.device.did = 4242;
        ndiItem.device.cameraModel = QLatin1String(PTZDevice::NdiModel);
    }
    void cleanupTestCase()
    {
        relay.reset();
        rig.reset();
    }
    void init()
    {
        relay = std::make_unique<ViewPtzRelay>(rig->model());
        // The lambda reads the member when it is called, not when it is set, and hands out a copy
        // of the list.
        relay->setSelection([this] { return selection; });
        // A report without an item is written with did 0. A left move of itemA reads "2/2/501/0":
        // group, command, did, preset.
        relay->setUsageReport([this](int group, int cmd, CameraItem *item, ushort preset) {
            reports << QStringLiteral("%1/%2/%3/%4").arg(group).arg(cmd).arg(item ? item->device.did : 0).arg(preset);
        });
        // The items outlive the relay, so the selection of the previous test would otherwise carry
        // over.
        selection.clear();
        reports.clear();
        QVERIFY(cameraA->clearLog());
        QVERIFY(cameraB->clearLog());
        capture.clear();
    }
    void cleanup() { relay.reset(); }

    void driveGoesToTheSelection_data()
    {
        QTest::addColumn<ViewPtzRelay::Drive>("drive");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("report");
        // The report column holds only "group/command"; the test adds did and preset for each
        // camera.
        const auto row = [](const char *name, ViewPtzRelay::Drive drive, const char *payload, const char *report) {
            QTest::newRow(name) << drive << QString::fromLatin1(payload) << QString::fromLatin1(report);
        };
        row("up", ViewPtzRelay::PanTiltUpDrive, "81 01 06 01 09 09 03 01 ff", "2/0");
        row("down", ViewPtzRelay::PanTiltDownDrive, "81 01 06 01 09 09 03 02 ff", "2/1");
        row("left", ViewPtzRelay::PanTiltLeftDrive, "81 01 06 01 09 09 01 03 ff", "2/2");
        row("right", ViewPtzRelay::PanTiltRightDrive, "81 01 06 01 09 09 02 03 ff", "2/3");
        row("up left", ViewPtzRelay::PanTiltUpLeftDrive, "81 01 06 01 09 09 01 01 ff", "2/4");
        row("up right", ViewPtzRelay::PanTiltUpRightDrive, "81 01 06 01 09 09 02 01 ff", "2/5");
        row("down left", ViewPtzRelay::PanTiltDownLeftDrive, "81 01 06 01 09 09 01 02 ff", "2/6");
        row("down right", ViewPtzRelay::PanTiltDownRightDrive, "81 01 06 01 09 09 02 02 ff", "2/7");
        // Home takes no speed bytes. Its command is 9 because 8 is the pan and tilt stop.
        row("home", ViewPtzRelay::PanTiltHomeDrive, "81 01 06 04 ff", "2/9");
        // The low digit 3 is the speed of zoom and focus alike; it does not follow the pan and
        // tilt speed.
        row("zoom in", ViewPtzRelay::ZoomInDrive, "81 01 04 07 23 ff", "0/2");
        row("zoom out", ViewPtzRelay::ZoomOutDrive, "81 01 04 07 33 ff", "0/3");
        row("focus auto", ViewPtzRelay::FocusAutoDrive, "81 01 04 38 02 ff", "1/0");
        row("focus manual", ViewPtzRelay::FocusManualDrive, "81 01 04 38 03 ff", "1/1");
        row("focus far", ViewPtzRelay::FocusFarDrive, "81 01 04 08 23 ff", "1/2");
        row("focus near", ViewPtzRelay::FocusNearDrive, "81 01 04 08 33 ff", "1/3");
        row("one push", ViewPtzRelay::FocusOnePushDrive, "81 01 04 18 01 ff", "1/8");
    }
    void driveGoesToTheSelection()
    {
        QFETCH(ViewPtzRelay::Drive, drive);
        QFETCH(QString, payload);
        QFETCH(QString, report);
        selection = {&itemA, &itemB};
        // The item passed is itemB, but the reports must come in the order of the selection, itemA
        // first.
        relay->drive(drive, &itemB);
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1), QStringList{payload});
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1), QStringList{payload});
        // One report per camera moved, each with its own item.
        QCOMPARE(reports, (QStringList{report + "/501/0", report + "/502/0"}));
        // The log lines carry the name of the view's class although no view exists here; driveName
        // supplies the method part.
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::%1")
                                     .arg(QLatin1String(ViewPtzRelay::driveName(drive)))));
    }

    void stopReachesAnUnselectedMovingCamera()
    {
        selection = {&itemA, &itemB};
        relay->drive(ViewPtzRelay::PanTiltLeftDrive, &itemA);
        // itemB leaves the selection while its camera turns, so only the relay's own memory can
        // bring it the stop.
        selection = {&itemA};
        relay->panTiltStop(&itemA);
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 2), (QStringList{PanLeft, PanStop}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 2), (QStringList{PanLeft, PanStop}));
        // The stop of the unselected camera is no operator action of its own.
        QCOMPARE(reports, (QStringList{"2/2/501/0", "2/2/502/0", "2/8/501/0"}));
        // Once stopped, a further stop goes to the selection only.
        relay->panTiltStop(&itemA);
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1), QStringList{PanStop});
        // The first stop cleared that memory, and camera B is not selected, so it hears nothing
        // more.
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1, 500), QStringList());
    }

    void zoomAndFocusEndsStopEveryStartedCamera()
    {
        selection = {&itemA, &itemB};
        relay->drive(ViewPtzRelay::ZoomInDrive, &itemA);
        relay->drive(ViewPtzRelay::FocusFarDrive, &itemA);
        // With an empty selection both stops depend on the cameras remembered at the start. Zoom
        // and focus are remembered apart: zoomEnd must not stop the focus nor use up its entry.
        selection.clear();
        relay->zoomEnd(&itemA);
        relay->focusEnd(&itemA);
        // Both starts and then both stops, in the order of the calls; each end sends just the stop
        // of its own kind.
        const QStringList expected{"81 01 04 07 23 ff", "81 01 04 08 23 ff", "81 01 04 07 00 ff",
                                   "81 01 04 08 00 ff"};
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 4), expected);
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 4), expected);
    }

    void speedAndPresets()
    {
        selection = {&itemB};
        // itemA is not selected; it only shows that the source is no NDI one, which is enough for
        // the speed to be stored.
        relay->setPanTiltSpeed(12, &itemA);
        QCOMPARE(relay->panTiltSpeed(), 12);
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::setPanTiltSpeed ; speed = 12")));
        relay->drive(ViewPtzRelay::PanTiltUpDrive, &itemA);
        relay->recallPreset(5, &itemA);
        relay->setPreset(6, &itemA);
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 3), (QStringList{"81 01 06 01 0c 0c 03 01 ff", "81 01 04 3f 02 05 ff",
                                                    "81 01 04 3f 01 06 ff"}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::recallPresetValue ; value = 5")));
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::setPresetValue ; value = 6")));
        // Setting the speed gives no report. The command numbers, 2 for a recall and 1 for a
        // store, equal the action bytes in the datagrams above.
        QCOMPARE(reports, (QStringList{"2/0/502/0", "3/2/502/5", "3/1/502/6"}));
    }

    void cruiseRecallByDeviceId()
    {
        // Nothing selected: straight to the device's address, no report.
        relay->recallPresetByDid(7, cruiseDid);
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1), QStringList{"81 01 04 3f 02 07 ff"});
        QVERIFY(reports.isEmpty());
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::recallPresetValueByDid ; value = 7")));
        // No device has this did, so there is no address to send to: the relay logs the failure
        // and returns.
        relay->recallPresetByDid(7, 99999);
        QVERIFY(capture.contains(QStringLiteral(
            "2 StackedWidgetView::recallPresetValueByDid ; getPTZDeviceData did = 99999 fail = 99999")));
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1, 500), QStringList());
    }

    void nothingForNdiOrWithoutSelection()
    {
        // No NDI handler in this process: an NDI source gets nothing at all.
        selection = {&itemA};
        // Relies on the drives being numbered without gaps from PanTiltUpDrive to
        // FocusOnePushDrive.
        for (int d = ViewPtzRelay::PanTiltUpDrive; d <= ViewPtzRelay::FocusOnePushDrive; ++d)
            relay->drive(ViewPtzRelay::Drive(d), &ndiItem);
        relay->panTiltStop(&ndiItem);
        relay->zoomEnd(&ndiItem);
        relay->focusEnd(&ndiItem);
        relay->recallPreset(3, &ndiItem);
        relay->setPanTiltSpeed(3, &ndiItem);
        // The 3 meant for the NDI source is not taken over, so the relay still has its initial 9.
        QCOMPARE(relay->panTiltSpeed(), 9);
        // The lower-level call must refuse an NDI item by itself, as it does not pass through
        // drive.
        relay->sendViscaCommand(&ndiItem, 2, ViewPtzRelay::ViscaPanTilt, 0);
        // No selection: nothing either.
        selection.clear();
        relay->drive(ViewPtzRelay::PanTiltLeftDrive, &itemA);
        // An empty callback counts as no selection; the relay has to check it before calling.
        relay->setSelection(nullptr);
        relay->drive(ViewPtzRelay::PanTiltLeftDrive, &itemA);
        // One silent wait covers all the calls above, so a failure here does not tell which of
        // them sent something.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
        QVERIFY(reports.isEmpty());
        // An unknown group is refused with its log line.
        relay->sendViscaCommand(&itemA, 0, 7, 0);
        QVERIFY(capture.contains(QStringLiteral("2 Error when sendViscaCommand")));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
    }
};

// A core application is enough, since the relay is tested without widgets.
int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QCoreApplication app(argc, argv);
    TstViewPtzRelayRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewptzrelayroad.moc"
