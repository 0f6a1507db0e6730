// CPU that camera audio's feeding thread spends per second of wall time, in
// the three states a view spends hours in: idle (nothing routed), muted (a
// camera's blocks arrive and are thrown away) and playing (blocks arrive at
// the pace of 48000 Hz stereo AAC, 1024 samples each, and are played). The
// feeding loop sleeps on a condition, so idle should cost nothing and the
// other two only the work per block. For comparison, a loop that polls an
// empty queue every millisecond (the way such loops are often written).
// Run with an audio device, e.g. the ALSA null device of scripts/testenv:
//   scripts/isolated scripts/testenv build/bench/view/bench_audiofeeding
#include "AudioDeviceManager.h"
#include "AudioPlaybackBuffer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

#include <cstring>
#include <time.h>
#include <unistd.h>

namespace {

// CPU seconds used so far by the process's thread of that name (/proc).
double threadCpuSeconds(const QString &name)
{
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toUtf8())
            continue;
        // schedstat: nanoseconds on the CPU, waiting, and time slices.
        QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        return stat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return -1;
}

QByteArray aacBlock()
{
    QByteArray b(4096, '\0');
    for (int i = 0; i < 1024; ++i) {
        const qint16 v = qint16(16000 * std::sin(2 * M_PI * 440 * i / 48000.0));
        for (int c = 0; c < 2; ++c)
            std::memcpy(b.data() + 4 * i + 2 * c, &v, 2);
    }
    return b;
}

enum class Mode
{
    Idle,
    Muted,
    Playing
};

// Runs the manager on its own thread, as the view does, feeds blocks in real
// time for `seconds` and returns the feeding thread's CPU seconds per second.
double measure(Mode mode, double seconds, bool *ok)
{
    QThread audioThread;
    auto *manager = new AudioDeviceManager;
    manager->moveToThread(&audioThread);
    audioThread.start();
    QElapsedTimer wait;
    wait.start();
    while (!manager->getBufferHandler()->isRunning() && wait.elapsed() < 10000)
        QThread::msleep(1);
    *ok = true;
    if (mode != Mode::Idle) {
        manager->setAudioOutputEnable(mode == Mode::Playing);
        bool built = false;
        QMetaObject::invokeMethod(
            manager, [&] { built = manager->setAudioFormat(1, 48000, 2, 1024); },
            Qt::BlockingQueuedConnection);
        *ok = built;
    }
    const QByteArray block = aacBlock();
    const double before = threadCpuSeconds(QStringLiteral("AudioFeeding"));
    QElapsedTimer clock;
    clock.start();
    qint64 frames = 0;
    while (clock.elapsed() < seconds * 1000) {
        if (mode != Mode::Idle) {
            // Blocks at the source's pace, a tenth of a second ahead.
            const qint64 due = (clock.elapsed() + 100) * 48;
            for (; frames < due; frames += 1024)
                manager->appendAudioData(1, AudioDataItem::copyOf(block.constData(), block.size()));
        }
        QThread::msleep(5);
    }
    const double used = threadCpuSeconds(QStringLiteral("AudioFeeding")) - before;
    const double elapsed = clock.elapsed() / 1000.0;
    if (mode == Mode::Playing && manager->outputStarts() < 1)
        *ok = false;
    audioThread.quit();
    audioThread.wait();
    delete manager;
    return before < 0 ? -1 : used / elapsed;
}

void runMode(benchmark::State &state, Mode mode)
{
    double cpu = 0;
    bool ok = true;
    for (auto _ : state) {
        cpu = measure(mode, 2.0, &ok);
        benchmark::DoNotOptimize(cpu);
    }
    if (!ok || cpu < 0) {
        state.SkipWithError("no audio output or no feeding thread found (run under scripts/testenv)");
        return;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000;
}

void BM_FeedingIdle(benchmark::State &state)
{
    runMode(state, Mode::Idle);
}
BENCHMARK(BM_FeedingIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FeedingMuted(benchmark::State &state)
{
    runMode(state, Mode::Muted);
}
BENCHMARK(BM_FeedingMuted)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FeedingPlaying(benchmark::State &state)
{
    runMode(state, Mode::Playing);
}
BENCHMARK(BM_FeedingPlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

// The comparison: a thread that looks at an empty queue every millisecond.
void BM_PollingReference(benchmark::State &state)
{
    double cpu = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> queued{0};
        timespec start{};
        timespec end{};
        std::thread poller([&] {
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            while (!stop.load()) {
                if (queued.load() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        poller.join();
        cpu = ((end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9) / 2.0;
    }
    state.counters["cpu_ms_per_s"] = cpu * 1000;
}
BENCHMARK(BM_PollingReference)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
