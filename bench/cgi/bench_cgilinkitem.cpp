// Per-request CGI thread and download timings against the camera simulator:
// a command's round trip (thread, manager, request, result), a 16 MB firmware
// upload, and a 16 MB download. Run inside scripts/isolated:
//   scripts/isolated build/bench/cgi/bench_cgilinkitem
#include "CameraHttpServer.h"
#include "CgiLinkItem.h"
#include "DownloadUtil.h"
#include "FileServerDouble.h"
#include "SimCamera.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

// 16,777,216 bytes, which fits an int; totals over many iterations may not and are computed in 64
// bits.
constexpr int BigSize = 16 * 1024 * 1024;

// A null result means that the camera did not start; callers must test it before calling
// deviceFor.
std::unique_ptr<SimCamera> startCamera(const char *model, int index)
{
    CameraConfig config = CameraConfig::forModel(QString::fromLatin1(model), index);
    config.fallbackPort = false;
    auto cam = std::make_unique<SimCamera>(config);
    cam->setLogSink([](const QString &) {});
    return cam->start() ? std::move(cam) : nullptr;
}

PTZDevice deviceFor(const SimCamera &cam)
{
    const CameraConfig c = cam.config();
    PTZDevice device;
    device.did = 1;
    device.cameraIP = c.address;
    // Read from the running server, so this holds the port actually in use.
    device.port = QString::number(cam.http()->port());
    device.loginAccount = c.account;
    device.password = c.password;
    device.cameraModel = c.model;
    return device;
}

// Runs one item to its result; false when none came.
bool runItem(CGI_FUNCTION_TYPE type, const PTZDevice &device, const QString &arg)
{
    // A new item is built for each call, so creating and ending its thread is part of every
    // measured time. The argument is empty for a plain command and the file path for an upload.
    CgiLinkItem item(type, device, arg, nullptr, 100, false);
    bool done = false;
    bool ok = false;
    // Declared after the flags and so destroyed before them, which cuts the connection while done
    // and ok still exist. As context object it also makes the lambda run in the calling thread.
    QObject receiver;
    QObject::connect(&item, &CgiLinkItem::replyCgiResult, &receiver,
                     [&](CGI_FUNCTION_TYPE, PTZDevice, CgiErrorMsg error, qint64) {
                         // done only ends the wait; ok tells whether the request worked, and stays
                         // false if no result comes within 60 s.
                         done = true;
                         ok = error.networkError == 0;
                     });
    // Started after the connection is made, so even a very quick result is not missed.
    item.startCgiLinkItem();
    QDeadlineTimer deadline(60000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The result can arrive while the item's thread is still finishing, and the item must not be
    // destroyed before that thread has ended.
    item.wait();
    return ok;
}

void BM_CommandRoundTrip(benchmark::State &state)
{
    auto cam = startCamera("BX-H400", 1);
    if (!cam) {
        state.SkipWithError("camera did not start");
        return;
    }
    const PTZDevice device = deviceFor(*cam);
    for (auto _ : state) {
        if (!runItem(CGI_ENABLE_ISP, device, QString())) {
            state.SkipWithError("command failed");
            return;
        }
    }
}
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMillisecond);

void BM_FirmwareUpload16MB(benchmark::State &state)
{
    auto cam = startCamera("BX-K100", 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    QFile file(path);
    // The checks run from left to right, so nothing is written unless the file is open. A short
    // write counts as a failure, because the byte rate below assumes the full size.
    if (!cam || !file.open(QIODevice::WriteOnly) || file.write(QByteArray(BigSize, 'f')) != BigSize) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Closing flushes QFile's buffer, so the upload, which gets only the path, finds the whole
    // file.
    file.close();
    const PTZDevice device = deviceFor(*cam);
    for (auto _ : state) {
        if (!runItem(CGI_UPLOAD_FIRMWARE, device, path)) {
            state.SkipWithError("upload failed");
            return;
        }
    }
    // The cast comes before the product: 128 iterations already give 2,147,483,648 bytes, one more
    // than a 32-bit int holds.
    state.SetBytesProcessed(qint64(state.iterations()) * BigSize);
}
BENCHMARK(BM_FirmwareUpload16MB)->Unit(benchmark::kMillisecond);

void BM_Download16MB(benchmark::State &state)
{
    FileServerDouble server;
    QTemporaryDir dir;
    // Port 0 lets the system pick a free port, so the address has to come from baseUrl() after
    // listening.
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        state.SkipWithError("server did not start");
        return;
    }
    server.addFile(QStringLiteral("/fw.bin"), QByteArray(BigSize, 'd'));
    // One object serves all iterations, so its connections would add up if they were not removed
    // after each.
    DownloadUtil util;
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        // Lives for one iteration only. Its destruction removes the connection; otherwise later
        // downloads would call old lambdas that refer to a done and ok that no longer exist.
        QObject receiver;
        QObject::connect(&util, &DownloadUtil::replyDownloadResult, &receiver,
                         [&](qint64, bool success, const QString &) {
                             done = true;
                             ok = success;
                         });
        // The download is registered first, and the value that returns starts it. Every iteration
        // uses the same target path.
        util.startDownload(util.addDownload(server.baseUrl() + QStringLiteral("/fw.bin"),
                                            dir.filePath(QStringLiteral("fw.bin"))));
        QDeadlineTimer deadline(60000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Covers both a reported failure and a timeout, since ok is set only by the result.
        if (!ok) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(qint64(state.iterations()) * BigSize);
}
BENCHMARK(BM_Download16MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
