// NDI sources and cameras that stream over NDI in the view: the start request
// and its bandwidth, frames from the shared-memory segment painted on the
// tiles, a second start, failures and their retry, the stream type of an RTSP
// camera turning to NDI, the NDI link coming back, the stream information of a
// receiver, and the tile staying an ordinary child widget. The link's far end
// is a service double (exact frames) or the real lumavex with the NDI runtime
// stand-in playing a scenario of sources.

#include "StreamViewKit.h"
#include "TreePaths.h"
#include "ViewTestKit.h"

#include <AppGlobals.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <DataHandler.h>
#include <NDIClientSocket.h>
#include <NDIHandler.h>
#include <NDIObj.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiServiceDouble.h>
#include <PresetCruiseHandler.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>
#include <ViewSessionKeeper.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {

constexpr int waitMs = 15000;
// A retry delay no test outlives.
constexpr int NoRetryMs = 3600 * 1000;

QString startPayload(int bandwidth, const QString &name, const QString &ip,
                     const QString &ndiName = QString())
{
    if (ndiName.isEmpty())
        return QStringLiteral("{\"Bandwidth\":\"%1\",\"DeviceName\":\"%2\",\"IPAddress\":\"%3\"}")
            .arg(bandwidth)
            .arg(name, ip);
    return QStringLiteral(
               "{\"Bandwidth\":\"%1\",\"DeviceName\":\"%2\",\"IPAddress\":\"%3\",\"NdiFullName\":\"%4\"}")
        .arg(bandwidth)
        .arg(name, ip, ndiName);
}

// A list reply (type 5) of the given "name|address" sources.
QString listBody(const QStringList &sources)
{
    QList<NdiDeviceRecord> records;
    for (const QString &entry : sources) {
        NdiDeviceRecord record;
        record.ndiFullName = entry.section(QLatin1Char('|'), 0, 0);
        record.ipAddress = entry.section(QLatin1Char('|'), 1, 1);
        record.companyName = record.ndiFullName.section(QStringLiteral(" ("), 0, 0);
        record.deviceDid = -1;
        record.onlineStatus = 1;
        records << record;
    }
    return NdiMessageBody::encodeDeviceList(records);
}

} // namespace

