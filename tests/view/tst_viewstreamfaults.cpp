// Stream faults in the view against simulated cameras: a stall, a closed
// connection, a size change, a refused account and a wrong address each show
// "Streaming Unavailable", let the session go and try again after the retry
// delay while the camera is still on the page; after log-out began a failure
// changes nothing on screen.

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

#include <algorithm>
#include <map>
#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {

constexpr int waitMs = 15000;

} // namespace

class TstViewStreamFaults : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup() { QVERIFY(cleanupTest(capture, QTest::currentTestFailed())); }
    void cleanupTestCase() { cleanupCase(); }

    // ---- failures ----

    void faultsShowUnavailableAndRetry_data()
    {
        QTest::addColumn<QJsonObject>("rtsp");
        QTest::addColumn<bool>("cameraRuns");
        QTest::addColumn<bool>("videoFirst");
        QTest::addColumn<QString>("code");
        QTest::newRow("stall") << QJsonObject{{"stallAfter", 1.5}} << true << true << "ResposeTimeout";
        QTest::newRow("close") << QJsonObject{{"closeAfter", 1.5}} << true << true << "ResposeTimeout";
        QTest::newRow("size change") << QJsonObject{{"sizeChangeAfter", 1.5}} << true << true
                                     << "VideoSizeChange";
        QTest::newRow("401") << QJsonObject{{"refuseCredentials", true}} << true << false << "InitialFail";
        QTest::newRow("wrong address") << QJsonObject() << false << false << "InitialFail";
    }
    void faultsShowUnavailableAndRetry()
    {
        QFETCH(QJsonObject, rtsp);
        QFETCH(bool, cameraRuns);
        QFETCH(bool, videoFirst);
        QFETCH(QString, code);
        const int index = 27;
        CameraFleet fleet;
        if (cameraRuns)
            QVERIFY(startStreamingCamera(fleet, index, rtsp));
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Faulty"), index)}, &dids, QStringLiteral("faulty"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        RtspClientSession *first = view->sessionByDeviceId(did);
        QVERIFY(first);
        const int firstObjId = first->objId();
        if (videoFirst)
            QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        // The fault: "Streaming Unavailable" and the session let go.
        const QString failed =
            QStringLiteral("2 StackedWidgetView::handleRtspFailed deviceIdx = %1 errorCode = %2")
                .arg(did)
                .arg(code);
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(failed), waitMs);
        QCOMPARE(gridTile(0)->status(), 1);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Streaming Unavailable"));
        QVERIFY(!gridState(0)->isHidden());
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        // The retry finds a camera that accepts and never answers: it stays
        // "Connecting..." with a new session.
        fleet.stopAll();
        RtspTestKit::TcpPeer silent(RtspTestKit::TcpPeer::Silent);
        QVERIFY(silent.listenOn(QStringLiteral("127.0.0.%1").arg(index + 1), 554));
        QTRY_VERIFY_WITH_TIMEOUT(view->sessionByDeviceId(did), waitMs);
        QVERIFY(view->sessionByDeviceId(did)->objId() != firstObjId);
        QCOMPARE(gridTile(0)->status(), 2);
        QCOMPARE(gridState(0)->text(), QStringLiteral("Connecting..."));
        QTRY_COMPARE_WITH_TIMEOUT(silent.connections(), 1, waitMs);
        QCOMPARE(capture.count(failed), 1);
    }

    void retryOfACameraThatLeftThePage()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 28, QJsonObject{{"stallAfter", 1.0}}));
        QList<int> dids;
        QList<CameraSpec> specs{specFor(QStringLiteral("Leaving"), 28)};
        for (int i = 0; i < 4; ++i)
            specs << specFor(QStringLiteral("Other%1").arg(i), 29 + i);
        const int gid = addCameras(specs, &dids, QStringLiteral("leaving"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QSignalSpy retries(view->sessionKeeping(), &ViewSessionKeeper::retryDue);
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(
                QStringLiteral("handleRtspFailed deviceIdx = %1 errorCode = ResposeTimeout").arg(did)),
            waitMs);
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 1);
        // The view handles the notice before the spy sees it. The other
        // cameras have no stream and are retried too.
        const auto retried = [&retries, did] {
            return std::any_of(retries.cbegin(), retries.cend(),
                               [did](const QList<QVariant> &args) { return args.first().toInt() == did; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(retried(), waitMs);
        // The retry ran and found the camera gone from the page.
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QCOMPARE(gridTile(0)->cameraItem()->device.did, dids.last());
    }

    void retryDueAfterLogoutBeganStartsNothing()
    {
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Gone"), 44)}, &dids, QStringLiteral("gone"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        // Nothing answers: the failure is shown and a retry is due.
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 1, waitMs);
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QSignalSpy retries(view->sessionKeeping(), &ViewSessionKeeper::retryDue);
        view->releaseAllForLogout();
        waitPastRetryDelay();
        QVERIFY(retries.isEmpty());
        QVERIFY(capture.contains(
            QStringLiteral("handleRtspFailed deviceIdx = %1 errorCode = InitialFail").arg(did)));
        QCOMPARE(view->sessionByDeviceId(did), nullptr);
        QCOMPARE(gridTile(0)->status(), 1);
    }

    void failureAfterLogoutBeganChangesNothing()
    {
        CameraFleet fleet;
        QVERIFY(startStreamingCamera(fleet, 33, QJsonObject{{"stallAfter", 1.5}}));
        QList<int> dids;
        const int gid =
            addCameras({specFor(QStringLiteral("Closing"), 33)}, &dids, QStringLiteral("closing"));
        QVERIFY(openWindow());
        QVERIFY(showGroup(gid, 1));
        const int did = dids.first();
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(did);
        const qint64 picture = gridTile(0)->frame().cacheKey();
        // Log-out begins; the stream then stalls and the session reports it.
        view->sessionKeeping()->setClosing(true);
        const int painted = view->streams()->frameCounters().painted;
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(
                QStringLiteral(
                    "2 StackedWidgetView::handleRtspFailed ready to close , return, deviceIdx = %1")
                    .arg(did)),
            waitMs);
        waitPastRetryDelay();
        QCOMPARE(gridTile(0)->status(), 5);
        QVERIFY(gridState(0)->isHidden());
        QCOMPARE(gridTile(0)->frame().cacheKey(), picture);
        QCOMPARE(view->streams()->frameCounters().painted, painted);
        QCOMPARE(view->sessionByDeviceId(did), session);
        // The log-out lets every session go, also a recording one.
        view->releaseAllForLogout();
        QVERIFY(view->sessionKeeping()->isClosing());
        QVERIFY(view->streams()->sessions().isEmpty());
        QVERIFY(waitForReleases());
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewStreamFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewstreamfaults.moc"
