// Time from NDIClientSocket::sendMessage to the frame's arrival at a service
// double on the command connection: idle (the next turn of the 100 ms pacing)
// and behind 20 queued messages (one frame per turn, so about two seconds).
//   scripts/isolated scripts/testenv build/bench/view/bench_ndisend
#include <NDIClientSocket.h>
#include <NdiServiceDouble.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <memory>

namespace {

// One command connection between a service double and the socket under test. Members are destroyed
// in reverse order, so the socket goes before the service it is connected to.
struct Link
{
    std::unique_ptr<NdiServiceDouble> service;
    std::unique_ptr<NDIClientSocket> socket;
    bool connected = false;

    Link()
    {
        service.reset(new NdiServiceDouble(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()))
                                               .filePath(QStringLiteral("ndi-bench"))));
        service->requestGroups = false;
        service->deviceListReply.clear();
        service->listen();
        socket.reset(new NDIClientSocket(0, service->path()));
        socket->start();
        // On a timeout this stays false, and sendToArrival skips instead of timing a dead link.
        connected = QTest::qWaitFor([&] { return service->hellos(0) == 1; }, 10000);
    }
};

void sendToArrival(benchmark::State &state)
{
    const int queuedAhead = int(state.range(0));
    Link link;
    if (!link.connected) {
        state.SkipWithError("the socket did not reach the service");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < queuedAhead; ++i)
            link.socket->sendMessage(NdiSocketMessage(9999, Control_QueryAllDevice_Request));
        // The extra one is the timed message: with 21 frames counted and 20 queued, the wait ends
        // at 42.
        const int target = link.service->frames(0).size() + queuedAhead + 1;
        // The clock starts once the queue is filled, so only the last message's wait and delivery
        // count.
        QElapsedTimer elapsed;
        elapsed.start();
        link.socket->sendMessage(NdiSocketMessage(9999, Control_GroupInfoList_Request, QStringLiteral("{}")));
        // The wait also runs this thread's event loop, and its polling step is part of the
        // measured time.
        if (!QTest::qWaitFor([&] { return link.service->frames(0).size() >= target; }, 30000)) {
            state.SkipWithError("the messages did not arrive");
            return;
        }
        state.SetIterationTime(elapsed.nsecsElapsed() / 1e9);
    }
}
// The five iterations share one Link, so frames keep adding up and each target is relative to the
// count at that moment.
BENCHMARK(sendToArrival)->Arg(0)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
