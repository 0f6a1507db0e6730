// Sessions kept and let go by the view against simulated cameras: a recorded
// camera keeps its session across page turns and layout changes (recording
// only while not shown), recording alone makes and ends sessions, sixteen
// sessions are let go at once without the GUI thread waiting for any (one of
// them held in a blocking open), and the view's destruction hands its last
// sessions to the release thread, which then ends.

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
#include <ViewSessionKeeper.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <map>
#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {

constexpr int waitMs = 15000;

qint64 monotonicNs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

} // namespace

class TstViewStreamRelease : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup() { QVERIFY(cleanupTest(capture, QTest::currentTestFailed())); }
    void cleanupTestCase() { cleanupCase(); }

    // ---- recording ----

    void recordingCameraKeepsItsSessionAcrossPages()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 34, QJsonObject{{"audio", true}}));
        QVERIFY(startStreamingCamera(fleet, 35));
        QList<int> dids;
        QList<CameraSpec> specs{specFor(QStringLiteral("Plain"), 35), specFor(QStringLiteral("Two"), 36),
                                specFor(QStringLiteral("Recorded"), 34)};
        for (int i = 0; i < 3; ++i)
            specs << specFor(QStringLiteral("Later%1").arg(i), 37 + i);
        const int gid = addCameras(specs, &dids, QStringLiteral("recorded"));
        QVERIFY(openWindow());
        const int recorded = dids.at(2);
        QVERIFY(enableRecording(recorded));
        QVERIFY(showGroup(gid, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(2)->status(), 5, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(recorded);
        const int objId = session->objId();
        const int plainObjId = view->sessionByDeviceId(dids.at(0))->objId();
        emit handler->emitActionRecordingFile(recorded, ActionRecording::start);
        QTRY_VERIFY_WITH_TIMEOUT(view->hasRecordingSession(recorded), waitMs);
        // "[Rec] " in red on its name.
        QTRY_COMPARE_WITH_TIMEOUT(gridName(2)->text(), QStringLiteral("[Rec] Recorded"), waitMs);
        QCOMPARE(gridName(2)->styleSheet(), QStringLiteral("color:#FF0000;background-color: #282828;"));
        QCOMPARE(gridName(0)->text(), QStringLiteral("Plain"));

        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 1);
        // Kept, recording only; the other camera's session is let go.
        QCOMPARE(view->sessionByDeviceId(recorded), session);
        QCOMPARE(session->streamMode(), 5);
        QVERIFY(session->isRecording());
        QCOMPARE(view->sessionByDeviceId(dids.at(0)), nullptr);
        for (int k = 0; k < 2; ++k)
            QVERIFY(gridTile(k)->cameraItem()->device.did != recorded);
        const int painted = view->streams()->frameCounters().painted;
        QTest::qWait(1500);
        QCOMPARE(view->streams()->frameCounters().painted, painted);
        QVERIFY(session->isRecording());

        view->showPreviousCameraPage();
        QCOMPARE(view->cameraPage(), 0);
        // Reused in the layout's mode; the others get new sessions.
        QCOMPARE(view->sessionByDeviceId(recorded), session);
        QCOMPARE(session->objId(), objId);
        QCOMPARE(session->streamMode(), 1);
        QVERIFY(view->sessionByDeviceId(dids.at(0))->objId() != plainObjId);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(2)->status(), 5, waitMs);
        QVERIFY(view->streams()->frameCounters().painted > painted);
        QCOMPARE(gridName(2)->text(), QStringLiteral("[Rec] Recorded"));

        // A layout change keeps it too; stop ends the recording, the session stays shown.
        view->setViewPage(2);
        QCOMPARE(view->sessionByDeviceId(recorded), session);
        QCOMPARE(session->streamMode(), 2);
        emit handler->emitActionRecordingFile(recorded, ActionRecording::stop);
        QTRY_VERIFY_WITH_TIMEOUT(!session->isRecording(), waitMs);
        QCOMPARE(view->sessionByDeviceId(recorded), session);
        QTRY_COMPARE_WITH_TIMEOUT(gridName(2)->text(), QStringLiteral("Recorded"), waitMs);
        QCOMPARE(gridName(2)->styleSheet(), QStringLiteral("color:#FFFFFF;background-color: #282828;"));
    }

    void recordingStartForAnUnshownCamera_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("session");
        QTest::newRow("streamType 1") << int(DEVICE_STREAM_ONLY) << true;
        QTest::newRow("streamType 3") << int(DEVICE_STREAM_USB) << true;
        QTest::newRow("streamType 4 (NDI)") << int(DEVICE_STREAM_NDI) << false;
    }
    void recordingStartForAnUnshownCamera()
    {
        QFETCH(int, streamType);
        QFETCH(bool, session);
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 40));
        QList<int> shownDids;
        const int gid = addCameras({specFor(QStringLiteral("Shown%1").arg(streamType), 41)}, &shownDids,
                                   QStringLiteral("shown%1").arg(streamType));
        CameraSpec spec = specFor(QStringLiteral("Unshown%1").arg(streamType), 40);
        spec.streamType = streamType;
        const int did = rig->addCamera(spec);
        QVERIFY(did > 0);
        QVERIFY(openWindow());
        QVERIFY(enableRecording(did));
        QVERIFY(showGroup(gid, 1));
        emit handler->emitActionRecordingFile(did, ActionRecording::start);
        RtspClientSession *made = view->sessionByDeviceId(did);
        QCOMPARE(made != nullptr, session);
        if (!session)
            return;
        QCOMPARE(made->streamMode(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(made->isRecording(), waitMs);
        QCOMPARE(made->decodeCounters().framesDecoded, 0);
        QCOMPARE(view->streams()->frameCounters().painted, 0);
        // A restart is passed on; a stop lets the recording-only session go.
        emit handler->emitActionRecordingFile(did, ActionRecording::restart);
        QTRY_VERIFY_WITH_TIMEOUT(made->recordingCounters().filesBegun >= 2, waitMs);
        QSignalSpy deleted(view->streams()->releaseThread(), &FreeRtspResourceThread::sessionDeleted);
        emit handler->emitActionRecordingFile(did, ActionRecording::stop);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, waitMs);
        QCOMPARE(deleted.first().at(0).toInt(), did);
        QVERIFY(waitForReleases());
        // Once log-out began, a start makes no session.
        view->sessionKeeping()->setClosing(true);
        emit handler->emitActionRecordingFile(did, ActionRecording::start);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
    }

    // ---- letting sessions go ----

    void releasingSixteenSessionsWaitsForNone()
    {
        // 15 streaming cameras and one peer that accepts and never answers,
        // holding its session in a blocking open.
        CameraFleet fleet;
        QList<CameraSpec> specs;
        for (int i = 0; i < 15; ++i) {
            QVERIFY(startStreamingCamera(fleet, 50 + i));
            specs << specFor(QStringLiteral("S%1").arg(i), 50 + i);
        }
        specs << specFor(QStringLiteral("Silent"), 65);
        RtspTestKit::TcpPeer silent(RtspTestKit::TcpPeer::Silent);
        QVERIFY(silent.listenOn(QStringLiteral("127.0.0.66"), 554));
        QList<int> dids;
        const int gid = addCameras(specs, &dids, QStringLiteral("sixteen"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 2));
        QCOMPARE(view->streams()->sessions().size(), 16);
        for (int k = 0; k < 15; ++k)
            QTRY_COMPARE_WITH_TIMEOUT(gridTile(k)->status(), 5, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, waitMs);
        RtspClientSession *held = view->sessionByDeviceId(dids.last());
        QVERIFY(held->isRunning());
        QCOMPARE(gridTile(15)->status(), 2);

        // When each session's thread ends, and on which thread each is deleted.
        QMutex mutex;
        std::map<int, qint64> endedAt;
        for (RtspClientSession *session : view->streams()->sessions()) {
            const int did = session->did();
            connect(
                session, &QThread::finished, this,
                [&mutex, &endedAt, did] {
                    QMutexLocker lock(&mutex);
                    endedAt[did] = monotonicNs();
                },
                Qt::DirectConnection);
        }
        FreeRtspResourceThread *releaser = view->streams()->releaseThread();
        QList<QThread *> deletedOn;
        QList<int> deletedDids;
        connect(
            releaser, &FreeRtspResourceThread::sessionDeleted, this,
            [&mutex, &deletedOn, &deletedDids](int did, int) {
                QMutexLocker lock(&mutex);
                deletedOn << QThread::currentThread();
                deletedDids << did;
            },
            Qt::DirectConnection);
        // A camera killed while the sessions are let go.
        fleet.start(50)->stop();
        view->releaseRtspStream();
        const qint64 returnedAt = monotonicNs();
        {
            QMutexLocker lock(&mutex);
            // The held session's thread had not ended when the call returned.
            QVERIFY(endedAt.count(dids.last()) == 0 || endedAt[dids.last()] > returnedAt);
        }
        QVERIFY(view->streams()->sessions().isEmpty());
        QVERIFY(waitForReleases());
        // The release thread counts a session gone just before it tells of it.
        QTRY_VERIFY_WITH_TIMEOUT(([&mutex, &deletedDids] {
                                     QMutexLocker lock(&mutex);
                                     return deletedDids.size() == 16;
                                 }()),
                                 waitMs);
        QMutexLocker lock(&mutex);
        QCOMPARE(deletedDids.size(), 16);
        for (QThread *thread : qAsConst(deletedOn))
            QCOMPARE(thread, static_cast<QThread *>(releaser));
        QCOMPARE(int(endedAt.size()), 16);
        QCOMPARE(releaser->pendingCount(), 0);
        QVERIFY(releaser->isRunning());
        QVERIFY(!capture.contains(QStringLiteral("terminate")));
        QVERIFY(!capture.contains(QStringLiteral("left to end")));
    }

    void destructionHandsTheLastSessionsOver()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 67));
        QVERIFY(startStreamingCamera(fleet, 68));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("D1"), 67), specFor(QStringLiteral("D2"), 68)},
                                   &dids, QStringLiteral("destroyed"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(1)->status(), 5, waitMs);
        QPointer<FreeRtspResourceThread> releaser = view->streams()->releaseThread();
        QSignalSpy deleted(releaser.data(), &FreeRtspResourceThread::sessionDeleted);
        TemplateUtil<RecordingFileHandler>::release(handler);
        handler = nullptr;
        window.reset();
        view = nullptr;
        // Handed over, deleted there; the thread then ends and goes.
        QVERIFY(waitForReleases());
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 2, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(releaser.isNull(), waitMs);
        QVERIFY(capture.contains(QStringLiteral("FreeRtspResourceThread::run ; exit elapsed time")));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewStreamRelease test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewstreamrelease.moc"
