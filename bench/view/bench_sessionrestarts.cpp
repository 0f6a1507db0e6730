// Memory kept by ended RTSP sessions. The view shows simulated 1080p30
// cameras (camsim program, H.264 with AAC audio, as the cameras send it); each
// round, once every shown camera has painted a few pictures, their sessions
// fail as a stalled stream makes them fail (handleRtspFailed: the session let
// go to the release thread), the round waits until the release thread has
// deleted them, and the view starts them again as its retry does
// (retryRtspSession). BENCH_RESTART_ROUNDS rounds (50). Cases:
//   one_1080p    one camera in the one-camera layout (audio decoded);
//   four_1080p   four cameras in the four layout, all failing together.
// Read each round once its sessions are deleted and the view has been idle
// for a moment, and fitted by least squares over the rounds from the fifth on
// (a single reading of the resident size moves by 2 to 5 MB between rounds,
// the fitted slope hardly at all):
//   rss_after_5_mb, rss_after_last_mb   resident memory after round 5 and the last;
//   rss_slope_kb                        resident memory per round (fitted);
//   heap_after_5_mb, heap_after_last_mb bytes the allocator has handed out and
//                                       not got back (mallinfo2: arena and
//                                       mmapped blocks in use), which tells
//                                       objects still held from memory the
//                                       allocator keeps;
//   heap_slope_kb                       those bytes per ended session (fitted);
//   picture_mb                          one painted picture of the first tile;
//   unplanned_retries                   sessions that failed by themselves
//                                       (a busy machine) and were started again;
//   load                                the machine's one-minute load average.
// The program exits with 1 when a case's resident memory grows by more than
// 100 KB a round (5 MB over the 45 fitted rounds: one picture kept per ended
// session, 2.8 to 4.4 MB at these tiles, is far above) or the allocator keeps
// more than 16 KB per ended session (a kept packet, frame or session object
// is far above). In the first half minute the one camera with audio shows
// about 4 KB per session that is not kept: the allocator's bytes in use drop
// by some 700 KB at once about 30 s in and grow by well under 1 KB per
// session after that (150 rounds end below round 5), so a 40-round run reads
// 4 KB and a long run none.
// Build in Release and run inside a private network namespace with a
// temporary home, offscreen or under Xvfb:
//   scripts/isolated scripts/testenv build-release/bench/view/bench_sessionrestarts
#include "ViewBenchKit.h"
#include "ViewTestKit.h"

#include <CameraLabel.h>
#include <FreeRtspResourceThread.h>
#include <HeapReturn.h>
#include <ViewSessionKeeper.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVector>

#include <malloc.h>
#include <memory>

using namespace ViewTestKit;
using namespace ViewBenchKit;

namespace {

constexpr double AllowedRssKbPerRound = 100.0;
constexpr double AllowedHeapKbPerSession = 16.0;
// Rounds before the fit: pools, caches and the first sessions' threads settle.
constexpr int WarmUpRounds = 5;
constexpr int CameraCount = 4;
constexpr int PicturesPerRound = 10;
constexpr int IdleMs = 300;

bool memoryKept = false;

int rounds()
{
    const int n = qEnvironmentVariableIntValue("BENCH_RESTART_ROUNDS");
    return n >= WarmUpRounds + 5 ? n : 50;
}

double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The least-squares slope of values over their indexes.
double slope(const QVector<double> &values)
{
    const int n = values.size();
    if (n < 2)
        return 0;
    const double meanX = (n - 1) / 2.0;
    double meanY = 0;
    for (double v : values)
        meanY += v;
    meanY /= n;
    double sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i) {
        sxy += (i - meanX) * (values.at(i) - meanY);
        sxx += (i - meanX) * (i - meanX);
    }
    return sxy / sxx;
}

// Waits (running events) until done() or 15 s; false on the time limit.
template<typename Done> bool waitFor(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 15000)
            return false;
        runEvents(20);
    }
    return true;
}

struct Fixture
{
    Simulator sim;
    std::unique_ptr<ModelRig> rig;
    std::unique_ptr<ViewWindow> window;
    QList<int> dids;
    int oneGroup = -1;
    int fourGroup = -1;
    QString error;

    bool start()
    {
        if (!sim.start(CameraCount, QStringLiteral("1920x1080"), 30, true)) {
            error = QStringLiteral("camsim: ") + sim.error;
            return false;
        }
        rig = std::make_unique<ModelRig>();
        if (!rig->open()) {
            error = QStringLiteral("no database");
            return false;
        }
        for (int i = 0; i < CameraCount; ++i) {
            CameraSpec spec;
            spec.name = QStringLiteral("Camera %1").arg(i + 1);
            spec.simIndex = i + 1;
            spec.password = QStringLiteral("bench");
            dids << rig->addCamera(spec);
        }
        oneGroup = rig->addGroup(QStringLiteral("one"), dids.mid(0, 1));
        fourGroup = rig->addGroup(QStringLiteral("four"), dids);
        window = std::make_unique<ViewWindow>(1080, true);
        if (!window->isValid()) {
            error = QStringLiteral("no view window");
            return false;
        }
        window->view()->setPageChangeInterval(0);
        // Only the rounds start sessions again.
        window->view()->sessionKeeping()->setRetryDelay(3600 * 1000);
        return true;
    }
    ~Fixture()
    {
        window.reset();
        waitFor([] { return freeRtspThreadCnt.load() == 0; });
        rig.reset();
    }
};

