// The view's PTZ relay against two simulated VISCA cameras, each in a network
// namespace of its own joined by a veth pair (the view binds the VISCA port on
// every local address, so the cameras cannot live in its namespace): the
// selected tiles move together, a stop reaches every camera a start reached,
// the pan/tilt speed, preset recalls of cruises by device id, nothing for an
// NDI source or without a selection, and the usage events of the actions;
// checked by the datagrams each camera logged.
#include "ViewTestKit.h"
#include "ViscaCameraPair.h"
#include <DialogTestKit.h>

#include <CameraItem.h>
#include <CameraLabel.h>
#include <GoogleAnalyticsManager.h>
#include <NDIHandler.h>
#include <NdiLinkEndpoint.h>
#include <NdiServiceDouble.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>
#include <TestLogCapture.h>
#include <ViewSessionKeeper.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {
// The addresses lie under the prefixes 10.77.51 and 10.77.52 that initTestCase hands to
// cameras.start, so a change here needs the same change there.
const QString IpA = QStringLiteral("10.77.51.2");
const QString IpB = QStringLiteral("10.77.52.2");
// The two 09 bytes are the pan and the tilt speed. They match the 9 that a new view reports as
// panTiltSpeed(), so the expected strings hold only while no test step has set another speed.
const QString PanLeft = QStringLiteral("81 01 06 01 09 09 01 03 ff");
const QString PanStop = QStringLiteral("81 01 06 01 09 09 03 03 ff");
// In 23 the high digit is the direction and the low digit the speed; 00 stops the zoom.
const QString ZoomIn = QStringLiteral("81 01 04 07 23 ff");
const QString ZoomStop = QStringLiteral("81 01 04 07 00 ff");
} // namespace

// The cameras, the model and the statistics live for the whole run, while the window and its view
// are built anew for each test function. Whatever a test changes on the view or on a tile's item
// is therefore gone in the next one; a change to the shared model would stay.
class TstViewPtzRelay : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ViscaCameraPair cameras;
    // Borrowed from cameras, which owns both; set once in initTestCase and valid as long as
    // cameras is.
    NetnsCamera *cameraA = nullptr;
    NetnsCamera *cameraB = nullptr;
    std::unique_ptr<ModelRig> rig;
    std::unique_ptr<DialogTestKit::StatsRig> stats;
    std::unique_ptr<ViewWindow> window;
    StackedWidgetView *view = nullptr;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    // The did of the device in the model for each of the three grouped cameras, in the order they
    // were added.
    QList<int> dids;
    int gid = -1;
    int unshownDid = -1;

    CameraLabel *tile(int k) const { return view->viewForm().fourCameraLabels.at(k); }
    CameraItem *item(int k) const { return tile(k)->cameraItem(); }
    // The positions given are the complete selection afterwards, since whatever was selected
    // before is cleared first.
    void selectTiles(const QList<int> &positions)
    {
        view->clearLabelSelection();
        for (int k : positions)
            tile(k)->setSelectedStyle(true);
    }

