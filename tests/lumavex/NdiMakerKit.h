#pragma once

// What the tests on the maker's NDI runtime share: the skip when it is not
// here, a Lumavex that loads it (and reaches only the test's own system bus),
// the frames Lumavex wrote into a did's segment with the stamp of our test
// sender read back, and a receiver made directly on the runtime in the test
// process, which keeps the last frames it got by their stamp so a test
// compares the same frame as Lumavex delivered it and as the runtime did.
#include "LumavexProcessKit.h"
#include "NdiStandInKit.h"

#include <NdiMessageBody.h>
#include <NdiRuntime.h>
#include <NdiSegmentReader.h>
#include <NdiSharedFrameHeader.h>
#include <NdiTestHosts.h>
#include <NdiTestPattern.h>

#include <QMap>
#include <QMutex>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace NdiMakerKit {

// The maker's runtime in this process (and in what it starts without a bus of
// its own) must never reach the machine's system bus, where an avahi-daemon
// would announce and browse on the machine's real networks.
inline void keepOffTheSystemBus()
{
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/braxel-ndi-test-no-bus");
}

// Options for a Lumavex on the maker's runtime that reaches the system bus at
// busAddress (a private one of the test, or none).
inline LumavexProcessKit::Options lumavexOptions(const QString &busAddress,
                                                 const QString &timeouts = LumavexProcessKit::quickTimeouts())
{
    LumavexProcessKit::Options options;
    options.timeouts = timeouts;
    for (int major : {4, 5, 6})
        options.environment.insert(QStringLiteral("NDI_RUNTIME_DIR_V%1").arg(major), QString());
    options.environment.insert(QStringLiteral("NDI_RUNTIME_DIR_V6"), NdiMakerRuntime::folder());
    options.environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
    options.environment.insert(QStringLiteral("BRAXEL_NDI_SCENARIO"), QString());
    return options;
}

// The body of a start request naming the source by its NDI full name, as
// Vantiro sends it for a device whose full name it stored.
inline QString startBody(const QString &ip, const QString &fullName)
{
    NdiMessageBody::StartReceive body;
    body.ipAddress = ip;
    body.deviceName = QStringLiteral("camera");
    body.bandwidth = 100;
    body.ndiFullName = fullName;
    return NdiMessageBody::encodeStartReceive(body);
}

// Time-outs for the maker's runtime on a busy machine: passes every second,
// the real capture time-out (a first frame may take a while to come), checks
// of 1.5 s.
inline QString makerTimeouts()
{
    return QStringLiteral("search=1000,findWait=100,capture=5000,check=1500,checkPoll=100");
}

// The last lines of Lumavex's log without the find passes' own lines, for a
// failure's report.
inline QString logForReport(const LumavexProcessKit::Lumavex &lumavex, int lines = 80)
{
    QStringList kept;
    for (const QString &line : lumavex.logText().split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("NDIFinder::")) && !line.contains(QLatin1String("cmd.type 4")))
            kept << line;
    }
    return kept.mid(qMax(0, kept.size() - lines)).join(QLatin1Char('\n'));
}

// What one read of a did's segment found.
struct SegmentFrame
{
    bool copied = false;
    NdiSharedFrameHeader header;
    NdiTestPattern::Stamp stamp;
    bool stamped = false;
};

// Reads the did's segment of a Lumavex with that runtime folder, into one
// buffer it keeps (pixels() holds the frame copied last).
class SegmentWatch
{
public:
    SegmentWatch(int did, const QString &runtimeDir)
        : did(did), runtimeDir(runtimeDir), buffer(size_t(NdiSharedFrameHeader::frameBytes(1920, 1080)))
    {
    }

    // copied is false while there is no new frame.
    SegmentFrame read()
    {
        const NdiStandInKit::ScopedRuntimeDir scope(runtimeDir);
        if (!reader)
            reader = std::make_unique<NdiSegmentReader>(did);
        SegmentFrame frame;
        const NdiSegmentReader::Result result = reader->read(lastCounter, buffer.data(), qint64(buffer.size()));
        if (result.status != NdiSegmentReader::Copied)
            return frame;
        lastCounter = result.header.counter;
        frame.copied = true;
        frame.header = result.header;
        frame.stamped = NdiTestPattern::read(buffer.data(), result.header.width, result.header.height,
                                             result.header.width * 4, &frame.stamp);
        return frame;
    }

