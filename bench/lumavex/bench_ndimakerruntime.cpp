// Lumavex on the maker's NDI runtime with our test senders (tools/ndisender),
// each sender host in a network namespace of its own on a bridge (four
// sources a host, ports 5961 ...). Lumavex receives every source on its own
// did, asked for by full name as Vantiro asks; the benchmark reads each did's
// segment as Vantiro does (polling every millisecond) and reads the stamp our
// sender puts into every frame. Reported:
//   fps_min / fps_mean          distinct frames per second that reached a
//                               did's segment (the slowest did, and the mean);
//   latency_ms_mean/p95/max     from the sender handing the frame to its
//                               runtime to the frame being read from the
//                               segment (the poll adds up to 1 ms);
//   lumavex_cpu_pct             Lumavex's CPU (all threads, with the runtime)
//                               in % of one core;
//   wrong_sender_frames         frames of another sender than the did's own;
//   failed_dids                 dids Lumavex reported failed (type 18);
//   load_1min                   the machine's load average at the end.
// BM_SourceListed: the time from Lumavex's runtime reporting a new source
// (found through avahi-daemon, each host its own on a private bus; the time
// from Lumavex's log) to a device list naming it reaching the link's client
// (Lumavex sends one when the list changes, and the client asks as well).
// BM_DroppedConnection: each sender (a host of its own, one source at
// 1280x720) drops its first receiver connection a second after it came (our
// sender shuts the connection's socket down, as a sender on a busy machine was
// seen to); reported is the time from that drop (the sender's clock) to the
// did's first frame sent after it being read from the segment:
//   dropped_to_frames_ms_mean/max  over the dids;
//   failed_dids                    dids Lumavex reported failed (type 18); the
//                                  benchmark asks for such a did again after
//                                  Vantiro's retry time (BENCH_NDI_RETRY_MS,
//                                  10000), as Vantiro's view does;
//   reconnects                     Lumavex's own reconnections (its log: a
//                                  paced line counts those held back since
//                                  the last one).
// Needs the runtime (scripts/fetch-ndi-runtime) and a private network, as root
// or in a user namespace; BENCH_NDI_SECONDS sets the measured time (default 10):
//   scripts/isolated scripts/testenv build-release/bench/lumavex/bench_ndimakerruntime
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <NdiMessageBody.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
constexpr int SourcesPerHost = 4;

int measuredSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_NDI_SECONDS");
    return seconds > 0 ? seconds : 10;
}

quint32 nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

// User and system time of a process in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0.0;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1.0;
}


// The bridge and the receiving host's Lumavex with its link.
struct Stage
{
    QTemporaryDir folder;
    NdiTestNetwork network;
    std::vector<std::unique_ptr<NdiSenderHost>> hosts;
    std::unique_ptr<LumavexProcessKit::Lumavex> lumavex;
    std::unique_ptr<LinkTestClient> command;
    std::unique_ptr<LinkTestClient> video;
    std::unique_ptr<LinkTestClient> audio;
    // The time of day the command client's clock started (its frames' atMs).
    QTime commandMadeAt;

    // When the first device list naming it arrived (the client's ms); -1.
    qint64 firstListedMs(const QString &name) const
    {
        for (const LinkTestClient::Frame &frame : command->frames) {
            if ((frame.message.type == Control_QueryAllDevice_Reply ||
                 frame.message.type == Control_QueryAllGroupInfo_Request) &&
                LinkTestClient::namesOf(frame.message.payload).contains(name))
                return frame.atMs;
        }
        return -1;
    }

    ~Stage()
    {
        command.reset();
        video.reset();
        audio.reset();
        if (lumavex && lumavex->isRunning())
            lumavex->stop();
    }

    // Real time-outs; the log at level 4 unless asked, as an operator runs it.
    QString startLumavex(const QString &bus, int logLevel = 4)
    {
        lumavex = std::make_unique<LumavexProcessKit::Lumavex>();
        LumavexProcessKit::Options options = NdiMakerKit::lumavexOptions(bus, QString());
        options.logLevel = logLevel;
        if (!lumavex->startAndServe(options))
            return QStringLiteral("lumavex did not start");
        command = std::make_unique<LinkTestClient>(NdiCommandConnection);
        commandMadeAt = QTime::currentTime();
        video = std::make_unique<LinkTestClient>(NdiVideoConnection);
        audio = std::make_unique<LinkTestClient>(NdiAudioConnection);
        if (!command->connectAndRegister(lumavex->serverPath()) ||
            !video->connectAndRegister(lumavex->serverPath()) || !audio->connectAndRegister(lumavex->serverPath()))
            return QStringLiteral("no link to lumavex");
        return QString();
    }
};

