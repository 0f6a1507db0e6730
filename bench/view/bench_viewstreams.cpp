// Live streams in the view, all in one run against 16 simulated 1080p30 H.264
// cameras (one camsim process, RTSP only, no audio track), shown by the view
// in its main-page stand-in window:
// - View/<layout>/<scaling>: for BENCH_VIEW_SECONDS (30) after a 3 s warm-up,
//   the GUI thread's CPU in ms per second, the process's CPU in % of one core,
//   pictures painted and pictures the GUI thread scaled per second, the
//   process's resident memory (mean and highest sample, every 200 ms), the
//   simulator's CPU, and the time the GUI thread spent in the release call
//   that let the layout's sessions go at the end. Layouts: "sixteen" (16
//   cameras, key frames only, as the sixteen layout decodes), "sixteen_mode1"
//   (every session forced to decode mode 1: 480 pictures a second to paint),
//   "four" (4 cameras). Scaling: "decode" (each session scales to its tile on
//   its own thread) or "gui" (full frames, scaled by the GUI thread; not for
//   "sixteen_mode1", where the GUI thread falls behind and the sessions'
//   lists fill with full 1080p frames, several GB). Memory figures are the
//   whole process's: run one case per process (--benchmark_filter) to read
//   them without what earlier cases left in the allocator.
// - Ffmpeg/<case>: `ffmpeg -threads 1 -rtsp_transport tcp -i <url> -f null -`
//   on the same streams (one process per camera; `-skip_frame nokey` for the
//   sixteen layout's key frames), their CPU summed in % of one core and their
//   resident memory summed.
// - Release/sixteen: the longest and the mean GUI time of one release call
//   (releaseRtspStream) over 10 rounds of 16 playing sessions.
// - Stalled/sixteen_mode1: the GUI thread takes no images for 10 s (it is
//   busy), every session decoding every frame: the most images any session's
//   list held (its bound is max(10, 2 x frame rate)), their size (the tile's),
//   and the process's highest resident memory; then how long the view needs
//   to paint again.
// - Hidden/sixteen_mode1: the window hidden (minimised) for 10 s: pictures
//   taken and painted per second and the highest resident memory.
// Build in Release and run inside a private network namespace with a
// temporary home, under Xvfb or offscreen:
//   scripts/isolated scripts/testenv xvfb-run -a -s "-screen 0 1920x1080x24" \
//       env QT_QPA_PLATFORM=xcb build-release/bench/view/bench_viewstreams
#include "ViewTestKit.h"

#include <CameraLabel.h>
#include <FreeRtspResourceThread.h>
#include <RtspClientSession.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace ViewTestKit;

namespace {

constexpr int CameraCount = 16;
constexpr int WarmUpMs = 3000;

int windowMs()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_VIEW_SECONDS");
    return (seconds > 0 ? seconds : 30) * 1000;
}

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds (user + system) of another process; -1 when gone.
double childCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM").
double statusMb(const QString &pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString cameraAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(i + 2);
}

QString cameraUrl(int i)
{
    return RtspClientSession::makeUrl(QStringLiteral("admin"), QStringLiteral("bench"), cameraAddress(i));
}

// The 16 simulated cameras: one camsim process for the whole run.
struct Simulator
{
    QProcess process;
    QTemporaryDir dir;
    QString error;