class TstViewNdi : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    QTemporaryDir emptyFolder;
    std::unique_ptr<NdiServiceDouble> service;
    std::unique_ptr<QTemporaryDir> scenarioDir;

    // The process-wide NDI handler as the log-in window makes it (before the
    // main page and its view), against the double or the real lumavex.
    bool startHandler(bool realLumavex)
    {
        NDIHandler::Config config;
        config.reconnectSteps = 4;
        config.restartDelayMs = 800;
        if (realLumavex) {
            config.programFolder = LUMAVEX_PROGRAM_DIR;
            config.queryPeriodMs = 500;
        } else {
            // Each list reply rebuilds the NDI tiles: only the one at connection.
            config.queryPeriodMs = 600000;
            config.programFolder = emptyFolder.path();
            service = std::make_unique<NdiServiceDouble>(NdiLinkEndpoint::serverPath());
            if (!service->listen())
                return false;
        }
        ndiHandler = new NDIHandler(nullptr, config);
        if (service)
            return QTest::qWaitFor([this] { return service->hellos(1) == 1 && service->hellos(0) == 1; },
                                   waitMs);
        return true;
    }

    void stopHandler()
    {
        if (!ndiHandler)
            return;
        ndiHandler->readyToClose();
        delete ndiHandler;
        ndiHandler = nullptr;
    }

    // The start requests the double received for did.
    QStringList startRequests(int did) const
    {
        QStringList payloads;
        for (const NdiSocketMessage &frame : service->frames(0))
            if (frame.type == Control_StartReceive_Request && frame.did == did)
                payloads << frame.payload;
        return payloads;
    }

    // Whether the double was asked to play did's audio.
    bool audioPlayRequested(int did) const
    {
        for (const NdiSocketMessage &frame : service->frames(0))
            if (frame.type == Control_AudioPlay_Request && frame.did == did &&
                frame.payload.contains(QStringLiteral("\"1\"")))
                return true;
        return false;
    }

    // An NDI source stored in the model at that address.
    int addSource(const QString &name, const QString &ip)
    {
        const int did = rig->addNdiSource(name);
        PTZDevice device;
        if (did < 0 || !rig->model()->getPTZDeviceData(did, device))
            return -1;
        device.cameraIP = ip;
        return rig->model()->updatePTZDeviceData(device) ? did : -1;
    }

    CameraLabel *tileOf(int layout, int k = 0) const { return layout == 0 ? singleTile() : gridTile(k); }
    QLabel *stateOf(int layout, int k = 0) const { return layout == 0 ? singleState() : gridState(k); }

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup()
    {
        // The view goes before the handler, as the main page goes before the log-in window's handler.
        const bool released = cleanupTest(capture, QTest::currentTestFailed());
        stopHandler();
        service.reset();
        qunsetenv("BRAXEL_NDI_SCENARIO");
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
        QVERIFY(released);
    }
    void cleanupTestCase() { cleanupCase(); }

    // ---- against the double ----

    void startRequestAndFrames_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("bandwidth");
        QTest::newRow("one camera") << 0 << 100;
        QTest::newRow("four") << 1 << 0;
        QTest::newRow("sixteen") << 2 << 0;
    }
    void startRequestAndFrames()
    {
        QFETCH(int, layout);
        QFETCH(int, bandwidth);
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Src"), QStringLiteral("127.0.0.80"));
        QVERIFY(did > 0);
        const int gid = rig->addGroup(QStringLiteral("ndi"), {did});
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, layout));
        CameraLabel *tile = tileOf(layout);
        // Before its first frame: "Connecting...", one request with the layout's bandwidth.
        QCOMPARE(tile->status(), 2);
        QCOMPARE(stateOf(layout)->text(), QStringLiteral("Connecting..."));
        QVERIFY(ndiHandler->getNDIObj(did));
        QVERIFY(!tile->cameraItem()->isRtspStream);
        QVERIFY(ndiHandler->registeredIPs().contains(QStringLiteral("127.0.0.80")));
        // (A page built before in another layout asked and let go once already.)
        const QString sent =
            QStringLiteral("StackedWidgetView::startNDI ; ndi index = %1 ; send ControlInitRequest").arg(did);
        // Stored under its source's name, which no list contradicts: it names the source.
        const QString payload = startPayload(bandwidth, "Src", "127.0.0.80", "Src");
        const int requests = capture.count(sent);
        QVERIFY(requests >= 1);
        QTRY_COMPARE_WITH_TIMEOUT(startRequests(did).size(), requests, waitMs);
        QCOMPARE(startRequests(did).count(payload), requests);
        // A second start before video: "Connecting..." again, no second request.
        view->updateCameraViewById(did);
        QCOMPARE(tile->status(), 2);
        QVERIFY(capture.contains(
            QStringLiteral(
                "StackedWidgetView::startNDI ; getNDIObj %1 not null, NDIObj already exist, return;")
                .arg(did)));
        // Frames from the segment are painted.
        QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF2060A0u));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), 5, waitMs);
        QVERIFY(stateOf(layout)->isHidden());
        const QImage shown = tile->frame();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu, 0x2060A0u);
        // A start while video flows changes nothing on the tile.
        view->updateCameraViewById(did);
        QCOMPARE(tile->status(), 5);
        QTest::qWait(300);
        QCOMPARE(startRequests(did).size(), requests);
        QCOMPARE(capture.count(sent), requests);
        // The name carries the NDI mark.
        if (layout != 0)
            QCOMPARE(gridName(0)->text(), QStringLiteral("[NDI] Src"));
        // The tile is painted like any other: it is no native window.
        QVERIFY(!tile->testAttribute(Qt::WA_NativeWindow));
        QCOMPARE(tile->internalWinId(), WId(0));
    }

    void failureShowsUnavailableOnceAndRetries_data()
    {
        QTest::addColumn<int>("code");
        // Code 1: no frame for the capture time (a sender that dropped the
        // connection); code 2: an error frame.
        QTest::newRow("no frame") << int(Frame_Type_None);
        QTest::newRow("error frame") << int(Frame_Type_Error);
    }
    void failureShowsUnavailableOnceAndRetries()
    {
        QFETCH(int, code);
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Flaky"), QStringLiteral("127.0.0.81"));
        const int gid = rig->addGroup(QStringLiteral("flaky"), {did});
        QVERIFY(openWindow());
        // No retry comes due while the failed state is checked; the test
        // lets one come at once where it means to.
        view->sessionKeeping()->setRetryDelay(NoRetryMs);
        QVERIFY(showGroup(gid, 1));
        QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF808080u));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(startRequests(did).size(), 1, waitMs);
        // Lumavex reports the source's error: the receiver fails and is stopped.
        QVERIFY(service->send(
            0, {NdiSocketMessage(did, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(code))}));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 1, waitMs);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Streaming Unavailable"));
        QVERIFY(!gridState(0)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!ndiHandler->getNDIObj(did), waitMs);
        // A second report while unavailable does not redraw the tile.
        gridState(0)->setText(QStringLiteral("marker"));
        view->sessionKeeping()->setRetryDelay(0);
        view->handleNDIFailed(did, Frame_Type_Error);
        QCOMPARE(gridState(0)->text(), QStringLiteral("marker"));
        // Its retry, now due, starts the source again ("Connecting..." with a new request).
        QTRY_VERIFY_WITH_TIMEOUT(startRequests(did).size() >= 2, waitMs);
        QVERIFY(ndiHandler->getNDIObj(did));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 2, waitMs);
        QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF808080u));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        // A failure for a did the view does not show is ignored, nothing retried.
        const int before = capture.count(QStringLiteral("StackedWidgetView::updateCameraViewById"));
        view->handleNDIFailed(77777, Frame_Type_Error);
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::handleNDIFailed did = 77777 is not shown ; ignored")));
        QTest::qWait(1500);
        QCOMPARE(capture.count(QStringLiteral("StackedWidgetView::updateCameraViewById")), before);
        QCOMPARE(gridTile(0)->status(), 5);
    }

    // The start request names the source when Vantiro knows its NDI full
    // name: an NDI source is stored under it, unless the list shows the
    // source's address without that name (a renamed record: the address alone,
    // as before). Cameras that stream over NDI send the address alone.
    void startRequestNamesTheSource_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing listed yet") << "HOST (TWO)" << QStringList{} << "HOST (TWO)";
        QTest::newRow("listed under its name")
            << "HOST (TWO)" << QStringList{"HOST (ONE)|127.0.0.82", "HOST (TWO)|127.0.0.82"} << "HOST (TWO)";
        QTest::newRow("listed elsewhere under its name")
            << "HOST (TWO)" << QStringList{"HOST (TWO)|127.0.0.99"} << "HOST (TWO)";
        QTest::newRow("renamed: its address listed under other names")
            << "Studio left" << QStringList{"HOST (ONE)|127.0.0.82"} << "";
        QTest::newRow("other addresses listed only")
            << "Studio left" << QStringList{"OTHER (CAM)|127.0.0.83"} << "Studio left";
    }
    void startRequestNamesTheSource()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, listed);
        QFETCH(QString, named);
        QVERIFY(startHandler(false));
        ndiHandler->updateNDIDevice(NdiNoDeviceDid, listBody(listed));
        const int did = addSource(stored, QStringLiteral("127.0.0.82"));
        const int gid = rig->addGroup(QStringLiteral("named"), {did});
        QVERIFY(openWindow());
        view->sessionKeeping()->setRetryDelay(NoRetryMs);
        QVERIFY(showGroup(gid, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!startRequests(did).isEmpty(), waitMs);
        for (const QString &payload : startRequests(did))
            QCOMPARE(payload, startPayload(0, stored, "127.0.0.82", named));
        QCOMPARE(NdiMessageBody::decodeStartReceive(startRequests(did).first()).ndiFullName, named);
    }

    // Lumavex refused the source's video for safety (Video_Refused), or the
    // system gave it no shared memory for the frames (Segment_Unavailable):
    // the tile says why rather than "Streaming Unavailable", a later notice
    // does not turn it back into a plain failure, and the source is tried
    // again as after any failure.
    void failureSaysWhy_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("refused") << int(Video_Refused) << int(StackedWidgetView::StatusRefused)
                                 << "Video refused for safety reasons"
                                 << "NDIErrorCode::Video_Refused";
        QTest::newRow("no shared memory")
            << int(Segment_Unavailable) << int(StackedWidgetView::StatusNoSharedMemory)
            << "No shared memory left on this computer for the video"
            << "NDIErrorCode::Segment_Unavailable";
    }
    void failureSaysWhy()
    {
        QFETCH(int, code);
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, name);
        const int layout = 1;
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Guarded"), QStringLiteral("127.0.0.83"));
        const int gid = rig->addGroup(QStringLiteral("guarded"), {did});
        QVERIFY(openWindow());
        // No retry comes due while the refusal is checked.
        view->sessionKeeping()->setRetryDelay(NoRetryMs);
        QVERIFY(showGroup(gid, layout));
        CameraLabel *tile = tileOf(layout);
        QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF808080u));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusVideo), waitMs);
        QVERIFY(service->send(
            0, {NdiSocketMessage(did, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(code))}));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), status, waitMs);
        QCOMPARE(stateOf(layout)->text(), text);
        QVERIFY(!stateOf(layout)->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!ndiHandler->getNDIObj(did), waitMs);
        QVERIFY(capture.contains(QStringLiteral("Get error from Lumavex ; did %1 ; error code %2 ; msg:  %3")
                                     .arg(did)
                                     .arg(code)
                                     .arg(name)));
        // A failure notice coming after it leaves the refusal on the tile: the
        // did has no receiver to fail any more. The handler has taken the
        // notice when the spy, connected after it, has.
        QSignalSpy notices(ndiHandler->commandSocket(), &NDIClientSocket::emitNDIErrorNotify);
        QVERIFY(service->send(0, {NdiSocketMessage(did, Control_NDIError_Notify,
                                                   NdiMessageBody::encodeNdiError(Frame_Type_None))}));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, waitMs);
        QCOMPARE(tile->status(), status);
        QCOMPARE(stateOf(layout)->text(), text);
        // The retry (one made due at once by a repeated report, which leaves
        // the tile as it is) starts the source again, and its video is shown.
        view->sessionKeeping()->setRetryDelay(0);
        view->handleNDIFailed(did, code);
        QCOMPARE(stateOf(layout)->text(), text);
        view->sessionKeeping()->setRetryDelay(NoRetryMs);
        QTRY_VERIFY_WITH_TIMEOUT(startRequests(did).size() >= 2, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusConnecting), waitMs);
        QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF808080u));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusVideo), waitMs);
        // Any other code is a plain failure.
        QVERIFY(service->send(0, {NdiSocketMessage(did, Control_NDIError_Notify,
                                                   NdiMessageBody::encodeNdiError(Frame_Type_None))}));
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusUnavailable), waitMs);
        QCOMPARE(stateOf(layout)->text(), QStringLiteral("Streaming Unavailable"));
    }

    void rtspCameraTurnsToNdi()
    {
        QVERIFY(startHandler(false));
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 82));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Both"), 82)}, &dids, QStringLiteral("both"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        QVERIFY(view->sessionByDeviceId(did));
        PTZDevice device = gridTile(0)->cameraItem()->device;
        device.streamStatus = DEVICE_STREAM_NDI;
        view->handleDeviceChangeByMask(device, 256);
        // The RTSP session goes; the NDI receiver starts with bandwidth "0".
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QVERIFY(!gridTile(0)->cameraItem()->isRtspStream);
        QVERIFY(ndiHandler->getNDIObj(did));
        QCOMPARE(gridTile(0)->status(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(startRequests(did), QStringList{startPayload(0, "Both", "127.0.0.83")},
                                  waitMs);
        QVERIFY(service->writeVideoFrame(did, 640, 360, 25, 0xFF10E010u));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        const QImage shown = gridTile(0)->frame();
        QCOMPARE(shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu, 0x10E010u);
        // Back to a plain stream: the receiver goes, a session comes.
        device.streamStatus = DEVICE_STREAM_ONLY;
        view->handleDeviceChangeByMask(device, 256);
        QCOMPARE(ndiHandler->getNDIObj(did), nullptr);
        QVERIFY(view->sessionByDeviceId(did));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const NdiSocketMessage &frame : service->frames(0))
                    if (frame.type == Control_Close_Request && frame.did == did)
                        return true;
                return false;
            }(),
            waitMs);
    }

    void linkReconnectRebuildsNonRtspTiles()
    {
        QVERIFY(startHandler(false));
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 84));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Rtsp"), 84)}, &dids, QStringLiteral("mixed"));
        const int source = addSource(QStringLiteral("Src"), QStringLiteral("127.0.0.86"));
        QVERIFY(gid > 0 && source > 0);
        const int mixed = rig->addGroup(QStringLiteral("mixed2"), {dids.first(), source});
        QVERIFY(openWindow());
        QVERIFY(showGroup(mixed, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        const int objId = view->sessionByDeviceId(dids.first())->objId();
        QVERIFY(ndiHandler->getNDIObj(source));
        // The link drops: the handler stops every receiver; then it comes back.
        ndiHandler->stopReceive();
        QCOMPARE(ndiHandler->getNDIObj(source), nullptr);
        emit ndiHandler->emitNDIReconnect();
        QVERIFY(ndiHandler->getNDIObj(source));
        QCOMPARE(gridTile(1)->status(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(startRequests(source).size(), 2, waitMs);
        // The RTSP camera's stream was not touched.
        QCOMPARE(view->sessionByDeviceId(dids.first())->objId(), objId);
        QCOMPARE(gridTile(0)->status(), 5);
        // A source-list change does the same; a source with a receiver is left alone.
        emit ndiHandler->emitUpdateDeviceList();
        emit ndiHandler->emitUpdateOneDevice(source, 1);
        QTest::qWait(300);
        QCOMPARE(startRequests(source).size(), 2);
        ndiHandler->stopReceive(source);
        emit ndiHandler->emitUpdateOneDevice(source, 0);
        QVERIFY(ndiHandler->getNDIObj(source));
        QTRY_COMPARE_WITH_TIMEOUT(startRequests(source).size(), 3, waitMs);
    }

    void streamInformationOfAReceiver()
    {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 1);
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Info"), QStringLiteral("127.0.0.87"));
        const int gid = rig->addGroup(QStringLiteral("info"), {did});
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
        QVERIFY(view->streamInfoTicker().isActive());
        // A steady source: a frame every 40 ms.
        QTimer feeder;
        quint32 colour = 0xFF000000u;
        connect(&feeder, &QTimer::timeout, this,
                [&] { service->writeVideoFrame(did, 352, 288, 25, colour++, true); });
        feeder.start(40);
        const QRegularExpression text(
            QStringLiteral("^\\[NDI\\] Info   \\[352 x 288\\] \\[fps-([1-9][0-9]*)\\]$"));
        QTRY_VERIFY_WITH_TIMEOUT(text.match(gridName(0)->text()).hasMatch(), waitMs);
        feeder.stop();
        QCOMPARE(view->buildStreamInfoText(gridTile(0)->cameraItem(), nullptr).left(20),
                 QStringLiteral("[NDI] Info   [352 x "));
    }

    void audioOfTheCurrentSourceOnly_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("routed");
        QTest::newRow("one camera: the shown source") << 0 << true;
        QTest::newRow("four: nothing selected") << 1 << false;
    }
    void audioOfTheCurrentSourceOnly()
    {
        QFETCH(int, layout);
        QFETCH(bool, routed);
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Loud"), QStringLiteral("127.0.0.88"));
        const int gid = rig->addGroup(QStringLiteral("loud"), {did});
        QVERIFY(openWindow());
        view->setMuteEnable(false);
        QVERIFY(showGroup(gid, layout));
        QVERIFY(ndiHandler->getNDIObj(did));
        QSignalSpy format(view, &StackedWidgetView::emitSetAudioFormat);
        QVERIFY(service->send(0, {NdiSocketMessage(did, Control_AudioInfo_Reply,
                                                   "{\"AudioNoChannel\":\"2\",\"AudioNoSample\":\"1024\","
                                                   "\"AudioSampleRate\":\"48000\"}")}));
        QTRY_COMPARE_WITH_TIMEOUT(ndiHandler->getNDIObj(did)->audioSampleRate.load(), 48000, waitMs);
        QTest::qWait(200);
        QCOMPARE(format.count(), routed ? 1 : 0);
        if (routed) {
            QCOMPARE(format.first(), (QVariantList{did, 48000, 2, 1024}));
            QTRY_VERIFY_WITH_TIMEOUT(audioPlayRequested(did), waitMs);
        }
    }

    // A click that selects a source's tile, or a double click that shows it
    // alone, routes that source's audio.
    void selectingASourceRoutesItsAudio_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("click") << false;
        QTest::newRow("double click") << true;
    }
    void selectingASourceRoutesItsAudio()
    {
        QFETCH(bool, doubleClick);
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Picked"), QStringLiteral("127.0.0.78"));
        const int gid = rig->addGroup(QStringLiteral("picked"), {did});
        QVERIFY(openWindow());
        view->setMuteEnable(false);
        QVERIFY(showGroup(gid, 1));
        QSignalSpy format(view, &StackedWidgetView::emitSetAudioFormat);
        QVERIFY(service->send(0, {NdiSocketMessage(did, Control_AudioInfo_Reply,
                                                   "{\"AudioNoChannel\":\"2\",\"AudioNoSample\":\"1024\","
                                                   "\"AudioSampleRate\":\"48000\"}")}));
        QTRY_COMPARE_WITH_TIMEOUT(ndiHandler->getNDIObj(did)->audioSampleRate.load(), 48000, waitMs);
        QTest::qWait(200);
        // Nothing selected yet: not heard.
        QCOMPARE(format.count(), 0);
        CameraItem *item = gridTile(0)->cameraItem();
        QVERIFY(item);
        if (doubleClick) {
            view->handleDeviceDoubleClicked(item);
        } else {
            // A tile with video takes a press.
            QVERIFY(service->writeVideoFrame(did, 320, 180, 30, 0xFF2060A0u));
            QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
            QTest::mousePress(gridTile(0), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            QCOMPARE(view->selectedCameraId(), did);
        }
        QTRY_VERIFY_WITH_TIMEOUT(format.count() >= 1, waitMs);
        QCOMPARE(format.last(), (QVariantList{did, 48000, 2, 1024}));
        QTRY_VERIFY_WITH_TIMEOUT(audioPlayRequested(did), waitMs);
    }

    // The audio format of a source that is not the current camera must not
    // take the output over from the selected one.
    void audioOfAnotherSourceLeavesTheOutput()
    {
        QVERIFY(startHandler(false));
        const int first = addSource(QStringLiteral("First"), QStringLiteral("127.0.0.76"));
        const int second = addSource(QStringLiteral("Second"), QStringLiteral("127.0.0.77"));
        const int gid = rig->addGroup(QStringLiteral("two"), {first, second});
        QVERIFY(openWindow());
        view->setMuteEnable(false);
        QVERIFY(showGroup(gid, 1));
        // The first is selected (as a click on a tile with video does).
        gridTile(0)->setSelectedStyle(true);
        QCOMPARE(view->selectedCameraId(), first);
        QSignalSpy format(view, &StackedWidgetView::emitSetAudioFormat);
        const QString info =
            QStringLiteral("{\"AudioNoChannel\":\"1\",\"AudioNoSample\":\"480\",\"AudioSampleRate\":\"%1\"}");
        QVERIFY(service->send(0, {NdiSocketMessage(second, Control_AudioInfo_Reply, info.arg(44100))}));
        QTRY_COMPARE_WITH_TIMEOUT(ndiHandler->getNDIObj(second)->audioSampleRate.load(), 44100, waitMs);
        QVERIFY(service->send(0, {NdiSocketMessage(first, Control_AudioInfo_Reply, info.arg(48000))}));
        QTRY_COMPARE_WITH_TIMEOUT(format.count(), 1, waitMs);
        QTest::qWait(200);
        QCOMPARE(format.count(), 1);
        QCOMPARE(format.first(), (QVariantList{first, 48000, 1, 480}));
    }

    // An NDI source's preset cruise runs while its receiver does and halts
    // when the receiver is stopped.
    void cruiseOfAnNdiSource()
    {
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Tour"), QStringLiteral("127.0.0.89"));
        const int gid = rig->addGroup(QStringLiteral("tour"), {did});
        PresetCruiseInfo record;
        record.did = did;
        record.cruise = QStringList{QStringLiteral("1@1"), QStringLiteral("2@1")};
        record.enable = true;
        QVERIFY(rig->model()->addPresetCruiseInfo(record));
        PresetCruiseHandler *cruise = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        cruise->setDwellUnitMs(50);
        QSignalSpy recalls(cruise, &PresetCruiseHandler::emitRecallPreset);
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QVERIFY(ndiHandler->getNDIObj(did));
        bool stepping = false;
        int step = 0;
        QTRY_VERIFY_WITH_TIMEOUT(cruise->getWorkerState(did, &step, &stepping) && stepping, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(recalls.count() >= 2, waitMs);
        QCOMPARE(recalls.first().at(1).toInt(), did);
        // A source list arriving from the link now would start the shown
        // tile's receiver, and so its cruise, again, as it should; this test
        // looks at the stop alone.
        QObject::disconnect(ndiHandler, &NDIHandler::emitUpdateDeviceList, view->ndiSource(), nullptr);
        ndiHandler->stopReceive(did);
        // Halted: no recall follows within many dwell times.
        QTest::qWait(100);
        const int recalled = recalls.count();
        QTest::qWait(600);
        QCOMPARE(recalls.count(), recalled);
        TemplateUtil<PresetCruiseHandler>::release(cruise);
    }

    // Starts for no tile, or for a tile whose camera was removed, and a
    // removed source's receiver: nothing is asked of the link.
    void startsForRemovedSources()
    {
        QVERIFY(startHandler(false));
        const int did = addSource(QStringLiteral("Gone"), QStringLiteral("127.0.0.79"));
        const int gid = rig->addGroup(QStringLiteral("gone"), {did});
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QVERIFY(ndiHandler->getNDIObj(did));
        CameraLabel *tile = gridTile(0);
        PTZDevice device = tile->cameraItem()->device;
        view->handleDeviceListChange(2, device);
        // The removed source's receiver is stopped, its tile empty.
        QCOMPARE(ndiHandler->getNDIObj(did), nullptr);
        QCOMPARE(tile->cameraItem(), nullptr);
        const int sent = capture.count(QStringLiteral("send ControlInitRequest"));
        view->startNDI(nullptr, gridState(0), 0);
        QVERIFY(capture.contains(QStringLiteral("2 StackedWidgetView::startNDI ; cameraLabel == nullptr")));
        view->startNDI(tile, gridState(0), 0);
        view->createNDIStreamByCameraLabel(tile, gridState(0), 0);
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::startNDI ; cameraLabel shows no camera of the view")));
        view->updateCameraViewById(did);
        emit ndiHandler->emitUpdateOneDevice(did, 1);
        QCOMPARE(capture.count(QStringLiteral("send ControlInitRequest")), sent);
        QCOMPARE(ndiHandler->getNDIObj(did), nullptr);
    }

    // ---- the real lumavex ----

    // Two sources of one host (one address, two ports) on two tiles, each its
    // own, asked for before the list is known; and a source whose sender stops
    // sending (code 1 after the capture time) comes back on its tile.
    void sourcesOfOneHostAndAStalledOneFromTheRealLumavex()
    {
        scenarioDir = std::make_unique<QTemporaryDir>();
        const QString scenario = scenarioDir->filePath(QStringLiteral("scenario.json"));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QJsonArray sources{
            QJsonObject{{"name", "HOST (ONE)"}, {"url", "127.0.0.92:5961"}, {"width", 640}, {"height", 360}},
            QJsonObject{{"name", "HOST (TWO)"}, {"url", "127.0.0.92:5962"}, {"width", 320}, {"height", 240}},
            QJsonObject{{"name", "BRAXEL (STALLS)"},
                        {"url", "127.0.0.93:5961"},
                        {"width", 160},
                        {"height", 120},
                        {"stallAfterMs", 1500}}};
        file.write(QJsonDocument(QJsonObject{{"sources", sources}}).toJson());
        file.close();
        qputenv("BRAXEL_NDI_SCENARIO", scenario.toUtf8());
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "findWait=300,capture=700,check=1500,checkPoll=100");
        QVERIFY(startHandler(true));
        const int one = addSource(QStringLiteral("HOST (ONE)"), QStringLiteral("127.0.0.92"));
        const int two = addSource(QStringLiteral("HOST (TWO)"), QStringLiteral("127.0.0.92"));
        const int stalls = addSource(QStringLiteral("BRAXEL (STALLS)"), QStringLiteral("127.0.0.93"));
        const int gid = rig->addGroup(QStringLiteral("host"), {two, one, stalls});
        QVERIFY(openWindow());
        view->sessionKeeping()->setRetryDelay(2000);
        QVERIFY(showGroup(gid, 1));
        const auto widthOf = [](int did) {
            NDIObj *receiver = ndiHandler->getNDIObj(did);
            return receiver ? receiver->width.load() : -1;
        };
        const auto tileOf = [this](int did) -> CameraLabel * {
            for (int k = 0; k < 4; ++k)
                if (gridTile(k)->cameraItem() && gridTile(k)->cameraItem()->device.did == did)
                    return gridTile(k);
            return nullptr;
        };
        QVERIFY(tileOf(one) && tileOf(two) && tileOf(stalls));
        QTRY_COMPARE_WITH_TIMEOUT(widthOf(two), 320, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(widthOf(one), 640, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tileOf(two)->status(), 5, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tileOf(one)->status(), 5, 20000);
        // The stalled source fails for want of frames and is asked for again.
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(
                QStringLiteral("StackedWidgetView::handleNDIFailed did = %1 ; code 1").arg(stalls)),
            20000);
        const QString started =
            QStringLiteral("StackedWidgetView::startNDI ; ndi index = %1 ; send ControlInitRequest");
        QTRY_VERIFY_WITH_TIMEOUT(capture.count(started.arg(stalls)) >= 2, 20000);
        // Its new receiver gets frames again.
        QTRY_COMPARE_WITH_TIMEOUT(widthOf(stalls), 160, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tileOf(stalls)->status(), 5, 20000);
        // The two of one host went on, each its own.
        QCOMPARE(capture.count(started.arg(one)), 1);
        QCOMPARE(capture.count(started.arg(two)), 1);
        QCOMPARE(widthOf(one), 640);
        QCOMPARE(widthOf(two), 320);
    }

    void sourceFromTheRealLumavex()
    {
        scenarioDir = std::make_unique<QTemporaryDir>();
        const QString scenario = scenarioDir->filePath(QStringLiteral("scenario.json"));
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QJsonArray sources{
            QJsonObject{
                {"name", "BRAXEL (STEADY)"}, {"url", "127.0.0.90:5961"}, {"width", 640}, {"height", 360}},
            QJsonObject{{"name", "BRAXEL (BREAKS)"},
                        {"url", "127.0.0.91:5961"},
                        {"width", 320},
                        {"height", 240},
                        {"errorAfterMs", 1500}}};
        file.write(QJsonDocument(QJsonObject{{"sources", sources}}).toJson());
        file.close();
        qputenv("BRAXEL_NDI_SCENARIO", scenario.toUtf8());
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        QVERIFY(startHandler(true));
        const int steady = addSource(QStringLiteral("Steady"), QStringLiteral("127.0.0.90"));
        const int breaks = addSource(QStringLiteral("Breaks"), QStringLiteral("127.0.0.91"));
        const int gid = rig->addGroup(QStringLiteral("real"), {steady, breaks});
        // The sources are listed before the view asks for them.
        QTRY_VERIFY_WITH_TIMEOUT(ndiHandler->getNDIDeviceMap().value(QStringLiteral("BRAXEL")).size() == 2,
                                 20000);
        QVERIFY(openWindow());
        view->sessionKeeping()->setRetryDelay(2000);
        QVERIFY(showGroup(gid, 1));
        QCOMPARE(gridTile(0)->status(), 2);
        QCOMPARE(gridTile(1)->status(), 2);
        // Frames of the steady source are painted at its size.
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            ndiHandler->getNDIObj(steady) && ndiHandler->getNDIObj(steady)->width.load() == 640, waitMs);
        const int painted = view->streams()->frameCounters().painted;
        QTRY_VERIFY_WITH_TIMEOUT(view->streams()->frameCounters().painted >= painted + 20, waitMs);
        // The breaking source fails: "Streaming Unavailable", then a new start.
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(QStringLiteral("StackedWidgetView::handleNDIFailed did = %1").arg(breaks)),
            20000);
        const QString started =
            QStringLiteral("StackedWidgetView::startNDI ; ndi index = %1 ; send ControlInitRequest");
        QTRY_COMPARE_WITH_TIMEOUT(capture.count(started.arg(breaks)), 2, 20000);
        // The steady one went on.
        QCOMPARE(capture.count(started.arg(steady)), 1);
        QCOMPARE(gridTile(0)->status(), 5);
    }
};

QTEST_MAIN(TstViewNdi)
#include "tst_viewndi.moc"
