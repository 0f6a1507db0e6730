// Camera audio from the RTSP client session to the speaker: the simulator's
// camera streams a 440 Hz AAC tone, the session decodes it into 16-bit blocks
// for the playback manager, which plays it on the private PulseAudio server's
// null sink; what the sink plays is recorded back from its monitor. Blocks
// reach the manager's queue only while the camera is the routed one.

#include "AudioDeviceManager.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace RtspTestKit;

namespace {
constexpr int waitMs = 10000;
const QString mainSink = QStringLiteral("braxel_null");
} // namespace

class TstRtspSessionAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void routedCameraIsHeard();
    void noAudioOutsideTheSingleLayout_data();
    void noAudioOutsideTheSingleLayout();

private:
    bool route(int did, int rate, int channels, int frames);
    int queueTraffic() const
    {
        AudioBufferHandler *h = manager->getBufferHandler();
        return h->queuedCount() + h->discardedCount() + h->fedCount();
    }

    TestLogCapture capture;
    std::unique_ptr<SimCamera> camera;
    std::unique_ptr<PulseRecorder> recorder;
    std::unique_ptr<QThread> audioThread;
    std::unique_ptr<AudioDeviceManager> manager;
};

void TstRtspSessionAudio::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
    capture.attach();
    QString why;
    camera = startCamera(QStringLiteral("127.0.0.51"), QJsonObject{{"size", "640x360"}},
                         QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    // A new monitor stream takes the server a while to start: one for the run.
    recorder = std::make_unique<PulseRecorder>();
    QVERIFY(recorder->start(mainSink + QStringLiteral(".monitor")));
    QTRY_VERIFY_WITH_TIMEOUT(recorder->size() > 0, 15000);
}

void TstRtspSessionAudio::cleanupTestCase()
{
    recorder.reset();
    camera.reset();
    capture.detach();
    QVERIFY(AudioTestKit::settleBeforeExit());
}

void TstRtspSessionAudio::init()
{
    // As the view has it: the manager on a thread of its own.
    audioThread = std::make_unique<QThread>();
    manager = std::make_unique<AudioDeviceManager>();
    manager->moveToThread(audioThread.get());
    audioThread->start();
    QTRY_VERIFY_WITH_TIMEOUT(manager->getBufferHandler()->isRunning(), waitMs);
    manager->setAudioOutputEnable(true);
    recorder->clear();
}

void TstRtspSessionAudio::cleanup()
{
    if (QTest::currentTestFailed()) {
        for (const QString &line : capture.texts())
            qInfo("log: %s", qPrintable(line));
    }
    audioThread->quit();
    QVERIFY(audioThread->wait(waitMs));
    manager.reset();
    audioThread.reset();
    QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
}

bool TstRtspSessionAudio::route(int did, int rate, int channels, int frames)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        manager.get(), [&] { ok = manager->setAudioFormat(did, rate, channels, frames); },
        Qt::BlockingQueuedConnection);
    return ok;
}

void TstRtspSessionAudio::routedCameraIsHeard()
{
    auto session = std::make_unique<RtspClientSession>(
        21, urlFor(QStringLiteral("127.0.0.51"), QStringLiteral("secret")), 0, manager.get());
    QSignalSpy ready(session.get(), &RtspClientSession::audioInitReady);
    session->startThread();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, waitMs);

    // Not the routed camera: its blocks are decoded and freed, none queued.
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().audioBlocks >= 20, waitMs);
    QCOMPARE(session->decodeCounters().audioBlocksQueued, 0);
    QCOMPARE(queueTraffic(), 0);

    // Routed with the session's own format: the tone is played.
    QVERIFY(route(21, session->audioSampleRate(), session->audioChannels(), session->audioFrameSize()));
    QTRY_VERIFY_WITH_TIMEOUT(manager->getBufferHandler()->fedCount() >= 50, waitMs);
    QVERIFY(session->decodeCounters().audioBlocksQueued >= 50);
    recorder->clear();
    QTRY_VERIFY_WITH_TIMEOUT(
        AudioTestKit::windowsWithTone(AudioTestKit::channel(recorder->data(), 1), 48000, 440, 4800, 0.8) >= 5,
        waitMs);

    // Another camera routed: this one's blocks stop reaching the queue.
    QVERIFY(route(99, 48000, 2, 1024));
    const int queued = session->decodeCounters().audioBlocksQueued;
    const int produced = session->decodeCounters().audioBlocks;
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().audioBlocks >= produced + 20, waitMs);
    QVERIFY(session->decodeCounters().audioBlocksQueued <= queued + 1);
    session->readyToClose();
    session->stop();
    session.reset();
}

void TstRtspSessionAudio::noAudioOutsideTheSingleLayout_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("audioOff");
    QTest::newRow("four") << 1 << false;
    QTest::newRow("sixteen") << 2 << false;
    QTest::newRow("single, audio switched off") << 0 << true;
}

void TstRtspSessionAudio::noAudioOutsideTheSingleLayout()
{
    QFETCH(int, mode);
    QFETCH(bool, audioOff);
    QVERIFY(route(22, 48000, 2, 1024));
    auto session = std::make_unique<RtspClientSession>(
        22, urlFor(QStringLiteral("127.0.0.51"), QStringLiteral("secret")), mode, manager.get());
    if (audioOff)
        session->setAudioEnable(false);
    QSignalSpy ready(session.get(), &RtspClientSession::audioInitReady);
    session->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().packetsRead >= 100, waitMs);
    // The audio decoder is open (the stream has audio) but nothing is decoded.
    QVERIFY(session->isAudioReady());
    QCOMPARE(ready.size(), 0);
    QCOMPARE(session->decodeCounters().audioBlocks, 0);
    QCOMPARE(queueTraffic(), 0);
    session->readyToClose();
    session->stop();
    session.reset();
}

QTEST_MAIN(TstRtspSessionAudio)
#include "tst_rtspsessionaudio.moc"