    bool start()
    {
        QJsonArray cameras;
        for (int i = 0; i < CameraCount; ++i)
            cameras.append(QJsonObject{
                {"address", cameraAddress(i)},
                {"password", "bench"},
                {"frameRate", 30},
                {"fallbackPort", false},
                {"modules", QJsonArray{"rtsp"}},
                {"rtsp", QJsonObject{{"size", "1920x1080"}, {"frameRate", 30}, {"audio", false}}}});
        QFile config(dir.filePath(QStringLiteral("cameras.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QJsonDocument(QJsonObject{{"cameras", cameras}}).toJson());
        config.close();
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(CAMSIM_PROGRAM),
                      {QStringLiteral("-q"), QStringLiteral("-c"), config.fileName()});
        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (!out.contains("ready") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            out += process.readAll();
        }
        if (!out.contains("ready")) {
            error = QString::fromUtf8(out);
            return false;
        }
        return true;
    }
    double cpu() const { return childCpuSeconds(process.processId()); }
    ~Simulator()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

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
        if (!sim->start()) {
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

void viewStreams(benchmark::State &state, int layout, bool everyFrame, bool decodeScaling)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    StackedWidgetView *view = fixture->view;
    for (auto _ : state) {
        view->setDecodeThreadScaling(decodeScaling);
        fixture->show(layout == StackedWidgetView::FourLayout ? fixture->fourGroup : fixture->sixteenGroup,
                      layout);
        if (everyFrame) {
            for (RtspClientSession *session : view->rtspSessions())
                session->setDecodeMode(1, false);
        }
        runEvents(WarmUpMs);
        const StackedWidgetView::FrameCounters frames0 = view->frameCounters();
        const double gui0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double sim0 = fixture->sim->cpu();
        MemorySamples memory;
        QElapsedTimer wall;
        wall.start();
        runAndSample(windowMs(), memory);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double gui = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - gui0;
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double sim = fixture->sim->cpu() - sim0;
        const StackedWidgetView::FrameCounters frames = view->frameCounters();
        state.SetIterationTime(seconds);
        state.counters["gui_cpu_ms_per_s"] = 1000.0 * gui / seconds;
        state.counters["process_cpu_pct"] = 100.0 * cpu / seconds;
        state.counters["painted_per_s"] = (frames.painted - frames0.painted) / seconds;
        state.counters["gui_scaled_per_s"] = (frames.guiScaled - frames0.guiScaled) / seconds;
        state.counters["dropped_per_s"] = (frames.dropped - frames0.dropped) / seconds;
        state.counters["rss_mean_mb"] = memory.mean();
        state.counters["rss_max_mb"] = memory.peak;
        state.counters["sim_cpu_pct"] = 100.0 * sim / seconds;
        state.counters["sessions"] = view->rtspSessions().size();
        state.counters["release_call_ms"] = fixture->release();
    }
}

void ffmpegReference(benchmark::State &state, int cameras, bool keyFramesOnly)
{
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < cameras; ++i) {
            QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-threads"), QStringLiteral("1")};
            if (keyFramesOnly)
                args << QStringLiteral("-skip_frame") << QStringLiteral("nokey");
            args << QStringLiteral("-rtsp_transport") << QStringLiteral("tcp") << QStringLiteral("-i")
                 << cameraUrl(i) << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("ffmpeg"), args);
            if (!process->waitForStarted(10000)) {
                state.SkipWithError("ffmpeg did not start");
                return;
            }
            processes.push_back(std::move(process));
        }
        runEvents(WarmUpMs);
        const auto totalCpu = [&processes] {
            double sum = 0;
            for (const auto &p : processes)
                sum += qMax(0.0, childCpuSeconds(p->processId()));
            return sum;
        };
        const auto totalRss = [&processes] {
            double sum = 0;
            for (const auto &p : processes)
                sum += statusMb(QString::number(p->processId()), "VmRSS");
            return sum;
        };
        const double cpu0 = totalCpu();
        double rssSum = 0;
        double rssPeak = 0;
        int samples = 0;
        QElapsedTimer wall;
        wall.start();
        while (wall.elapsed() < windowMs()) {
            runEvents(200);
            const double rss = totalRss();
            rssSum += rss;
            rssPeak = qMax(rssPeak, rss);
            ++samples;
        }
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = totalCpu() - cpu0;
        int running = 0;
        for (const auto &p : processes)
            running += p->state() == QProcess::Running ? 1 : 0;
        state.SetIterationTime(seconds);
        state.counters["cpu_pct"] = 100.0 * cpu / seconds;
        state.counters["rss_mean_mb"] = samples ? rssSum / samples : 0;
        state.counters["rss_max_mb"] = rssPeak;
        state.counters["running"] = running;
        for (auto &p : processes) {
            p->terminate();
            p->waitForFinished(10000);
        }
    }
}

void releaseCalls(benchmark::State &state)
{
    if (!fixture) {
        state.SkipWithError("no fixture");
        return;
    }
    StackedWidgetView *view = fixture->view;
    view->setDecodeThreadScaling(true);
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
    view->setDecodeThreadScaling(true);
    fixture->show(fixture->sixteenGroup, StackedWidgetView::SixteenLayout);
    for (RtspClientSession *session : view->rtspSessions())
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
            for (RtspClientSession *session : view->rtspSessions()) {
                mostImages = qMax(mostImages, session->imageCount());
                mostRate = qMax(mostRate, session->frameRate());
                kept = session->outputSize();
            }
            peak = qMax(peak, statusMb(QStringLiteral("self"), "VmRSS"));
        }
        const int painted = view->frameCounters().painted;
        QElapsedTimer back;
        back.start();
        while (view->frameCounters().painted < painted + CameraCount && back.elapsed() < 20000)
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
        const StackedWidgetView::FrameCounters frames0 = view->frameCounters();
        MemorySamples memory;
        QElapsedTimer wall;
        wall.start();
        runAndSample(10000, memory);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const StackedWidgetView::FrameCounters frames = view->frameCounters();
        int mostImages = 0;
        for (RtspClientSession *session : view->rtspSessions())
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
    for (const bool decode : {true, false}) {
        const char *scaling = decode ? "decode" : "gui";
        benchmark::RegisterBenchmark(QStringLiteral("View/sixteen/%1").arg(scaling).toUtf8().constData(),
                                     viewStreams, L::SixteenLayout, false, decode)
            ->Iterations(1)
            ->UseManualTime();
        // Not with full frames for the GUI thread to scale: it falls behind,
        // and each session's list fills with 1080p images (gigabytes).
        if (decode)
            benchmark::RegisterBenchmark(
                QStringLiteral("View/sixteen_mode1/%1").arg(scaling).toUtf8().constData(), viewStreams,
                L::SixteenLayout, true, decode)
                ->Iterations(1)
                ->UseManualTime();
        benchmark::RegisterBenchmark(QStringLiteral("View/four/%1").arg(scaling).toUtf8().constData(),
                                     viewStreams, L::FourLayout, false, decode)
            ->Iterations(1)
            ->UseManualTime();
    }
    benchmark::RegisterBenchmark("Ffmpeg/sixteen_keyframes", ffmpegReference, CameraCount, true)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Ffmpeg/sixteen_every_frame", ffmpegReference, CameraCount, false)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Ffmpeg/four", ffmpegReference, 4, false)->Iterations(1)->UseManualTime();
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
