// Camera audio playback through a private PulseAudio server (scripts/audioenv
// pulse): blocks go through the feeding loop to a real output on the null
// sink, and what the sink plays is recorded back from its monitor with parec.
// The manager lives on a thread of its own, as in the view.

#include "AudioDeviceManager.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "TestLogCapture.h"

#include <QElapsedTimer>

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>

#include <memory>

namespace {

const QString mainSink = QStringLiteral("braxel_null");
const QString secondSink = QStringLiteral("braxel_second");
constexpr int Rate = 48000;
constexpr int Channels = 2;
constexpr int Frames = 1024; // AAC frames: 4096-byte blocks
constexpr int Window = 4800; // a tenth of a second of the recording

} // namespace

class TstAudioDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void toneRoutedAndUnmuted();
    void blocksPilingUpAreTrimmed();
    void rerouteDropsEarlierBlocks();
    void muteThenUnmute();
    void underrunStopsAndRestarts();
    void busyRebuildRefused();
    void deviceChangeDuringRebuild();
    void refusedFormats_data();
    void refusedFormats();
    void blockOfPartFrames();
    void nearestFormatIsConverted();
    void defaultSinkChanged();
    void lastSinkRemovedWhilePlaying();

private:
    bool route(int did, int rate = Rate, int channels = Channels, int frames = Frames);
    // Queues blocks of a tone for did; returns how many were accepted.
    int push(int did, double hz, int blocks, int channels = Channels, int rate = Rate);
    // Feeds a tone in real time (a little ahead) until `until` holds or 15 s pass.
    bool feedUntil(int did, double hz, const std::function<bool()> &until, int channels = Channels,
                   int rate = Rate);
    // Runs everything already queued to the manager's thread.
    void flushManagerThread();
    void restartMainRecorder();
    int toneWindows(double hz, double share = 0.5);
    // The output goes idle, stops and starts again whenever the feed falls
    // behind (a busy machine can stall the feeding thread): starts beyond the
    // first that no such idle notice explains.
    int idleNotices() const;
    int unexplainedRestarts() const;

    std::unique_ptr<QThread> audioThread;
    std::unique_ptr<AudioDeviceManager> manager;
    std::unique_ptr<PulseRecorder> mainRecorder;
    PulseRecorder *recorder = nullptr; // the recorder of the sink being played
    std::unique_ptr<PulseRecorder> otherRecorder;
    std::unique_ptr<TestLogCapture> logs;
    qint64 frame = 0;
    QString secondModule; // index of the second sink's module, while loaded
};

void TstAudioDeviceManager::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
    QVERIFY(AudioTestKit::pactl({QStringLiteral("info")}));
    // One recorder of the default sink for the whole run: a new monitor stream
    // takes the server about two seconds to start.
    mainRecorder = std::make_unique<PulseRecorder>();
    QVERIFY(mainRecorder->start(mainSink + QStringLiteral(".monitor")));
    QTRY_VERIFY_WITH_TIMEOUT(mainRecorder->size() > 0, 15000);
}

void TstAudioDeviceManager::cleanupTestCase()
{
    mainRecorder.reset();
    QVERIFY(AudioTestKit::settleBeforeExit());
}

void TstAudioDeviceManager::init()
{
    logs = std::make_unique<TestLogCapture>();
    // The server as scripts/audioenv left it: one null sink, the default.
    QTRY_COMPARE_WITH_TIMEOUT(AudioDeviceUtil::defaultDevice(QAudio::AudioOutput).deviceName(), mainSink,
                              10000);
    audioThread = std::make_unique<QThread>();
    manager = std::make_unique<AudioDeviceManager>();
    manager->moveToThread(audioThread.get());
    audioThread->start();
    QTRY_VERIFY_WITH_TIMEOUT(manager->getBufferHandler()->isRunning(), 10000);
    recorder = mainRecorder.get();
    recorder->clear();
    frame = 0;
}

