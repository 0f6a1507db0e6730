// RTSP client session figures, all in one run against one simulated camera
// (the camsim program, 1080p30 H.264 + AAC fixture, Digest authentication):
// - Decode/<n>/<output>: CPU of this process per session, in % of one core,
//   while n sessions play the stream in the single-camera mode (every frame
//   and the audio decoded), full size or scaled to a 480x270 tile; the view's
//   side (taking the newest image at every notification) is included. The
//   simulator's own CPU over the same window is reported beside it.
// - Sixteen/tile: the sixteen-camera mode (key frames only), 16 sessions.
// - FfmpegReference: `ffmpeg -threads 1 -rtsp_transport tcp -i <url> -f null -`
//   on the same stream, its CPU in % of one core.
// - FirstImage: time from startThread() to the first getImageNotify, with the
//   probe options the session uses ("analyzeduration" 100000, "probesize"
//   500000, "fpsprobesize" 0).
// Build in Release and run inside a private network namespace with a
// temporary home:
//   scripts/isolated scripts/testenv build-release/bench/view/bench_rtspsession
#include "TreePaths.h"
#include "ViewBenchKit.h"

#include "RecordingFileHandler.h"
#include "RtspClientSession.h"
#include "TemplateUtil.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace ViewBenchKit;

namespace {

constexpr int WindowMs = 8000;
constexpr int WarmUpMs = 2000;

// The simulated camera: one camsim process for the whole run.
struct Camera
{
    QProcess process;
    QString address; // host or host:port for the session URL
    QString error;

    bool start()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(CAMSIM_PROGRAM,
                      {QStringLiteral("-q"), QStringLiteral("--camera"),
                       QStringLiteral("modules=rtsp,password=bench,address=127.0.0.2,frameRate=30")});
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!out.contains("ready") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAll();
        }
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("rtsp://([0-9.]+):([0-9]+)/live_st1"))
                .match(QString::fromUtf8(out));
        if (!out.contains("ready") || !m.hasMatch()) {
            error = QString::fromUtf8(out);
            return false;
        }
        address = m.captured(2) == QLatin1String("554") ? m.captured(1) : m.captured(1) + ':' + m.captured(2);
        return true;
    }
    QString url() const
    {
        return RtspClientSession::makeUrl(QStringLiteral("admin"), QStringLiteral("bench"), address);
    }
    ~Camera()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

Camera *camera = nullptr;

// n sessions, each with a consumer that takes the newest image when told.
struct Sessions
{
    std::vector<std::unique_ptr<RtspClientSession>> list;
    qint64 images = 0;
    int failures = 0;

    Sessions(int n, int mode, const QSize &output)
    {
        for (int i = 0; i < n; ++i) {
            auto s = std::make_unique<RtspClientSession>(i + 1, camera->url(), mode, nullptr);
            s->setOutputSize(output);
            RtspClientSession *raw = s.get();
            QObject::connect(raw, &RtspClientSession::getImageNotify, raw, [this, raw] {
                QImage image;
                if (raw->takeImage(true, image))
                    ++images;
            });
            QObject::connect(raw, &RtspClientSession::runFailEvent, raw, [this] { ++failures; });
            list.push_back(std::move(s));
        }
        for (auto &s : list)
            s->startThread();
    }
    ~Sessions()
    {
        for (auto &s : list) {
            s->readyToClose();
            s->stop();
        }
        list.clear();
    }
};

void decode(benchmark::State &state, int n, int mode, QSize output)
{
    if (!camera) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    for (auto _ : state) {
        Sessions sessions(n, mode, output);
        runEvents(WarmUpMs);
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double sim0 = childCpuSeconds(camera->process.processId());
        const qint64 images0 = sessions.images;
        QElapsedTimer wall;
        wall.start();
        runEvents(WindowMs);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double sim = childCpuSeconds(camera->process.processId()) - sim0;
        state.SetIterationTime(seconds);
        state.counters["cpu_pct_per_session"] = 100.0 * cpu / seconds / n;
        state.counters["sim_cpu_pct"] = 100.0 * sim / seconds;
        state.counters["sim_cpu_pct_per_stream"] = 100.0 * sim / seconds / n;
        state.counters["images_per_s_per_session"] = double(sessions.images - images0) / seconds / n;
        state.counters["failures"] = sessions.failures;
    }
}

void ffmpegReference(benchmark::State &state)
{
    if (!camera) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                      QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-rtsp_transport"),
                      QStringLiteral("tcp"), QStringLiteral("-i"), camera->url(), QStringLiteral("-f"),
                      QStringLiteral("null"), QStringLiteral("-")});
        if (!ffmpeg.waitForStarted(10000)) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        runEvents(WarmUpMs);
        const double cpu0 = childCpuSeconds(ffmpeg.processId());
        const double sim0 = childCpuSeconds(camera->process.processId());
        QElapsedTimer wall;
        wall.start();
        runEvents(WindowMs);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = childCpuSeconds(ffmpeg.processId()) - cpu0;
        const double sim = childCpuSeconds(camera->process.processId()) - sim0;
        state.SetIterationTime(seconds);
        state.counters["cpu_pct"] = 100.0 * cpu / seconds;
        state.counters["sim_cpu_pct"] = 100.0 * sim / seconds;
        ffmpeg.terminate();
        ffmpeg.waitForFinished(10000);
    }
}

void firstImage(benchmark::State &state)
{
    if (!camera) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    double worst = 0;
    int timeouts = 0;
    for (auto _ : state) {
        RtspClientSession session(1, camera->url(), 0, nullptr);
        QEventLoop loop;
        QObject::connect(&session, &RtspClientSession::getImageNotify, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        session.startThread();
        loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (session.imageCount() == 0)
            ++timeouts;
        worst = qMax(worst, seconds);
        state.SetIterationTime(seconds);
        session.readyToClose();
        session.stop();
    }
    state.counters["worst_s"] = worst;
    state.counters["timeouts"] = timeouts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    // Sessions share the recording handler; one reference for the whole run.
    RecordingFileHandler *handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    Camera sim;
    if (sim.start())
        camera = &sim;
    else
        fprintf(stderr, "camsim: %s\n", qPrintable(sim.error));

    const QSize tile(480, 270);
    benchmark::RegisterBenchmark("Decode/1/full", decode, 1, 0, QSize())->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("Decode/1/tile", decode, 1, 0, tile)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("Decode/16/full", decode, 16, 0, QSize())->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("Decode/16/tile", decode, 16, 0, tile)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("Sixteen/tile", decode, 16, 2, tile)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("FfmpegReference", ffmpegReference)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("FirstImage", firstImage)
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    camera = nullptr;
    TemplateUtil<RecordingFileHandler>::release(handler);
    return 0;
}
