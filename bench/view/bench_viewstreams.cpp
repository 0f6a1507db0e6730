// Live streams in the view, all in one run against 16 simulated 1080p30 H.264
// cameras (one camsim program, RTSP only, no audio track), shown by the view
// in its main-page stand-in window:
// - View/<case>: the view's CPU per decoded picture beside ffmpeg's on the same
//   streams at the same time: `ffmpeg -threads 1 -rtsp_transport tcp -i <url>
//   -f null -` per camera (`-skip_frame nokey` where the view decodes key
//   frames only), its decoded pictures counted from its progress file. Each
//   round shows the layout, starts the ffmpeg processes, waits 3 s, then
//   measures BENCH_VIEW_SECONDS (20); BENCH_VIEW_ROUNDS rounds (3). Cases:
//   "four" (4 cameras, every picture), "sixteen_mode1" (16 cameras, every
//   session forced to decode mode 1: 480 pictures a second to paint),
//   "sixteen" (16 cameras, key frames only, as the sixteen layout decodes).
//   Counters (medians over the rounds unless named otherwise):
//     ratio              view CPU per decoded picture / ffmpeg's (also
//                        ratio_min, ratio_max over the rounds);
//     view_ms, ffmpeg_ms CPU per decoded picture, this whole process (decode
//                        threads, GUI thread, painting) and the ffmpeg
//                        processes summed;
//     view_fps, ffmpeg_fps decoded pictures per second and camera, each side
//                        (ffmpeg keeping up is part of a fair comparison);
//     painted_per_s, unpainted_per_s pictures painted, and decoded pictures
//                        that were not (dropped on the way; 0 is the goal);
//     gui_cpu_ms_per_s   the GUI thread's CPU; rss_max_mb this process's
//                        highest resident memory; sim_cpu_pct the simulator's;
//     rounds_repeated    rounds measured again because a session failed on
//                        the way (a busy machine) and was replaced;
//     load_start, load_end the machine's one-minute load average.
// - Release/sixteen: the longest and the mean GUI time of one release call
//   (releaseRtspStream) over 10 rounds of 16 playing sessions.
// - Stalled/sixteen_mode1: the GUI thread takes no images for 10 s (it is
//   busy), every session decoding every frame: the most images any session's
//   list held (its bound is max(10, 2 x frame rate)), their size (the tile's),
//   and the process's highest resident memory; then how long the view needs
//   to paint again.
// - Hidden/sixteen_mode1: the window hidden (minimised) for 10 s: pictures
//   taken and painted per second and the highest resident memory.
// Memory figures are the whole process's: run one case per process
// (--benchmark_filter) to read them without what earlier cases left.
// Build in Release (or RelWithDebInfo) and run inside a private network
// namespace with a temporary home, under Xvfb or offscreen:
//   scripts/isolated scripts/testenv xvfb-run -a -s "-screen 0 1920x1080x24"
//       env QT_QPA_PLATFORM=xcb build-release/bench/view/bench_viewstreams
// (one command line).
#include "ViewBenchKit.h"
#include "ViewTestKit.h"

#include <CameraLabel.h>
#include <FreeRtspResourceThread.h>
#include <RtspClientSession.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using namespace ViewTestKit;
using namespace ViewBenchKit;

namespace {

constexpr int CameraCount = 16;
constexpr int WarmUpMs = 3000;

int windowMs()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_VIEW_SECONDS");
    return (seconds > 0 ? seconds : 20) * 1000;
}

int roundCount()
{
    const int rounds = qEnvironmentVariableIntValue("BENCH_VIEW_ROUNDS");
    return rounds > 0 ? rounds : 3;
}

struct Fixture
{
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<ModelRig> rig;
    std::unique_ptr<ViewWindow> window;
    StackedWidgetView *view = nullptr;
    int sixteenGroup = -1;
    int fourGroup = -1;
    QString error;