void TstAudioDeviceManager::cleanup()
{
    otherRecorder.reset();
    audioThread->quit();
    QVERIFY(audioThread->wait(10000));
    // Deleted like the view does, after its thread has ended; the feeding
    // loop must end and be waited for.
    manager.reset();
    audioThread.reset();
    // Put the server back: one null sink as default output, its monitor as input.
    const QStringList listSinks = {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")};
    QString sinks;
    if (!secondModule.isEmpty())
        AudioTestKit::pactl({QStringLiteral("unload-module"), secondModule});
    secondModule.clear();
    AudioTestKit::pactl(listSinks, &sinks);
    if (!sinks.contains(mainSink)) {
        AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + mainSink});
    }
    AudioTestKit::pactl({QStringLiteral("set-default-sink"), mainSink});
    AudioTestKit::pactl({QStringLiteral("set-default-source"), mainSink + QStringLiteral(".monitor")});
    if (!mainRecorder->isRunning())
        restartMainRecorder();
    logs.reset();
}

bool TstAudioDeviceManager::route(int did, int rate, int channels, int frames)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        manager.get(), [&] { ok = manager->setAudioFormat(did, rate, channels, frames); },
        Qt::BlockingQueuedConnection);
    return ok;
}

int TstAudioDeviceManager::push(int did, double hz, int blocks, int channels, int rate)
{
    int accepted = 0;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray block = AudioTestKit::tone(hz, rate, channels, Frames, 0.5, frame);
        frame += Frames;
        accepted +=
            manager->appendAudioData(did, AudioDataItem::copyOf(block.constData(), block.size())) ? 1 : 0;
    }
    return accepted;
}

bool TstAudioDeviceManager::feedUntil(int did, double hz, const std::function<bool()> &until, int channels,
                                      int rate)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 firstFrame = frame;
    while (clock.elapsed() < 15000) {
        // Ahead of real time (well below the 50 blocks the buffer keeps), so a
        // late tick does not run dry.
        const qint64 due = firstFrame + (clock.elapsed() + 400) * rate / 1000;
        while (frame < due)
            push(did, hz, 1, channels, rate);
        if (until())
            return true;
        QTest::qWait(10);
    }
    return false;
}

void TstAudioDeviceManager::restartMainRecorder()
{
    mainRecorder = std::make_unique<PulseRecorder>();
    QVERIFY(mainRecorder->start(mainSink + QStringLiteral(".monitor")));
    recorder = mainRecorder.get();
}

void TstAudioDeviceManager::flushManagerThread()
{
    QMetaObject::invokeMethod(
        manager.get(), [] {}, Qt::BlockingQueuedConnection);
}

int TstAudioDeviceManager::idleNotices() const
{
    return logs->count(
        QStringLiteral("AudioDeviceManager::handleStateChanged: %1").arg(int(QAudio::IdleState)));
}

int TstAudioDeviceManager::unexplainedRestarts() const
{
    return manager->outputStarts() - 1 - idleNotices();
}

int TstAudioDeviceManager::toneWindows(double hz, double share)
{
    return AudioTestKit::windowsWithTone(AudioTestKit::channel(recorder->data(), 1), Rate, hz, Window, share);
}

void TstAudioDeviceManager::toneRoutedAndUnmuted()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7, Rate, Channels, Frames));
    QCOMPARE(manager->getCurrentDevice(), 7);
    QVERIFY(manager->hasOutput());
    QCOMPARE(manager->outputDeviceName(), mainSink);
    QVERIFY(logs->contains(
        QStringLiteral("AudioDeviceManager::setAudioFormat lock ; inDid = 7, input_sample_rate = "
                       "48000, input_channels = 2 , input_frame_size = 1024")));

    // Four blocks are not enough to start the output ...
    QCOMPARE(push(7, 440, 4), 4);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->fedCount(), 4, 10000);
    flushManagerThread();
    QCOMPARE(manager->outputStarts(), 0);
    QCOMPARE(manager->outputState(), QAudio::StoppedState);
    // ... the fifth is.
    QCOMPARE(push(7, 440, 1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputStarts(), 1, 10000);

    // What the sink plays is the tone.
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 5; }));
    QVERIFY(manager->outputState() == QAudio::ActiveState || idleNotices() > 0);
    QCOMPARE(toneWindows(880, 0.3), 0);
    QVERIFY(unexplainedRestarts() <= 0);
}