private slots:
    void initTestCase()
    {
        // Comes before init builds the first window, because cruiseRecallByDeviceId later reads
        // the calls that the recorder noted on that test's view.
        operations.followNewViews();
        // The poll interval is shortened before the cameras and their network links come up, so
        // that new interfaces are noticed soon.
        NetworkInterfaceMonitor::setPollInterval(20);
        QVERIFY2(cameras.start(QStringLiteral("10.77.51"), QStringLiteral("10.77.52"), QStringLiteral("vr")),
                 qPrintable(cameras.error()));
        cameraA = cameras.a.get();
        cameraB = cameras.b.get();

        rig = std::make_unique<ModelRig>();
        QVERIFY(rig->open());
        // Gives Relay0 to Relay2 on simulator indexes 60 to 62. Three tiles are filled, but init
        // points only the first two at a VISCA camera.
        for (int i = 0; i < 3; ++i) {
            CameraSpec spec;
            spec.name = QStringLiteral("Relay%1").arg(i);
            spec.model = QStringLiteral("BX-H400");
            spec.simIndex = 60 + i;
            dids << rig->addCamera(spec);
            QVERIFY(dids.last() > 0);
        }
        gid = rig->addGroup(QStringLiteral("relay"), dids);
        QVERIFY(gid > 0);
        // A camera of a cruise that no tile shows.
        PTZDevice cruise;
        cruise.cameraName = QStringLiteral("Cruise");
        cruise.cameraModel = QStringLiteral("BX-H400");
        // The same address as the one init gives tile 0, so a recall sent to this device shows up
        // in camera A's log although no tile holds its did.
        cruise.cameraIP = IpA;
        cruise.port = QStringLiteral("80");
        QVERIFY(rig->model()->addDevice(cruise));
        // Read only after addDevice, as the device gets its did there.
        unshownDid = cruise.did;
        stats = std::make_unique<DialogTestKit::StatsRig>();
    }
    void cleanupTestCase()
    {
        // Torn down against the order of creation: the view goes before the statistics and the
        // model it works on.
        window.reset();
        stats.reset();
        rig.reset();
    }
    void init()
    {
        // A new view starts at speed 9 and remembers no moving camera. The tests that expect 9
        // rely on this, since panTiltSpeedLastsUntilChanged leaves its own view at 12.
        window = std::make_unique<ViewWindow>(1080, true);
        QVERIFY(window->isValid());
        view = window->view();
        // The delay is far longer than a test takes, so that no retried session cuts into the log
        // lines and datagrams being compared.
        view->sessionKeeping()->setRetryDelay(600000);
        view->changeShownGroup(gid);
        view->setViewPage(StackedWidgetView::FourLayout);
        QCOMPARE(view->layoutMode(), int(StackedWidgetView::FourLayout));
        // The tiles' cameras answer VISCA in their namespaces.
        QVERIFY(item(0) && item(1) && item(2));
        // Set after the group is shown, because only then do the tiles have items. It changes the
        // device held by the item and not the record in the model, and so has to be done again for
        // every new window.
        item(0)->device.cameraIP = IpA;
        item(1)->device.cameraIP = IpB;
        view->clearLabelSelection();
        // The logs and the capture are emptied last, so that nothing sent or written while the
        // window was set up counts as a result of the test.
        QVERIFY(cameraA->clearLog());
        QVERIFY(cameraB->clearLog());
        capture.clear();
    }
    void cleanup()
    {
        // The view belongs to the window, so the plain pointer is cleared along with it.
        window.reset();
        view = nullptr;
    }

    void selectedTilesMoveTogether()
    {
        selectTiles({0, 1});
        // Only item(0) is passed, yet both cameras must move: the argument tells what kind of
        // source is meant, the selection tells who receives the command.
        view->panTiltLeftStart(item(0));
        view->panTiltStop(item(0));
        // A read yields the datagrams that came since the previous read, in order of arrival; the
        // number is how many to wait for.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 2), (QStringList{PanLeft, PanStop}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 2), (QStringList{PanLeft, PanStop}));
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::panTiltLeftStart")));
        // One usage event per camera moved; the stop reports nothing.
        QCOMPARE(DialogTestKit::buttonEvents(capture), (QStringList{"PanTiltLeft", "PanTiltLeft"}));
        for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture))
            QCOMPARE(event.params.value(QStringLiteral("ModelName")).toString(), QStringLiteral("BX-H400"));
    }

    void stopReachesAnUnselectedMovingCamera()
    {
        selectTiles({0, 1});
        view->panTiltLeftStart(item(0));
        // The operator unselects one tile while both turn.
        tile(1)->setSelectedStyle(false);
        // Tile 1 is no longer selected here, so camera B can get its stop only because the relay
        // remembers the cameras that the start reached.
        view->panTiltStop(item(0));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 2), (QStringList{PanLeft, PanStop}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 2), (QStringList{PanLeft, PanStop}));
        // Once stopped, a further stop goes to the selection only.
        view->panTiltStop(item(0));
        // The first stop emptied the relay's memory of moving cameras. Camera A gets this stop
        // because it is selected, whether it moves or not.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1), QStringList{PanStop});
        // An empty result can only be proved by waiting: one datagram within the given time would
        // be enough to fail.
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1, 500), QStringList());
    }

    void zoomEndStopsEveryZoomingCamera()
    {
        selectTiles({0, 1});
        view->zoomInStart(item(0));
        view->zoomEnd(item(0));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 2), (QStringList{ZoomIn, ZoomStop}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 2), (QStringList{ZoomIn, ZoomStop}));
        // Two events for two zooming cameras; as with pan and tilt, the end of the movement adds
        // none.
        QCOMPARE(DialogTestKit::buttonEvents(capture), (QStringList{"ZoomIn", "ZoomIn"}));
    }

    void panTiltSpeedLastsUntilChanged()
    {
        selectTiles({0});
        // The speed is kept by the view's relay and is not sent by itself: camera A's first
        // datagram is the move that follows.
        view->setPanTiltSpeed(12, item(0));
        QCOMPARE(view->ptzRelayRoad().panTiltSpeed(), 12);
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::setPanTiltSpeed ; speed = 12")));
        view->panTiltUpStart(item(0));
        view->panTiltStop(item(0));
        // Speed 12 appears as 0c in both the pan and the tilt byte, and the stop carries it as
        // well.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 2),
                 (QStringList{"81 01 06 01 0c 0c 03 01 ff", "81 01 06 01 0c 0c 03 03 ff"}));
    }

    void presetsGoToTheSelection()
    {
        // Tile 1 is selected while the calls below pass item(0). Camera B must act and camera A
        // stay silent, which shows that the selection decides.
        selectTiles({1});
        view->recallPresetValue(5, item(0));
        view->setPresetValue(6, item(0));
        // The byte after 3f tells the two apart, 02 for a recall and 01 for a store; the preset
        // number follows it.
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 2), (QStringList{"81 01 04 3f 02 05 ff", "81 01 04 3f 01 06 ff"}));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::recallPresetValue ; value = 5")));
        // Recall and store share one form of event name, so the event alone does not tell which of
        // them was used.
        QCOMPARE(DialogTestKit::buttonEvents(capture), (QStringList{"Preset5", "Preset6"}));
    }

    void cruiseRecallByDeviceId()
    {
        // Not shown, not selected: straight to its address, no usage event.
        view->recallPresetValueByDid(5, unshownDid);
        // The relay looks the did up in the model and sends to the address found there, IpA.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1), QStringList{"81 01 04 3f 02 05 ff"});
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::recallPresetValueByDid ; value = 5")));
        QVERIFY(DialogTestKit::usageEvents(capture).isEmpty());
        // Queued from a cruise's worker thread, as the main page connects it.
        QThread *worker = QThread::create([this] {
            // The call is queued to the view's thread and finds the method by its name and
            // argument types. A change to either would compile here and fail only at run time.
            QMetaObject::invokeMethod(view, "recallPresetValueByDid", Qt::QueuedConnection, Q_ARG(ushort, 9),
                                      Q_ARG(int, unshownDid));
        });
        worker->start();
        // This blocks the view's thread, so the queued call cannot have run yet. It also makes the
        // delete safe to reach, as a QThread must not be destroyed while it runs.
        QVERIFY(worker->wait(10000));
        delete worker;
        // Waiting here runs the event loop, which is what delivers the queued call.
        QTRY_VERIFY_WITH_TIMEOUT(
            operations.operationCalls().contains(QStringLiteral("recallPresetValueByDid(9,%1)").arg(unshownDid)),
            10000);
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1), QStringList{"81 01 04 3f 02 09 ff"});
        // An unknown device: the log line, nothing sent.
        view->recallPresetValueByDid(5, 99999);
        QVERIFY(capture.contains(QStringLiteral(
            "2 StackedWidgetView::recallPresetValueByDid ; getPTZDeviceData did = 99999 fail = 99999")));
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
    }

    void nothingWithoutSelectionOrForNdi()
    {
        view->clearLabelSelection();
        view->panTiltLeftStart(item(0));
        view->zoomInStart(item(0));
        // Nothing was started, so there is no remembered camera either, and the stop has no
        // receiver.
        view->panTiltStop(item(0));
        // The single layout with its tile unselected sends nothing either.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
        // An NDI source never goes over VISCA, whatever is selected.
        CameraItem ndi;
        ndi.device.did = 4242;
        // The model name alone makes this item an NDI source; no tile shows it.
        ndi.device.cameraModel = QLatin1String(PTZDevice::NdiModel);
        // Two VISCA cameras are selected on purpose: if the relay looked at the selection before
        // the kind of source, their logs would show it.
        selectTiles({0, 1});
        for (auto op : {&StackedWidgetView::panTiltLeftStart, &StackedWidgetView::panTiltHomeStart,
                        &StackedWidgetView::zoomInStart, &StackedWidgetView::focusManual,
                        &StackedWidgetView::focusOnePushAF, &StackedWidgetView::focusEnd,
                        &StackedWidgetView::panTiltStop})
            (view->*op)(&ndi);
        view->setPanTiltSpeed(3, &ndi);
        // A speed meant for an NDI source leaves the VISCA speed alone, so 9 stays and the 3 is
        // dropped.
        QCOMPARE(view->ptzRelayRoad().panTiltSpeed(), 9);
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 500), QStringList());
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1, 500), QStringList());
        // The call is logged even though it sends nothing, so a log line is no proof of a command.
        QVERIFY(capture.contains(QStringLiteral("4 StackedWidgetView::focusOnePushAF")));
    }

    void ndiSourceGetsTheNdiRequests()
    {
        // The NDI service double in Lumavex's place; the handler finds no
        // program to start and links to the double.
        QTemporaryDir noProgram;
        // The service has to listen before the handler is built, so that the handler finds
        // something to link to.
        NdiServiceDouble service(NdiLinkEndpoint::serverPath());
        QVERIFY(service.listen());
        NDIHandler::Config config;
        config.programFolder = noProgram.path();
        NDIHandler handler(nullptr, config);
        // The global pointer is how the relay reaches the handler, which is a local of this test
        // and must outlive each use of the pointer.
        ndiHandler = &handler;
        // Waits for the first three frames of the link, so that the requests below go out over a
        // connection that is up.
        QTRY_VERIFY_WITH_TIMEOUT(service.frames(0).size() >= 3, 10000);
        CameraItem ndi;
        ndi.device.did = 4242;
        ndi.device.cameraModel = QLatin1String(PTZDevice::NdiModel);
        selectTiles({0, 1});
        view->panTiltLeftStart(&ndi);
        view->panTiltRightStart(&ndi);
        view->panTiltUpStart(&ndi);
        view->panTiltStop(&ndi);
        // Nothing for these.
        view->panTiltHomeStart(&ndi);
        view->focusManual(&ndi);
        view->focusOnePushAF(&ndi);
        view->focusEnd(&ndi);
        // From here on each call yields one request again.
        view->zoomInStart(&ndi);
        view->zoomEnd(&ndi);
        view->focusNearStart(&ndi);
        view->focusAuto(&ndi);
        view->recallPresetValue(5, &ndi);
        view->setPresetValue(6, &ndi);
        view->setPanTiltSpeed(20, &ndi);
        // Keeps only the frames whose type lies in the range of PTZ requests, which drops those
        // sent while the link was set up. Each becomes "did type payload", for example "4242 9
        // ..." for the speed.
        const auto ptzFrames = [&service] {
            QStringList out;
            for (const NdiSocketMessage &frame : service.frames(0)) {
                if (frame.type >= Control_PanTilt_Request && frame.type <= Control_AutoFocus_Request)
                    out << QStringLiteral("%1 %2 %3").arg(frame.did).arg(frame.type).arg(frame.payload);
            }
            return out;
        };
        // Eleven requests for fifteen calls, in the order of the calls; home, manual focus, one
        // push and focus end have none. Left is the positive pan direction and right the negative
        // one.
        const QStringList expected{R"(4242 8 {"PanDirection":"1","TiltDirection":"0"})",
                                   R"(4242 8 {"PanDirection":"-1","TiltDirection":"0"})",
                                   R"(4242 8 {"PanDirection":"0","TiltDirection":"1"})",
                                   R"(4242 8 {"PanDirection":"0","TiltDirection":"0"})",
                                   R"(4242 11 {"ZoomDirection":"1"})",
                                   R"(4242 11 {"ZoomDirection":"0"})",
                                   R"(4242 12 {"FocusDirection":"1"})",
                                   R"(4242 13 {"IsAutoMode":"1"})",
                                   R"(4242 10 {"PresetAction":"0","PresetNumber":"5"})",
                                   R"(4242 10 {"PresetAction":"1","PresetNumber":"6"})",
                                   R"(4242 9 {"PTZSpeed":"20"})"};
        // The frames arrive over a socket, so the count is awaited first and the contents are
        // compared once.
        QTRY_COMPARE_WITH_TIMEOUT(ptzFrames().size(), expected.size(), 10000);
        QCOMPARE(ptzFrames(), expected);
        // The cameras of the selected tiles heard nothing; the speed of the view stays.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 1, 300), QStringList());
        QCOMPARE(ViscaCameraPair::payloads(*cameraB, 1, 300), QStringList());
        QCOMPARE(view->ptzRelayRoad().panTiltSpeed(), 9);
        handler.readyToClose();
        // Cleared while the handler still exists, so that the global never points to a destroyed
        // local.
        ndiHandler = nullptr;
    }

    void fullViewTileCountsOnce()
    {
        selectTiles({0});
        // The full view shows the camera of the selected grid tile.
        view->handleDeviceDoubleClicked(item(0));
        auto *full = view->findChild<CameraLabel *>(QStringLiteral("labelFullInFour"));
        QVERIFY(full->isVisible());
        // Now two selected labels, the grid tile and the full view, show the same item.
        full->setSelectedStyle(true);
        QVERIFY(tile(0)->isSelected());
        QCOMPARE(view->selectedCameraItems(), QList<CameraItem *>{item(0)});
        view->panTiltLeftStart(item(0));
        view->panTiltStop(item(0));
        // Asks for three datagrams although two are due, so that a command doubled by the second
        // label would be seen.
        QCOMPARE(ViscaCameraPair::payloads(*cameraA, 3, 1000), (QStringList{PanLeft, PanStop}));
    }

    void usageEventNames_data()
    {
        // The rows use type 0 for zoom, 1 for focus, 2 for pan and tilt and 3 for presets; kind is
        // the command within that group. An empty expected name means that no event is sent.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << 2 << 0 << 0 << "PanTiltUp";
        QTest::newRow("down right") << 2 << 7 << 0 << "PanTiltDownRight";
        QTest::newRow("pan stop") << 2 << 8 << 0 << "";
        QTest::newRow("home") << 2 << 9 << 0 << "PanTiltHome";
        // Switching the focus mode names both the button and the state chosen, joined by a bar.
        QTest::newRow("auto focus") << 1 << 0 << 0 << "AutoFocus|AutoFocus_Auto";
        QTest::newRow("manual focus") << 1 << 1 << 0 << "AutoFocus|AutoFocus_Manual";
        QTest::newRow("focus far") << 1 << 2 << 0 << "FocusIn";
        QTest::newRow("focus near") << 1 << 3 << 0 << "FocusOut";
        QTest::newRow("focus stop") << 1 << 6 << 0 << "";
        QTest::newRow("one push") << 1 << 8 << 0 << "";
        QTest::newRow("zoom in") << 0 << 2 << 0 << "ZoomIn";
        QTest::newRow("zoom out") << 0 << 3 << 0 << "ZoomOut";
        QTest::newRow("zoom stop") << 0 << 4 << 0 << "";
        QTest::newRow("preset") << 3 << 2 << 12 << "Preset12";
        // A group the naming does not know gives no event instead of an unnamed one.
        QTest::newRow("other group") << 7 << 0 << 0 << "";
    }
    void usageEventNames()
    {
        QFETCH(int, type);
        QFETCH(int, kind);
        QFETCH(int, preset);
        QFETCH(QString, expected);
        view->sendPtzUsageEvent(type, kind, item(0), ushort(preset));
        // The same command without an item: the event must still go out, only without a model
        // name.
        view->sendPtzUsageEvent(type, kind, nullptr, ushort(preset));
        const QList<DialogTestKit::UsageEvent> events = DialogTestKit::usageEvents(capture);
        // Covers both calls at once, so a stop is silent with an item and without one.
        if (expected.isEmpty()) {
            QVERIFY(events.isEmpty());
            return;
        }
        QCOMPARE(DialogTestKit::buttonEvents(capture), (QStringList{expected, expected}));
        QCOMPARE(events.at(0).params.value(QStringLiteral("ModelName")).toString(),
                 QStringLiteral("BX-H400"));
        QVERIFY(!events.at(1).params.contains(QStringLiteral("ModelName")));
    }
};

int main(int argc, char **argv)
{
    // Runs before the application object is built.
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstViewPtzRelay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewptzrelay.moc"