    bool start()
    {
        sim = std::make_unique<Simulator>();
        if (!sim->start(CameraCount)) {
            error = QStringLiteral("camsim: ") + sim->error;
            return false;
        }
        rig = std::make_unique<ModelRig>();
        if (!rig->open()) {
            error = QStringLiteral("no database");
            return false;
        }
        QList<int> dids;
        for (int i = 0; i < CameraCount; ++i) {
            CameraSpec spec;
            spec.name = QStringLiteral("Camera %1").arg(i + 1);
            spec.simIndex = i + 1;
            spec.password = QStringLiteral("bench");
            dids << rig->addCamera(spec);
        }
        sixteenGroup = rig->addGroup(QStringLiteral("sixteen"), dids);
        fourGroup = rig->addGroup(QStringLiteral("four"), dids.mid(0, 4));
        window = std::make_unique<ViewWindow>(1080, true);
        if (!window->isValid()) {
            error = QStringLiteral("no view window");
            return false;
        }
        view = window->view();
        view->setPageChangeInterval(0);
        return true;
    }
    // Shows the group in the layout, building the page anew.
    void show(int gid, int layout)
    {
        view->changeShownGroup(gid);
        view->setViewPage(layout == StackedWidgetView::FourLayout ? StackedWidgetView::SixteenLayout
                                                                  : StackedWidgetView::FourLayout);
        view->setViewPage(layout);
    }
    // Lets the page's sessions go; the GUI time of the call in ms.
    double release()
    {
        QElapsedTimer clock;
        clock.start();
        view->releaseRtspStream();
        const double ms = clock.nsecsElapsed() / 1e6;
        QDeadlineTimer deadline(20000);
        while (freeRtspThreadCnt.load() > 0 && !deadline.hasExpired())
            runEvents(20);
        return ms;
    }
    ~Fixture()
    {
        window.reset();
        QDeadlineTimer deadline(20000);
        while (freeRtspThreadCnt.load() > 0 && !deadline.hasExpired())
            runEvents(20);
        rig.reset();
    }
};

Fixture *fixture = nullptr;

// Resident memory of this process sampled every 200 ms while events run.
struct MemorySamples
{
    double sum = 0;
    double peak = 0;
    int count = 0;
    void sample()
    {
        const double mb = statusMb(QStringLiteral("self"), "VmRSS");
        sum += mb;
        peak = qMax(peak, mb);
        ++count;
    }
    double mean() const { return count ? sum / count : 0; }
};

void runAndSample(int ms, MemorySamples &memory)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        runEvents(qMin<qint64>(200, ms - clock.elapsed()));
        memory.sample();
    }
}

// ffmpeg decoding the same cameras, one process per camera, its decoded
// pictures read from its progress file. The processes are started detached,
// with no pipe to this process: their output must cost the view's event loop
// nothing.
class FfmpegSide
{
public:
    bool start(int cameras, bool keyFramesOnly)
    {
        for (int i = 0; i < cameras; ++i) {
            const QString progress = folder.filePath(QStringLiteral("camera%1.progress").arg(i));
            QStringList args{QStringLiteral("-nostdin"),      QStringLiteral("-v"),
                             QStringLiteral("quiet"),         QStringLiteral("-nostats"),
                             QStringLiteral("-progress"),     progress,
                             QStringLiteral("-stats_period"), QStringLiteral("0.25"),
                             QStringLiteral("-threads"),      QStringLiteral("1")};
            if (keyFramesOnly)
                args << QStringLiteral("-skip_frame") << QStringLiteral("nokey");
            args << QStringLiteral("-rtsp_transport") << QStringLiteral("tcp") << QStringLiteral("-i")
                 << cameraUrl(i) << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
            qint64 pid = 0;
            if (!QProcess::startDetached(QStringLiteral("ffmpeg"), args, QString(), &pid) || pid <= 0)
                return false;
            pids.push_back(pid);
            progressFiles << progress;
        }
        return true;
    }
    double cpu() const
    {
        double sum = 0;
        for (qint64 pid : pids)
            sum += qMax(0.0, childCpuSeconds(pid));
        return sum;
    }
    // Pictures each process has reported decoded.
    std::vector<qint64> decodedEach() const
    {
        std::vector<qint64> frames;
        for (const QString &name : progressFiles) {
            QFile file(name);
            qint64 last = 0;
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                const int at = text.lastIndexOf("\nframe=");
                if (at >= 0)
                    last = text.mid(at + 7, text.indexOf('\n', at + 7) - at - 7).toLongLong();
                else if (text.startsWith("frame="))
                    last = text.mid(6, text.indexOf('\n') - 6).toLongLong();
            }
            frames.push_back(last);
        }
        return frames;
    }
    qint64 decoded() const
    {
        qint64 sum = 0;
        for (qint64 n : decodedEach())
            sum += n;
        return sum;
    }
    // Processes that have reported decoded pictures.
    int startedCount() const
    {
        int n = 0;
        for (qint64 f : decodedEach())
            n += f > 0 ? 1 : 0;
        return n;
    }
    int running() const
    {
        int n = 0;
        for (qint64 pid : pids)
            n += processAlive(pid) ? 1 : 0;
        return n;
    }
    ~FfmpegSide()
    {
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGTERM);
        QDeadlineTimer deadline(10000);
        while (running() > 0 && !deadline.hasExpired())
            QThread::msleep(20);
        for (qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
    }