void TstAudioDeviceManager::blocksPilingUpAreTrimmed()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    // Four seconds of sound at once: far more than the output can have read.
    QCOMPARE(push(7, 440, 200), 200);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->fedCount(), 200, 10000);
    const AudioDeviceManager::BufferCounters c = manager->bufferCounters();
    // Never more than 50 blocks and the one appended; with the output far
    // behind, everything was dropped at least once to catch up.
    QVERIFY2(c.held <= 204800 + 4096, qPrintable(QString::number(c.held)));
    QVERIFY(c.dropAlls >= 1);
}

void TstAudioDeviceManager::rerouteDropsEarlierBlocks()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QCOMPARE(push(7, 880, 3), 3);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->fedCount(), 3, 10000);

    // Another source is routed: what camera 7 sent is never played, and its
    // later blocks are refused.
    QVERIFY(route(8));
    QCOMPARE(manager->getCurrentDevice(), 8);
    QCOMPARE(manager->bufferCounters().held, qint64(0));
    QCOMPARE(push(7, 880, 2), 0);
    QVERIFY(feedUntil(8, 440, [this] { return toneWindows(440) >= 5; }));
    QCOMPARE(toneWindows(880, 0.3), 0);
}

void TstAudioDeviceManager::muteThenUnmute()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 4; }));

    manager->setAudioOutputEnable(false);
    QTRY_COMPARE_WITH_TIMEOUT(manager->bufferCounters().held, qint64(0), 10000);
    const int discardedBefore = manager->getBufferHandler()->discardedCount();
    const int fedBefore = manager->getBufferHandler()->fedCount();
    // Blocks that arrive while muted are taken and thrown away.
    QCOMPARE(push(7, 880, 30), 30);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->discardedCount(), discardedBefore + 30, 10000);
    QCOMPARE(manager->getBufferHandler()->fedCount(), fedBefore);
    QCOMPARE(manager->getBufferHandler()->queuedCount(), 0);

    // Unmuted, only fresh blocks play: 660 Hz, never the 880 Hz of the mute.
    manager->setAudioOutputEnable(true);
    QVERIFY(feedUntil(7, 660, [this] { return toneWindows(660) >= 5; }));
    QCOMPARE(toneWindows(880, 0.3), 0);
}

void TstAudioDeviceManager::underrunStopsAndRestarts()
{
    QSignalSpy states(manager.get(), &AudioDeviceManager::emitStateChanged);
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 3; }));
    QVERIFY(unexplainedRestarts() <= 0);

    // The source pauses: the output runs dry, goes idle and is stopped.
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputState(), QAudio::StoppedState, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(states.count() >= 3, 10000);
    QList<int> seen;
    for (const QList<QVariant> &args : qAsConst(states))
        seen << args.first().value<int>();
    QVERIFY2(seen.contains(int(QAudio::IdleState)), qPrintable(QString::number(seen.size())));
    QCOMPARE(seen.last(), int(QAudio::StoppedState));
    QCOMPARE(manager->getLastError(), int(QAudio::UnderrunError));
    QVERIFY(logs->contains(
        QStringLiteral("AudioDeviceManager::handleStateChanged QAudio::UnderrunError Audio data is "
                       "not being fed to the audio device at a fast enough rate.")));
    QTRY_VERIFY_WITH_TIMEOUT(manager->getBufferHandler()->isStartPending(), 10000);

    // It starts again after five new blocks, not before. Blocks fed after a
    // stop during the feed (the feed fell behind on a busy machine) may have
    // counted already: the count starts afresh once they are all in.
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->queuedCount(), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputState(), QAudio::StoppedState, 10000);
    flushManagerThread();
    manager->setAudioOutputEnable(true);
    const int starts = manager->outputStarts();
    const int fed = manager->getBufferHandler()->fedCount();
    QCOMPARE(push(7, 440, 4), 4);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->fedCount(), fed + 4, 10000);
    flushManagerThread();
    QCOMPARE(manager->outputStarts(), starts);
    QCOMPARE(push(7, 440, 1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputStarts(), starts + 1, 10000);
    recorder->clear();
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 5; }));
}

