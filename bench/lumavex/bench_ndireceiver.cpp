// Lumavex's receivers on 1, 4 and 16 simulated 1080p30 NDI sources of the
// stand-in runtime, each writing into its own shared-memory segment. Reported
// per source:
//   written_fps / source_fps    frames that reached the segment per second,
//                               against the source's rate;
//   lumavex_cpu_pct             CPU of Lumavex's threads (capture, writer,
//                               audio) in % of one core, without the runtime;
//   standin_cpu_pct             the stand-in runtime's own share, apart;
//   latency_ms_mean/p99/max     from the capture stamp to the frame being in
//                               the segment, as a poller on another thread sees
//                               it (polls every 0.25 ms, which it adds at most);
//   frames_skipped              frames whose stamp shows the counter skipped one.
// Run in a Release build (BENCH_NDI_SECONDS sets the measured time, default 5):
//   scripts/testenv build/bench/lumavex/bench_ndireceiver
#include <NDIObj.h>
#include <NdiRuntime.h>
#include <NdiSegmentFolder.h>
#include <NdiSegmentGuard.h>
#include <NdiSegmentLock.h>
#include <NdiSegmentMapping.h>
#include <NdiSharedFrameHeader.h>
#include <ndiruntime_standin.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <vector>

#include "TreePaths.h"

namespace {
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int SourceFps = 30;
constexpr int PollMicroseconds = 250;

NdiRuntime *runtime = nullptr;
uint64_t (*standInCpuNs)() = nullptr;

// Defaults to the monotonic clock for wall time. The same helper reads the process and thread CPU
// clocks when one is passed. Seconds are widened to 64 bits before the multiplication, so the
// product does not overflow a 32-bit type.
qint64 nowNs(clockid_t clock = CLOCK_MONOTONIC)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Unset, non-numeric, zero and negative values all give the default of 5.
int measuredSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_NDI_SECONDS");
    return seconds > 0 ? seconds : 5;
}

// One segment watched by the poller: the last counter and stamp seen.
struct Watch
{
    std::unique_ptr<NdiSegmentFolder> folder;
    QString keyName;
    std::unique_ptr<NdiSegmentMapping> mapping;
    std::unique_ptr<NdiSegmentLock> lock;
    // -1 means no frame seen yet. The first frame only sets the baseline and is neither counted
    // nor timed.
    int lastCounter = -1;
    int firstCounter = -1;
    int frames = 0;
    int skipped = 0;
};

// Reads the counter and the stamp of a segment; true when a new frame is there.
bool poll(Watch &watch, std::vector<double> *latenciesMs)
{
    // Attaching is retried on each poll until the key file is in state Ours and the mapping
    // succeeds, so polling may start before the receiver has made its segment.
    if (!watch.mapping->isAttached()) {
        const NdiSegmentFolder::KeyFile file = watch.folder->readKeyFile(watch.keyName);
        QString error;
        bool refused = false;
        if (file.state != NdiSegmentFolder::KeyFile::Ours ||
            !watch.mapping->attach(file.segmentId, true, &error, &refused))
            return false;
    }
    // Header and stamps are copied under one lock so that counter, frame number and capture time
    // belong to the same frame. The lock is released before any evaluation, to hold up the writer
    // as little as possible.
    if (!watch.lock->lock(nullptr))
        return false;
    const uchar *base = watch.mapping->data();
    const NdiSharedFrameHeader header = NdiSharedFrameHeader::load(base);
    quint64 frameNumber = 0;
    qint64 captureNs = 0;
    // The first pixel bytes carry two little-endian 64-bit values: the frame number, then the
    // capture time. Reading from the highest byte down rebuilds them: bytes 2C 01 00... give 1 at
    // i = 1, then 1 * 256 + 44 = 300 at i = 0.
    for (int i = 7; i >= 0; --i) {
        frameNumber = (frameNumber << 8) | base[NdiSharedFrameHeader::PixelOffset + i];
        captureNs = (captureNs << 8) | base[NdiSharedFrameHeader::PixelOffset + 8 + i];
    }
    watch.lock->unlock();
    // At 30 fps a frame lasts about 33 ms, so well over a hundred polls in a row may meet the same
    // counter. Only a change counts as a frame.
    if (header.counter == watch.lastCounter)
        return false;
    // The difference to the capture stamp is meaningful only because both are nanoseconds of the
    // same monotonic clock.
    const qint64 seenNs = nowNs();
    if (watch.lastCounter >= 0) {
        ++watch.frames;
        latenciesMs->push_back(double(seenNs - captureNs) / 1e6);
    } else {
        watch.firstCounter = header.counter;
    }
    // Frame k carries counter k; anything else means a frame was not written.
    if (quint64(header.counter) != frameNumber % (NdiSharedFrameHeader::MaxCounter + 1))
        ++watch.skipped;
    watch.lastCounter = header.counter;
    return true;
}

