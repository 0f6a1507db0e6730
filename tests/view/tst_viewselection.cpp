// The view's double clicks and full views, click-to-centre and the click-track
// zones on the big tile, the CGI functions of the relay, and the statistics of
// the view: against simulated cameras (camsim) that stream over RTSP or answer
// the CGI sessions of the tiles, with the usage events as the statistics
// manager built them.
#include "StreamViewKit.h"
#include "ViewTestKit.h"
#include <DialogTestKit.h>

#include <CameraItem.h>
#include <CameraLabel.h>
#include <CgiCmdSession.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <SnapshotDialog.h>
#include <TestLogCapture.h>
#include <ViewClickTrack.h>

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {
// The limit for waits that end as soon as their condition holds. Checks that nothing happens use a
// short fixed wait instead.
constexpr int waitMs = 15000;
// A camera of the one-click family with tracking, on its simulator index.
const QString SwiftModel = QStringLiteral("BX-S800");
} // namespace

// Two kinds of set-up are used: streaming cameras for the layout cycle, and a camera that answers
// CGI only for the clicks, zones and functions. In the second kind the test paints the picture
// itself, which makes size and scale exact.
class TstViewSelection : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<DialogTestKit::StatsRig> stats;

    // Widgets are looked up by object name, so renaming one in the form gives a null pointer here
    // and not a compile error.
    QStackedWidget *stack(const char *name) const
    {
        return view->findChild<QStackedWidget *>(QLatin1String(name));
    }
    CameraLabel *tileNamed(const char *name) const
    {
        return view->findChild<CameraLabel *>(QLatin1String(name));
    }
    QLabel *overlay() const { return view->findChild<QLabel *>(QStringLiteral("labelClickTrack")); }
    // The width of the one-camera tile's frame (its selection frame once
    // selected): the tile's and the overlay's points are this far from the inside's.
    int singleBorder() const { return singleTile()->contentsRect().left(); }

    // The one-camera layout showing a CGI camera of that model whose stream
    // has failed (no RTSP), so that the test paints the picture itself.
    SimCamera *showCgiCamera(CameraFleet &fleet, int simIndex, const QString &model, int *didOut)
    {
        // The returned pointer belongs to the fleet and is valid only while the caller's fleet
        // lives, which is why each test declares the fleet itself.
        SimCamera *camera = fleet.start(simIndex, model, [](CameraConfig &config) {
            // With the http module alone the CGI session works while the stream is bound to fail.
            config.modules = QStringList{QStringLiteral("http")};
            config.autoZoom = 1;
            // Zones are given in 1920 x 1080 coordinates; keptClickTrackAsksForZonesAndClears
            // waits for exactly these two.
            config.zones = {QRect(100, 200, 400, 300), QRect(1000, 100, 200, 200)};
            config.focusZone = 1;
        });
        if (!camera)
            return nullptr;
        CameraSpec spec = specFor(QStringLiteral("Cgi%1").arg(simIndex), simIndex);
        spec.model = model;
        QList<int> dids;
        const int gid = addCameras({spec}, &dids, QStringLiteral("cgi%1").arg(simIndex));
        // Page 0 is the one-camera layout.
        if (gid < 0 || !openWindow() || !showGroup(gid, 0))
            return nullptr;
        *didOut = dids.first();
        // Waiting for the failure line matters: a stream that failed later could change the tile
        // after the test has painted its picture.
        const QString failed =
            QStringLiteral("StackedWidgetView::handleRtspFailed deviceIdx = %1").arg(dids.first());
        if (!QTest::qWaitFor([&] { return capture.contains(failed); }, waitMs))
            return nullptr;
        return camera;
    }
    // Paints a picture of that size on the one-camera tile, whose inside (within
    // its selection frame, where pictures are painted) is sized `inside`; the
    // click-track overlay covers the whole tile.
    void paintSingle(int did, QSize inside, QSize picture)
    {
        CameraLabel *tile = singleTile();
        tile->setSelectedStyle(true); // as the view selects it at its first frame
        // Read after the tile is selected, because the frame gets its width from the selected
        // style.
        const int border = singleBorder();
        // With a border of 4, an inside of 960 x 540 makes a tile of 968 x 548.
        const QSize size = inside + QSize(2 * border, 2 * border);
        tile->setFixedSize(size);
        overlay()->setFixedSize(size);
        // Lets the new size take effect before the picture is fitted into the tile.
        QApplication::processEvents();
        QImage image(picture, QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        // Goes through the view, as a decoded frame would, so that the view also takes note of the
        // video size.
        view->setRtspImage(did, image);
    }

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init()
    {
        initTest(capture);
        stats = std::make_unique<DialogTestKit::StatsRig>();
        // Emptied last, so that the lines of the set-up are not taken for usage events of the
        // test.
        capture.clear();
    }
    void cleanup()
    {
        stats.reset();
        // cleanupTest is told whether the test has already failed, and its own verdict can fail
        // the test as well.
        QVERIFY(cleanupTest(capture, QTest::currentTestFailed()));
    }
    void cleanupTestCase() { cleanupCase(); }

    // ---- double clicks ----

    void fourLayoutDoubleClickCycle()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 70));
        QVERIFY(startStreamingCamera(fleet, 71));
        QList<int> dids;
        // The dids come back in the order of the specs: dids[0] is Left in tile 0, dids[1] is
        // Right in tile 1.
        const int gid =
            addCameras({specFor(QStringLiteral("Left"), 70), specFor(QStringLiteral("Right"), 71)}, &dids,
                       QStringLiteral("cycle"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        // Both tiles have to be running before the double click, since the test follows the decode
        // modes of both sessions.
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(1)->status(), 5, waitMs);
        view->initStayTimeStat();
        // Connected before the first double click, so that the counts cover the whole cycle.
        QSignalSpy fullStatus(view, &StackedWidgetView::updateFullscreenStatus);
        QSignalSpy doubled(view, &StackedWidgetView::emitDoubleClicked);
        // The full tile takes over this same item, so the pointer also serves for the double click
        // that leaves the full view.
        CameraItem *item = gridTile(1)->cameraItem();
        RtspClientSession *own = view->sessionByDeviceId(dids[1]);
        RtspClientSession *other = view->sessionByDeviceId(dids[0]);
        QVERIFY(own && other);

        // Grid -> full view of that camera.
        emit gridTile(1)->doubleClicked(item);
        CameraLabel *full = tileNamed("labelFullInFour");
        QCOMPARE(stack("stackedWidget_4_channel")->currentIndex(), 1);
        QCOMPARE(full->cameraItem(), item);
        QVERIFY(full->isVisible());
        // The full tile covers the page.
        QTRY_VERIFY(full->width() > gridTile(1)->width() * 3 / 2);
        QCOMPARE(fullStatus.size(), 1);
        QCOMPARE(fullStatus.last().value(0).toBool(), true);
        QVERIFY(
            view->findChild<QLabel *>(QStringLiteral("labelFourFullCameraName"))->text().contains("Right"));
        // The camera shown stays at mode 1, while the one now hidden goes to 2. Back in the grid
        // both must be at 1 again.
        QCOMPARE(own->decodeMode(), 1);
        QCOMPARE(other->decodeMode(), 2);
        QVERIFY(!view->isScreenFull());
        QCOMPARE(view->selectedCameraId(), dids[1]);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("FourView_Full"));

        // Full view -> screen full, reported (the selectors' way in).
        view->doubleClickVisibleFullView();
        QVERIFY(view->isScreenFull());
        QCOMPARE(stack("stackedWidget_4_channel")->currentIndex(), 1);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("FourView_ScreenFull"));
        // The event names the layout, "FourView", and not the page that results,
        // "FourView_ScreenFull".
        bool reported = false;
        for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture)) {
            if (event.name == QLatin1String("View_Double_Click_Full"))
                reported =
                    event.params.value(QStringLiteral("Status")).toString() == QLatin1String("FourView");
        }
        QVERIFY(reported);

        // Screen full -> the grid with that camera selected, every session at mode 1.
        emit full->doubleClicked(item);
        QCOMPARE(stack("stackedWidget_4_channel")->currentIndex(), 0);
        QVERIFY(!view->isScreenFull());
        QVERIFY(full->isHidden());
        // The full tile lets go of the item, so the camera is held by its grid tile alone.
        QVERIFY(!full->cameraItem());
        QCOMPARE(fullStatus.last().value(0).toBool(), false);
        QVERIFY(gridTile(1)->isSelected());
        QCOMPARE(own->decodeMode(), 1);
        QCOMPARE(other->decodeMode(), 1);
        QVERIFY(gridName(0)->isVisible() && gridName(1)->isVisible());
        // One signal for each step: grid to full view, full view to screen full, screen full to
        // grid.
        QCOMPARE(doubled.size(), 3);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("FourView"));
    }

    void unviewableCameraIgnoredNdiTogglesScreenFull()
    {
        CameraFleet fleet;
        int did = 0;
        QVERIFY(showCgiCamera(fleet, 72, SwiftModel, &did));
        QSignalSpy doubled(view, &StackedWidgetView::emitDoubleClicked);
        // An item that has never had video. It is no NDI source, so the double click must change
        // nothing and emit nothing.
        CameraItem off;
        off.device.did = 5000;
        off.device.cameraModel = SwiftModel;
        view->handleDeviceDoubleClicked(&off);
        QVERIFY(!view->isScreenFull());
        QCOMPARE(doubled.size(), 0);
        // An NDI source in the one-camera layout toggles screen full like a camera.
        CameraItem ndi;
        ndi.device.did = 5001;
        ndi.device.cameraModel = QLatin1String(PTZDevice::NdiModel);
        view->initStayTimeStat();
        // The same kind of bare item, but its NDI model lets it through without video.
        view->handleDeviceDoubleClicked(&ndi);
        QVERIFY(view->isScreenFull());
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("OneView_ScreenFull"));
        view->handleDeviceDoubleClicked(&ndi);
        QVERIFY(!view->isScreenFull());
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("OneView"));
        QCOMPARE(doubled.size(), 2);
        // Two double clicks give one event, because only entering screen full is reported and
        // leaving it is not.
        int fullEvents = 0;
        for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture)) {
            if (event.name == QLatin1String("View_Double_Click_Full")) {
                ++fullEvents;
                QCOMPARE(event.params.value(QStringLiteral("Status")).toString(), QStringLiteral("OneView"));
            }
        }
        QCOMPARE(fullEvents, 1);
    }

    // ---- click-to-centre ----

    void clickToCentre_data()
    {
        // The expected point is the click less the bar, scaled from the picture to 1920 x 1080. A
        // click in a bar has no point in the video and must send nothing.
        QTest::addColumn<QSize>("inside"); // the tile's, within its frame
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("click");    // from the inside's corner
        QTest::addColumn<QPoint>("expected"); // (-1, -1): nothing sent
        // The bars are (600 - 540) / 2 = 30 high, so y is (300 - 30) * 2 = 540 and x is 480 * 2 =
        // 960.
        QTest::newRow("centre, bars above and below")
            << QSize(960, 600) << QSize(960, 540) << QPoint(480, 300) << QPoint(960, 540);
        // The side bars are (1200 - 960) / 2 = 120 wide, so x = 120 is the first column of the
        // picture and gives 0.
        QTest::newRow("left edge of a picture with side bars")
            << QSize(1200, 540) << QSize(960, 540) << QPoint(120, 270) << QPoint(0, 540);
        // (1080 - 120) * 2 = 1920: the right edge itself still counts as inside and is not cut to
        // 1919.
        QTest::newRow("right edge of a picture with side bars")
            << QSize(1200, 540) << QSize(960, 540) << QPoint(1080, 0) << QPoint(1920, 0);
        QTest::newRow("in the left bar")
            << QSize(1200, 540) << QSize(960, 540) << QPoint(60, 270) << QPoint(-1, -1);
        // The picture ends at 120 + 960 = 1080, so 1150 is past it.
        QTest::newRow("in the right bar")
            << QSize(1200, 540) << QSize(960, 540) << QPoint(1150, 270) << QPoint(-1, -1);
        // The top bar is 30 high, so y = 10 lies in it.
        QTest::newRow("above the picture")
            << QSize(960, 600) << QSize(960, 540) << QPoint(480, 10) << QPoint(-1, -1);
    }
    void clickToCentre()
    {
        QFETCH(QSize, inside);
        QFETCH(QSize, picture);
        QFETCH(QPoint, click);
        QFETCH(QPoint, expected);
        CameraFleet fleet;
        int did = 0;
        SimCamera *camera = showCgiCamera(fleet, 73, SwiftModel, &did);
        QVERIFY(camera);
        paintSingle(did, inside, picture);
        QCOMPARE(view->shownVideoLines(), picture.height());
        QCOMPARE(singleTile()->pictureSize(), picture);
        // Pins the frame width the rest of the arithmetic depends on, so that a style change fails
        // here and not in a wrong coordinate.
        QCOMPARE(singleBorder(), 4);
        // The signal carries points of the whole tile, while the rows count from the inside of the
        // frame; the border makes up the difference.
        emit singleTile()->emitMosuePTEvent(click.x() + singleBorder(), click.y() + singleBorder());
        // Nothing sent leaves nothing to wait for, so the test gives the camera a moment and then
        // checks that neither a request nor a usage event came.
        if (expected.x() < 0) {
            QTest::qWait(300);
            QCOMPARE(camera->events().oneClicks, 0);
            QVERIFY(DialogTestKit::usageEvents(capture).isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().oneClicks, 1, waitMs);
        QCOMPARE(camera->events().lastOneClick, expected);
        QCOMPARE(camera->events().lastOneClickSpeed, 3);
        const QList<DialogTestKit::UsageEvent> events = DialogTestKit::usageEvents(capture);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QStringLiteral("View_Click_Center"));
        QCOMPARE(events.first().params.value(QStringLiteral("ModelName")).toString(), SwiftModel);
    }

    void clickToCentreNeedsTheFamilyVideoAndNoTracking()
    {
        CameraFleet fleet;
        int did = 0;
        SimCamera *heron = showCgiCamera(fleet, 74, QStringLiteral("BX-H400"), &did);
        QVERIFY(heron);
        // With a picture painted and no click-track running, the camera's model is the one thing
        // left to hold the click back.
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        emit singleTile()->emitMosuePTEvent(480, 270);
        QTest::qWait(300);
        QCOMPARE(heron->events().oneClicks, 0);
    }

    void clickToCentreWaitsForVideoAndTrackingOff()
    {
        CameraFleet fleet;
        int did = 0;
        SimCamera *camera = showCgiCamera(fleet, 75, SwiftModel, &did);
        QVERIFY(camera);
        // No video painted yet.
        emit singleTile()->emitMosuePTEvent(480, 270);
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        // The timings are made so long that no timer of the overlay fires during the test.
        view->clickTrackOverlay()->setTimings(600000, 600000, 600000);
        view->setKeepTriggerClickTrack(true);
        // Video is there now, so the kept click-track alone must suppress this click.
        emit singleTile()->emitMosuePTEvent(480, 270);
        view->setKeepTriggerClickTrack(false);
        QTest::qWait(300);
        // Checks both earlier clicks at once. The click after it then brings the count to exactly
        // 1, so a late request from one of them would show too.
        QCOMPARE(camera->events().oneClicks, 0);
        emit singleTile()->emitMosuePTEvent(480, 270);
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().oneClicks, 1, waitMs);
    }

    // ---- CGI functions ----

    void cgiFunctionsOfTheSelectedCamera()
    {
        CameraFleet fleet;
        int did = 0;
        SimCamera *camera = showCgiCamera(fleet, 76, SwiftModel, &did);
        QVERIFY(camera);
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        // The functions go to the selected tile; paintSingle selected it.
        QVERIFY(singleTile()->isSelected());
        view->setMode(2);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().trackingMode, 2, waitMs);
        // The value set is not always the value sent: mode 7 arrives at the camera as tracking
        // mode 3, while 1 and 2 pass unchanged.
        view->setMode(7);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().trackingMode, 3, waitMs);
        view->setMode(1);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().trackingMode, 1, waitMs);
        // The camera starts with auto zoom at 1, so switching it off first makes each of the two
        // steps a visible change.
        view->setAutoZoom(0);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().autoZoom, 0, waitMs);
        view->setAutoZoom(1);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().autoZoom, 1, waitMs);
        view->setTrack(true);
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().tracking, 1, waitMs);
        view->setClickTrack(true);
        QVERIFY(overlay()->isVisible());
        // Click-track drives two things together, the overlay's visibility at once and the
        // camera's detection through a request that has to be awaited.
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().updateDetect, 1, waitMs);
        view->setClickTrack(false);
        QVERIFY(overlay()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().updateDetect, 0, waitMs);
        // Answers come back through the tile to the panel's signals.
        QSignalSpy modes(view, &StackedWidgetView::getModeValue);
        QSignalSpy zooms(view, &StackedWidgetView::getAutoZoomValue);
        view->getMode();
        view->getAutoZoom();
        QTRY_COMPARE_WITH_TIMEOUT(modes.size(), 1, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(zooms.size(), 1, waitMs);
        // The answers are the values set last above, mode 1 and auto zoom 1.
        QCOMPARE(modes.first().value(0).toInt(), 1);
        QCOMPARE(zooms.first().value(0).toInt(), 1);

        // A selected tile without a CGI session: the error line, nothing sent.
        singleTile()->cameraItem()->releaseCgiSession();
        view->setMode(2);
        QVERIFY(
            capture.contains(QStringLiteral("2 StackedWidgetView::sendCgiCommandToSelectedCamera  Error when "
                                            "sendCgiCommandToSelectedCamera getCgiCmdSession null")));
        QTest::qWait(300);
        // Mode 2 was asked for without a session, so the camera must still be at the 1 it had.
        QCOMPARE(camera->config().trackingMode, 1);
    }

    void snapshotOfTheSelectedCamera()
    {
        CameraFleet fleet;
        int did = 0;
        QVERIFY(showCgiCamera(fleet, 77, SwiftModel, &did));
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        // Set up before doSnapshot, so that the signal is caught however early it comes.
        QSignalSpy finished(view, &StackedWidgetView::snapshotFinished);
        view->doSnapshot();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, waitMs);
        QVERIFY(view->viewForm().snapshotDlg->isVisible());
    }

    // ---- click-track zones ----

    void zonesDrawnInThePicture_data()
    {
        QTest::addColumn<QSize>("inside"); // the tile's, within its frame
        QTest::addColumn<QSize>("picture");
        // Zone 0 (100, 200, 400, 300) of 1920 x 1080, from the inside's corner.
        QTest::addColumn<QRect>("drawn");
        // The scale is 960 / 1920 = 0.5, so (100, 200, 400, 300) becomes (50, 100, 200, 150).
        QTest::newRow("picture fills the width")
            << QSize(960, 540) << QSize(960, 540) << QRect(50, 100, 200, 150);
        // The same scale, moved down by the 30 of the top bar: 100 + 30 = 130.
        QTest::newRow("bars above and below")
            << QSize(960, 600) << QSize(960, 540) << QRect(50, 130, 200, 150);
        // The same scale, moved right by the 120 of the left bar: 50 + 120 = 170.
        QTest::newRow("bars at the sides")
            << QSize(1200, 540) << QSize(960, 540) << QRect(170, 100, 200, 150);
    }
    void zonesDrawnInThePicture()
    {
        QFETCH(QSize, inside);
        QFETCH(QSize, picture);
        QFETCH(QRect, drawn);
        CameraFleet fleet;
        int did = 0;
        SimCamera *camera = showCgiCamera(fleet, 78, SwiftModel, &did);
        QVERIFY(camera);
        paintSingle(did, inside, picture);
        // In the overlay, which covers the whole tile, frame included.
        const int border = singleBorder();
        // With the frame of 4 the first row's zone starts at (54, 104) in the overlay.
        drawn.translate(border, border);
        view->setClickTrack(true);
        ZoneInfo plain;
        plain.x = 100;
        plain.y = 200;
        plain.width = 400;
        plain.height = 300;
        ZoneInfo focus = plain;
        focus.zoneIndex = 1;
        focus.x = 1000;
        focus.y = 100;
        focus.width = 200;
        focus.height = 200;
        focus.isFocus = true;
        ZoneInfo noScale = plain;
        noScale.zoneIndex = 2;
        // A source width of 0 leaves no scale to compute, so this zone has to be dropped.
        noScale.srcWidth = 0;
        ZoneInfo negative = plain;
        negative.zoneIndex = 3;
        negative.width = -10;
        view->handleGetZoneInfo({plain, focus, noScale, negative});
        const QList<ZoneInfo> zones = view->clickTrackOverlay()->zones();
        // Four zones go in and two are kept; those with no source width or a negative size are
        // left out without disturbing the others.
        QCOMPARE(zones.size(), 2);
        QCOMPARE(QRect(zones[0].x, zones[0].y, zones[0].width, zones[0].height), drawn);
        QCOMPARE(zones[0].srcWidth, 1920);
        QCOMPARE(zones[0].scaleX, 0.5);
        QCOMPARE(zones[1].zoneIndex, 1);
        // The zone went in with isFocus set and is stored without it, but its frame is still drawn
        // in a colour other than zone 0's, as the pixels below show.
        QVERIFY(!zones[1].isFocus);
        const QImage shown = overlay()->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.size(), inside + QSize(2 * border, 2 * border));
        // The pixel is taken half way down the left edge, where only the frame line is drawn.
        QCOMPARE(shown.pixelColor(drawn.left(), drawn.center().y()).name(), QStringLiteral("#0d33ff"));
        QCOMPARE(shown.pixelColor(zones[1].x, zones[1].y + 5).name(), QStringLiteral("#ff3030"));
        // The inside stays fully transparent, so that the video shows through the overlay.
        QCOMPARE(shown.pixelColor(drawn.center()).alpha(), 0);

        // A click inside zone 0 asks the camera to follow that zone, in its own coordinates.
        QTest::mouseRelease(overlay(), Qt::LeftButton, Qt::NoModifier, drawn.center());
        // The hit is turned back into the camera's coordinates by undoing frame, bar and scale.
        // With side bars that is (174 - 4 - 120) / 0.5 = 100.
        QVERIFY(capture.contains(QStringLiteral(
            "4 Hit oriTransX =  100, oriTransY =  200, oriTransWidth =  400, oriTransHeight =  300")));
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().focusZoneSet, QRect(100, 200, 400, 300), waitMs);
        // Outside every zone: nothing.
        capture.clear();
        // The point (2, 2) lies within the frame of 4, outside the picture and so outside both
        // zones.
        QTest::mouseRelease(overlay(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!capture.contains(QStringLiteral("Hit oriTransX")));
    }

    void zonesWithoutVideoClearTheOverlay()
    {
        CameraFleet fleet;
        int did = 0;
        QVERIFY(showCgiCamera(fleet, 79, SwiftModel, &did));
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        view->setClickTrack(true);
        ZoneInfo zone;
        zone.width = 100;
        zone.height = 100;
        // Drawn zones go when the overlay's time is up.
        view->clickTrackOverlay()->setTimings(600000, 600000, 200);
        view->handleGetZoneInfo({zone});
        QVERIFY(!overlay()->pixmap(Qt::ReturnByValue).isNull());
        QTRY_VERIFY_WITH_TIMEOUT(overlay()->pixmap(Qt::ReturnByValue).isNull(), waitMs);
        // Long timings again, so that the clearing below can come only from the tile's status and
        // not from the timer.
        view->clickTrackOverlay()->setTimings(600000, 600000, 600000);
        view->handleGetZoneInfo({zone});
        QCOMPARE(view->clickTrackOverlay()->zones().size(), 1);
        QVERIFY(!overlay()->pixmap(Qt::ReturnByValue).isNull());
        // Takes the tile out of its video state. The same zones are then refused, and those
        // already drawn are removed as well.
        singleTile()->setStatus(1);
        view->handleGetZoneInfo({zone});
        QVERIFY(view->clickTrackOverlay()->zones().isEmpty());
        QVERIFY(overlay()->pixmap(Qt::ReturnByValue).isNull());
    }

    void keptClickTrackAsksForZonesAndClears()
    {
        CameraFleet fleet;
        int did = 0;
        SimCamera *camera = showCgiCamera(fleet, 80, SwiftModel, &did);
        QVERIFY(camera);
        paintSingle(did, QSize(960, 540), QSize(960, 540));
        // Short timings, so that the detection requests and their answers come round within the
        // test.
        view->clickTrackOverlay()->setTimings(50, 10, 400);
        view->setKeepTriggerClickTrack(true);
        view->setKeepTriggerClickTrack(true); // the zone answer stays connected once
        QVERIFY(view->clickTrackOverlay()->isKept());
        // The camera's configured zones arrive and are drawn at half size.
        QTRY_COMPARE_WITH_TIMEOUT(view->clickTrackOverlay()->zones().size(), 2, waitMs);
        // The first configured zone starts at x = 100, which gives 100 * 0.5 = 50 plus the frame.
        QCOMPARE(view->clickTrackOverlay()->zones().at(0).x, 50 + singleBorder());
        QCOMPARE(camera->config().updateDetect, 1);
        // Off: no more detection requests; the panel switches the function off too.
        view->setKeepTriggerClickTrack(false);
        QVERIFY(!view->clickTrackOverlay()->isKept());
        // Ending the kept mode does not switch off the detection by itself; this call hides the
        // overlay and tells the camera.
        view->setClickTrack(false);
        QVERIFY(overlay()->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(camera->config().updateDetect, 0, waitMs);
        QTest::qWait(300);
        // Still 0 after a pause many times the timings set above: no timer left over has switched
        // detection on again.
        QCOMPARE(camera->config().updateDetect, 0);
    }

    // ---- statistics ----

    void stayTimes()
    {
        QList<int> dids;
        // No simulated camera is started for this spec, as the stay times depend on the layout
        // pages alone.
        const int gid = addCameras({specFor(QStringLiteral("Stay"), 82)}, &dids, QStringLiteral("stay"));
        QVERIFY(gid > 0);
        QVERIFY(openWindow());
        // Turns the events into "page=time"; mid(10) cuts off the ten characters of "Stay_Time_".
        const auto stays = [this] {
            QStringList out;
            for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture)) {
                if (event.name.startsWith(QLatin1String("Stay_Time_")))
                    out << QStringLiteral("%1=%2")
                               .arg(event.name.mid(10))
                               .arg(event.params.value(QStringLiteral("Time")).toInt());
            }
            return out;
        };
        // Before the first layout nothing is sent.
        view->sendStayTimeStat();
        // Without a running count there is no page to report, so the call must do nothing.
        QCOMPARE(stays(), QStringList());
        view->initStayTimeStat();
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("FourView"));
        view->changeShownGroup(gid);
        view->setViewPage(1);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("FourView"));
        view->setViewPage(0);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("OneView"));
        view->setViewPage(2);
        QCOMPARE(view->usageStatistics().pageName(), QStringLiteral("SixteenView"));
        // The first stay time is counted from initStayTimeStat.
        QCOMPARE(stays(), (QStringList{"FourView=0", "FourView=0", "OneView=0"}));
        // Leaving the camera page sends the stay once.
        view->sendStayTimeStat();
        // The first call ended the count, so the second has nothing to send and SixteenView
        // appears just once.
        view->sendStayTimeStat();
        // The times are 0 because the steps follow each other at once; a long stall between two of
        // them would show up here.
        QCOMPARE(stays(), (QStringList{"FourView=0", "FourView=0", "OneView=0", "SixteenView=0"}));
    }
};

int main(int argc, char **argv)
{
    // Comes before the application object, which has to be a QApplication here since the tests
    // show real widgets.
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstViewSelection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewselection.moc"