void TstAudioDeviceManager::busyRebuildRefused()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    // A rebuild held up on the manager's thread (the format chooser runs
    // under the format lock) ...
    QSemaphore entered;
    QSemaphore release;
    manager->setFormatChooser([&](const QAudioDeviceInfo &, const QAudioFormat &wanted) {
        entered.release();
        release.acquire();
        return wanted;
    });
    std::atomic<bool> built{false};
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(manager.get(), [&] {
        built = manager->setAudioFormat(8, Rate, Channels, Frames);
        done = true;
    });
    QVERIFY(entered.tryAcquire(1, 10000));
    // ... makes another caller give up after its short wait, with a log line.
    QVERIFY(!manager->setAudioFormat(9, Rate, Channels, Frames));
    QVERIFY(logs->contains(
        QStringLiteral("AudioDeviceManager::setAudioFormat trylock fail ,return ; inDid = 9")));
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(built);
    QCOMPARE(manager->getCurrentDevice(), 8);
    manager->setFormatChooser(nullptr);
}

void TstAudioDeviceManager::deviceChangeDuringRebuild()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7)); // the next rebuild deletes this output
    QSemaphore entered;
    QSemaphore release;
    manager->setFormatChooser([&](const QAudioDeviceInfo &, const QAudioFormat &wanted) {
        entered.release();
        release.acquire();
        return wanted;
    });
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(manager.get(), [&] {
        manager->setAudioFormat(8, Rate, Channels, Frames);
        done = true;
    });
    QVERIFY(entered.tryAcquire(1, 10000));
    // The last output device goes while the rebuild is under way, and the
    // change is reported. Deleting the old output runs the manager thread's
    // pending events, this notice among them, while the rebuild holds the
    // format lock: the notice must wait for the rebuild, not block on the lock.
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    QTRY_VERIFY_WITH_TIMEOUT(AudioDeviceUtil::devices(QAudio::AudioOutput).isEmpty(), 10000);
    manager->handleDeviceChange();
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->hasOutput(), 10000);
    QVERIFY(logs->contains(QStringLiteral("AudioDeviceManager::handleDeviceChange delete audioOutput.")));
    manager->setFormatChooser(nullptr);
}

void TstAudioDeviceManager::refusedFormats_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("frames");
    // An NDI source without audio reports zeros.
    QTest::newRow("all zero") << 0 << 0 << 0;
    QTest::newRow("rate 0") << 0 << 2 << 1024;
    QTest::newRow("no channels") << 48000 << 0 << 1024;
    QTest::newRow("frame size 0") << 48000 << 2 << 0;
    QTest::newRow("negative rate") << -48000 << 2 << 1024;
    QTest::newRow("too many channels") << 48000 << 200 << 1024;
    QTest::newRow("absurd rate") << 100000000 << 2 << 1024;
}

void TstAudioDeviceManager::refusedFormats()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, frames);
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QCOMPARE(push(7, 440, 3), 3);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->fedCount(), 3, 10000);

    QVERIFY(!route(9, rate, channels, frames));
    QVERIFY(logs->contains(QStringLiteral("AudioDeviceManager::setAudioFormat refused ; inDid = 9")));
    // The source being played stays routed and its output and buffer untouched.
    QCOMPARE(manager->getCurrentDevice(), 7);
    QVERIFY(manager->hasOutput());
    QCOMPARE(manager->getBufferHandler()->playingDevice(), 7);
    QCOMPARE(manager->bufferCounters().held, qint64(3 * 4096));
    QCOMPARE(push(7, 440, 2), 2);
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputStarts(), 1, 10000);
}

void TstAudioDeviceManager::blockOfPartFrames()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QCOMPARE(push(7, 440, 2), 2);
    // A stereo block of 4095 bytes: no whole frames; played it would swap the
    // channels and shift every later sample.
    QByteArray odd = AudioTestKit::tone(440, Rate, Channels, Frames).left(4095);
    QVERIFY(manager->appendAudioData(7, AudioDataItem::copyOf(odd.constData(), odd.size())));
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->discardedCount(), 1, 10000);
    QVERIFY(logs->contains(
        QStringLiteral("AudioBufferHandler::startWriteDataLoop drop block ; did = 7, size = 4095")));
    QCOMPARE(manager->bufferCounters().held, qint64(2 * 4096));
    QCOMPARE(manager->outputStarts(), 0);
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 5; }));
    // Empty and missing blocks are refused too, without harm.
    QVERIFY(!manager->appendAudioData(7, nullptr));
    QVERIFY(manager->appendAudioData(7, AudioDataItem::copyOf(nullptr, 0)));
}

