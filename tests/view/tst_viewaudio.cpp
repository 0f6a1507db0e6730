// The current camera's audio in the view, against simulated cameras streaming
// a 440 Hz tone, played on the private PulseAudio server's null sink and
// recorded back from its monitor: nothing while unmuted without a selection,
// the selected tile's audio routed with its session's format and heard, the
// current device cleared when the tile is unselected (also while muted), a
// camera without audio silencing the one selected before, the one-camera
// layout's camera played, and the output rebuilt after it stopped with an
// error (a stalled stream runs it dry).

#include "AudioTestKit.h"
#include "StreamViewKit.h"
#include "ViewTestKit.h"

#include <AudioDeviceManager.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <RtspClientSession.h>
#include <SimCamera.h>
#include <TestLogCapture.h>

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {
constexpr int waitMs = 15000;
const QString mainSink = QStringLiteral("braxel_null");
} // namespace

class TstViewAudio : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<PulseRecorder> recorder;

    // What the sink played since the last clear holds the camera's tone.
    bool toneHeard()
    {
        return AudioTestKit::windowsWithTone(AudioTestKit::channel(recorder->data(), 1), 48000, 440, 4800,
                                             0.8) >= 5;
    }
    int queuedOf(int did) const
    {
        RtspClientSession *session = view->sessionByDeviceId(did);
        return session ? session->decodeCounters().audioBlocksQueued : -1;
    }
    // A group of cameras that stream (the first ones with audio), shown in the layout.
    QList<int> showCameras(CameraFleet &fleet, const QList<int> &indices, int withAudio, int layout,
                           const QJsonObject &extra = QJsonObject())
    {
        QList<CameraSpec> specs;
        for (int i = 0; i < indices.size(); ++i) {
            QJsonObject rtsp = extra;
            rtsp.insert(QStringLiteral("audio"), i < withAudio);
            if (!startStreamingCamera(fleet, indices.at(i), rtsp))
                return {};
            specs << specFor(QStringLiteral("Sound%1").arg(indices.at(i)), indices.at(i));
        }
        QList<int> dids;
        const int gid = addCameras(specs, &dids, QStringLiteral("sound%1").arg(indices.first()));
        if (gid < 0 || !openWindow() || !showGroup(gid, layout))
            return {};
        return dids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
        QVERIFY(initCase());
        // A new monitor stream takes the server a while to start: one for the run.
        recorder = std::make_unique<PulseRecorder>();
        QVERIFY(recorder->start(mainSink + QStringLiteral(".monitor")));
        QTRY_VERIFY_WITH_TIMEOUT(recorder->size() > 0, waitMs);
    }
    void init()
    {
        initTest(capture);
        recorder->clear();
    }
    void cleanup() { QVERIFY(cleanupTest(capture, QTest::currentTestFailed())); }
    void cleanupTestCase()
    {
        recorder.reset();
        cleanupCase();
        QVERIFY(AudioTestKit::settleBeforeExit());
    }

    void unmutedWithoutSelectionPlaysNothing()
    {
        CameraFleet fleet;
        const QList<int> dids = showCameras(fleet, {70, 71}, 2, 1);
        QCOMPARE(dids.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(1)->status(), 5, waitMs);
        QSignalSpy formats(view, &StackedWidgetView::emitSetAudioFormat);
        view->setMuteEnable(false);
        QVERIFY(view->audioDeviceManager()->isAudioOutputEnable());
        QVERIFY(capture.contains(
            QStringLiteral("4 StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 1")));
        QTest::qWait(1500);
        QCOMPARE(formats.count(), 0);
        QCOMPARE(view->audioDeviceManager()->getCurrentDevice(), -1);
        QCOMPARE(queuedOf(dids.at(0)), 0);
        QCOMPARE(queuedOf(dids.at(1)), 0);
        recorder->clear();
        QTest::qWait(1000);
        QVERIFY(!toneHeard());
    }

    void selectedTileIsRoutedAndUnselectingClearsIt()
    {
        CameraFleet fleet;
        const QList<int> dids = showCameras(fleet, {72, 73}, 2, 1);
        QCOMPARE(dids.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        view->setMuteEnable(false);
        RtspClientSession *session = view->sessionByDeviceId(dids.at(0));
        QTRY_VERIFY_WITH_TIMEOUT(session->audioSampleRate() > 0, waitMs);
        QSignalSpy formats(view, &StackedWidgetView::emitSetAudioFormat);
        QTest::mouseClick(gridTile(0), Qt::LeftButton);
        QVERIFY(gridTile(0)->isSelected());
        QCOMPARE(formats.count(), 1);
        const QList<QVariant> routed = formats.first();
        QCOMPARE(routed.at(0).toInt(), dids.at(0));
        QCOMPARE(routed.at(1).toInt(), session->audioSampleRate());
        QCOMPARE(routed.at(2).toInt(), session->audioChannels());
        QCOMPARE(routed.at(3).toInt(), session->audioFrameSize());
        QTRY_COMPARE_WITH_TIMEOUT(view->audioDeviceManager()->getCurrentDevice(), dids.at(0), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(queuedOf(dids.at(0)) >= 20, waitMs);
        QCOMPARE(queuedOf(dids.at(1)), 0);
        recorder->clear();
        QTRY_VERIFY_WITH_TIMEOUT(toneHeard(), waitMs);

        // Unselected: no camera is played any more (a single click, not a double).
        QTest::qWait(gridTile(0)->doubleClickInterval() + 100);
        QTest::mouseClick(gridTile(0), Qt::LeftButton);
        QVERIFY(!gridTile(0)->isSelected());
        QCOMPARE(view->audioDeviceManager()->getCurrentDevice(), -1);
        const int queued = queuedOf(dids.at(0));
        QTest::qWait(1000);
        QVERIFY(queuedOf(dids.at(0)) <= queued + 1);

        // Muted: a selection routes nothing, an unselection still clears the device.
        view->setMuteEnable(true);
        const int routedBefore = formats.count();
        QTest::mouseClick(gridTile(1), Qt::LeftButton);
        // The first camera may be routed again meanwhile (its session
        // reopened on a busy machine); the muted selection never is.
        for (int i = routedBefore; i < formats.count(); ++i)
            QVERIFY(formats.at(i).at(0).toInt() != dids.at(1));
        view->audioDeviceManager()->setCurrentDevice(dids.at(1));
        // A second click within the double-click window would open the full view.
        QTest::qWait(gridTile(1)->doubleClickInterval() + 100);
        QTest::mouseClick(gridTile(1), Qt::LeftButton);
        QVERIFY(!gridTile(1)->isSelected());
        QCOMPARE(view->audioDeviceManager()->getCurrentDevice(), -1);
    }

    void cameraWithoutAudioSilencesThePreviousOne()
    {
        CameraFleet fleet;
        const QList<int> dids = showCameras(fleet, {74, 75}, 1, 1);
        QCOMPARE(dids.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(1)->status(), 5, waitMs);
        view->setMuteEnable(false);
        QTRY_VERIFY_WITH_TIMEOUT(view->sessionByDeviceId(dids.at(0))->audioSampleRate() > 0, waitMs);
        QTest::mouseClick(gridTile(0), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(queuedOf(dids.at(0)) >= 10, waitMs);
        // The other tile, as the main page selects it (only it stays selected).
        QSignalSpy formats(view, &StackedWidgetView::emitSetAudioFormat);
        QTest::mouseClick(gridTile(1), Qt::LeftButton);
        view->selectOnlyDevice(dids.at(1));
        QCOMPARE(view->selectedCameraId(), dids.at(1));
        QCOMPARE(formats.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(view->audioDeviceManager()->getCurrentDevice(), dids.at(1), waitMs);
        const int queued = queuedOf(dids.at(0));
        QTest::qWait(1000);
        QVERIFY(queuedOf(dids.at(0)) <= queued + 1);
        recorder->clear();
        QTest::qWait(1500);
        QVERIFY(!toneHeard());
    }

    void oneCameraLayoutPlaysTheShownCamera()
    {
        CameraFleet fleet;
        QList<CameraSpec> specs;
        QVERIFY(startStreamingCamera(fleet, 76, QJsonObject{{"audio", true}}));
        QList<int> dids;
        const int gid = addCameras({specFor(QStringLiteral("Single"), 76)}, &dids, QStringLiteral("single"));
        QVERIFY(openWindow());
        QSignalSpy formats(view, &StackedWidgetView::emitSetAudioFormat);
        view->setMuteEnable(false);
        QVERIFY(showGroup(gid, 0));
        QTRY_COMPARE_WITH_TIMEOUT(formats.count(), 1, waitMs);
        RtspClientSession *session = view->sessionByDeviceId(dids.first());
        QCOMPARE(formats.first().at(0).toInt(), dids.first());
        QCOMPARE(formats.first().at(1).toInt(), session->audioSampleRate());
        QTRY_VERIFY_WITH_TIMEOUT(queuedOf(dids.first()) >= 20, waitMs);
        recorder->clear();
        QTRY_VERIFY_WITH_TIMEOUT(toneHeard(), waitMs);
        // Muted: whatever arrives is dropped.
        view->setMuteEnable(true);
        QVERIFY(!view->audioDeviceManager()->isAudioOutputEnable());
        QVERIFY(capture.contains(
            QStringLiteral("4 StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 0")));
    }

    void outputStoppedByAnErrorIsRoutedAgain()
    {
        // The stream stalls: the output runs dry, goes idle with an underrun
        // and is stopped; the view mutes and unmutes to route the camera again.
        RtspClientSession::setDefaultTiming(quickTiming(8000));
        CameraFleet fleet;
        const QList<int> dids = showCameras(fleet, {77}, 1, 1, QJsonObject{{"stallAfter", 3.0}});
        QCOMPARE(dids.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(gridTile(0)->status(), 5, waitMs);
        view->setMuteEnable(false);
        QTRY_VERIFY_WITH_TIMEOUT(view->sessionByDeviceId(dids.first())->audioSampleRate() > 0, waitMs);
        QSignalSpy formats(view, &StackedWidgetView::emitSetAudioFormat);
        QTest::mouseClick(gridTile(0), Qt::LeftButton);
        QCOMPARE(formats.count(), 1);
        AudioDeviceManager *manager = view->audioDeviceManager();
        QTRY_VERIFY_WITH_TIMEOUT(manager->outputStarts() >= 1, waitMs);
        capture.clear();
        QTRY_COMPARE_WITH_TIMEOUT(formats.count(), 2, waitMs);
        QCOMPARE(formats.last().at(0).toInt(), dids.first());
        QCOMPARE(manager->getLastError(), 0);
        QVERIFY(manager->isAudioOutputEnable());
        QVERIFY(capture.contains(
            QStringLiteral("StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable 0")));
        // A device change goes to the manager.
        view->handleWMDeviceChange(0, 0);
        QVERIFY(capture.contains(QStringLiteral("7 StackedWidgetView::handleWMDeviceChange")));
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("4 AudioDeviceManager::handleDeviceChange")),
                                 waitMs);
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewAudio test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewaudio.moc"
