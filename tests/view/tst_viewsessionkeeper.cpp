// The view's session keeper without any widget, against simulated cameras
// and the data model: a session made once per camera and reused, a failure
// shown, the session let go and the camera built again after the retry delay,
// a report from a session let go since ignored, a recorded camera kept by a
// recording-only session, the recording actions by stream type, and nothing
// started once log-out began.

#include "StreamViewKit.h"
#include "ViewTestKit.h"

#include <ActionRecording.h>
#include <FreeRtspResourceThread.h>
#include <RecordingFileHandler.h>
#include <RtspClientSession.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <ViewSessionKeeper.h>
#include <ViewStreamBook.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {
// Upper limit in milliseconds for the QTRY waits. They return as soon as their condition holds, so
// a passing run seldom comes near it.
constexpr int waitMs = 15000;
} // namespace

// Each test calls streamingCamera() first, which fills book and keeper, and cleanup() drops both
// again, so no session carries over between tests. QObject has to stay the first base class, since
// moc requires it.
class TstViewSessionKeeper : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    // Declared before keeper because the keeper is given this object as a raw pointer. Members are
    // destroyed in reverse order, so the keeper goes first.
    std::unique_ptr<ViewStreamBook> book;
    std::unique_ptr<ViewSessionKeeper> keeper;

    // A streaming camera of the simulator stored in the model, then the
    // keeper (the recording handler reads the cameras when it is made); its
    // did or -1.
    int streamingCamera(CameraFleet &fleet, int simIndex, int streamType = DEVICE_STREAM_ONLY)
    {
        // On this early return book and keeper are still null, so a test must check did > 0 before
        // it touches either.
        if (!startStreamingCamera(fleet, simIndex))
            return -1;
        CameraSpec spec = specFor(QStringLiteral("Kept%1").arg(simIndex), simIndex);
        spec.streamType = streamType;
        const int did = rig->addCamera(spec);
        handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        book = std::make_unique<ViewStreamBook>(nullptr);
        keeper = std::make_unique<ViewSessionKeeper>(book.get(), rig->model(), handler);
        // Short, so that a retry falls well within waitMs. The 600 ms wait in
        // reportOfASessionLetGoIsIgnored() is matched to this value, so raise both together.
        keeper->setRetryDelay(300);
        // Failures that a real session reports through the book take the same path as the
        // handleFailure() calls the tests make by hand.
        connect(book.get(), &ViewStreamBook::sessionFailed, keeper.get(), &ViewSessionKeeper::handleFailure);
        return did;
    }
    QString urlOf(int did) const
    {
        PTZDevice device;
        // An unknown did gives an empty string.
        return rig->model()->getPTZDeviceData(did, device) ? ViewStreamBook::rtspUrl(device) : QString();
    }