Fixture *fixture = nullptr;

void sessionRestarts(benchmark::State &state, int layout)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    StackedWidgetView *view = fixture->window->view();
    const QList<int> dids = layout == StackedWidgetView::OneLayout ? fixture->dids.mid(0, 1) : fixture->dids;
    const double load0 = loadAverage();
    for (auto _ : state) {
        view->changeShownGroup(layout == StackedWidgetView::OneLayout ? fixture->oneGroup
                                                                      : fixture->fourGroup);
        view->setViewPage(layout == StackedWidgetView::OneLayout ? StackedWidgetView::FourLayout
                                                                 : StackedWidgetView::OneLayout);
        view->setViewPage(layout);
        CameraLabel *firstTile =
            layout == StackedWidgetView::OneLayout ? view->viewForm().allCameraLabels.value(0) : view->viewForm().fourCameraLabels.value(0);
        for (CameraLabel *tile : view->viewForm().allCameraLabels) {
            if (layout == StackedWidgetView::OneLayout &&
                tile->objectName() == QLatin1String("labelSingleCamera"))
                firstTile = tile;
        }
        // Readings of the rounds after the warm-up, in MB.
        QVector<double> rss;
        QVector<double> heap;
        double rss5 = 0, heap5 = 0;
        QSize picture;
        const int total = rounds();
        int unplannedRetries = 0;
        for (int round = 1; round <= total; ++round) {
            // Every camera paints; one whose session failed by itself (the
            // machine too busy to read its stream in time) is started again.
            const int painted = view->streams()->frameCounters().painted;
            int tries = 0;
            while (!waitFor([&] {
                if (view->streams()->frameCounters().painted < painted + PicturesPerRound * dids.size())
                    return false;
                for (int did : dids) {
                    RtspClientSession *session = view->sessionByDeviceId(did);
                    if (!session || session->decodeCounters().imagesListed < PicturesPerRound)
                        return false;
                }
                return true;
            })) {
                if (++tries == 3) {
                    state.SkipWithError(qPrintable(QStringLiteral("round %1: no pictures").arg(round)));
                    return;
                }
                for (int did : dids) {
                    if (!view->sessionByDeviceId(did)) {
                        ++unplannedRetries;
                        view->retryRtspSession(did);
                    }
                }
            }
            if (firstTile && !firstTile->pictureSize().isEmpty())
                picture = firstTile->pictureSize();
            for (int did : dids)
                view->handleRtspFailed(did, RtspClientSession::ResposeTimeout);
            if (!waitFor([] { return freeRtspThreadCnt.load() == 0; })) {
                state.SkipWithError("a session was not deleted");
                return;
            }
            runEvents(IdleMs);
            const double rssNow = statusMb(QStringLiteral("self"), "VmRSS");
            const double heapNow = heapInUseMb();
            if (qEnvironmentVariableIsSet("BENCH_RESTART_TRACE"))
                fprintf(stderr, "round %d: rss %.1f MB, heap in use %.3f MB\n", round, rssNow, heapNow);
            if (round == WarmUpRounds) {
                rss5 = rssNow;
                heap5 = heapNow;
            }
            if (round >= WarmUpRounds) {
                rss << rssNow;
                heap << heapNow;
            }
            if (round == total)
                break;
            for (int did : dids)
                view->retryRtspSession(did);
        }
        const double rssSlopeKb = 1024.0 * slope(rss);
        const double heapSlopeKb = 1024.0 * slope(heap) / dids.size();
        state.counters["rss_after_5_mb"] = rss5;
        state.counters["rss_after_last_mb"] = rss.last();
        state.counters["rss_slope_kb"] = rssSlopeKb;
        state.counters["heap_after_5_mb"] = heap5;
        state.counters["heap_after_last_mb"] = heap.last();
        state.counters["heap_slope_kb"] = heapSlopeKb;
        state.counters["picture_mb"] = picture.width() * picture.height() * 4 / (1024.0 * 1024.0);
        state.counters["unplanned_retries"] = unplannedRetries;
        state.counters["load"] = (load0 + loadAverage()) / 2;
        // Told beside the counters (an error would hide them); main's exit
        // code carries it.
        if (rssSlopeKb > AllowedRssKbPerRound) {
            memoryKept = true;
            fprintf(stderr, "FAILED: resident memory grew by %.0f KB a round over rounds %d to %d (at most %.0f KB)\n",
                    rssSlopeKb, WarmUpRounds, total, AllowedRssKbPerRound);
        }
        if (heapSlopeKb > AllowedHeapKbPerSession) {
            memoryKept = true;
            fprintf(stderr,
                    "FAILED: the allocator kept %.1f KB per ended session over rounds %d to %d (at most %.0f KB)\n",
                    heapSlopeKb, WarmUpRounds, total, AllowedHeapKbPerSession);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As the program's main does.
    HeapReturn::fixThresholds();
    initApplication();
    QApplication app(argc, argv);
    Fixture f;
    if (f.start())
        fixture = &f;
    else
        fprintf(stderr, "%s\n", qPrintable(f.error));
    benchmark::RegisterBenchmark("SessionRestarts/one_1080p", sessionRestarts, StackedWidgetView::OneLayout)
        ->Iterations(1);
    benchmark::RegisterBenchmark("SessionRestarts/four_1080p", sessionRestarts, StackedWidgetView::FourLayout)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return memoryKept ? 1 : 0;
}
