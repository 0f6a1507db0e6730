// Serial VISCA controller: the CPU the handler's threads use over 10 s while
// the controller is enabled and silent (it must stay near zero: nothing polls),
// and frames decoded per second, by the cutter and decoder alone and through a
// socat pseudo-terminal pair and the handler's port thread up to the forwarded
// command. A real controller at 9600 baud sends at most about 100 frames per
// second. Run (needs socat):
//   scripts/isolated scripts/testenv build/bench/ptz/bench_ptzcontroller
#include "PTZControllerDecoder.h"
#include "PTZControllerHandler.h"
#include "SerialPtyPair.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A mix of what a joystick sends: mostly drive frames, some zoom and inquiries.
QByteArray frameMix(int count)
{
    const QByteArray frames[] = {hex("81 01 06 01 0C 0A 03 01 FF"), hex("81 01 06 01 0C 0A 03 03 FF"),
                                 hex("81 01 04 07 25 FF"), hex("81 01 04 07 00 FF"), hex("81 09 04 38 FF")};
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frames[i % 5];
    return out;
}

// CPU time (ms) of this process's threads whose name starts with "PTZCtrl".
double handlerThreadsCpuMs()
{
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    double total = 0;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &tid : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("PTZCtrl"))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // Fields after the name in parentheses: state is field 3, utime 14, stime 15.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += (fields.at(11).toDouble() + fields.at(12).toDouble()) * msPerTick;
    }
    return total;
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_IdleEnabledCpu(benchmark::State &state)
{
    SerialPtyPair pty;
    if (!pty.start()) {
        state.SkipWithError(qPrintable(pty.error()));
        return;
    }
    PTZControllerHandler handler(pty.devicePath(), 9600);
    handler.start(QThread::InheritPriority);
    QElapsedTimer ready;
    ready.start();
    while (!handler.isReading() && ready.elapsed() < 10000)
        runEventsFor(10);
    if (!handler.isReading()) {
        state.SkipWithError("the handler did not start reading");
        return;
    }
    for (auto _ : state) {
        const double before = handlerThreadsCpuMs();
        QElapsedTimer clock;
        clock.start();
        runEventsFor(10000);
        const double used = handlerThreadsCpuMs() - before;
        state.counters["handler_cpu_ms"] = used;
        state.counters["handler_cpu_percent"] = 100.0 * used / double(clock.elapsed());
    }
    handler.setReading(false);
    handler.wait();
}
BENCHMARK(BM_IdleEnabledCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_DecodeFrames(benchmark::State &state)
{
    constexpr int Frames = 1000;
    const QByteArray input = frameMix(Frames);
    PTZControllerDecoder decoder;
    // Warm-up outside the timed loop.
    QByteArray warm = input;
    while (PTZControllerDecoder::hasFrameEnd(warm))
        decoder.parseViscaCommand(PTZControllerDecoder::takeFrame(warm));
    for (auto _ : state) {
        QByteArray buffer = input;
        int commands = 0;
        while (PTZControllerDecoder::hasFrameEnd(buffer))
            commands += decoder.parseViscaCommand(PTZControllerDecoder::takeFrame(buffer)).size();
        benchmark::DoNotOptimize(commands);
    }
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_DecodeFrames);

void BM_FramesThroughPty(benchmark::State &state)
{
    constexpr int Frames = 500;
    SerialPtyPair pty;
    if (!pty.start()) {
        state.SkipWithError(qPrintable(pty.error()));
        return;
    }
    PTZControllerHandler handler(pty.devicePath(), 115200);
    // The mix forwards six commands per five frames (zoom stop gives two).
    const int perBatch = Frames / 5 * 6;
    int forwarded = 0;
    QEventLoop loop;
    auto count = [&] {
        if (++forwarded == perBatch)
            loop.quit();
    };
    QObject::connect(&handler, &PTZControllerHandler::replyControllerCmd, count);
    QObject::connect(&handler, &PTZControllerHandler::replyControllerCmdList, count);
    handler.start(QThread::InheritPriority);
    while (!handler.isReading())
        runEventsFor(10);
    const QByteArray batch = frameMix(Frames);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool lost = false;
    for (auto _ : state) {
        forwarded = 0;
        pty.write(batch);
        limit.start(10000);
        if (forwarded < perBatch)
            loop.exec();
        lost = lost || forwarded < perBatch;
    }
    if (lost)
        state.SkipWithError("frames were lost");
    state.SetItemsProcessed(state.iterations() * Frames);
    handler.setReading(false);
    handler.wait();
}
BENCHMARK(BM_FramesThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
