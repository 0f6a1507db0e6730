// Requests per second through the CGI sender thread and receiver against one
// simulated camera and against 64, and the CPU the idle sender thread uses.
// Run inside scripts/isolated (the cameras bind 127.0.0.N port 80):
//   scripts/isolated build/bench/cgi/bench_cgi
#include "CameraHttpServer.h"
#include "CgiReciverHandler.h"
#include "CgiSenderHandler.h"
#include "CoreUtil.h"
#include "SimCamera.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <ctime>
#include <memory>
#include <vector>

namespace {

// Sender and receiver wired as the front end wires them; never renewed here.
class Pipeline
{
public:
    // Every connection is made before a thread starts, so a signal sent as soon as the sender runs
    // already finds its slot.
    Pipeline()
    {
        // After the move, signals sent from other threads reach the receiver's slots through the
        // event loop of receiverThread.
        receiver.moveToThread(&receiverThread);
        // With anchor as context the lambda runs in the thread that built the Pipeline, while that
        // thread handles events. The two counters therefore need no lock.
        QObject::connect(&receiver, &CgiReciverHandler::replyCgiResult, &anchor,
                         [this](CGI_FUNCTION_TYPE, const PTZDevice &, const CgiErrorMsg &e, qlonglong) {
                             ++results;
                             // A failed request raises both counters, so waitFor still reaches its
                             // count when a camera answers with an error.
                             failures += e.networkError != 0 ? 1 : 0;
                         });
        QObject::connect(&sender, &CgiSenderHandler::emitLinkIdDataMap, &receiver,
                         &CgiReciverHandler::handleLinkIdDataMap);
        QObject::connect(&sender, &CgiSenderHandler::replyCgiNetworkReply, &receiver,
                         &CgiReciverHandler::makeReplyLink);
        QObject::connect(&sender, &CgiSenderHandler::replyCgiReplyData, &receiver,
                         &CgiReciverHandler::handleReplyData);
        QObject::connect(&sender, &CgiSenderHandler::emitSenderError, &receiver,
                         &CgiReciverHandler::handleSenderError);
        QObject::connect(&receiver, &CgiReciverHandler::emitRemoveLinkId, &sender,
                         &CgiSenderHandler::handleRemoveLinkId);
        QObject::connect(&receiver, &CgiReciverHandler::replyCgiFinished, &sender,
                         &CgiSenderHandler::handleFinishedLinkId);
        QObject::connect(&sender, &CgiSenderHandler::emitNetworkObjReady, &anchor,
                         [this] { sender.setSendEnabled(true); });
        receiverThread.start();
        sender.start();
    }
    ~Pipeline()
    {
        // The sender stops first, while the receiver's event loop still runs. quit() then ends
        // that loop, and wait() is needed because a QThread must not be destroyed while it runs.
        sender.stop();
        receiverThread.quit();
        receiverThread.wait();
    }
    // The count is a total since construction, not the number of results of this call. Results are
    // counted only while this loop handles events.
    bool waitFor(int count)
    {
        QDeadlineTimer deadline(60000);
        while (results < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Testing the count rather than the deadline accepts results that came in the last pass.
        return results >= count;
    }

    // Members are destroyed in reverse order: sender and receiver go before receiverThread and
    // anchor, which they depend on.
    QObject anchor;
    QThread receiverThread;
    CgiReciverHandler receiver{QStringLiteral("bench")};
    CgiSenderHandler sender{QStringLiteral("bench")};
    int results = 0;
    int failures = 0;
};

// Appends one device per camera, so entry n of both lists belongs together. If a camera fails to
// start, the result is empty, although devices keeps the entries added so far.
std::vector<std::unique_ptr<SimCamera>> startCameras(int count, std::vector<PTZDevice> *devices)
{
    std::vector<std::unique_ptr<SimCamera>> cameras;
    for (int i = 1; i <= count; ++i) {
        CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), i);
        // The device below takes the configured port, not one read back from the server, so the
        // camera has to listen on exactly that port.
        config.fallbackPort = false;
        auto camera = std::make_unique<SimCamera>(config);
        camera->setLogSink([](const QString &) {});
        if (!camera->start())
            return {};
        // Bounds the server's record, since a single camera gets 256 requests in each iteration.
        camera->http()->setMaxRecorded(16);
        PTZDevice device;
        device.cameraIP = config.address;
        device.port = QString::number(config.port);
        device.loginAccount = config.account;
        device.password = config.password;
        device.cameraModel = config.model;
        devices->push_back(device);
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

void runRequests(benchmark::State &state, int cameraCount)
{
    std::vector<PTZDevice> devices;
    auto cameras = startCameras(cameraCount, &devices);
    if (cameras.empty()) {
        state.SkipWithError("cameras did not start (run inside scripts/isolated)");
        return;
    }
    // Declared after the cameras, so the pipeline and its threads are gone before the cameras are
    // destroyed, on early returns too.
    Pipeline pipeline;
    const int perIteration = 256;
    // Grows over all iterations to match the running total in waitFor: the third iteration waits
    // for 768 results.
    int sent = 0;
    for (auto _ : state) {
        // The whole batch is queued before waiting. With 64 cameras each gets 4 requests, all of
        // one type because 64 is even; a single camera gets both types in turn.
        for (int i = 0; i < perIteration; ++i) {
            const PTZDevice &device = devices[size_t(i % cameraCount)];
            pipeline.sender.enqueue(CgiLinkData(CoreUtil::nextLinkId(),
                                                i % 2 ? CGI_GET_FRAME_RATE : CGI_GET_STREAM_MODE, device,
                                                QString(), true));
        }
        sent += perIteration;
        if (!pipeline.waitFor(sent)) {
            state.SkipWithError("results missing");
            return;
        }
    }
    // Failed requests are part of this rate, so it has to be read together with the "failed"
    // counter.
    state.SetItemsProcessed(sent);
    state.counters["failed"] = pipeline.failures;
}

void BM_Requests1Camera(benchmark::State &state)
{
    runRequests(state, 1);
}
// The work is done in other threads, so the rate has to come from wall time rather than this
// thread's CPU time.
BENCHMARK(BM_Requests1Camera)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Requests64Cameras(benchmark::State &state)
{
    runRequests(state, 64);
}
BENCHMARK(BM_Requests64Cameras)->Unit(benchmark::kMillisecond)->UseRealTime();

double processCpuMs()
{
    // This clock adds up the CPU time of all threads in the process, so the sender and receiver
    // are included. 1 s and 500,000,000 ns give 1500 ms.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// CPU used by the process while the sender and receiver threads wait for work.
void BM_IdleSenderCpu(benchmark::State &state)
{
    Pipeline pipeline;
    // Gives both threads time to start, to keep their start-up cost out of the first sample.
    QThread::msleep(50);
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuMs();
        QThread::msleep(500);
        cpu += processCpuMs() - before;
    }
    // Each iteration sleeps 0.5 s, so 3 ms of CPU over 2 iterations is 3 / (0.5 * 2) = 3 ms per
    // second.
    state.counters["cpu_ms_per_s_idle"] = cpu / (0.5 * double(state.iterations()));
}
// The fixed count stops the library from raising the iterations of a benchmark that mostly sleeps.
BENCHMARK(BM_IdleSenderCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