void TstAudioDeviceManager::nearestFormatIsConverted()
{
    // A device that only takes 44100 Hz mono float: the 48000 Hz stereo
    // 16-bit source is converted, and the sound is still the tone.
    QAudioFormat only;
    only.setSampleRate(44100);
    only.setChannelCount(1);
    only.setSampleSize(32);
    only.setSampleType(QAudioFormat::Float);
    only.setByteOrder(QAudioFormat::LittleEndian);
    only.setCodec(QStringLiteral("audio/pcm"));
    manager->setFormatChooser([only](const QAudioDeviceInfo &, const QAudioFormat &) { return only; });
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QVERIFY(
        logs->contains(QStringLiteral("AudioDeviceManager::setAudioFormat audio error: raw audio format not "
                                      "supported by backend, cannot play audio.")));
    QCOMPARE(manager->outputFormat(), only);
    QVERIFY(manager->bufferCounters().converting);
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440, 0.8) >= 5; }));
    QCOMPARE(toneWindows(880, 0.3), 0);
}

void TstAudioDeviceManager::defaultSinkChanged()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QCOMPARE(manager->outputDeviceName(), mainSink);

    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + secondSink},
                                &secondModule));
    secondModule = secondModule.trimmed();
    QVERIFY(AudioTestKit::pactl({QStringLiteral("set-default-sink"), secondSink}));
    QTRY_COMPARE_WITH_TIMEOUT(AudioDeviceUtil::defaultDevice(QAudio::AudioOutput).deviceName(), secondSink,
                              10000);

    // The output is not active (it waits for blocks): it is rebuilt on the new default.
    manager->handleDeviceChange();
    QTRY_COMPARE_WITH_TIMEOUT(manager->outputDeviceName(), secondSink, 10000);
    QCOMPARE(manager->getCurrentDevice(), 7);
    QVERIFY(logs->contains(QStringLiteral("AudioDeviceManager::handleDeviceChange")));

    otherRecorder = std::make_unique<PulseRecorder>();
    QVERIFY(otherRecorder->start(secondSink + QStringLiteral(".monitor")));
    recorder = otherRecorder.get();
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 5; }));
}

void TstAudioDeviceManager::lastSinkRemovedWhilePlaying()
{
    manager->setAudioOutputEnable(true);
    QVERIFY(route(7));
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 3; }));

    // The device vanishes mid-stream, then the change is reported.
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    QTRY_VERIFY_WITH_TIMEOUT(AudioDeviceUtil::devices(QAudio::AudioOutput).isEmpty(), 10000);
    push(7, 440, 10);
    manager->handleDeviceChange();
    QTRY_VERIFY_WITH_TIMEOUT(!manager->hasOutput(), 10000);
    QVERIFY(logs->contains(
        QStringLiteral("AudioDeviceManager::findDefaultDevice , availableDevices = 0, return")));
    QVERIFY(logs->contains(QStringLiteral("AudioDeviceManager::handleDeviceChange delete audioOutput.")));
    QCOMPARE(manager->bufferCounters().held, qint64(-1));
    QCOMPARE(manager->getBufferHandler()->playingDevice(), -1);

    // Blocks arriving now are thrown away.
    const int discarded = manager->getBufferHandler()->discardedCount();
    QCOMPARE(push(7, 440, 6), 6);
    QTRY_COMPARE_WITH_TIMEOUT(manager->getBufferHandler()->discardedCount(), discarded + 6, 10000);
    QCOMPARE(manager->getBufferHandler()->queuedCount(), 0);

    // A device plugged in again does not bring the output back by itself ...
    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + mainSink}));
    AudioTestKit::pactl({QStringLiteral("set-default-sink"), mainSink});
    QTRY_COMPARE_WITH_TIMEOUT(AudioDeviceUtil::defaultDevice(QAudio::AudioOutput).deviceName(), mainSink,
                              10000);
    manager->handleDeviceChange();
    flushManagerThread();
    QVERIFY(!manager->hasOutput());
    // ... routing the source again does.
    QVERIFY(route(7));
    // The recorder's stream went with the sink.
    restartMainRecorder();
    QVERIFY(feedUntil(7, 440, [this] { return toneWindows(440) >= 5; }));
}

QTEST_GUILESS_MAIN(TstAudioDeviceManager)
#include "tst_audiodevicemanager.moc"
