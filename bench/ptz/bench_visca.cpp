// VISCA over IP timings: from a builder call to the datagram leaving the
// socket, to its arrival at a camera, and the round trip of one poll of 256
// simulated cameras. Run inside scripts/isolated (it adds an address to lo):
//   scripts/isolated build/bench/ptz/bench_visca
#include "NetworkInterfaceMonitor.h"
#include "ViscaCameraSim.h"
#include "ViscaOipControl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace {
constexpr int CameraCount = 256;
// The controller's own address; 127.0.0.1 is never used by it.
const QString ControllerAddress = QStringLiteral("127.0.0.254");

QString cameraAddress(int i)
{
    return QStringLiteral("127.0.1.%1").arg(i);
}

// The simulated cameras live on a thread of their own, as a real network
// would answer independently of the controller.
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
                for (int i = 0; i < CameraCount; ++i) {
                    auto *sim = new ViscaCameraSim(QHostAddress(cameraAddress(i)));
                    ok = sim->start() && ok;
                    ViscaCameraState state = sim->state();
                    state.zoomPosition = quint16(i);
                    sim->setState(state);
                    sims.push_back(sim);
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~CameraFarm()
    {
        QMetaObject::invokeMethod(
            anchor,
            [this] {
                for (ViscaCameraSim *sim : sims)
                    delete sim;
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
    std::vector<ViscaCameraSim *> sims;
    bool ok = true;
};

ViscaOipControl *control = nullptr;
std::unique_ptr<CameraFarm> farm;

void BM_BuilderToDatagramLeaving(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // Returns once the datagram has been handed to the kernel.
        benchmark::DoNotOptimize(control->viscaOipControlCmdPanTileDriveSend(cameraAddress(i), 8, 5, 5));
        i = (i + 1) % CameraCount;
        if (i == 0) {
            state.PauseTiming();
            QCoreApplication::processEvents(); // take in the cameras' answers
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuilderToDatagramLeaving);

void BM_BuilderToArrival(benchmark::State &state)
{
    // A plain socket stands in for the camera so the arrival is seen at once.
    QUdpSocket receiver;
    if (!receiver.bind(QHostAddress(QStringLiteral("127.0.2.1")), ViscaOipControl::ViscaPort)) {
        state.SkipWithError("cannot bind the receiver");
        return;
    }
    const QString target = QStringLiteral("127.0.2.1");
    char buffer[64];
    for (auto _ : state) {
        control->viscaOipControlInquiryCmdZoom(target, 0);
        while (!receiver.hasPendingDatagrams())
            receiver.waitForReadyRead(1000);
        benchmark::DoNotOptimize(receiver.readDatagram(buffer, sizeof(buffer)));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuilderToArrival);

void BM_PollRoundTrip256(benchmark::State &state)
{
    int answered = 0;
    QEventLoop loop;
    QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply, &loop,
                     [&answered, &loop](const QString &, ushort) {
                         if (++answered == CameraCount)
                             loop.quit();
                     });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    int64_t lost = 0;
    for (auto _ : state) {
        answered = 0;
        for (int i = 0; i < CameraCount; ++i)
            control->viscaOipControlInquiryCmdZoom(cameraAddress(i), 0);
        guard.start(2000);
        if (answered < CameraCount)
            loop.exec();
        guard.stop();
        lost += CameraCount - answered;
    }
    state.counters["unanswered"] = benchmark::Counter(double(lost), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * CameraCount);
}
BENCHMARK(BM_PollRoundTrip256)->Unit(benchmark::kMillisecond);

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
        fprintf(stderr, "bench_visca: run inside scripts/isolated (a namespace with only lo)\n");
        return 2;
    }
    if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                 ControllerAddress + QStringLiteral("/8"),
                                                 QStringLiteral("dev"), QStringLiteral("lo")}) != 0) {
        fprintf(stderr, "bench_visca: cannot add %s to lo\n", qPrintable(ControllerAddress));
        return 2;
    }
    control = ViscaOipControl::acquire();
    if (control->getBindStateList().size() != 1 || control->isBindPortFailed()) {
        fprintf(stderr, "bench_visca: the controller did not bind %s\n", qPrintable(ControllerAddress));
        return 2;
    }
    farm = std::make_unique<CameraFarm>();
    if (!farm->started()) {
        fprintf(stderr, "bench_visca: a simulated camera could not bind\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    farm.reset();
    ViscaOipControl::release();
    return 0;
}