void BM_Receivers1080p30(benchmark::State &state)
{
    const int sources = int(state.range(0));
    QTemporaryDir folder;
    QJsonArray list;
    NdiSourceList descriptors;
    for (int i = 0; i < sources; ++i) {
        const QString name = QStringLiteral("BENCH (CAM %1)").arg(i);
        const QString url = QStringLiteral("127.0.1.%1:5961").arg(i + 1);
        // 1600 samples per frame is 48000 / 30, so audio keeps pace with the video.
        list.append(QJsonObject{{QStringLiteral("name"), name},
                                {QStringLiteral("url"), url},
                                {QStringLiteral("width"), Width},
                                {QStringLiteral("height"), Height},
                                {QStringLiteral("fpsN"), SourceFps},
                                {QStringLiteral("fpsD"), 1},
                                {QStringLiteral("rate"), 48000},
                                {QStringLiteral("channels"), 2},
                                {QStringLiteral("samples"), 1600}});
        descriptors.append(NdiSource{name.toUtf8(), url.toUtf8()});
    }
    QFile file(folder.filePath(QStringLiteral("scenario.json")));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("scenario not written");
        return;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("sources"), list}}).toJson());
    file.close();
    // Each run points the variable at its own scenario before initialize(). The file lives in the
    // temporary directory, which is removed when this function returns.
    qputenv("BRAXEL_NDI_SCENARIO", QFile::encodeName(file.fileName()));
    qunsetenv("BRAXEL_NDI_CALL_LOG");
    runtime->initialize();

    // QPointer turns null once its object is destroyed. Nothing here deletes the receivers
    // directly; the closing loop at the end uses this to see when they are gone.
    std::vector<QPointer<NDIObj>> receivers;
    std::vector<Watch> watches(static_cast<size_t>(sources));
    for (int i = 0; i < sources; ++i) {
        // The did selects the key file and the lock file, so receiver and watch must use the same
        // one. Source 3 gets 1003.
        const int did = 1000 + i;
        auto *receiver =
            new NDIObj(descriptors, i, QStringLiteral("127.0.1.%1").arg(i + 1), did, 100, runtime);
        receiver->initResource(descriptors, i);
        receivers.emplace_back(receiver);
        const QString keyFile = NdiSegmentGuard::keyFileOf(did);
        watches[size_t(i)].folder = std::make_unique<NdiSegmentFolder>();
        watches[size_t(i)].keyName = NdiSegmentGuard::keyFileName(did);
        watches[size_t(i)].mapping = std::make_unique<NdiSegmentMapping>();
        watches[size_t(i)].lock = std::make_unique<NdiSegmentLock>(NdiSegmentGuard::lockFileOf(keyFile));
    }
    std::vector<double> latencies;
    // Polls all segments in turn on this thread. With keep false only the latencies are thrown
    // away; poll() still counts frames and skips, which is why both are zeroed after the warm-up.
    const auto pollFor = [&](qint64 ms, bool keep) {
        std::vector<double> discard;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            for (Watch &watch : watches)
                poll(watch, keep ? &latencies : &discard);
            QThread::usleep(PollMicroseconds);
        }
    };
    // Warm-up: segments made, first frames through.
    QThread::msleep(1000);
    pollFor(500, false);
    // lastCounter stays as it is, so the first new frame of the measurement is already counted and
    // timed.
    for (Watch &watch : watches) {
        watch.frames = 0;
        watch.skipped = 0;
    }

    const int seconds = measuredSeconds();
    double written = 0;
    double skipped = 0;
    double lumavexCpuNs = 0;
    double standInNs = 0;
    for (auto _ : state) {
        const qint64 processBefore = nowNs(CLOCK_PROCESS_CPUTIME_ID);
        const qint64 pollerBefore = nowNs(CLOCK_THREAD_CPUTIME_ID);
        const uint64_t standInBefore = standInCpuNs ? standInCpuNs() : 0;
        const qint64 wallBefore = nowNs();
        pollFor(seconds * 1000, true);
        const double wallNs = double(nowNs() - wallBefore);
        const double pollerNs = double(nowNs(CLOCK_THREAD_CPUTIME_ID) - pollerBefore);
        standInNs = standInCpuNs ? double(standInCpuNs() - standInBefore) : 0;
        lumavexCpuNs = double(nowNs(CLOCK_PROCESS_CPUTIME_ID) - processBefore) - pollerNs - standInNs;
        state.SetIterationTime(wallNs / 1e9);
        for (const Watch &watch : watches) {
            written += watch.frames;
            skipped += watch.skipped;
        }
        // Dividing by source-seconds gives averages per source: 5 s with 4 sources is 20, so 600
        // frames make 30 fps and 0.5 s of CPU makes 2.5 %.
        const double perSourceSeconds = wallNs / 1e9 * sources;
        state.counters["written_fps"] = written / perSourceSeconds;
        state.counters["source_fps"] = SourceFps;
        state.counters["lumavex_cpu_pct"] = lumavexCpuNs / 1e9 / perSourceSeconds * 100.0;
        state.counters["standin_cpu_pct"] = standInNs / 1e9 / perSourceSeconds * 100.0;
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        double sum = 0;
        for (double value : latencies)
            sum += value;
        state.counters["latency_ms_mean"] = sum / double(latencies.size());
        // Needs the sorted list, which pools the latencies of all sources. The index is rounded
        // down: 150 values give 149 * 0.99 = 147.51, so element 147.
        state.counters["latency_ms_p99"] = latencies[size_t(double(latencies.size() - 1) * 0.99)];
        state.counters["latency_ms_max"] = latencies.back();
    }
    // A total over all sources, not divided like the rates above.
    state.counters["frames_skipped"] = skipped;

    for (const QPointer<NDIObj> &receiver : receivers) {
        if (receiver)
            receiver->readyToClose();
    }
    for (Watch &watch : watches)
        watch.mapping->detach();
    QElapsedTimer clock;
    clock.start();
    // Waits up to 30 s for the receivers to go, because the next run uses the same dids and
    // addresses again.
    while (clock.elapsed() < 30000 && std::any_of(receivers.begin(), receivers.end(),
                                                  [](const QPointer<NDIObj> &r) { return !r.isNull(); })) {
        // No event loop is running here, and processEvents() alone would then leave deleteLater()
        // requests pending, so they are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}
// The body relies on a single iteration: the frame counts of the watches are not reset between
// iterations, so a second one would add the first one's frames again. Manual time makes the
// reported duration the measured wall time, without setup and warm-up.
BENCHMARK(BM_Receivers1080p30)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NdiRuntime loaded(BRAXEL_NDI_RUNTIME_ROOT + QStringLiteral("/NDI5/libndiruntime.so"));
    if (!loaded.isLoaded()) {
        std::fprintf(stderr, "no NDI runtime: %s\n", qPrintable(loaded.loadError()));
        return 1;
    }
    // The pointer refers to a local of main, which outlives all benchmark runs.
    runtime = &loaded;
    // The library is loaded already; this only finds its extra call.
    if (void *handle = dlopen(qPrintable(loaded.libraryPath()), RTLD_NOW | RTLD_NOLOAD))
        standInCpuNs = reinterpret_cast<uint64_t (*)()>(dlsym(handle, "ndiruntime_standin_cpu_ns"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