void BM_MakerReceive(benchmark::State &state)
{
    const int senders = int(state.range(0));
    const int width = int(state.range(1));
    const int height = int(state.range(2));
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    for (auto _ : state) {
        Stage stage;
        QString error;
        if (!stage.network.create(&error)) {
            state.SkipWithError(qPrintable(QStringLiteral("no private network (run under scripts/isolated): ") + error));
            return;
        }
        struct Did
        {
            int did = 0;
            int senderId = 0;
            NdiSenderHost *host = nullptr;
            int index = 0;
        };
        std::vector<Did> dids;
        for (int h = 0; h * SourcesPerHost < senders; ++h) {
            NdiSenderHost::Options options;
            options.number = h + 1;
            options.hostName = QStringLiteral("camhost%1").arg(h + 1);
            options.width = width;
            options.height = height;
            options.audio = true;
            for (int i = h * SourcesPerHost; i < std::min(senders, (h + 1) * SourcesPerHost); ++i)
                options.sources.append({QStringLiteral("CAM%1").arg(i + 1), i + 1});
            auto host = std::make_unique<NdiSenderHost>();
            if (!host->start(options, stage.folder.filePath(QStringLiteral("host%1").arg(h + 1)), &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            for (int k = 0; k < options.sources.size(); ++k)
                dids.push_back({100 + options.sources.at(k).senderId, options.sources.at(k).senderId, host.get(), k});
            stage.hosts.push_back(std::move(host));
        }
        // BENCH_NDI_LOG=7 gives Lumavex's whole log (costs CPU), printed when a did fails.
        const int logLevel = qEnvironmentVariableIsSet("BENCH_NDI_LOG") ? qEnvironmentVariableIntValue("BENCH_NDI_LOG") : 4;
        error = stage.startLumavex(NdiReceivingMdns::noBusAddress(stage.folder.path()), logLevel);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        for (const Did &d : dids)
            stage.command->send(d.did, Control_StartReceive_Request,
                                NdiMakerKit::startBody(d.host->address(), d.host->fullName(d.index)));

        std::vector<std::unique_ptr<NdiMakerKit::SegmentWatch>> watches;
        for (const Did &d : dids)
            watches.push_back(std::make_unique<NdiMakerKit::SegmentWatch>(d.did, stage.lumavex->runtimeDir()));
        // Every did shows frames before the measurement begins.
        std::vector<bool> started(dids.size(), false);
        const bool allStarted = ndiWaitFor(
            [&] {
                for (size_t i = 0; i < dids.size(); ++i)
                    started[i] = started[i] || watches[i]->read().stamped;
                return std::all_of(started.begin(), started.end(), [](bool b) { return b; });
            },
            90000);
        if (!allStarted) {
            QStringList missing;
            for (size_t i = 0; i < dids.size(); ++i) {
                if (!started[i])
                    missing << QString::number(dids[i].did);
            }
            stage.command->roundTrip();
            std::fprintf(stderr, "%s\n", qPrintable(NdiMakerKit::logForReport(*stage.lumavex, 60)));
            state.SkipWithError(qPrintable(QStringLiteral("dids %1 received no frame within 90 s ; %2 failures "
                                                          "reported")
                                               .arg(missing.join(QLatin1Char(',')))
                                               .arg(stage.command->countOf(Control_NDIError_Notify))));
            return;
        }

        const int seconds = measuredSeconds();
        std::vector<QSet<quint32>> frames(dids.size());
        // When each did's first and last new frame was read, for its rate.
        std::vector<qint64> firstMs(dids.size(), -1);
        std::vector<qint64> lastMs(dids.size(), -1);
        std::vector<double> latencies;
        int wrongSender = 0;
        const double cpuBefore = cpuSeconds(stage.lumavex->process.processId());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < qint64(seconds) * 1000) {
            for (size_t i = 0; i < dids.size(); ++i) {
                const NdiMakerKit::SegmentFrame frame = watches[i]->read();
                if (!frame.copied || !frame.stamped)
                    continue;
                if (frame.stamp.senderId != dids[i].senderId) {
                    ++wrongSender;
                    continue;
                }
                if (!frames[i].contains(frame.stamp.frameNumber)) {
                    frames[i].insert(frame.stamp.frameNumber);
                    lastMs[i] = clock.elapsed();
                    if (firstMs[i] < 0)
                        firstMs[i] = lastMs[i];
                    latencies.push_back(double(quint32(nowMs() - frame.stamp.sentMs)));
                }
            }
            QCoreApplication::processEvents();
            QThread::usleep(1000);
        }
        const double elapsed = double(clock.elapsed()) / 1000.0;
        const double cpu = cpuSeconds(stage.lumavex->process.processId()) - cpuBefore;

        double fpsMin = 1e9;
        double fpsSum = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const double span = double(lastMs[i] - firstMs[i]) / 1000.0;
            const double fps = span > 0 ? double(frames[i].size() - 1) / span : 0.0;
            fpsMin = std::min(fpsMin, fps);
            fpsSum += fps;
        }
        std::sort(latencies.begin(), latencies.end());
        double latencySum = 0;
        for (double l : latencies)
            latencySum += l;
        state.counters["fps_min"] = fpsMin;
        state.counters["fps_mean"] = fpsSum / double(frames.size());
        if (!latencies.empty()) {
            state.counters["latency_ms_mean"] = latencySum / double(latencies.size());
            state.counters["latency_ms_p95"] = latencies[size_t(double(latencies.size() - 1) * 0.95)];
            state.counters["latency_ms_max"] = latencies.back();
        }
        state.counters["lumavex_cpu_pct"] = cpu / elapsed * 100.0;
        state.counters["wrong_sender_frames"] = wrongSender;
        stage.command->roundTrip();
        state.counters["failed_dids"] = stage.command->countOf(Control_NDIError_Notify);
        if (stage.command->countOf(Control_NDIError_Notify) > 0) {
            std::fprintf(stderr, "%s\n", qPrintable(NdiMakerKit::logForReport(*stage.lumavex, 100000)));
            for (const auto &host : stage.hosts)
                std::fprintf(stderr, "sender %s:\n%s\n", qPrintable(host->address()),
                             qPrintable(host->timedLines().join(QLatin1Char('\n'))));
        }
        state.counters["load_1min"] = loadAverage();
    }
}

