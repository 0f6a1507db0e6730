// The microphone's delay: the time from pressing Mic (RecordingHandler::
// startSending) to the camera's first WAV upload, and how much of a hold's
// sound is held back to the release, with a private PulseAudio server and a
// simulated camera. Two sources: the monitor of the null sink while a tone
// plays into it, and PulseAudio's sine source, whose fixed latency of two
// seconds makes the input hand out its sound in blocks of two seconds. Each
// iteration holds Mic for two seconds and lets go; its time is the press to
// the first upload the camera received. Counters: first_upload_max_s (the
// slowest of them), first_sound_s (the press to the first sound read, per
// hold), held_back_s (the sound of the last file, sent at the
// release) and sent_while_held_s (the sound the camera had received before
// the release), both per hold.
// Run it through the wrappers, e.g.:
//   scripts/isolated scripts/testenv scripts/audioenv pulse build-release/bench/view/bench_micupload
#include "AppGlobals.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "CameraHttpServer.h"
#include "CameraItem.h"
#include "ModelFamilies.h"
#include "RecordingHandler.h"
#include "SimCamera.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int HoldMs = 2000;

enum class Source
{
    Monitor,
    Sine,
};

QAudioDeviceInfo inputNamed(const QString &name)
{
    for (const QAudioDeviceInfo &device : AudioDeviceUtil::devices(QAudio::AudioInput)) {
        if (device.deviceName() == name)
            return device;
    }
    return QAudioDeviceInfo();
}

// Runs the event loop until `done` holds (looked at every millisecond) or
// the time is up; whether it held.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QList<CameraEvents::Upload> wavUploads(const SimCamera &camera)
{
    QList<CameraEvents::Upload> list;
    for (const CameraEvents::Upload &u : camera.events().uploads) {
        if (u.target == QLatin1String("/uploadwav/"))
            list << u;
    }
    return list;
}

int captureStreams()
{
    QString out;
    if (!AudioTestKit::pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}, &out))
        return -1;
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

void BM_MicPressToFirstUpload(benchmark::State &state, Source source)
{
    // The microphone: the null sink's monitor with a tone playing into the
    // sink (as a voice would), or a sine source.
    PulsePlayer player;
    QString sineModule;
    QString inputName = QStringLiteral("braxel_null.monitor");
    if (source == Source::Monitor) {
        if (!player.start(QStringLiteral("braxel_null"),
                          AudioTestKit::tone(440, 48000, 1, 48000 * 600, 0.5))) {
            state.SkipWithError("pacat did not start");
            return;
        }
    } else {
        inputName = QStringLiteral("braxel_sine");
        if (!AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                  QStringLiteral("source_name=braxel_sine"), QStringLiteral("frequency=440")},
                                 &sineModule)) {
            state.SkipWithError("no sine source");
            return;
        }
    }
    if (!runUntil([&] { return !inputNamed(inputName).isNull(); }, 10000)) {
        state.SkipWithError("the input is not listed");
        return;
    }
    if (source == Source::Monitor) {
        // The sink's first stream takes it a second or two to start (the
        // null sink wakes at the end of the long block it slept in): once
        // the tone comes through its monitor, it renders in short blocks, as
        // a sound card's source does.
        PulseRecorder probe;
        if (!probe.start(inputName) ||
            !runUntil(
                [&] {
                    return AudioTestKit::windowsWithTone(AudioTestKit::channel(probe.data(), 1), 48000, 440,
                                                         4800) >= 1;
                },
                15000)) {
            state.SkipWithError("the tone does not come through the monitor");
            return;
        }
    }

    CameraConfig config =
        CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[0]), 40);
    config.fallbackPort = false;
    SimCamera camera(config);
    QString error;
    if (!camera.start(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("camera: ") + error));
        return;
    }
    CameraItem item;
    item.device.did = 40;
    item.device.cameraName = config.name;
    item.device.cameraIP = camera.http()->address().toString();
    item.device.port = QString::number(camera.http()->port());
    item.device.loginAccount = config.account;
    item.device.password = config.password;
    item.device.cameraModel = config.model;
    item.device.status = 1;
    item.updateModelFlags();

    auto handler = std::make_unique<RecordingHandler>();
    handler->changeInputDevice(inputNamed(inputName));
    if (!handler->audioDeviceInfo) {
        state.SkipWithError("no input device");
        return;
    }

    double slowest = 0;
    double firstSound = 0;
    double heldBack = 0;
    double whileHeld = 0;
    int holds = 0;
    for (auto _ : state) {
        const int before = wavUploads(camera).size();
        const int stopsBefore = camera.events().recordingStops;
        QElapsedTimer held;
        held.start();
        if (!handler->startSending(&item)) {
            state.SkipWithError("the microphone did not start");
            break;
        }
        double sound = -1;
        if (!runUntil(
                [&] {
                    if (sound < 0 && handler->capturedInSending() > 0)
                        sound = double(held.nsecsElapsed()) / 1e9;
                    return wavUploads(camera).size() > before;
                },
                20000)) {
            state.SkipWithError("no upload within 20 s");
            handler->stopSending();
            break;
        }
        const double first = double(held.nsecsElapsed()) / 1e9;
        state.SetIterationTime(first);
        slowest = std::max(slowest, first);
        firstSound += sound;
        runUntil([&] { return held.elapsed() >= HoldMs; }, HoldMs + 1000);
        // What the camera has before the release, and what only the release sends.
        const QList<CameraEvents::Upload> arrived = wavUploads(camera).mid(before);
        for (const CameraEvents::Upload &u : arrived)
            whileHeld += double(u.wav.dataSize) / (2.0 * RecordingHandler::sampleRate);
        const int sentWhileHeld = handler->sentFiles();
        handler->stopSending();
        if (!runUntil([&] { return camera.events().recordingStops > stopsBefore; }, 20000)) {
            state.SkipWithError("the stop did not arrive");
            break;
        }
        const QList<CameraEvents::Upload> uploads = wavUploads(camera);
        for (int i = uploads.size() - (handler->sentFiles() - sentWhileHeld); i < uploads.size(); ++i)
            heldBack += double(uploads.at(i).wav.dataSize) / (2.0 * RecordingHandler::sampleRate);
        ++holds;
        // The capture closed before the next press.
        runUntil([] { return captureStreams() == 0; }, 10000);
    }
    if (holds > 0) {
        state.counters["first_upload_max_s"] = slowest;
        state.counters["first_sound_s"] = firstSound / holds;
        state.counters["held_back_s"] = heldBack / holds;
        state.counters["sent_while_held_s"] = whileHeld / holds;
    }
    handler.reset();
    player.stop();
    if (!sineModule.isEmpty())
        AudioTestKit::pactl({QStringLiteral("unload-module"), sineModule.trimmed()});
}

} // namespace

BENCHMARK_CAPTURE(BM_MicPressToFirstUpload, null_sink_monitor, Source::Monitor)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MicPressToFirstUpload, sine_source, Source::Sine)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        fprintf(stderr, "run it through scripts/audioenv pulse\n");
        return 2;
    }
    // The CGI pipeline sends only while the main page is up.
    mainPageActive = true;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AudioTestKit::settleBeforeExit();
    return 0;
}