private:
    QTemporaryDir folder;
    std::vector<qint64> pids;
    QStringList progressFiles;
};

// Decoded pictures of each session (by objId).
QMap<int, qint64> viewDecoded(StackedWidgetView *view)
{
    QMap<int, qint64> decoded;
    for (RtspClientSession *session : view->streams()->sessions())
        decoded.insert(session->objId(), session->decodeCounters().framesDecoded);
    return decoded;
}

// Sessions that decode at the stream's rate.
int startedSessions(StackedWidgetView *view)
{
    int n = 0;
    for (RtspClientSession *session : view->streams()->sessions())
        n += session->decodeCounters().framesDecoded > 0 && session->frameRate() > 0 ? 1 : 0;
    return n;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One round: the view and ffmpeg on the same cameras at the same time.
struct Round
{
    double ratio = 0, viewMs = 0, ffmpegMs = 0, viewFps = 0, ffmpegFps = 0;
    double painted = 0, unpainted = 0, gui = 0, rssMax = 0, sim = 0;
    int ffmpegRunning = 0;
};

bool measureRound(int layout, bool everyFrame, Round *out, QString *error)
{
    StackedWidgetView *view = fixture->view;
    const int cameras = layout == StackedWidgetView::FourLayout ? 4 : CameraCount;
    fixture->show(layout == StackedWidgetView::FourLayout ? fixture->fourGroup : fixture->sixteenGroup,
                  layout);
    if (everyFrame) {
        for (RtspClientSession *session : view->streams()->sessions())
            session->setDecodeMode(1, false);
    }
    FfmpegSide ffmpeg;
    if (!ffmpeg.start(cameras, layout == StackedWidgetView::SixteenLayout && !everyFrame)) {
        *error = QStringLiteral("ffmpeg did not start");
        return false;
    }
    // Both sides under way (what the streams buffered while they were being
    // set up is decoded first), then the warm-up.
    const QDeadlineTimer started(60000);
    while (!started.hasExpired() && (ffmpeg.startedCount() < cameras || startedSessions(view) < cameras))
        runEvents(100);
    runEvents(WarmUpMs);
    // A session that failed on a busy machine comes back in the layout's mode.
    if (everyFrame) {
        for (RtspClientSession *session : view->streams()->sessions())
            session->setDecodeMode(1, false);
    }
    const ViewStreamBook::FrameCounters frames0 = view->streams()->frameCounters();
    const QMap<int, qint64> decoded0 = viewDecoded(view);
    const qint64 ffmpegDecoded0 = ffmpeg.decoded();
    const double ffmpegCpu0 = ffmpeg.cpu();
    const double gui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double sim0 = fixture->sim->cpu();
    MemorySamples memory;
    QElapsedTimer wall;
    wall.start();
    runAndSample(windowMs(), memory);
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
    const double ffmpegCpu = ffmpeg.cpu() - ffmpegCpu0;
    const QMap<int, qint64> decoded1 = viewDecoded(view);
    qint64 decoded = 0;
    for (auto it = decoded1.cbegin(); it != decoded1.cend(); ++it)
        decoded += it.value() - decoded0.value(it.key(), 0);
    // A session replaced during the window (it failed) takes its pictures
    // with it, not its CPU: the round does not count.
    if (decoded1.keys() != decoded0.keys()) {
        *error = QStringLiteral("sessions replaced during the window");
        fixture->release();
        return false;
    }
    const qint64 ffmpegDecoded = ffmpeg.decoded() - ffmpegDecoded0;
    const ViewStreamBook::FrameCounters frames = view->streams()->frameCounters();
    out->ffmpegRunning = ffmpeg.running();
    if (decoded <= 0 || ffmpegDecoded <= 0) {
        *error = QStringLiteral("no pictures decoded (view %1, ffmpeg %2)").arg(decoded).arg(ffmpegDecoded);
        return false;
    }
    const int painted = frames.painted - frames0.painted;
    out->viewMs = 1000.0 * cpu / decoded;
    out->ffmpegMs = 1000.0 * ffmpegCpu / ffmpegDecoded;
    out->ratio = out->viewMs / out->ffmpegMs;
    out->viewFps = decoded / seconds / cameras;
    out->ffmpegFps = ffmpegDecoded / seconds / cameras;
    out->painted = painted / seconds;
    out->unpainted = qMax<qint64>(0, decoded - painted) / seconds;
    out->gui = 1000.0 * gui / seconds;
    out->rssMax = memory.peak;
    out->sim = 100.0 * (fixture->sim->cpu() - sim0) / seconds;
    fixture->release();
    return true;
}

void viewStreams(benchmark::State &state, int layout, bool everyFrame)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        const double loadStart = loadAverage();
        std::vector<Round> rounds;
        QElapsedTimer wall;
        wall.start();
        int failedRounds = 0;
        for (int r = 0; r < roundCount(); ++r) {
            Round round;
            QString error;
            if (!measureRound(layout, everyFrame, &round, &error)) {
                fprintf(stderr, "round %d: %s\n", r + 1, qPrintable(error));
                if (++failedRounds > 3) {
                    state.SkipWithError(qPrintable(error));
                    return;
                }
                --r;
                continue;
            }
            fprintf(stderr,
                    "round %d: ratio %.3f (view %.3f ms, ffmpeg %.3f ms per picture; %.1f / %.1f fps)\n",
                    r + 1, round.ratio, round.viewMs, round.ffmpegMs, round.viewFps, round.ffmpegFps);
            rounds.push_back(round);
        }
        const auto pick = [&rounds](double Round::*field) {
            std::vector<double> values;
            for (const Round &r : rounds)
                values.push_back(r.*field);
            return values;
        };
        const std::vector<double> ratios = pick(&Round::ratio);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["view_ms"] = median(pick(&Round::viewMs));
        state.counters["ffmpeg_ms"] = median(pick(&Round::ffmpegMs));
        state.counters["view_fps"] = median(pick(&Round::viewFps));
        state.counters["ffmpeg_fps"] = median(pick(&Round::ffmpegFps));
        state.counters["painted_per_s"] = median(pick(&Round::painted));
        state.counters["unpainted_per_s"] = median(pick(&Round::unpainted));
        state.counters["gui_cpu_ms_per_s"] = median(pick(&Round::gui));
        state.counters["rss_max_mb"] = median(pick(&Round::rssMax));
        state.counters["sim_cpu_pct"] = median(pick(&Round::sim));
        state.counters["rounds_repeated"] = failedRounds;
        state.counters["load_start"] = loadStart;
        state.counters["load_end"] = loadAverage();
    }
}