void BM_DroppedConnection(benchmark::State &state)
{
    const int senders = int(state.range(0));
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    const int retryMs = qEnvironmentVariableIsSet("BENCH_NDI_RETRY_MS")
                            ? qEnvironmentVariableIntValue("BENCH_NDI_RETRY_MS")
                            : 10000;
    std::vector<double> gaps;
    int failed = 0;
    int reconnects = 0;
    for (auto _ : state) {
        Stage stage;
        QString error;
        if (!stage.network.create(&error)) {
            state.SkipWithError(
                qPrintable(QStringLiteral("no private network (run under scripts/isolated): ") + error));
            return;
        }
        for (int h = 0; h < senders; ++h) {
            NdiSenderHost::Options options;
            options.number = h + 1;
            options.hostName = QStringLiteral("camhost%1").arg(h + 1);
            options.width = 1280;
            options.height = 720;
            options.dropFirstMs = 1000;
            options.sources = {{QStringLiteral("CAM%1").arg(h + 1), h + 1}};
            auto host = std::make_unique<NdiSenderHost>();
            if (!host->start(options, stage.folder.filePath(QStringLiteral("host%1").arg(h + 1)), &error)) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            stage.hosts.push_back(std::move(host));
        }
        error = stage.startLumavex(NdiReceivingMdns::noBusAddress(stage.folder.path()));
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const auto startDid = [&](int h) {
            NdiSenderHost &host = *stage.hosts.at(size_t(h));
            stage.command->send(101 + h, Control_StartReceive_Request,
                                NdiMakerKit::startBody(host.address(), host.fullName(0)));
        };
        std::vector<std::unique_ptr<NdiMakerKit::SegmentWatch>> watches;
        for (int h = 0; h < senders; ++h) {
            startDid(h);
            watches.push_back(
                std::make_unique<NdiMakerKit::SegmentWatch>(101 + h, stage.lumavex->runtimeDir()));
        }
        // Per did: the gap once a frame sent after the drop was read; when a
        // failed did is asked for again.
        std::vector<double> gap(size_t(senders), -1.0);
        std::vector<qint64> retryAt(size_t(senders), -1);
        std::vector<int> failuresSeen(size_t(senders), 0);
        QElapsedTimer clock;
        clock.start();
        const bool allBack = ndiWaitFor(
            [&] {
                for (int h = 0; h < senders; ++h) {
                    NdiSenderHost &host = *stage.hosts.at(size_t(h));
                    const int failures = stage.command->countOf(Control_NDIError_Notify, 101 + h);
                    if (failures > failuresSeen[size_t(h)]) {
                        failuresSeen[size_t(h)] = failures;
                        retryAt[size_t(h)] = clock.elapsed() + retryMs;
                    }
                    if (retryAt[size_t(h)] >= 0 && clock.elapsed() >= retryAt[size_t(h)]) {
                        retryAt[size_t(h)] = -1;
                        startDid(h);
                    }
                    const NdiMakerKit::SegmentFrame frame = watches[size_t(h)]->read();
                    if (gap[size_t(h)] >= 0 || !frame.stamped || host.droppedConnections(0) < 0)
                        continue;
                    const quint32 droppedAt = host.droppedAtMs(0);
                    if (qint32(frame.stamp.sentMs - droppedAt) > 0)
                        gap[size_t(h)] = double(qint32(nowMs() - droppedAt));
                }
                QThread::usleep(1000);
                return std::all_of(gap.begin(), gap.end(), [](double g) { return g >= 0; });
            },
            120000);
        if (!allBack) {
            std::fprintf(stderr, "%s\n", qPrintable(NdiMakerKit::logForReport(*stage.lumavex, 100)));
            state.SkipWithError("a did showed no frame sent after its drop within 120 s");
            return;
        }
        for (double g : gap)
            gaps.push_back(g);
        for (int f : failuresSeen)
            failed += f > 0 ? 1 : 0;
        const QRegularExpression counted(QStringLiteral(" ; (\\d+) reconnections since the last line"));
        for (const QString &line : stage.lumavex->logLines(QStringLiteral("NDIlib_recv_connect again to"))) {
            const QRegularExpressionMatch match = counted.match(line);
            reconnects += match.hasMatch() ? match.captured(1).toInt() : 1;
        }
    }
    std::sort(gaps.begin(), gaps.end());
    double sum = 0;
    for (double g : gaps)
        sum += g;
    state.counters["dropped_to_frames_ms_mean"] = gaps.empty() ? 0 : sum / double(gaps.size());
    state.counters["dropped_to_frames_ms_max"] = gaps.empty() ? 0 : gaps.back();
    state.counters["failed_dids"] = failed;
    state.counters["reconnects"] = reconnects;
    state.counters["load_1min"] = loadAverage();
}