    // Waits for a new frame that carries a stamp.
    SegmentFrame next(int ms = 20000)
    {
        SegmentFrame frame;
        ndiWaitFor(
            [&] {
                frame = read();
                return frame.copied && frame.stamped;
            },
            ms);
        return frame;
    }

    // The pixels of the frame copied last (rows of width × 4 bytes).
    const uchar *pixels() const { return buffer.data(); }

private:
    const int did;
    const QString runtimeDir;
    std::vector<uchar> buffer;
    std::unique_ptr<NdiSegmentReader> reader;
    int lastCounter = -1;
};

// A receiver made directly on the maker's runtime (BGRX, highest bandwidth, as
// Lumavex makes its own), keeping the last frames by frame number; it connects
// again when its connection is lost.
class DirectReceiver
{
public:
    explicit DirectReceiver(const NdiRuntime &runtime) : runtime(runtime) {}
    ~DirectReceiver() { stop(); }

    bool start(const QByteArray &ndiName, const QByteArray &url)
    {
        NDIlib_recv_create_v3_t settings{};
        settings.color_format = NDIlib_recv_color_format_BGRX_BGRA;
        settings.bandwidth = NDIlib_recv_bandwidth_highest;
        settings.allow_video_fields = true;
        receiver = runtime.recvCreate(&settings);
        if (!receiver)
            return false;
        source = NdiSource{ndiName, url};
        runtime.recvConnect(receiver, source);
        worker = std::thread([this] { loop(); });
        return true;
    }
    void stop()
    {
        stopping.store(true);
        if (worker.joinable())
            worker.join();
        if (receiver)
            runtime.recvDestroy(receiver);
        receiver = nullptr;
    }

    // The frame with that stamp, if it is among the kept ones.
    bool frameOf(const NdiTestPattern::Stamp &stamp, std::vector<uchar> *pixels, int *width, int *height)
    {
        QMutexLocker locker(&mutex);
        const auto it = frames.constFind(key(stamp));
        if (it == frames.constEnd())
            return false;
        *pixels = it->pixels;
        *width = it->width;
        *height = it->height;
        return true;
    }
    int framesReceived() const { return received.load(); }

private:
    struct Kept
    {
        std::vector<uchar> pixels;
        int width = 0;
        int height = 0;
    };
    static quint64 key(const NdiTestPattern::Stamp &stamp)
    {
        return (quint64(quint32(stamp.senderId)) << 32) | stamp.frameNumber;
    }
    void loop()
    {
        bool connected = false;
        while (!stopping.load()) {
            NDIlib_video_frame_v2_t video{};
            const int type = runtime.recvCapture(receiver, &video, nullptr, 200);
            // A connection the sender drops (as it may on a busy machine) is
            // made again, as Lumavex does.
            const bool up = runtime.recvGetNoConnections(receiver) > 0;
            if (connected && !up)
                runtime.recvConnect(receiver, source);
            connected = up;
            if (type != NDIlib_frame_type_video)
                continue;
            NdiTestPattern::Stamp stamp;
            if (video.p_data &&
                NdiTestPattern::read(video.p_data, video.xres, video.yres, video.line_stride_in_bytes, &stamp)) {
                Kept kept;
                kept.width = video.xres;
                kept.height = video.yres;
                kept.pixels.resize(size_t(video.xres) * size_t(video.yres) * 4);
                for (int y = 0; y < video.yres; ++y)
                    std::memcpy(kept.pixels.data() + size_t(y) * size_t(video.xres) * 4,
                                video.p_data + size_t(y) * size_t(video.line_stride_in_bytes),
                                size_t(video.xres) * 4);
                QMutexLocker locker(&mutex);
                frames.insert(key(stamp), std::move(kept));
                order.append(key(stamp));
                while (order.size() > 150)
                    frames.remove(order.takeFirst());
            }
            received.fetch_add(1);
            runtime.recvFreeVideo(receiver, &video);
        }
    }

    const NdiRuntime &runtime;
    NDIlib_recv_instance_t receiver = nullptr;
    NdiSource source;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::atomic<int> received{0};
    QMutex mutex;
    QMap<quint64, Kept> frames;
    QList<quint64> order;
};

} // namespace NdiMakerKit
