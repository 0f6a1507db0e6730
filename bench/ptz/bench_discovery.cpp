// LAN discovery and IP-conflict timings: from a probe to the complete list of
// 256 simulated cameras (one responder answering for all, as a camsim process
// does), and one full conflict rebuild over 256 devices against that list.
// Run inside scripts/isolated (it adds an address to lo):
//   scripts/isolated build/bench/ptz/bench_discovery
#include "ConflictIPHandler.h"
#include "DataHandler.h"
#include "DiscoveryResponder.h"
#include "NetworkInterfaceMonitor.h"
#include "TemplateUtil.h"
#include "UtilitySearch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
constexpr int CameraCount = 256;
// The searching program's own address; 127.0.0.1 is never used by it.
const QString SearchAddress = QStringLiteral("127.0.0.254");

QString cameraAddress(int i)
{
    return QStringLiteral("127.0.1.%1").arg(i);
}

QString cameraMac(int i)
{
    return QStringLiteral("02:00:00:00:01:%1").arg(i, 2, 16, QLatin1Char('0'));
}

// The simulated cameras answer from a thread of their own, as a real network
// would answer independently of the program.
class CameraFarm
{
public:
    CameraFarm()
    {
        anchor->moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                responder = new DiscoveryResponder;
                ok = responder->start();
                for (int i = 0; i < CameraCount && ok; ++i) {
                    DiscoveryCameraRecord camera;
                    camera.address = cameraAddress(i);
                    camera.mac = cameraMac(i);
                    camera.model = QStringLiteral("BX-K100");
                    camera.name = QStringLiteral("cam%1").arg(i);
                    camera.firmware = QStringLiteral("2.1.%1").arg(i);
                    ok = responder->addCamera(QString::number(i), camera);
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~CameraFarm()
    {
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                delete responder;
                anchor->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    bool started() const { return ok; }

private:
    QThread thread;
    QObject *anchor = new QObject;
    DiscoveryResponder *responder = nullptr;
    bool ok = false;
};

std::unique_ptr<CameraFarm> farm;

// Probes and runs the event loop until all cameras are listed (or 2 s pass);
// the number missing.
int probeUntilComplete(UtilitySearch *search)
{
    QEventLoop loop;
    QObject::connect(search, &UtilitySearch::emitUtilitySearchCamListSizeChange, &loop, [&loop, search] {
        if (search->foundList().size() == CameraCount)
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    search->sendProbe();
    guard.start(2000);
    if (search->foundList().size() < CameraCount)
        loop.exec();
    return CameraCount - search->foundList().size();
}

void BM_ProbeToCompleteList256(benchmark::State &state)
{
    int64_t missing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh search each round, so the list starts empty.
        UtilitySearch *search = UtilitySearch::acquire();
        state.ResumeTiming();
        missing += probeUntilComplete(search);
        state.PauseTiming();
        UtilitySearch::release();
        state.ResumeTiming();
    }
    state.counters["missing"] = benchmark::Counter(double(missing), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * CameraCount);
}
BENCHMARK(BM_ProbeToCompleteList256)->Unit(benchmark::kMillisecond);

void BM_FullConflictRebuild256(benchmark::State &state)
{
    // 256 devices at the cameras' addresses: every eighth device carries a
    // MAC of its own (a LAN conflict), and every sixteenth shares its
    // neighbour's address (a database conflict).
    DataHandler *data = TemplateUtil<DataHandler>::acquireInstantiate();
    DeviceList devices;
    for (int i = 0; i < CameraCount; ++i) {
        PTZDevice d;
        d.did = i + 1;
        d.cameraName = QStringLiteral("cam%1").arg(i);
        d.cameraIP = cameraAddress(i % 16 == 15 ? i - 1 : i);
        d.cameraMAC = i % 8 == 7 ? QStringLiteral("02:00:00:00:02:%1").arg(i, 2, 16, QLatin1Char('0'))
                                 : cameraMac(i).toUpper();
        d.status = 1;
        d.hostNameType = USE_IP_MODE;
        devices.append(d);
    }
    data->setPTZDeviceList(devices);
    UtilitySearch *search = UtilitySearch::acquire();
    if (probeUntilComplete(search) != 0) {
        state.SkipWithError("the cameras were not all discovered");
    } else {
        ConflictIPHandler *handler = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
        for (auto _ : state)
            handler->updateConflictIPMap(0, true);
        state.counters["conflictAddresses"] = double(handler->getConflictIPList().size());
        TemplateUtil<ConflictIPHandler>::release(handler);
    }
    UtilitySearch::release();
    TemplateUtil<DataHandler>::release(data);
}
BENCHMARK(BM_FullConflictRebuild256)->Unit(benchmark::kMicrosecond);

bool onlyLoopback()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    return interfaces.size() == 1 && interfaces.at(0).type() == QNetworkInterface::Loopback;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Only inside a private namespace: the address must never go on a real host.
    if (!onlyLoopback()) {
        fprintf(stderr, "bench_discovery: run inside scripts/isolated (a namespace with only lo)\n");
        return 2;
    }
    if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                 SearchAddress + QStringLiteral("/8"), QStringLiteral("dev"),
                                                 QStringLiteral("lo")}) != 0) {
        fprintf(stderr, "bench_discovery: cannot add %s to lo\n", qPrintable(SearchAddress));
        return 2;
    }
    // Probes only when a benchmark sends one.
    UtilitySearch::setSendInterval(3600 * 1000);
    farm = std::make_unique<CameraFarm>();
    if (!farm->started()) {
        fprintf(stderr, "bench_discovery: the simulated cameras could not bind\n");
        return 2;
    }
    // Keeps the interface monitor (and its address list) for the whole run.
    NetworkInterfaceMonitor *monitor = NetworkInterfaceMonitor::acquire();
    QList<QHostAddress> addresses;
    if (!monitor->getAddresses(addresses) || !addresses.contains(QHostAddress(SearchAddress))) {
        fprintf(stderr, "bench_discovery: the monitor does not list %s\n", qPrintable(SearchAddress));
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    NetworkInterfaceMonitor::release();
    farm.reset();
    return 0;
}
