// Vantiro's side of NDI end to end: NDIHandler starts the real lumavex with
// the runtime stand-in simulating 1, 4 or 16 sources of 1080p30, starts one
// receiver per source as the view does and fetches each image on its notice.
// Reported per source:
//   fetched_fps          images reaching getFrameData per second;
//   lumavex_cpu_pct      CPU of the Lumavex process (all its threads and the
//                        stand-in runtime) in % of one core;
//   vantiro_cpu_pct      CPU of this process (socket threads, receivers, the
//                        fetching GUI thread) in % of one core;
//   rss_mb               growth of this process's resident memory per shown source;
//   latency_ms_p50/p95   from the stand-in's capture stamp to the image being
//                        in the receiver's queue, as the fetch sees it (the
//                        fetch follows the queueing by up to one timer tick);
// and once per run the time from panTiltStop to the stand-in's PTZ call, idle
// (stop_idle_ms) and queued behind the start-up burst of start requests
// (stop_burst_ms; the command connection writes one frame per 100 ms).
// Run in a Release build (BENCH_NDI_SECONDS sets the measured time, default 5):
//   scripts/isolated scripts/testenv build/bench/view/bench_ndireceive
#include <NDIHandler.h>
#include <NDIObj.h>
#include <NdiMessageBody.h>
#include <Util.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "TreePaths.h"

namespace {
qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

quint64 stampNs(const uchar *pixels)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | pixels[8 + i];
    return value;
}

struct Run
{
    QTemporaryDir folder;
    std::unique_ptr<NDIHandler> handler;
    int sources = 0;

    QString callLog() const { return folder.filePath(QStringLiteral("calls.jsonl")); }

    bool start(int count)
    {
        sources = count;
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"name", QStringLiteral("MAKER (UNIT%1)").arg(i)},
                                    {"url", QStringLiteral("127.0.0.%1:5961").arg(2 + i)},
                                    {"width", 1920},
                                    {"height", 1080},
                                    {"fpsN", 30},
                                    {"fpsD", 1},
                                    {"ptz", true}});
        QFile scenario(folder.filePath(QStringLiteral("scenario.json")));
        if (!scenario.open(QIODevice::WriteOnly))
            return false;
        scenario.write(QJsonDocument(QJsonObject{{"sources", list}}).toJson(QJsonDocument::Compact));
        scenario.close();
        qputenv("BRAXEL_NDI_SCENARIO", QFile::encodeName(scenario.fileName()));
        qputenv("BRAXEL_NDI_CALL_LOG", QFile::encodeName(callLog()));
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        NDIHandler::Config config;
        config.programFolder = BRAXEL_NDI_RUNTIME_ROOT;
        config.queryPeriodMs = 300;
        handler.reset(new NDIHandler(nullptr, config));
        ndiHandler = handler.get();
        return QTest::qWaitFor(
            [&] {
                // Listed is enough: Lumavex's connection checks of many
                // sources take their turns and say nothing about receiving.
                return handler->getNDIDeviceMap().value(QStringLiteral("MAKER")).size() == count;
            },
            60000);
    }

    void requestAll()
    {
        for (int i = 0; i < sources; ++i) {
            NdiMessageBody::StartReceive body;
            body.ipAddress = QStringLiteral("127.0.0.%1").arg(2 + i);
            body.bandwidth = sources == 1 ? 100 : 0;
            handler->initNDIRequest(NdiSocketMessage(i + 1, Control_StartReceive_Request,
                                                     NdiMessageBody::encodeStartReceive(body)));
        }
    }

    // The time from panTiltStop(did) to the stand-in's call, in ms.
    double stopToCall(int did)
    {
        const qint64 lines = QFile(callLog()).size();
        const qint64 sent = nowNs();
        handler->panTiltStop(did);
        qint64 seen = -1;
        // Without the call, seen stays -1 and says so.
        (void)QTest::qWaitFor(
            [&] {
                QFile file(callLog());
                if (!file.open(QIODevice::ReadOnly) || !file.seek(lines))
                    return false;
                for (const QByteArray &line : file.readAll().split('\n')) {
                    const QJsonObject object = QJsonDocument::fromJson(line).object();
                    if (object.value("call").toString() == QLatin1String("recv_ptz_pan_tilt_speed")) {
                        seen = qint64(object.value("t").toDouble());
                        return true;
                    }
                }
                return false;
            },
            30000);
        return seen < 0 ? -1 : (seen - sent) / 1e6;
    }

    ~Run()
    {
        if (handler) {
            handler->readyToClose();
            handler.reset();
        }
        ndiHandler = nullptr;
    }
};