void releaseCalls(benchmark::State &state)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    double longest = 0;
    double total = 0;
    int rounds = 0;
    for (auto _ : state) {
        fixture->show(fixture->sixteenGroup, StackedWidgetView::SixteenLayout);
        runEvents(2000);
        const double ms = fixture->release();
        state.SetIterationTime(ms / 1000.0);
        longest = qMax(longest, ms);
        total += ms;
        ++rounds;
    }
    state.counters["longest_ms"] = longest;
    state.counters["mean_ms"] = rounds ? total / rounds : 0;
}

// Every session decoding every frame of the sixteen page.
void showSixteenEveryFrame()
{
    StackedWidgetView *view = fixture->view;
    fixture->show(fixture->sixteenGroup, StackedWidgetView::SixteenLayout);
    for (RtspClientSession *session : view->streams()->sessions())
        session->setDecodeMode(1, false);
    runEvents(WarmUpMs);
}

void stalledView(benchmark::State &state)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    StackedWidgetView *view = fixture->view;
    for (auto _ : state) {
        showSixteenEveryFrame();
        int mostImages = 0;
        int mostRate = 0;
        double peak = 0;
        QSize kept;
        QElapsedTimer busy;
        busy.start();
        // The GUI thread is busy: no event is handled, no image taken.
        while (busy.elapsed() < 10000) {
            QThread::msleep(50);
            for (RtspClientSession *session : view->streams()->sessions()) {
                mostImages = qMax(mostImages, session->imageCount());
                mostRate = qMax(mostRate, session->frameRate());
                kept = session->outputSize();
            }
            peak = qMax(peak, statusMb(QStringLiteral("self"), "VmRSS"));
        }
        const int painted = view->streams()->frameCounters().painted;
        QElapsedTimer back;
        back.start();
        while (view->streams()->frameCounters().painted < painted + CameraCount && back.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.SetIterationTime(busy.elapsed() / 1000.0);
        state.counters["most_images_in_a_list"] = mostImages;
        state.counters["list_bound"] = qMax(10, 2 * mostRate);
        state.counters["image_w"] = kept.width();
        state.counters["image_h"] = kept.height();
        state.counters["rss_max_mb"] = peak;
        state.counters["catch_up_ms"] = back.elapsed();
        fixture->release();
    }
}