private slots:
    void initTestCase()
    {
        capture.attach();
        QVERIFY(initCase());
    }
    void init() { initTest(capture); }
    void cleanup()
    {
        // Keeper before book, as the keeper works on the book's sessions. The test's own fleet and
        // spies are locals and are already gone here.
        keeper.reset();
        book.reset();
        QVERIFY(cleanupTest(capture, QTest::currentTestFailed()));
    }
    void cleanupTestCase()
    {
        cleanupCase();
        capture.detach();
    }

    void failureLetsGoAndRetriesAfterTheDelay_data()
    {
        QTest::addColumn<bool>("fromSession");
        // The flag picks the sender passed to handleFailure(): the live session, or null, where
        // the did alone names the camera. Both must end the same way.
        QTest::newRow("reported by the session") << true;
        QTest::newRow("reported for the camera") << false;
    }
    void failureLetsGoAndRetriesAfterTheDelay()
    {
        QFETCH(bool, fromSession);
        CameraFleet fleet;
        const int did = streamingCamera(fleet, 50);
        QVERIFY(did > 0);
        QSignalSpy opening(keeper.get(), &ViewSessionKeeper::aboutToOpen);
        QSignalSpy opened(keeper.get(), &ViewSessionKeeper::sessionOpened);
        RtspClientSession *session = keeper->open(did, urlOf(did), 1);
        QVERIFY(session);
        // Asking again with mode 2 returns the same session still in mode 1, and both spies stay
        // at one signal.
        QCOMPARE(keeper->open(did, urlOf(did), 2), session);
        QCOMPARE(session->streamMode(), 1);
        QCOMPARE(opening.count(), 1);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).toInt(), did);

        QSignalSpy failed(keeper.get(), &ViewSessionKeeper::sessionFailed);
        QSignalSpy due(keeper.get(), &ViewSessionKeeper::retryDue);
        QSignalSpy deleted(book->releaseThread(), &FreeRtspResourceThread::sessionDeleted);
        keeper->handleFailure(fromSession ? session : nullptr, did, RtspClientSession::ResposeTimeout);
        QVERIFY(capture.contains(
            QStringLiteral("2 StackedWidgetView::handleRtspFailed deviceIdx = %1 errorCode = ResposeTimeout")
                .arg(did)));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toInt(), did);
        // Checked without waiting: the session leaves the book inside handleFailure(), while the
        // retry has not been signalled yet.
        QCOMPARE(book->sessionByDeviceId(did), nullptr);
        QCOMPARE(due.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(due.count(), 1, waitMs);
        QCOMPARE(due.first().at(0).toInt(), did);
        // Not recorded: the retry leaves building the tile to the view.
        QCOMPARE(book->sessionByDeviceId(did), nullptr);
        // Leaving the book and being deleted are separate steps. The deletion is reported by the
        // release thread, so it has to be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, waitMs);
    }

    void reportOfASessionLetGoIsIgnored()
    {
        CameraFleet fleet;
        const int did = streamingCamera(fleet, 51);
        QVERIFY(did > 0);
        RtspClientSession *session = keeper->open(did, urlOf(did), 1);
        QVERIFY(session);
        QSignalSpy failed(keeper.get(), &ViewSessionKeeper::sessionFailed);
        QSignalSpy due(keeper.get(), &ViewSessionKeeper::retryDue);
        // Any sender that is not a listed session, as a session let go is.
        QObject released;
        keeper->handleFailure(&released, did, RtspClientSession::InitialFail);
        QVERIFY(capture.contains(QStringLiteral(
            "4 StackedWidgetView::handleRtspFailed deviceIdx = %1 from a released session , ignored").arg(did)));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(book->sessionByDeviceId(did), session);
        // qWait() keeps the event loop running, so a retry timer started by mistake would fire
        // here and be counted.
        QTest::qWait(600);
        QCOMPARE(due.count(), 0);
    }

    void recordedCameraIsRetriedRecordingOnly()
    {
        CameraFleet fleet;
        const int did = streamingCamera(fleet, 52);
        QVERIFY(did > 0);
        QVERIFY(enableRecording(did));
        QSignalSpy due(keeper.get(), &ViewSessionKeeper::retryDue);
        // Checks the order inside retry(): the session must already be in the book when retryDue
        // is emitted. The spy was connected earlier, so due.last() already holds this signal when
        // the lambda runs.
        connect(keeper.get(), &ViewSessionKeeper::retryDue, this,
                [this, &due] { QVERIFY(book->sessionByDeviceId(due.last().at(0).toInt())); });
        keeper->retry(did);
        // Calling retry() directly skips the delay, so the signal is there on return.
        QCOMPARE(due.count(), 1);
        RtspClientSession *session = book->sessionByDeviceId(did);
        QVERIFY(session);
        QCOMPARE(session->streamMode(), ViewStreamBook::RecordingOnlyMode);
    }

    void recordingActions_data()
    {
        QTest::addColumn<int>("streamType");
        QTest::addColumn<bool>("session");
        QTest::newRow("streamType 1") << int(DEVICE_STREAM_ONLY) << true;
        QTest::newRow("streamType 3") << int(DEVICE_STREAM_USB) << true;
        // For this stream type a start must leave the book without a session, and the test ends
        // after that check.
        QTest::newRow("streamType 4 (NDI)") << int(DEVICE_STREAM_NDI) << false;
    }
    void recordingActions()
    {
        QFETCH(int, streamType);
        QFETCH(bool, session);
        CameraFleet fleet;
        const int did = streamingCamera(fleet, 53, streamType);
        QVERIFY(did > 0);
        QVERIFY(enableRecording(did));
        keeper->handleRecordingAction(did, ActionRecording::start);
        RtspClientSession *made = book->sessionByDeviceId(did);
        QCOMPARE(made != nullptr, session);
        if (!session)
            return;
        QCOMPARE(made->streamMode(), ViewStreamBook::RecordingOnlyMode);
        QTRY_VERIFY_WITH_TIMEOUT(made->isRecording(), waitMs);
        keeper->handleRecordingAction(did, ActionRecording::restart);
        // The start accounts for the first file and the restart for the second, hence at least 2.
        QTRY_VERIFY_WITH_TIMEOUT(made->recordingCounters().filesBegun >= 2, waitMs);
        // A stop lets the recording-only session go; the view is told it was recording.
        QSignalSpy releasedRecording(keeper.get(), &ViewSessionKeeper::recordingSessionReleased);
        keeper->handleRecordingAction(did, ActionRecording::stop);
        // The stop takes effect before the call returns. From here on made must not be used.
        QCOMPARE(book->sessionByDeviceId(did), nullptr);
        QCOMPARE(releasedRecording.count(), 1);
    }

    void nothingStartsOnceClosing()
    {
        CameraFleet fleet;
        const int did = streamingCamera(fleet, 54);
        QVERIFY(did > 0);
        QVERIFY(enableRecording(did));
        RtspClientSession *shown = keeper->open(did, urlOf(did), 1);
        QVERIFY(shown);
        keeper->setClosing(true);
        QVERIFY(keeper->isClosing());
        QSignalSpy failed(keeper.get(), &ViewSessionKeeper::sessionFailed);
        QSignalSpy due(keeper.get(), &ViewSessionKeeper::retryDue);
        // The sender is a listed session, so it is the closing flag that stops the handling: no
        // failure is signalled and the session stays in the book.
        keeper->handleFailure(shown, did, RtspClientSession::InitialFail);
        QVERIFY(capture.contains(
            QStringLiteral("2 StackedWidgetView::handleRtspFailed ready to close , return, deviceIdx = %1").arg(did)));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(book->sessionByDeviceId(did), shown);
        // Closing, every session goes.
        keeper->releaseAll();
        QCOMPARE(book->sessions().size(), 0);
        // Recording is enabled for this camera, so without the closing flag both retry() and the
        // start action would make a recording-only session, as the tests above show.
        keeper->retry(did);
        keeper->handleRecordingAction(did, ActionRecording::start);
        QCOMPARE(due.count(), 0);
        QCOMPARE(book->sessions().size(), 0);
    }
};

// Supplies main() with an application object and event loop, which the timers and queued signals
// need. The moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstViewSessionKeeper)
#include "tst_viewsessionkeeper.moc"
