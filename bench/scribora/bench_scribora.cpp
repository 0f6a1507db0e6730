// How fast Scribora writes lines to a file, and how cheap a request is that the
// level filter drops.
#include <Scribora.h>
#include <SimpleFileLogger.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A private Scribora writing to a fresh file in a temporary folder.
struct FileSetup
{
    QTemporaryDir dir;
    Scribora scribora;
    SimpleFileLogger logger{dir.filePath(QStringLiteral("bench.log")), false};
    int module = 0;

    explicit FileSetup(Scribora::LogLevel threshold)
    {
        scribora.setLogger(&logger);
        scribora.setLogLevel(threshold);
        scribora.startLog();
        module = scribora.registerLoggedModule(QStringLiteral("Bench"));
    }
    ~FileSetup() { scribora.stopLog(); }
};

// Finished texts, the way Vantiro writes most lines.
void BM_LiteralLineToFile(benchmark::State &state)
{
    FileSetup setup(Scribora::LogMajorMsg);
    const QString text = QStringLiteral(
        "RtspClientSession::freeResource() start ObjId = [42] url = rtsp://***@10.0.0.7/live_st1");
    for (auto _ : state)
        setup.scribora.logText(setup.module, Scribora::LogMajorMsg, text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiteralLineToFile);

// printf-style requests that pass the filter and are expanded.
void BM_PrintfLineToFile(benchmark::State &state)
{
    FileSetup setup(Scribora::LogMajorMsg);
    int n = 0;
    for (auto _ : state)
        setup.scribora.log(setup.module, Scribora::LogMajorMsg,
                           QStringLiteral("CgiSender::send() id = %d host = %s"), ++n, "10.0.0.7");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintfLineToFile);

// Several threads writing to one file at once (lines are serialised).
void BM_LiteralLineToFileThreads(benchmark::State &state)
{
    static FileSetup *shared = nullptr;
    if (state.thread_index() == 0)
        shared = new FileSetup(Scribora::LogMajorMsg);
    const QString text = QStringLiteral("DataHandler::update() device changed");
    for (auto _ : state)
        shared->scribora.logText(shared->module, Scribora::LogMajorMsg, text);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete shared;
        shared = nullptr;
    }
}
BENCHMARK(BM_LiteralLineToFileThreads)->Threads(4)->UseRealTime();

// Detail requests below the threshold: dropped before any formatting.
void BM_PrintfDroppedByFilter(benchmark::State &state)
{
    FileSetup setup(Scribora::LogMajorWarning);
    int n = 0;
    for (auto _ : state)
        setup.scribora.log(setup.module, Scribora::LogDetailMsg, QStringLiteral("trace %d of %s"), ++n,
                           "frame");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintfDroppedByFilter);

void BM_LiteralDroppedByFilter(benchmark::State &state)
{
    FileSetup setup(Scribora::LogMajorWarning);
    const QString text = QStringLiteral("a detail line nobody reads");
    for (auto _ : state)
        setup.scribora.logText(setup.module, Scribora::LogDetailMsg, text);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiteralDroppedByFilter);

} // namespace

BENCHMARK_MAIN();
