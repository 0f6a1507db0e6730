// Recording figures:
// - WriterPackets: packets per second one WriteFileObj sustains, writing a
//   1080p30 H.264 + AAC camera stream (made once by the ffmpeg tool) into a
//   fragmented MP4 on its work thread, from the first append to the closed
//   file. A camera sends about 77 packets a second (30 video + 47 audio).
// - QuotaPass: one quota pass over a folder of 300 recordings of 100 MB
//   (sparse files) with a quota of arg GB: 30 deletes nothing (listing and
//   summing), 15 deletes the 147 oldest.
// Build in Release and run:
//   build-release/bench/view/bench_recording
#include "RecordedPacket.h"
#include "RecordingFileObj.h"
#include "RecordingTestKit.h"
#include "WriteFileObj.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavutil/log.h>
}

namespace {
// Created on first use and deleted with its contents when the process ends normally. The fixtures,
// the written recordings and the quota folder all live here.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The library may call a benchmark function several times while it settles on an iteration count.
// The static keeps the ffmpeg run and the demuxing to one, and a failure is remembered the same
// way, as a result with its error set.
const RecordingTestKit::Demuxed &stream1080p()
{
    static const RecordingTestKit::Demuxed demuxed = [] {
        const QString dir = workDir().path();
        const QString video =
            RecordingTestKit::makeVideoFixture(dir, QStringLiteral("h264"), 30, 10, false, 1920, 1080);
        const QString audio = RecordingTestKit::makeAudioFixture(dir, QStringLiteral("aac"), 10, 48000, 1);
        if (video.isEmpty() || audio.isEmpty()) {
            RecordingTestKit::Demuxed failed;
            failed.error = QStringLiteral("the ffmpeg tool did not make the fixture");
            return failed;
        }
        return RecordingTestKit::demux(video, 30, audio);
    }();
    return demuxed;
}

void WriterPackets(benchmark::State &state)
{
    const RecordingTestKit::Demuxed &in = stream1080p();
    if (!in.error.isEmpty() || in.packets.isEmpty()) {
        state.SkipWithError(qPrintable(in.error));
        return;
    }
    QThread workThread;
    workThread.start();
    qint64 bytes = 0;
    for (const RecordedPacket &p : in.packets)
        bytes += p.size;
    int n = 0;
    for (auto _ : state) {
        const QString base = workDir().filePath(QStringLiteral("out%1").arg(n++));
        // The QPointer turns null when the writer is destroyed, which is how the loop below learns
        // that the writer has finished.
        QPointer<WriteFileObj> writer = new WriteFileObj(1);
        writer->moveToThread(&workThread);
        if (!writer->initCreateFile(base, in.params)) {
            state.SkipWithError("file not created");
            break;
        }
        // Queued, so doRunning runs on the work thread, to which the writer was moved, while this
        // thread goes on to append packets.
        QMetaObject::invokeMethod(writer.data(), &WriteFileObj::doRunning, Qt::QueuedConnection);
        for (const RecordedPacket &p : in.packets)
            writer->appendPacket(p);
        writer->handleCloseFile();
        // Nothing here deletes the writer; the iteration ends when it is gone. The sleep adds
        // about 0.2 ms at most to the figure.
        while (writer)
            QThread::usleep(200);
        state.PauseTiming();
        QFile::remove(base + QStringLiteral(".mp4"));
        state.ResumeTiming();
    }
    // The thread has to end before its QThread is destroyed, as Qt aborts on destroying a running
    // one.
    workThread.quit();
    workThread.wait();
    state.SetItemsProcessed(state.iterations() * in.packets.size());
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["packets/s"] =
        benchmark::Counter(double(state.iterations() * in.packets.size()), benchmark::Counter::kIsRate);
}
// The writing happens on another thread, so this thread's CPU time would miss it; wall time also
// drives the rates.
BENCHMARK(WriterPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

void QuotaPass(benchmark::State &state)
{
    const QString folder = workDir().filePath(QStringLiteral("quota"));
    const qint64 size = 100LL << 20;
    RecordingFileInfo info;
    info.allocate = int(state.range(0));
    int expectedLeft = 300;
    // Works out how many files fit strictly below the quota, keeping at least one. For 15 GB, 154
    // files are 15400 MB against 15360, one too many, so 153 stay. For 30 GB, 30000 is below 30720
    // and all 300 stay.
    while (expectedLeft > 1 && expectedLeft * size >= (qint64(info.allocate) << 30))
        --expectedLeft;
    const QDateTime start = QDateTime::currentDateTime().addDays(-2);
    for (auto _ : state) {
        state.PauseTiming();
        // A pass may delete files, so each iteration starts again from the full 300.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (int i = 0; i < 300; ++i) {
            QFile file(QStringLiteral("%1/20240105_1432(%2).mp4").arg(folder).arg(i));
            file.open(QIODevice::WriteOnly);
            file.resize(size);
            // The files are one minute apart, with file 0 the oldest. The time is set after the
            // resize, which would otherwise reset it to now.
            file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime);
        }
        // A new Shared for each pass, so no state carries over from the one before.
        RecordingFileObj worker(folder, info, std::make_shared<RecordingFileObj::Shared>());
        state.ResumeTiming();
        worker.checkAndHandleFile();
        state.PauseTiming();
        const int left = QDir(folder).entryList(QDir::Files).size();
        if (left != expectedLeft) {
            state.SkipWithError("unexpected number of files left");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(QuotaPass)->Arg(30)->Arg(15)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the run here, before any fixture is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
