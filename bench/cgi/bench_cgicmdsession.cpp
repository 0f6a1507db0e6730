// Per-camera CGI session timings against the camera simulator: a snapshot
// saved to disk (request, picture, exclusive file name, checked write), a
// tracking query's round trip, a picture of the live chain, and parsing a zone
// answer of 64 zones. Run inside scripts/isolated:
//   scripts/isolated build/bench/cgi/bench_cgicmdsession
#include "CameraHttpServer.h"
#include "CameraItem.h"
#include "CgiCmdSession.h"
#include "SimCamera.h"
#include "ZoneInfo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// Gives null when the camera does not start, which each caller tests before use.
std::unique_ptr<SimCamera> startCamera(const char *model, int index)
{
    CameraConfig config = CameraConfig::forModel(QString::fromLatin1(model), index);
    config.fallbackPort = false;
    auto cam = std::make_unique<SimCamera>(config);
    cam->setLogSink([](const QString &) {});
    // The move is needed because the conditional expression would otherwise have to copy the
    // unique_ptr.
    return cam->start() ? std::move(cam) : nullptr;
}

// The camera must already be started, because the port is read from its running server. The device
// is filled in before the flags are updated and the session is created.
std::unique_ptr<CameraItem> itemFor(SimCamera &cam, const QString &folder)
{
    auto item = std::make_unique<CameraItem>();
    const CameraConfig c = cam.config();
    item->device.cameraModel = c.model;
    item->device.cameraIP = c.address;
    item->device.port = QString::number(cam.http()->port());
    item->device.loginAccount = c.account;
    item->device.password = c.password;
    item->updateModelFlags();
    // The folder is captured by value, as the item keeps this function after the reference
    // parameter is gone.
    item->setSnapshotFolderSource([folder] { return folder; });
    item->createCgiCmdSession(item.get());
    return item;
}

// Takes the flag by reference because slots change it while events are handled here; a copy would
// stay false until the 10 s limit.
bool waitFor(const bool &done)
{
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done;
}

void BM_SnapshotSaved(benchmark::State &state)
{
    auto cam = startCamera("BX-H400", 10);
    QTemporaryDir dir;
    if (!cam || !dir.isValid()) {
        state.SkipWithError("camera or folder not ready");
        return;
    }
    auto item = itemFor(*cam, dir.path());
    bool done = false;
    // Only this exact title counts as success. Any other message leaves done false, so a failed
    // save shows up as a timeout in waitFor.
    QObject::connect(
        item.get(), &CameraItem::showSnapshotMessage, item.get(),
        [&](const QString &title, const QString &) { done = title == QLatin1String("Snapshot Success"); });
    for (auto _ : state) {
        // Cleared before the command is sent, or the previous picture's result would end the wait
        // at once.
        done = false;
        item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdSnapshot, true);
        if (!waitFor(done)) {
            state.SkipWithError("snapshot not saved");
            break;
        }
        // Deleting the files is not part of saving a snapshot, so it stays out of the measured
        // time.
        state.PauseTiming();
        // Keep the folder small so the free-name search stays at the first name.
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        state.ResumeTiming();
    }
    // Counts the picture's size once per iteration: 20 snapshots of 100,000 bytes give 2,000,000
    // bytes.
    state.SetBytesProcessed(state.iterations() * cam->snapshotJpeg().size());
}
BENCHMARK(BM_SnapshotSaved)->Unit(benchmark::kMillisecond);

void BM_TrackingQuery(benchmark::State &state)
{
    auto cam = startCamera("BX-S800", 11);
    if (!cam) {
        state.SkipWithError("camera not ready");
        return;
    }
    // The folder can be empty because this benchmark saves no picture.
    auto item = itemFor(*cam, QString());
    bool done = false;
    // The tracking value itself is ignored; any answer ends the wait.
    QObject::connect(item.get(), &CameraItem::getTrackValue, item.get(), [&](int) { done = true; });
    for (auto _ : state) {
        done = false;
        // The next query goes out only after the answer to this one, so the result is the delay of
        // one query, not a throughput.
        item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdAskTracking);
        if (!waitFor(done)) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_TrackingQuery)->Unit(benchmark::kMicrosecond);

// Live pictures with no minimum interval: the cost of one picture of the chain.
void BM_LivePicture(benchmark::State &state)
{
    auto cam = startCamera("BX-K100", 12);
    if (!cam) {
        state.SkipWithError("camera not ready");
        return;
    }
    auto item = itemFor(*cam, QString());
    CgiCmdSession *session = item->getCgiCmdSession();
    CgiCmdSession::Timing timing;
    // The other timings keep their defaults. With an interval above 0 the benchmark would mostly
    // measure waiting.
    timing.livePictureIntervalMs = 0;
    session->setTiming(timing);
    bool got = false;
    QObject::connect(item.get(), &CameraItem::snapshotReady, item.get(),
                     [&](const QByteArray &) { got = true; });
    session->setLivePictures(true);
    // The only command sent. The loop below just waits, so every later picture has to be requested
    // by the session itself.
    session->sendCmd(CgiCmdSession::CmdSnapshot, false);
    for (auto _ : state) {
        got = false;
        if (!waitFor(got)) {
            state.SkipWithError("chain stopped");
            break;
        }
    }
    // Also reached after a timeout, so the chain is switched off before the item and then the
    // camera are destroyed.
    session->setLivePictures(false);
}
BENCHMARK(BM_LivePicture)->Unit(benchmark::kMicrosecond);

// Times the parser alone, without camera or network; the text is built once, outside the timed
// loop.
void BM_ParseZones64(benchmark::State &state)
{
    QString reply = QStringLiteral("focus:5\n");
    // For i = 3 the line is "zone[3]:30,15,320,480": the first two numbers grow with the index,
    // the last two are fixed.
    for (int i = 0; i < 64; ++i)
        reply += QStringLiteral("zone[%1]:%2,%3,320,480\n").arg(i).arg(i * 10).arg(i * 5);
    // DoNotOptimize keeps the unused result, so the parsing cannot be dropped from the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(ZoneInfo::parseZoneReply(reply));
}
BENCHMARK(BM_ParseZones64);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