void hiddenWindow(benchmark::State &state)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    StackedWidgetView *view = fixture->view;
    for (auto _ : state) {
        showSixteenEveryFrame();
        fixture->window->window()->showMinimized();
        fixture->window->window()->hide();
        const ViewStreamBook::FrameCounters frames0 = view->streams()->frameCounters();
        MemorySamples memory;
        QElapsedTimer wall;
        wall.start();
        runAndSample(10000, memory);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const ViewStreamBook::FrameCounters frames = view->streams()->frameCounters();
        int mostImages = 0;
        for (RtspClientSession *session : view->streams()->sessions())
            mostImages = qMax(mostImages, session->imageCount());
        fixture->window->window()->showNormal();
        state.SetIterationTime(seconds);
        state.counters["taken_per_s"] = (frames.notices - frames0.notices) / seconds;
        state.counters["painted_per_s"] = (frames.painted - frames0.painted) / seconds;
        state.counters["rss_max_mb"] = memory.peak;
        state.counters["images_waiting_at_end"] = mostImages;
        fixture->release();
    }
}

} // namespace

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    Fixture f;
    if (f.start())
        fixture = &f;
    else
        fprintf(stderr, "%s\n", qPrintable(f.error));

    using L = StackedWidgetView::LayoutMode;
    benchmark::RegisterBenchmark("View/four", viewStreams, L::FourLayout, false)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("View/sixteen_mode1", viewStreams, L::SixteenLayout, true)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("View/sixteen", viewStreams, L::SixteenLayout, false)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Release/sixteen", releaseCalls)
        ->Iterations(10)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Stalled/sixteen_mode1", stalledView)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("Hidden/sixteen_mode1", hiddenWindow)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    return 0;
}
