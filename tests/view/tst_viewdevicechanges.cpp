// The view following the data model's changes as the main page forwards them
// (type, mask, device), against simulated cameras that stream over RTSP: power,
// authorization, stream type, name and model changes of shown cameras, cameras
// added and removed, group member changes, malformed notices, and a language
// switch while a stream is being opened.

#include "RtspTestKit.h"
#include "StreamViewKit.h"
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DataHandler.h>
#include <RecordingFileHandler.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {

constexpr int waitMs = 15000;

// Mask bits of a device change.
constexpr uint IpBit = 1;
constexpr uint ModelBit = 8;
constexpr uint StatusBit = 16;
constexpr uint AuthBit = 32;
constexpr uint StreamTypeBit = 256;

} // namespace

class TstViewDeviceChanges : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;

    // The camera's record as the view holds it (what the main page posts is a
    // full record with the changed fields).
    PTZDevice shownDevice(int did) const
    {
        for (CameraItem *item : view->cameraItems())
            if (item->device.did == did)
                return item->device;
        return PTZDevice();
    }

    // One streaming camera at that simulator index, shown in the layout,
    // with video on its tile.
    bool showStreamingCamera(int index, int layout, int *did, const QString &name = QStringLiteral("Cam1"),
                             const QJsonObject &rtsp = QJsonObject())
    {
        if (!startStreamingCamera(fleet, index, rtsp))
            return false;
        QList<int> dids;
        const int gid = addCameras({specFor(name, index)}, &dids, QStringLiteral("group%1").arg(index));
        if (gid < 0 || !openWindow() || !showGroup(gid, layout))
            return false;
        *did = dids.first();
        CameraLabel *tile = layout == 0 ? singleTile() : gridTile(0);
        return QTest::qWaitFor([tile] { return tile->status() == 5; }, waitMs);
    }

    CameraFleet fleet;

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup()
    {
        QVERIFY(cleanupTest(capture, QTest::currentTestFailed()));
        fleet.stopAll();
    }
    void cleanupTestCase() { cleanupCase(); }

    // ---- power ----

    void switchedOffWhileShown_data()
    {
        QTest::addColumn<bool>("fullView");
        QTest::addColumn<bool>("selected");
        QTest::newRow("shown") << false << false;
        QTest::newRow("in the full view") << true << false;
        QTest::newRow("selected") << false << true;
    }
    void switchedOffWhileShown()
    {
        QFETCH(bool, fullView);
        QFETCH(bool, selected);
        int did = 0;
        QVERIFY(showStreamingCamera(50, 1, &did));
        CameraLabel *tile = gridTile(0);
        auto *full = view->findChild<CameraLabel *>(QStringLiteral("labelFullInFour"));
        auto *stack = view->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_4_channel"));
        if (fullView) {
            full->connectCameraItem(tile->cameraItem());
            full->show();
            stack->setCurrentIndex(1);
        }
        if (selected) {
            QTest::mouseClick(tile, Qt::LeftButton);
            QVERIFY(tile->isSelected());
        }
        QSignalSpy offline(view, &StackedWidgetView::selectedDeviceOffline);
        QSignalSpy fullscreen(view, &StackedWidgetView::updateFullscreenStatus);
        PTZDevice device = shownDevice(did);
        device.status = 0;
        view->handleDeviceChangeByMask(device, StatusBit);
        // "Off" at once, the stream let go.
        QCOMPARE(tile->status(), 0);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Off"));
        QVERIFY(!gridState(0)->isHidden());
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QCOMPARE(tile->cameraItem()->device.status, 0);
        QVERIFY(capture.contains(
            QStringLiteral("7 StackedWidgetView::handleDeviceChangeByMask Status_Change Cam1")));
        QCOMPARE(offline.count() > 0, selected);
        QVERIFY(!tile->isSelected());
        if (fullView) {
            QCOMPARE(stack->currentIndex(), 0);
            QVERIFY(full->isHidden());
            QCOMPARE(full->cameraItem(), nullptr);
            QVERIFY(!fullscreen.isEmpty());
            QCOMPARE(fullscreen.last().at(0).toBool(), false);
        }
        // Switched on again: the stream comes back.
        device.status = 1;
        view->handleDeviceChangeByMask(device, StatusBit);
        QVERIFY(view->sessionByDeviceId(did));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), 5, waitMs);
    }

    // The camera the operator chose (its tile clicked) loses the selection
    // while it cannot be shown, and gets it back, as a click would give it,
    // as soon as it can be shown again; a choice ended meanwhile (the
    // selection cleared, another camera clicked) is not brought back.
    void chosenCameraSelectedAgainWhenBack_data()
    {
        QTest::addColumn<int>("absence");   // 0 off, 1 refused account, 2 stream type lost
        QTest::addColumn<int>("meanwhile"); // 0 nothing, 1 selection cleared, 2 the other camera clicked
        QTest::newRow("off and on again") << 0 << 0;
        QTest::newRow("account refused, then authorised") << 1 << 0;
        QTest::newRow("stream type lost, then known") << 2 << 0;
        QTest::newRow("selection cleared while off") << 0 << 1;
        QTest::newRow("other camera clicked while off") << 0 << 2;
    }
    void chosenCameraSelectedAgainWhenBack()
    {
        QFETCH(int, absence);
        QFETCH(int, meanwhile);
        QVERIFY(startStreamingCamera(fleet, 57));
        QVERIFY(startStreamingCamera(fleet, 59));
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Chosen"), 57), specFor(QStringLiteral("Other"), 59)}, &dids,
                       QStringLiteral("chosen"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        CameraLabel *tile = gridTile(0);
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusVideo), waitMs);
        QSignalSpy clicks(view, &StackedWidgetView::clicked);
        QTest::mouseClick(tile, Qt::LeftButton);
        QVERIFY(tile->isSelected());
        QCOMPARE(view->selectedCameraId(), did);

        PTZDevice device = shownDevice(did);
        PTZDevice away = device;
        uint mask = StatusBit;
        if (absence == 0) {
            away.status = 0;
        } else if (absence == 1) {
            away.setAuthStatus(DEVICE_AUTH_FAIL, 0);
            mask = AuthBit;
        } else {
            away.streamStatus = DEVICE_STREAM_UNKNOW;
            mask = StreamTypeBit;
        }
        view->handleDeviceChangeByMask(away, mask);
        QVERIFY(!tile->isSelected());
        QCOMPARE(view->selectedCameraId(), -1);
        QVERIFY(tile->status() != StackedWidgetView::StatusVideo);
        if (meanwhile == 1) {
            view->clearLabelSelection();
        } else if (meanwhile == 2) {
            QTRY_VERIFY_WITH_TIMEOUT(gridTile(1)->isClickable(), waitMs);
            QTest::mouseClick(gridTile(1), Qt::LeftButton);
            QVERIFY(gridTile(1)->isSelected());
        }

        clicks.clear();
        view->handleDeviceChangeByMask(device, mask);
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusVideo), waitMs);
        QCOMPARE(tile->isSelected(), meanwhile == 0);
        bool selectedAgain = false;
        for (const QList<QVariant> &click : qAsConst(clicks)) {
            if (click.at(0).toInt() == did && click.at(1).toBool())
                selectedAgain = true;
        }
        QCOMPARE(selectedAgain, meanwhile == 0);
        QCOMPARE(view->selectedCameraId(), meanwhile == 0 ? did : meanwhile == 2 ? dids.last() : -1);
        if (meanwhile == 2)
            QVERIFY(gridTile(1)->isSelected());
    }

    void oneLayoutCameraGoesOff()
    {
        QVERIFY(startStreamingCamera(fleet, 52));
        int did = 0;
        QVERIFY(showStreamingCamera(51, 0, &did));
        // Another camera's session runs beside the shown one.
        PTZDevice other = shownDevice(did);
        other.did = did + 1000;
        other.cameraIP = QStringLiteral("127.0.0.53");
        QVERIFY(view->initRtspSession(other.did, StackedWidgetView::rtspUrl(other), 1));
        QCOMPARE(view->streams()->sessions().size(), 2);
        QSignalSpy offline(view, &StackedWidgetView::selectedDeviceOffline);
        PTZDevice device = shownDevice(did);
        device.status = 2;
        view->handleDeviceChangeByMask(device, StatusBit);
        // Every session stopped; the default pictures a moment later.
        QVERIFY(view->streams()->sessions().isEmpty());
        QCOMPARE(offline.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(singleState()->text(), QStringLiteral("Off"), waitMs);
        QCOMPARE(singleTile()->status(), 0);
        QVERIFY(!singleTile()->isSelected());
        QTest::qWait(300);
        QCOMPARE(singleTile()->status(), 0);
        QVERIFY(view->streams()->sessions().isEmpty());
    }

    // ---- authorization ----

    void authorizationSucceedsOnce()
    {
        QVERIFY(startStreamingCamera(fleet, 54));
        QList<int> dids;
        CameraSpec spec = specFor(QStringLiteral("Locked"), 54);
        spec.authStatus = DEVICE_AUTH_FAIL;
        const int gid = addCameras({spec}, &dids, QStringLiteral("locked"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QCOMPARE(gridTile(0)->status(), 3);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        PTZDevice device = shownDevice(did);
        device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
        view->handleDeviceChangeByMask(device, AuthBit);
        RtspClientSession *session = view->sessionByDeviceId(did);
        QVERIFY(session);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        const int objId = session->objId();
        const QString synced =
            QStringLiteral("StackedWidgetView::syncDeviceAuthorizationStatus did = %1").arg(did);
        QCOMPARE(capture.count(synced), 1);
        // The same state again: nothing.
        view->handleDeviceChangeByMask(device, AuthBit);
        view->syncDeviceAuthorizationStatus(device);
        QCOMPARE(capture.count(synced), 1);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        QCOMPARE(gridTile(0)->status(), 5);
        // Back to a failure: the stream goes, the tile says why.
        device.setAuthStatus(DEVICE_AUTH_FAIL, 403);
        view->handleDeviceChangeByMask(device, AuthBit);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QCOMPARE(gridTile(0)->status(), 3);
    }

    // A camera that comes on before it answered the authorization question
    // (the order at a first log-in: the power answer reaches the view before
    // the answer of the CGI query that it starts) waits as "Connecting...";
    // only the camera's answer decides what the tile says next.
    void authorizationAnsweredAfterThePower_data()
    {
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("errorCode");
        QTest::addColumn<int>("finalCode");
        QTest::addColumn<QString>("finalText");
        QTest::newRow("authorised") << int(DEVICE_AUTH_SUCCESS) << 0 << int(StackedWidgetView::StatusVideo)
                                    << QString();
        // 403: QNetworkReply::ContentAccessDenied.
        QTest::newRow("refused as forbidden")
            << int(DEVICE_AUTH_UNKNOW) << 201 << int(StackedWidgetView::StatusUnauthorized)
            << QStringLiteral("Unauthorized camera account or password");
        QTest::newRow("wrong account")
            << int(DEVICE_AUTH_FAIL) << 0 << int(StackedWidgetView::StatusWrongAccount)
            << QStringLiteral("Incorrect Camera Account or Password");
    }
    void authorizationAnsweredAfterThePower()
    {
        QFETCH(int, auth);
        QFETCH(int, errorCode);
        QFETCH(int, finalCode);
        QFETCH(QString, finalText);
        QVERIFY(startStreamingCamera(fleet, 57));
        // As a program that just started knows it: off, nothing learnt.
        CameraSpec spec = specFor(QStringLiteral("Fresh"), 57);
        spec.status = 0;
        spec.authStatus = DEVICE_AUTH_UNKNOW;
        QList<int> dids;
        const int gid = addCameras({spec}, &dids, QStringLiteral("fresh"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QCOMPARE(gridTile(0)->status(), int(StackedWidgetView::StatusOff));

        PTZDevice device = shownDevice(did);
        device.status = 1;
        view->handleDeviceChangeByMask(device, StatusBit);
        QCOMPARE(gridTile(0)->status(), int(StackedWidgetView::StatusConnecting));
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        // Redrawing the page keeps the wait.
        view->showDefaultCameraLabelPic();
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));

        device.setAuthStatus(auth, errorCode);
        view->handleDeviceChangeByMask(device, AuthBit);
        if (finalCode == StackedWidgetView::StatusVideo) {
            QVERIFY(view->sessionByDeviceId(did));
            QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), finalCode, waitMs);
            return;
        }
        QCOMPARE(gridTile(0)->status(), finalCode);
        QCOMPARE(gridState(0)->text(), finalText);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        // The same answer again draws nothing new.
        const QString synced =
            QStringLiteral("StackedWidgetView::syncDeviceAuthorizationStatus did = %1").arg(did);
        const int drawn = capture.count(synced);
        view->handleDeviceChangeByMask(device, AuthBit);
        QCOMPARE(capture.count(synced), drawn);
    }

    // ---- stream type ----

    void streamBecomesAvailable_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("rateKnown");
        QTest::newRow("shown, recorded") << true << true << true;
        QTest::newRow("on another page, recorded") << false << true << true;
        QTest::newRow("on another page, rate unknown") << false << true << false;
        QTest::newRow("on another page, not recorded") << false << false << true;
        QTest::newRow("shown, not recorded") << true << false << false;
    }
    void streamBecomesAvailable()
    {
        QFETCH(bool, shown);
        QFETCH(bool, recorded);
        QFETCH(bool, rateKnown);
        const int index = 55;
        QVERIFY(startStreamingCamera(fleet, index));
        QList<CameraSpec> specs;
        // The changing camera first, or fifth (the four layout's second page).
        for (int i = 0; i < (shown ? 0 : 4); ++i) {
            CameraSpec filler = specFor(QStringLiteral("Filler%1").arg(i), 60 + i);
            filler.streamType = DEVICE_USB_ONLY;
            specs << filler;
        }
        CameraSpec usb = specFor(QStringLiteral("Usb"), index);
        usb.streamType = DEVICE_USB_ONLY;
        specs << usb;
        QList<int> dids;
        const int gid = addCameras(specs, &dids, QStringLiteral("usb"));
        QVERIFY(openWindow());
        const int did = dids.last();
        if (recorded)
            QVERIFY(enableRecording(did));
        if (!rateKnown)
            rig->model()->setRecordingFileFrameRate(did, -1);
        QVERIFY(showGroup(gid, 1));
        if (shown)
            QCOMPARE(gridTile(0)->status(), 7);
        QVERIFY(view->streams()->sessions().isEmpty());
        PTZDevice device = shownDevice(did);
        device.streamStatus = DEVICE_STREAM_ONLY;
        view->handleDeviceChangeByMask(device, StreamTypeBit);
        RtspClientSession *session = view->sessionByDeviceId(did);
        QCOMPARE(session != nullptr, shown || (recorded && rateKnown));
        if (!session)
            return;
        // Recorded: the session is the recording one; shown, it serves the tile too.
        QCOMPARE(session->streamMode(), shown ? 1 : 5);
        if (recorded)
            QTRY_VERIFY_WITH_TIMEOUT(session->isRecording(), waitMs);
        if (shown)
            QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        // The same type again changes nothing.
        const int objId = session->objId();
        view->handleDeviceChangeByMask(device, StreamTypeBit);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        // USB only again: the viewing stream is let go.
        if (shown && !recorded) {
            device.streamStatus = DEVICE_USB_ONLY;
            view->handleDeviceChangeByMask(device, StreamTypeBit);
            QCOMPARE(view->sessionByDeviceId(did), nullptr);
            QCOMPARE(gridTile(0)->status(), 7);
        }
    }

    // While the main page asks a camera that is on and authorised for its
    // unknown stream type, the tile waits in the connecting state; how the
    // wait ends decides what it shows next.
    void awaitedStreamType_data()
    {
        QTest::addColumn<int>("end");       // 0 a stream type, 1 USB only, 2 no answer, 3 off
        QTest::addColumn<int>("finalCode"); // the tile's status afterwards
        QTest::newRow("a stream type arrives") << 0 << 5;
        QTest::newRow("USB only arrives") << 1 << 7;
        QTest::newRow("the answer leaves it unknown") << 2 << 7;
        QTest::newRow("the camera goes off") << 3 << 0;
    }
    void awaitedStreamType()
    {
        QFETCH(int, end);
        QFETCH(int, finalCode);
        const int index = 56;
        QVERIFY(startStreamingCamera(fleet, index));
        CameraSpec unknown = specFor(QStringLiteral("Unknown"), index);
        unknown.streamType = DEVICE_STREAM_UNKNOW;
        CameraSpec usb = specFor(QStringLiteral("Usb"), 61);
        usb.streamType = DEVICE_USB_ONLY;
        QList<int> dids;
        const int gid = addCameras({unknown, usb}, &dids, QStringLiteral("unknown"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QCOMPARE(gridTile(0)->status(), 7);
        view->setStreamModeAwaited(did, true);
        QCOMPARE(gridTile(0)->status(), 2);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));
        QVERIFY(view->streams()->sessions().isEmpty());
        // A camera whose type is known to offer no stream does not wait.
        view->setStreamModeAwaited(dids.last(), true);
        QCOMPARE(gridTile(1)->status(), 7);
        // Redrawing the page keeps the wait.
        view->showDefaultCameraLabelPic();
        QCOMPARE(gridTile(0)->status(), 2);

        PTZDevice device = shownDevice(did);
        switch (end) {
        case 0:
        case 1:
            device.streamStatus = end == 0 ? DEVICE_STREAM_ONLY : DEVICE_USB_ONLY;
            view->handleDeviceChangeByMask(device, StreamTypeBit);
            break;
        case 2:
            view->setStreamModeAwaited(did, false);
            break;
        default:
            device.status = 0;
            view->handleDeviceChangeByMask(device, StatusBit);
            break;
        }
        QVERIFY(!view->tileStatuses().isStreamModeAwaited(did));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), finalCode, waitMs);
        if (end == 3) {
            // Back on without a new question: the type is unknown, not awaited.
            device.status = 1;
            view->handleDeviceChangeByMask(device, StatusBit);
            QCOMPARE(gridTile(0)->status(), 7);
        }
    }

    // ---- name, model, address ----

    void nameChangeRelabelsModelChangeRestarts()
    {
        int did = 0;
        QVERIFY(showStreamingCamera(56, 1, &did, QStringLiteral("Before")));
        RtspClientSession *session = view->sessionByDeviceId(did);
        const int objId = session->objId();
        PTZDevice device = shownDevice(did);
        device.cameraName = QStringLiteral("After");
        view->handleDeviceListChange(1, device);
        QCOMPARE(gridName(0)->text(), QStringLiteral("After"));
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        QCOMPARE(gridTile(0)->status(), 5);
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::handleDeviceChangeByMask CameraName_Change")));
        // The model's case alone is no change.
        device.cameraModel = device.cameraModel.toLower();
        view->handleDeviceChangeByMask(device, ModelBit);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        // Another model: the stream is restarted.
        device.cameraModel = QStringLiteral("BX-K300");
        view->handleDeviceChangeByMask(device, ModelBit);
        QVERIFY(
            capture.contains(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask ModelName_Change")));
        QVERIFY(view->sessionByDeviceId(did));
        QVERIFY(view->sessionByDeviceId(did)->objId() != objId);
        QCOMPARE(shownDevice(did).cameraModel, QStringLiteral("BX-K300"));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QCOMPARE(gridName(0)->text(), QStringLiteral("After"));
    }

    void newAddressGetsANewSession()
    {
        int did = 0;
        QVERIFY(showStreamingCamera(57, 1, &did));
        QVERIFY(startStreamingCamera(fleet, 58));
        const int objId = view->sessionByDeviceId(did)->objId();
        PTZDevice device = shownDevice(did);
        // Only the case differs: no change.
        device.cameraIP = device.cameraIP.toUpper();
        view->handleDeviceChangeByMask(device, IpBit);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        device.cameraIP = QStringLiteral("127.0.0.59");
        view->handleDeviceChangeByMask(device, IpBit);
        RtspClientSession *session = view->sessionByDeviceId(did);
        QVERIFY(session);
        QVERIFY(session->objId() != objId);
        QCOMPARE(session->url(), QStringLiteral("rtsp://admin:admin@127.0.0.59/live_st1"));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
    }

    // ---- added and removed ----

    void addedCameraGetsATile()
    {
        QVERIFY(startStreamingCamera(fleet, 61));
        QVERIFY(startStreamingCamera(fleet, 62));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("First"), 61)}, &dids, QStringLiteral("grow"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        const int objId = view->sessionByDeviceId(dids.first())->objId();
        const int added = rig->addCamera(specFor(QStringLiteral("Second"), 62));
        QVERIFY(added > 0);
        PTZDevice device;
        QVERIFY(rig->model()->getPTZDeviceData(added, device));
        QSignalSpy nextButton(view, &StackedWidgetView::disableNextCameraBtn);
        view->handleDeviceListChange(0, device);
        QCOMPARE(view->cameraItems().size(), 2);
        QCOMPARE(gridTile(1)->cameraItem()->device.did, added);
        QCOMPARE(gridName(1)->text(), QStringLiteral("Second"));
        QVERIFY(view->sessionByDeviceId(added));
        QCOMPARE(nextButton.count(), 1);
        QCOMPARE(nextButton.first().at(0).toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(1)->status(), 5, waitMs);
        // The first camera's stream was not touched.
        QCOMPARE(view->sessionByDeviceId(dids.first())->objId(), objId);
        // Added twice: still one item.
        view->handleDeviceListChange(0, device);
        QCOMPARE(view->cameraItems().size(), 2);
        // Removed: its stream goes, its tile is empty again.
        view->handleDeviceListChange(2, device);
        QCOMPARE(view->cameraItems().size(), 1);
        QCOMPARE(view->sessionByDeviceId(added), nullptr);
        QCOMPARE(gridTile(1)->cameraItem(), nullptr);
        QVERIFY(gridTile(1)->isHidden() || gridTile(1)->pictureSize().isEmpty());
        QCOMPARE(view->sessionByDeviceId(dids.first())->objId(), objId);
    }

    // Adding a camera to an empty one-camera page starts its stream, and the
    // selection that follows reaches the main page, which may read the stream
    // information at once: the image lock is taken again on the same thread.
    void addedWhileTheSelectionReadsTheView()
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 1);
        QVERIFY(startStreamingCamera(fleet, 63));
        QList<int> dids;
        const int gid = addCameras({}, &dids, QStringLiteral("empty"));
        QVERIFY(gid > 0);
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 0));
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
        // The main page answers these within the change, while the view holds its image lock.
        int nested = 0;
        int buttonNotices = 0;
        connect(view, &StackedWidgetView::clicked, this, [this, &nested] {
            ++nested;
            view->updateStreamInfoLabels();
        });
        connect(view, &StackedWidgetView::disableNextCameraBtn, this, [this, &buttonNotices] {
            ++buttonNotices;
            view->updateStreamInfoLabels();
        });
        const int added = rig->addCamera(specFor(QStringLiteral("Late"), 63));
        PTZDevice device;
        QVERIFY(rig->model()->getPTZDeviceData(added, device));
        view->handleDeviceListChange(0, device);
        QCOMPARE(buttonNotices, 1);
        QCOMPARE(singleTile()->cameraItem()->device.did, added);
        QVERIFY(view->sessionByDeviceId(added));
        QTRY_COMPARE_WITH_TIMEOUT(singleTile()->status(), 5, waitMs);
        QVERIFY(nested > 0);
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QLabel *>(QStringLiteral("labelSingleCameraName"))
                                     ->text()
                                     .startsWith("Late   [640 x 360]"),
                                 waitMs);
    }

    void removedInTheOneLayout_data()
    {
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<int>("expectedPage");
        QTest::newRow("middle: the next at the same index") << 1 << 2 << 1;
        QTest::newRow("last: the previous one") << 2 << 1 << 1;
        QTest::newRow("first") << 0 << 1 << 0;
    }
    void removedInTheOneLayout()
    {
        QFETCH(int, shownIndex);
        QFETCH(int, expectedIndex);
        QFETCH(int, expectedPage);
        // Cameras without a stream to view: no RTSP needed.
        QList<CameraSpec> specs;
        for (int i = 0; i < 3; ++i) {
            CameraSpec spec = specFor(QStringLiteral("Usb%1").arg(i), 64 + i);
            spec.streamType = DEVICE_USB_ONLY;
            specs << spec;
        }
        QList<int> dids;
        const int gid = addCameras(specs, &dids, QStringLiteral("three"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 0));
        for (int i = 0; i < shownIndex; ++i)
            view->showNextCameraPage();
        QCOMPARE(singleTile()->cameraItem()->device.did, dids.at(shownIndex));
        PTZDevice removed = shownDevice(dids.at(shownIndex));
        view->handleDeviceListChange(2, removed);
        QCOMPARE(view->cameraItems().size(), 2);
        QCOMPARE(view->cameraPage(), expectedPage);
        QVERIFY(singleTile()->cameraItem());
        QCOMPARE(singleTile()->cameraItem()->device.did, dids.at(expectedIndex));
        QCOMPARE(singleTile()->status(), 7);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("labelSingleCameraName"))->text(),
                 QStringLiteral("Usb%1").arg(expectedIndex));
    }

    void groupMemberChangesOfTheShownGroupOnly()
    {
        QList<CameraSpec> specs;
        for (int i = 0; i < 2; ++i) {
            CameraSpec spec = specFor(QStringLiteral("Member%1").arg(i), 67 + i);
            spec.streamType = DEVICE_USB_ONLY;
            specs << spec;
        }
        QList<int> dids;
        const int gid = addCameras(specs.mid(0, 1), &dids, QStringLiteral("members"));
        const int other = rig->addCamera(specs.at(1));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        view->handleDeviceMessage(0, gid + 1000, other);
        QCOMPARE(view->cameraItems().size(), 1);
        // A did the data model does not hold.
        view->handleDeviceMessage(0, gid, 99999);
        QCOMPARE(view->cameraItems().size(), 1);
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::handleDeviceMessage ; did = 99999 not in the data model")));
        view->handleDeviceMessage(0, gid, other);
        QCOMPARE(view->cameraItems().size(), 2);
        QCOMPARE(gridTile(1)->cameraItem()->device.cameraName, QStringLiteral("Member1"));
        QCOMPARE(gridTile(1)->status(), 7);
        view->handleDeviceMessage(2, gid, other);
        QCOMPARE(view->cameraItems().size(), 1);
        QCOMPARE(gridTile(1)->cameraItem(), nullptr);
    }

    // ---- malformed notices ----

    void malformedNoticesReleaseNothing()
    {
        int did = 0;
        QVERIFY(showStreamingCamera(69, 1, &did));
        const int objId = view->sessionByDeviceId(did)->objId();
        PTZDevice device = shownDevice(did);
        // Bits the view does not use (update started, IP conflict, NDI error, host name).
        device.isIPConflict = true;
        view->handleDeviceChangeByMask(device, 64 | 128 | 512 | 2048 | 4096 | 0x40000000u);
        // A did no camera item has.
        PTZDevice stranger = device;
        stranger.did = 424242;
        stranger.status = 0;
        view->handleDeviceChangeByMask(stranger, uint(-1));
        view->handleDeviceListChange(2, stranger);
        view->handleDeviceListChange(7, device);
        view->syncDeviceAuthorizationStatus(stranger);
        view->updateDeviceStreamMode(stranger);
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::handleDeviceListChange ; did = 424242 not shown")));
        QVERIFY(
            capture.contains(QStringLiteral("StackedWidgetView::handleDeviceListChange ; unknown type = 7")));
        QCOMPARE(view->cameraItems().size(), 1);
        QCOMPARE(view->streams()->sessions().size(), 1);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
        QCOMPARE(gridTile(0)->status(), 5);
        QCOMPARE(gridTile(0)->cameraItem()->device.did, did);
    }

    // ---- overlay texts ----

    void streamInformationOfCam1()
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 1);
        int did = 0;
        QVERIFY(showStreamingCamera(72, 1, &did, QStringLiteral("Cam1"),
                                    QJsonObject{{"size", "1920x1080"}, {"frameRate", 30}}));
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
        QVERIFY(enableRecording(did));
        // The rate is counted each second: 30 give or take one on a loaded machine.
        const QRegularExpression plain(QStringLiteral("^Cam1   \\[1920 x 1080\\] \\[fps-(29|30|31)\\]$"));
        QTRY_VERIFY_WITH_TIMEOUT(plain.match(gridName(0)->text()).hasMatch(), waitMs);
        QCOMPARE(gridName(0)->styleSheet(), QStringLiteral("color:#FFFFFF"));
        emit handler->emitActionRecordingFile(did, 1);
        const QRegularExpression recorded(
            QStringLiteral("^\\[Rec\\]Cam1   \\[1920 x 1080\\] \\[fps-(29|30|31)\\]$"));
        QTRY_VERIFY_WITH_TIMEOUT(recorded.match(gridName(0)->text()).hasMatch(), waitMs);
        QCOMPARE(gridName(0)->styleSheet(), QStringLiteral("color:#FF0000"));
    }

    // ---- language ----

    void languageSwitchWhileConnecting()
    {
        class Translator : public QTranslator
        {
        public:
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                if (QByteArray(context) == "StackedWidgetView" && QByteArray(source) == "Connecting...")
                    return QStringLiteral("Verbinden...");
                return QString();
            }
        } translator;
        // A camera that accepts and never answers: the stream stays being opened.
        RtspTestKit::TcpPeer silent(RtspTestKit::TcpPeer::Silent);
        QVERIFY(silent.listenOn(QStringLiteral("127.0.0.71"), 554));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Slow"), 70)}, &dids, QStringLiteral("slow"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QCOMPARE(gridTile(0)->status(), 2);
        const int objId = view->sessionByDeviceId(did)->objId();
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        const QString translated = gridState(0)->text();
        const int statusThen = gridTile(0)->status();
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(translated, QStringLiteral("Verbinden..."));
        QCOMPARE(statusThen, 2);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));
        QCOMPARE(view->streams()->sessions().size(), 1);
        QCOMPARE(view->sessionByDeviceId(did)->objId(), objId);
    }
};

QTEST_MAIN(TstViewDeviceChanges)
#include "tst_viewdevicechanges.moc"
