// The CGI front end polling device information of 256 simulated cameras (the
// most a database holds), one camera of each of the three dialects in turn:
// the time of one full round, from the poll call to the last result. Run
// inside scripts/isolated (the cameras bind 127.0.N.M):
//   scripts/isolated build/bench/cgi/bench_cgiutil
#include "AppGlobals.h"
#include "CameraHttpServer.h"
#include "CgiUtil.h"
#include "SimCamera.h"
#include "TemplateUtil.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>
#include <vector>

namespace {

constexpr int CameraCount = 256;
// The order matters: with known models, the position in this array is also the value stored in
// isCheckedModel.
const char *const models[] = {"BX-K100", "BX-O300", "BX-H400"};

// Camera i and device i belong together, and the device's did is i + 1.
struct Fleet
{
    std::vector<std::unique_ptr<SimCamera>> cameras;
    DeviceList devices;

    // Stops at the first camera that does not start. Those already started stay in the list until
    // the Fleet is destroyed.
    bool start(bool knownModels)
    {
        for (int i = 0; i < CameraCount; ++i) {
            CameraConfig config = CameraConfig::forModel(QString::fromLatin1(models[i % 3]), i + 1);
            config.address = QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(2 + i % 250);
            config.fallbackPort = false;
            auto cam = std::make_unique<SimCamera>(config);
            cam->setLogSink([](const QString &) {});
            if (!cam->start())
                return false;
            PTZDevice device;
            device.did = i + 1;
            device.cameraIP = config.address;
            device.port = QString::number(cam->http()->port());
            device.loginAccount = config.account;
            device.password = config.password;
            device.cameraModel = config.model;
            device.status = 1;
            // Known models get their index, so i = 4 gives 1 for models[1]. The value 3 lies
            // outside the array and stands for an unknown dialect.
            device.isCheckedModel = knownModels ? i % 3 : 3;
            devices << device;
            cameras.push_back(std::move(cam));
        }
        return true;
    }
};

void pollRound(benchmark::State &state, bool knownModels)
{
    Fleet fleet;
    if (!fleet.start(knownModels)) {
        state.SkipWithError("cameras did not start");
        return;
    }
    // Set before the front end is acquired and cleared after it is released. The early return
    // above leaves it untouched.
    mainPageActive = true;
    CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();
    // One result per camera, or 768 when each of the 256 cameras is probed three times.
    const int expected = knownModels ? CameraCount : 3 * CameraCount;
    int results = 0;
    int answered = 0;
    QObject counter;
    // Counts as a result and as an answer, while an error counts only as a result. With unknown
    // dialects a good round has 256 answers and 512 errors.
    QObject::connect(util, &CgiUtil::getDeviceInfo, &counter, [&](const PTZDevice &) {
        ++results;
        ++answered;
    });
    QObject::connect(util, &CgiUtil::replyDeviceInfoError, &counter, [&](const PTZDevice &) { ++results; });
    // The sender's first network object.
    QDeadlineTimer ready(5000);
    // Waits outside the timed loop, so that the sender's start-up is not charged to the first
    // round.
    while (util->senderRuns() == 0 && !ready.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    for (auto _ : state) {
        // Safe to clear here because a round goes on to the next only after all its expected
        // results have arrived.
        results = 0;
        answered = 0;
        util->sendGetDeviceInfoList(fleet.devices);
        QDeadlineTimer deadline(60000);
        while (results < expected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The number of results alone is not enough: 255 answers and one error also make 256 and
        // end the wait.
        if (answered != CameraCount) {
            state.SkipWithError("not every camera answered");
            break;
        }
    }
    state.counters["cameras"] = CameraCount;
    state.counters["requests"] = expected;
    // Released while the cameras still exist, since fleet is destroyed only when this function
    // returns.
    TemplateUtil<CgiUtil>::release(util);
    mainPageActive = false;
}

void BM_PollRoundKnownDialects(benchmark::State &state)
{
    pollRound(state, true);
}
// A round is mostly work in other threads and waiting for the network, so wall time is what
// counts.
BENCHMARK(BM_PollRoundKnownDialects)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every camera of unknown dialect: three probes each.
void BM_PollRoundUnknownDialects(benchmark::State &state)
{
    pollRound(state, false);
}
BENCHMARK(BM_PollRoundUnknownDialects)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