void BM_SourceListed(benchmark::State &state)
{
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    std::vector<double> delays;
    int round = 0;
    for (auto _ : state) {
        ++round;
        Stage stage;
        QString error;
        if (!stage.network.create(&error)) {
            state.SkipWithError(qPrintable(QStringLiteral("no private network (run under scripts/isolated): ") + error));
            return;
        }
        NdiReceivingMdns mdns;
        if (!mdns.start(stage.folder.filePath(QStringLiteral("receiver")), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        // Level 7: the finder logs each source as the runtime reports it.
        error = stage.startLumavex(mdns.busAddress(), 7);
        if (!error.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        NdiSenderHost host;
        NdiSenderHost::Options options;
        options.hostName = QStringLiteral("camhost1");
        options.mdns = true;
        options.sources = {{QStringLiteral("LISTED%1").arg(round), 1}};
        if (!host.start(options, stage.folder.filePath(QStringLiteral("host1")), &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const QString name = host.fullName(0);
        ndiWaitFor([&] { return stage.command->roundTrip() && stage.firstListedMs(name) >= 0; }, 60000);
        // When Lumavex's runtime reported it, from Lumavex's log (time of day).
        QTime seen;
        for (const QString &line : stage.lumavex->logLines(QStringLiteral("name: %1 ;").arg(name))) {
            if (line.contains(QLatin1String("NDIFinder::"))) {
                const QRegularExpressionMatch time =
                    QRegularExpression(QStringLiteral("\\b(\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d)\\b")).match(line);
                seen = QTime::fromString(time.captured(1), QStringLiteral("HH:mm:ss.zzz"));
                break;
            }
        }
        const qint64 listedMs = stage.firstListedMs(name);
        if (!seen.isValid() || listedMs < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 not seen or not listed").arg(name)));
            return;
        }
        delays.push_back(double(seen.msecsTo(stage.commandMadeAt.addMSecs(int(listedMs)))));
    }
    std::sort(delays.begin(), delays.end());
    double sum = 0;
    for (double d : delays)
        sum += d;
    state.counters["listed_after_seen_ms_mean"] = delays.empty() ? 0 : sum / double(delays.size());
    state.counters["listed_after_seen_ms_max"] = delays.empty() ? 0 : delays.back();
    state.counters["load_1min"] = loadAverage();
}
} // namespace

BENCHMARK(BM_MakerReceive)
    ->ArgNames({"senders", "width", "height"})
    ->Args({1, 640, 360})
    ->Args({4, 640, 360})
    ->Args({16, 640, 360})
    ->Args({4, 1280, 720})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_DroppedConnection)
    ->ArgNames({"senders"})
    ->Args({1})
    ->Args({4})
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SourceListed)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NdiMakerKit::keepOffTheSystemBus();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