void ndiReceive(benchmark::State &state)
{
    const int count = int(state.range(0));
    const int seconds = qEnvironmentVariableIntValue("BENCH_NDI_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("BENCH_NDI_SECONDS")
                            : 5;
    for (auto _ : state) {
        Run run;
        if (!run.start(count)) {
            int online = 0;
            const QList<NDIDeviceInfo> listed = run.handler->getNDIDeviceMap().value(QStringLiteral("MAKER"));
            for (const NDIDeviceInfo &info : listed)
                online += info.onlineStatus ? 1 : 0;
            qWarning("%d of %d sources listed, %d online", int(listed.size()), count, online);
            state.SkipWithError("sources not listed");
            return;
        }
        const double rssBefore = rssMb();
        run.requestAll();
        // The stop queued behind the start requests of the burst.
        const double stopBurst = run.stopToCall(1);
        std::vector<qint64> latencies;
        std::vector<int> frames(size_t(count) + 1, 0);
        bool measuring = false;
        for (int did = 1; did <= count; ++did) {
            NDIObj *obj = run.handler->getNDIObj(did);
            QObject::connect(obj, &NDIObj::getImageNotify, obj, [&, did](int) {
                NdiFrameItem item;
                if (!ndiHandler->getFrameData(did, item))
                    return;
                if (!measuring)
                    return;
                frames[size_t(did)]++;
                latencies.push_back(nowNs() - qint64(stampNs(item.data)));
            });
        }
        // Every receiver under way before measuring.
        const bool underWay = QTest::qWaitFor(
            [&] {
                for (int did = 1; did <= count; ++did)
                    if (run.handler->getNDIObj(did)->framesCopied() < 5)
                        return false;
                return true;
            },
            60000);
        if (!underWay) {
            state.SkipWithError("not every receiver got frames");
            return;
        }
        const qint64 lumavexPid = run.handler->serviceProcess()->processId();
        const double lumavexBefore = processCpuSeconds(lumavexPid);
        const double ownBefore = ownCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        measuring = true;
        QTest::qWait(seconds * 1000);
        measuring = false;
        const double elapsed = clock.nsecsElapsed() / 1e9;
        const double lumavexCpu = processCpuSeconds(lumavexPid) - lumavexBefore;
        const double ownCpu = ownCpuSeconds() - ownBefore;
        const double rssAfter = rssMb();
        const double stopIdle = run.stopToCall(1);

        int total = 0;
        for (int n : frames)
            total += n;
        std::sort(latencies.begin(), latencies.end());
        auto quantile = [&](double q) {
            return latencies.empty() ? -1.0 : latencies[size_t(q * double(latencies.size() - 1))] / 1e6;
        };
        state.counters["fetched_fps"] = total / elapsed / count;
        state.counters["lumavex_cpu_pct"] = 100.0 * lumavexCpu / elapsed / count;
        state.counters["vantiro_cpu_pct"] = 100.0 * ownCpu / elapsed / count;
        state.counters["rss_mb"] = (rssAfter - rssBefore) / count;
        state.counters["latency_ms_p50"] = quantile(0.5);
        state.counters["latency_ms_p95"] = quantile(0.95);
        state.counters["stop_idle_ms"] = stopIdle;
        state.counters["stop_burst_ms"] = stopBurst;
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(ndiReceive)->Arg(1)->Arg(4)->Arg(16)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QDir().mkpath(QFileInfo(Util::getSystemSettingPath()).path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
