// The view's stream sessions against simulated cameras that stream over RTSP,
// in the main-page stand-in window: one session per camera in the layout's
// mode, frames reaching the tiles scaled on the decode threads, the newest
// frame when more than a second waits, notices of replaced sessions, the
// camera rows of the per-camera decision, and awkward passwords that must
// reach only the camera.

#include "RtspTestKit.h"
#include "StreamViewKit.h"
#include "ViewTestKit.h"

#include <ActionRecording.h>
#include <AppGlobals.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <FreeRtspResourceThread.h>
#include <RecordingFileHandler.h>
#include <RtspCameraServer.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {

constexpr int waitMs = 15000;

} // namespace

class TstViewStreams : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup() { QVERIFY(cleanupTest(capture, QTest::currentTestFailed())); }
    void cleanupTestCase() { cleanupCase(); }

    // ---- sessions and frames ----

    void oneSessionPerCameraInTheLayoutsMode_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("one camera") << 0;
        QTest::newRow("four") << 1;
        QTest::newRow("sixteen") << 2;
    }
    void oneSessionPerCameraInTheLayoutsMode()
    {
        QFETCH(int, layout);
        CameraFleet fleet;
        // Larger than any tile: the decode thread scales every frame down.
        QVERIFY(startStreamingCamera(fleet, 20 + layout, QJsonObject{{"size", "1920x1080"}}));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Live%1").arg(layout), 20 + layout)}, &dids,
                                   QStringLiteral("live%1").arg(layout));
        QVERIFY(openWindow());
        // Painting selects the one-camera tile; whatever the main page does
        // then may take the image lock again on this thread.
        int nested = 0;
        connect(view, &StackedWidgetView::clicked, this, [this, &nested] {
            ++nested;
            view->updateStreamInfoLabels();
        });
        QVERIFY(showGroup(gid, layout));
        const int did = dids.first();
        CameraLabel *tile = layout == 0 ? singleTile() : gridTile(0);
        QLabel *state =
            layout == 0 ? view->findChild<QLabel *>(QStringLiteral("labelSingleCameraState")) : gridState(0);
        // "Connecting..." until the first frame, then video.
        QCOMPARE(tile->status(), 2);
        QCOMPARE(state->text(), QStringLiteral("Connecting..."));
        QCOMPARE(view->streams()->sessions().size(), 1);
        RtspClientSession *session = view->sessionByDeviceId(did);
        QVERIFY(session);
        QCOMPARE(session->streamMode(), layout);
        QVERIFY(tile->cameraItem()->isRtspStream);
        QCOMPARE(session->url(), QStringLiteral("rtsp://admin:admin@127.0.0.%1/live_st1").arg(21 + layout));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), 5, waitMs);
        QVERIFY(state->isHidden());
        // Scaled to the tile on the decode thread: the picture fits inside
        // the tile's frame and the GUI thread scaled at most the first frames.
        QVERIFY(!tile->frame().isNull());
        QTRY_COMPARE_WITH_TIMEOUT(session->outputSize(), tile->contentsRect().size(), waitMs);
        const int scaledBefore = view->streams()->frameCounters().guiScaled;
        const int paintedBefore = view->streams()->frameCounters().painted;
        // Key frames only in the sixteen layout: about one a second.
        QTRY_VERIFY_WITH_TIMEOUT(view->streams()->frameCounters().painted >= paintedBefore + (layout == 2 ? 3 : 30),
                                 waitMs);
        const QSize fit = QSize(1920, 1080).scaled(tile->contentsRect().size(), Qt::KeepAspectRatio);
        QVERIFY2(qAbs(tile->pictureSize().width() - fit.width()) <= 2, qPrintable(QString::number(fit.width())));
        QVERIFY(qAbs(tile->pictureSize().height() - fit.height()) <= 2);
        // (A tile may still settle its size once after the page is shown.)
        QVERIFY(view->streams()->frameCounters().guiScaled - scaledBefore <= 2);
        if (layout == 0) {
            // The shown camera is selected at its first frame; the shown height is kept.
            QVERIFY(tile->isSelected());
            QVERIFY(nested > 0);
            QCOMPARE(view->shownVideoLines(), tile->pictureSize().height());
        }
        // The same camera asks for no second session.
        const int objId = session->objId();
        QCOMPARE(view->initRtspSession(did, StackedWidgetView::rtspUrl(tile->cameraItem()), 5), session);
        QVERIFY(capture.contains(
            QStringLiteral(
                "3 StackedWidgetView::initRtspSession ; rtsp item did = %1 exist ; return this item")
                .arg(did)));
        view->updateCameraViewById(did);
        QCOMPARE(view->streams()->sessions().size(), 1);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        QCOMPARE(view->sessionByDeviceId(did)->streamMode(), layout);
    }

    void streamInformationInTheNames()
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 1);
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 45));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Info"), 45)}, &dids, QStringLiteral("info"));
        QVERIFY(openWindow());
        QVERIFY(enableRecording(dids.first()));
        QVERIFY(showGroup(gid, 1));
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
        QVERIFY(view->streamInfoTicker().isActive());
        const QRegularExpression plain(QStringLiteral("^Info   \\[640 x 360\\] \\[fps-(2[89]|3[01])\\]$"));
        QTRY_VERIFY_WITH_TIMEOUT(plain.match(gridName(0)->text()).hasMatch(), waitMs);
        QCOMPARE(gridName(0)->styleSheet(), QStringLiteral("color:#FFFFFF"));
        emit handler->emitActionRecordingFile(dids.first(), ActionRecording::start);
        const QRegularExpression recorded(
            QStringLiteral("^\\[Rec\\]Info   \\[640 x 360\\] \\[fps-(2[89]|3[01])\\]$"));
        QTRY_VERIFY_WITH_TIMEOUT(recorded.match(gridName(0)->text()).hasMatch(), waitMs);
        QCOMPARE(gridName(0)->styleSheet(), QStringLiteral("color:#FF0000"));
    }

    void decodeThreadFollowsTheTileSize()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 24, QJsonObject{{"size", "1920x1080"}}));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Sized"), 24)}, &dids, QStringLiteral("sized"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(dids.first());
        QTRY_COMPARE_WITH_TIMEOUT(session->outputSize(), gridTile(0)->contentsRect().size(), waitMs);
        // A smaller window: the session is given the new tile size, and the
        // frames that follow need no scaling here.
        window->window()->resize(ViewWindow::designSize(1080) * 3 / 4);
        QTRY_VERIFY_WITH_TIMEOUT(session->outputSize() == gridTile(0)->contentsRect().size(), waitMs);
        const int scaled = view->streams()->frameCounters().guiScaled;
        const int painted = view->streams()->frameCounters().painted;
        QTRY_VERIFY_WITH_TIMEOUT(view->streams()->frameCounters().painted >= painted + 15, waitMs);
        QVERIFY(view->streams()->frameCounters().guiScaled - scaled <= 3);
        const QSize fit = QSize(1920, 1080).scaled(gridTile(0)->contentsRect().size(), Qt::KeepAspectRatio);
        QVERIFY(qAbs(gridTile(0)->pictureSize().width() - fit.width()) <= 2);
        // Scaling on the GUI thread instead: full frames, each scaled here.
        view->streams()->setDecodeThreadScaling(false);
        QCOMPARE(session->outputSize(), QSize());
        const int scaledOff = view->streams()->frameCounters().guiScaled;
        QTRY_VERIFY_WITH_TIMEOUT(view->streams()->frameCounters().guiScaled >= scaledOff + 10, waitMs);
        QVERIFY(qAbs(gridTile(0)->pictureSize().width() - fit.width()) <= 2);
    }

    // A minimised window: frames are still decoded, no picture is made or
    // painted; restored, pictures come again.
    void minimisedWindowMakesNoPictures()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 25));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Unseen"), 25)}, &dids, QStringLiteral("unseen"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(dids.first());
        QVERIFY(session->picturesWanted());
        window->window()->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!session->picturesWanted(), waitMs);
        // Pictures made before may still be painted.
        const int listed = RtspTestKit::settledImagesListed(session);
        const int painted = view->streams()->frameCounters().painted;
        const int decoded = session->decodeCounters().framesDecoded;
        QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().framesDecoded >= decoded + 30, waitMs);
        QCOMPARE(session->decodeCounters().imagesListed, listed);
        QCOMPARE(view->streams()->frameCounters().painted, painted);
        QCOMPARE(view->sessionByDeviceId(dids.first()), session);
        window->window()->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(session->picturesWanted(), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(view->streams()->frameCounters().painted >= painted + 10, waitMs);
    }

    void newestFrameWhenMoreThanASecondWaits_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::newRow("40 waiting at 25 fps") << 40;
        QTest::newRow("10 waiting at 25 fps") << 10;
    }
    void newestFrameWhenMoreThanASecondWaits()
    {
        QFETCH(int, waiting);
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 25, QJsonObject{{"frameRate", 25}}));
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Fast%1").arg(waiting), 25)}, &dids, QStringLiteral("fast"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(did);
        // The session has counted a second of frames.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(session->frameRate() - 25) <= 1, waitMs);
        // The GUI thread is busy: images pile up (the frame rate is counted
        // on this thread, so it stays as it was).
        QElapsedTimer busy;
        busy.start();
        while (session->imageCount() < waiting && busy.elapsed() < waitMs)
            QThread::msleep(1);
        const int rate = session->frameRate();
        const RtspClientSession::DecodeCounters before = session->decodeCounters();
        const ViewStreamBook::FrameCounters counted = view->streams()->frameCounters();
        capture.clear();
        view->setImageNotify(did, session->objId());
        const ViewStreamBook::FrameCounters after = view->streams()->frameCounters();
        // Read before the count of images listed meanwhile, so that the
        // decoder listing more cannot make it exceed that count.
        const int left = session->imageCount();
        const int listed = session->decodeCounters().imagesListed - before.imagesListed;
        QCOMPARE(after.painted, counted.painted + 1);
        const int dropped = after.dropped - counted.dropped;
        const QStringList logged = capture.matching(QStringLiteral("getFrameRate"));
        if (waiting > rate) {
            // The newest painted, every other one dropped.
            QCOMPARE(logged.size(), 1);
            const QStringList parts = logged.first().split(QLatin1Char(' '));
            QCOMPARE(parts.value(2).toInt(), rate);
            const int seen = parts.value(4).toInt();
            QVERIFY2(seen >= waiting, qPrintable(logged.first()));
            QVERIFY(dropped >= seen - 1 && dropped <= seen - 1 + listed);
            // (An image is put in the list just before it is counted.)
            QVERIFY2(left <= listed + 1, qPrintable(QStringLiteral("%1 left, %2 listed").arg(left).arg(listed)));
        } else {
            // Under a second's worth: the oldest, nothing dropped.
            QCOMPARE(logged.size(), 0);
            QCOMPARE(dropped, 0);
            QVERIFY(session->imageCount() >= waiting - 1);
        }
    }

    void noticesFromAReplacedSessionAreDropped()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 26));
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Replaced"), 26)}, &dids, QStringLiteral("replaced"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *old = view->sessionByDeviceId(did);
        const int oldObjId = old->objId();
        // A failure the old session reported just before it was let go
        // arrives after its camera has a new session.
        emit old->runFailEvent(did, RtspClientSession::ResposeTimeout);
        view->releaseRtspSession(did);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        view->updateCameraViewById(did);
        RtspClientSession *replacement = view->sessionByDeviceId(did);
        QVERIFY(replacement);
        QVERIFY(replacement->objId() != oldObjId);
        QCOMPARE(replacement->objId() % 100, did % 100);
        // Under load the old session is often deleted before the queued
        // notice is delivered: make that the case here, without handling
        // events meanwhile, so the notice must be recognised without its sender.
        QElapsedTimer deleting;
        deleting.start();
        const QString deleted = QStringLiteral("objId = %1 deleted").arg(oldObjId);
        while (!capture.contains(deleted) && deleting.elapsed() < waitMs)
            QThread::msleep(5);
        QVERIFY2(capture.contains(deleted), "the released session was not deleted");
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(
                QStringLiteral("handleRtspFailed deviceIdx = %1 from a released session , ignored").arg(did)),
            waitMs);
        QCOMPARE(view->sessionByDeviceId(did), replacement);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(replacement->imageCount() > 0, waitMs);
        const ViewStreamBook::FrameCounters before = view->streams()->frameCounters();
        capture.clear();
        view->setImageNotify(did, oldObjId);
        QCOMPARE(capture.count(QStringLiteral("7 StackedWidgetView::setImageNotify rtsp resource error!")),
                 1);
        QCOMPARE(view->streams()->frameCounters().staleNotices, before.staleNotices + 1);
        QCOMPARE(view->streams()->frameCounters().painted, before.painted);
        // A notice for a camera without a session is dropped the same way.
        view->setImageNotify(did + 1000, oldObjId);
        QCOMPARE(view->streams()->frameCounters().staleNotices, before.staleNotices + 2);
    }

    // ---- the camera rows of the per-camera decision ----

    void cameraRows_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("offlineSignal");
        QTest::addColumn<int>("authCode");
        // In the four layout with the camera selected and streaming, its record changes to:
        QTest::newRow("four: off") << 1 << 0 << 1 << 1 << 0 << false << true << 0;
        QTest::newRow("four: wrong password")
            << 1 << 1 << int(DEVICE_AUTH_FAIL) << 1 << 3 << true << false << 0;
        // Not answered yet: the tile waits; answered with 403 (ContentAccessDenied): refused.
        QTest::newRow("four: authorization not answered")
            << 1 << 1 << int(DEVICE_AUTH_UNKNOW) << 1 << 2 << true << false << 0;
        QTest::newRow("four: authorization refused")
            << 1 << 1 << int(DEVICE_AUTH_UNKNOW) << 1 << 4 << true << false << 201;
        QTest::newRow("four: USB only") << 1 << 1 << 1 << int(DEVICE_USB_ONLY) << 7 << true << false << 0;
        QTest::newRow("four: stream unknown")
            << 1 << 1 << 1 << int(DEVICE_STREAM_UNKNOW) << 7 << true << false << 0;
        QTest::newRow("four: NDI stream") << 1 << 1 << 1 << int(DEVICE_STREAM_NDI) << 5 << true << false << 0;
        QTest::newRow("one: off") << 0 << 0 << 1 << 1 << 0 << true << true << 0;
        QTest::newRow("one: wrong password")
            << 0 << 1 << int(DEVICE_AUTH_FAIL) << 1 << 3 << true << false << 0;
        QTest::newRow("one: USB only") << 0 << 1 << 1 << int(DEVICE_USB_ONLY) << 7 << true << false << 0;
    }
    void cameraRows()
    {
        QFETCH(int, layout);
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, stream);
        QFETCH(int, code);
        QFETCH(bool, released);
        QFETCH(bool, offlineSignal);
        QFETCH(int, authCode);
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 42));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Row"), 42)}, &dids, QStringLiteral("row"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, layout));
        const int did = dids.first();
        CameraLabel *tile = layout == 0 ? singleTile() : gridTile(0);
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), 5, waitMs);
        if (layout != 0)
            QTest::mouseClick(tile, Qt::LeftButton);
        QVERIFY(tile->isSelected());
        RtspClientSession *session = view->sessionByDeviceId(did);
        QSignalSpy offline(view, &StackedWidgetView::selectedDeviceOffline);
        QSignalSpy clicks(view, &StackedWidgetView::clicked);
        CameraItem *item = tile->cameraItem();
        item->device.status = status;
        item->device.setAuthStatus(auth, authCode);
        item->device.streamStatus = stream;
        view->updateCameraViewById(did);
        if (code != 5)
            QCOMPARE(tile->status(), code);
        QCOMPARE(view->sessionByDeviceId(did) == nullptr, released);
        if (!released)
            QCOMPARE(view->sessionByDeviceId(did), session);
        QCOMPARE(offline.count() > 0, offlineSignal);
        if ((code == 2 || code == 3 || code == 4 || code == 7) && layout != 0) {
            // Unselected, and told so.
            QVERIFY(!tile->isSelected());
            QCOMPARE(clicks.count(), 1);
            QCOMPARE(clicks.first().at(1).toBool(), false);
        }
        if (code == 0)
            QVERIFY(!tile->isSelected());
        // The CGI session made while the camera streamed goes only with the
        // power in the grid; a camera that still streams gets a new one.
        QCOMPARE(item->getCgiCmdSession() == nullptr, layout == 1 && code == 0);
    }

    // ---- passwords ----

    void awkwardPasswordsReachOnlyTheCamera_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("p@ss/w:rd#1") << QStringLiteral("p@ss/w:rd#1");
        // Unencoded, this one would send the request to 127.0.0.9.
        QTest::newRow("other host") << QStringLiteral("pw@127.0.0.9:554/x");
    }
    void awkwardPasswordsReachOnlyTheCamera()
    {
        QFETCH(QString, password);
        RtspTestKit::TcpPeer decoy(RtspTestKit::TcpPeer::Silent);
        QVERIFY(decoy.listenOn(QStringLiteral("127.0.0.9"), 554));
        CameraFleet fleet;
        SimCamera *camera = startStreamingCamera(fleet, 43, QJsonObject{{"auth", "digest"}}, password);
        QVERIFY(camera);
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Awkward"), 43, password)}, &dids, QStringLiteral("awkward"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const QString url = view->sessionByDeviceId(dids.first())->url();
        QVERIFY(!url.contains(password));
        QVERIFY(url.startsWith(QStringLiteral("rtsp://admin:")));
        QVERIFY(url.endsWith(QStringLiteral("@127.0.0.44/live_st1")));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QCOMPARE(decoy.connections(), 0);
        QVERIFY(rtspServerOf(camera)->stats().plays >= 1);
        // Plain credentials give the address as before.
        PTZDevice plain;
        plain.loginAccount = QStringLiteral("admin");
        plain.password = QStringLiteral("Secret42");
        plain.cameraIP = QStringLiteral("192.168.1.20");
        QCOMPARE(StackedWidgetView::rtspUrl(plain),
                 QStringLiteral("rtsp://admin:Secret42@192.168.1.20/live_st1"));
        for (const QString &line : capture.texts())
            QVERIFY2(!line.contains(password), qPrintable(line));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewStreams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewstreams.moc"
