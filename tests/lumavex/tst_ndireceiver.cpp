// Lumavex's NDI receiver (NDIObj with its writer and audio part) against the
// real stand-in runtime, loaded through NdiRuntime with scenarios written here;
// the frames are read back from the real segment with the link's reader, the
// one Vantiro uses. Failure codes, the audio queue, stale segments left by a
// killed process, the order of destruction and idle threads that do not wake.
#include "NdiSegmentHandle.h"
#include "NdiStandInKit.h"
#include "PlantedIpc.h"
#include "TestLogCapture.h"
#include "TreePaths.h"

#include <NDIAudioReceiver.h>
#include <NDIObj.h>
#include <NDIVideoObj.h>
#include <NdiRuntime.h>
#include <NdiSegmentOwner.h>

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <csignal>

using namespace NdiStandInKit;

namespace {
const QString Name = QStringLiteral("MAKER (UNIT)");
const QString Url = QStringLiteral("127.0.0.2:5961");

NDIObj::Timing quickTiming(int captureTimeoutMs = 300)
{
    NDIObj::Timing timing;
    timing.captureTimeoutMs = captureTimeoutMs;
    timing.audioWaitTries = 100;
    return timing;
}

float ramp(qint64 n, int channel)
{
    return -1.25f + 2.5f * float((n + 64 * channel) % 512) / 511.0f;
}

qint16 converted(qint64 n, int channel)
{
    return qint16(qBound(-32768.0, double(std::lrint(double(ramp(n, channel)) * 32767.0)), 32767.0));
}

// Voluntary and involuntary context switches of the thread named name; -1
// when there is no such thread.
qint64 contextSwitches(const QString &name)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toUtf8())
            continue;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        qint64 switches = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.endsWith("ctxt_switches") || line.contains("ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        return switches;
    }
    return -1;
}

// What a receiver reported, recorded on the thread that emitted it.
class Events : public QObject
{
public:
    struct Notice
    {
        int converted;
        int queued;
    };

    void watch(NDIObj *receiver)
    {
        connect(
            receiver, &NDIObj::emitRunFailEvent, this,
            [this](int, int code) {
                QMutexLocker lock(&mutex);
                codes << code;
            },
            Qt::DirectConnection);
        connect(
            receiver, &NDIObj::getImageNotify, this,
            [this](int did, int uid) {
                QMutexLocker lock(&mutex);
                notifies << qMakePair(did, uid);
            },
            Qt::DirectConnection);
        connect(
            receiver, &NDIObj::emitRunFinished, this,
            [this] {
                QMutexLocker lock(&mutex);
                videoEndNs = monotonicNs();
            },
            Qt::DirectConnection);
    }
    void watchAudio(NDIAudioReceiver *audio)
    {
        connect(
            audio, &NDIAudioReceiver::emitGetObjAudioInfo, this,
            [this, audio](int) {
                QMutexLocker lock(&mutex);
                infoAt << audio->convertedBlocks();
            },
            Qt::DirectConnection);
        connect(
            audio, &NDIAudioReceiver::audioDataOut, this,
            [this, audio](int, int) {
                const Notice notice{audio->convertedBlocks(), audio->queuedCount()};
                QMutexLocker lock(&mutex);
                notices << notice;
            },
            Qt::DirectConnection);
        connect(
            audio, &NDIAudioReceiver::emitRunFinished, this,
            [this] {
                QMutexLocker lock(&mutex);
                audioEndNs = monotonicNs();
            },
            Qt::DirectConnection);
    }

    QList<int> failCodes() const
    {
        QMutexLocker lock(&mutex);
        return codes;
    }
    QList<QPair<int, int>> imageNotifies() const
    {
        QMutexLocker lock(&mutex);
        return notifies;
    }
    QList<int> audioInfoBlocks() const
    {
        QMutexLocker lock(&mutex);
        return infoAt;
    }
    QList<Notice> audioNotices() const
    {
        QMutexLocker lock(&mutex);
        return notices;
    }
    qint64 videoEnd() const
    {
        QMutexLocker lock(&mutex);
        return videoEndNs;
    }
    qint64 audioEnd() const
    {
        QMutexLocker lock(&mutex);
        return audioEndNs;
    }

private:
    mutable QMutex mutex;
    QList<int> codes;
    QList<QPair<int, int>> notifies;
    QList<int> infoAt;
    QList<Notice> notices;
    qint64 videoEndNs = 0;
    qint64 audioEndNs = 0;
};

struct Frame
{
    NdiSegmentReader::Result result;
    QByteArray pixels;
};

Frame readSegment(int did, int lastCounter, int capacity)
{
    Frame frame;
    frame.pixels = QByteArray(capacity, '\0');
    NdiSegmentReader reader(did);
    frame.result = reader.read(lastCounter, reinterpret_cast<uchar *>(frame.pixels.data()), capacity);
    return frame;
}
} // namespace

class TstNdiReceiver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkVideoFrame_data();
    void checkVideoFrame();
    void everyFrameReachesTheSegment_data();
    void everyFrameReachesTheSegment();
    void frameRateInHeader_data();
    void frameRateInHeader();
    void sizeChangeStopsWriting();
    void stallGivesCodeOne();
    void errorFrameGivesCodeTwo();
    void badFrameEndsTheLoop_data();
    void badFrameEndsTheLoop();
    void receiverThatCannotBeCreatedStaysIdle();
    void audioQueueNoticesAndInfo();
    void takenBlocksAreConvertedAudio();
    void forwardingOffQueuesNothing();
    void staleSegmentOfAKilledProgram_data();
    void staleSegmentOfAKilledProgram();
    void unwritableKeyFileFailsWithOneLineASecond();
    void plantedUnderTheKey_data();
    void plantedUnderTheKey();
    void readyToCloseEndsBothLoopsBeforeDestroy();
    void idleThreadsDoNotWake();
    void uidsCount();

private:
    // A receiver of one source with the given keys, started and watched.
    NDIObj *start(const QJsonObject &keys, const NDIObj::Timing &timing = quickTiming(),
                  const QJsonObject &root = {}, bool audioPlay = false);
    // Asks the receiver to stop and waits until it has deleted itself.
    void stopAndWait();
    // Waits until the writer has set up its segment.
    void waitForSegment();

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    std::unique_ptr<Events> events;
    QPointer<NDIObj> receiver;
    int did = 200;
};

void TstNdiReceiver::initTestCase()
{
    // The segments' key files live in the test's own runtime folder.
    QVERIFY(NdiSegmentGuard::keyFileOf(did).startsWith(qEnvironmentVariable("BRAXEL_TEST_TMP")));
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiReceiver::init()
{
    ++did;
    scenario = std::make_unique<Scenario>();
    events = std::make_unique<Events>();
}

void TstNdiReceiver::cleanup()
{
    if (receiver)
        stopAndWait();
    events.reset();
}

NDIObj *TstNdiReceiver::start(const QJsonObject &keys, const NDIObj::Timing &timing, const QJsonObject &root,
                              bool audioPlay)
{
    if (!scenario->writeSources({source(Name, Url, keys)}, root) || !runtime->initialize())
        return nullptr;
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    receiver = new NDIObj(sources, 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
    receiver->setTiming(timing);
    receiver->setAudioPlay(audioPlay);
    events->watch(receiver);
    receiver->initResource(sources, 0);
    return receiver;
}

void TstNdiReceiver::stopAndWait()
{
    if (receiver)
        receiver->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 20000);
}

void TstNdiReceiver::waitForSegment()
{
    const QString setup = QStringLiteral("NDIVideoObj::writeVideoFrame ; shared memory %1 : ")
                              .arg(NdiSharedFrameHeader::segmentKey(did));
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(setup).isEmpty(), 10000);
}

void TstNdiReceiver::checkVideoFrame_data()
{
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("pixels");
    QTest::addColumn<QString>("refusal");
    const uint bgrx = NDIlib_FourCC_video_type_BGRX;
    QTest::newRow("BGRX") << bgrx << 1920 << 1080 << 7680 << true << "";
    QTest::newRow("BGRA, padded rows") << uint(NDIlib_FourCC_video_type_BGRA) << 1 << 1 << 64 << true << "";
    QTest::newRow("largest, stride beyond 32 bits of pixels")
        << bgrx << 8192 << 8192 << 2147483647 << true << "";
    QTest::newRow("UYVY") << uint(NDIlib_FourCC_video_type_UYVY) << 64 << 48 << 256 << true
                          << "FourCC UYVY is not BGRX or BGRA";
    QTest::newRow("short stride") << bgrx << 8192 << 10 << 32767 << true
                                  << "stride 32767 below the row of 32768 bytes";
    QTest::newRow("negative stride") << bgrx << 64 << 48 << -256 << true
                                     << "stride -256 below the row of 256 bytes";
    QTest::newRow("0 x 0") << bgrx << 0 << 0 << 0 << true << "size 0 x 0 outside 1..8192";
    QTest::newRow("9000 x 10") << bgrx << 9000 << 10 << 36000 << true << "size 9000 x 10 outside 1..8192";
    QTest::newRow("10 x 8193") << bgrx << 10 << 8193 << 40 << true << "size 10 x 8193 outside 1..8192";
    QTest::newRow("no pixels") << bgrx << 64 << 48 << 256 << false << "no pixels";
}

void TstNdiReceiver::checkVideoFrame()
{
    QFETCH(uint, fourcc);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, pixels);
    QFETCH(QString, refusal);
    uint8_t byte = 0;
    NDIlib_video_frame_v2_t frame{};
    frame.FourCC = NDIlib_FourCC_video_type_e(fourcc);
    frame.xres = width;
    frame.yres = height;
    frame.line_stride_in_bytes = stride;
    frame.p_data = pixels ? &byte : nullptr;
    QCOMPARE(NDIObj::checkVideoFrame(frame), refusal);
}

void TstNdiReceiver::everyFrameReachesTheSegment_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fpsN");
    QTest::addColumn<int>("fpsD");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("frames");
    QTest::newRow("1920 x 1080 at 30000/1001") << 1920 << 1080 << 30000 << 1001 << 29 << 15;
    // Above the old writer's ceiling of about 100 frames a second.
    QTest::newRow("320 x 240 at 250") << 320 << 240 << 250 << 1 << 250 << 300;
}

void TstNdiReceiver::everyFrameReachesTheSegment()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fpsN);
    QFETCH(int, fpsD);
    QFETCH(int, fps);
    QFETCH(int, frames);
    QElapsedTimer clock;
    clock.start();
    // The capture waits for the writer as long as the program does by
    // default: with the short wait of the other tests a loaded machine lets
    // a frame go unwritten (by design), and then frame k no longer carries
    // counter k.
    // The source keeps every frame until it is captured (a live source drops
    // what waited more than a second, which a busy machine's capture thread
    // can take): any frame missing below was lost by the writer.
    QVERIFY(start({{QStringLiteral("width"), width},
                   {QStringLiteral("height"), height},
                   {QStringLiteral("fpsN"), fpsN},
                   {QStringLiteral("fpsD"), fpsD},
                   {QStringLiteral("queueMs"), 60000}},
                  quickTiming(NDIObj::Timing().captureTimeoutMs)));
    waitForSegment();
    const int bytes = width * height * 4;
    int last = -1;
    int reads = 0;
    QElapsedTimer limit;
    limit.start();
    // Until the counter has passed `frames` and at least two frames were read:
    // under load the first read may already find a late frame, so the second
    // one is waited for rather than counted on.
    while ((last < frames || reads < 2) && limit.elapsed() < 30000) {
        const Frame frame = readSegment(did, last, bytes);
        if (frame.result.status != NdiSegmentReader::Copied) {
            QVERIFY2(frame.result.status != NdiSegmentReader::Refused, qPrintable(frame.result.reason));
            QTest::qWait(2);
            continue;
        }
        ++reads;
        const NdiSharedFrameHeader &header = frame.result.header;
        QCOMPARE(header.width, width);
        QCOMPARE(header.height, height);
        QCOMPARE(header.fps, fps);
        QCOMPARE(header.byteSize, bytes);
        QVERIFY(header.counter > last);
        // Frame k of the source carries counter k: nothing was skipped.
        const uchar *pixels = reinterpret_cast<const uchar *>(frame.pixels.constData());
        QCOMPARE(stampOf(pixels).frameNumber, quint64(header.counter));
        QVERIFY(stampOf(pixels).captureNs <= monotonicNs());
        // Rows in place: pixel (x, y) of the pattern.
        const int x = width / 2 + 3, y = height / 3;
        QCOMPARE(uchar(pixels[(y * width + x) * 4 + 1]), uchar(y * 255 / (height - 1)));
        QCOMPARE(uchar(pixels[(y * width + x) * 4]), uchar(x * 255 / (width - 1)));
        last = header.counter;
    }
    QVERIFY2(last >= frames, qPrintable(QStringLiteral("last counter %1").arg(last)));
    QVERIFY(reads >= 2);
    // The frame area (byte size + 32) and the owner record after it.
    QCOMPARE(segmentSize(did), qint64(bytes) + 32 + NdiSegmentOwner::RecordBytes);
    QCOMPARE(receiver->getWidth(), width);
    QCOMPARE(receiver->getHeight(), height);
    QCOMPARE(receiver->getFps(), fps);
    QCOMPARE(receiver->getFramesArriving(), 1);
    QVERIFY(events->failCodes().isEmpty());
    // One notice with the first frame of every window of a second.
    const qint64 elapsed = clock.elapsed();
    const QList<QPair<int, int>> notifies = events->imageNotifies();
    QVERIFY(!notifies.isEmpty());
    QCOMPARE(notifies.first(), qMakePair(did, receiver->getUid()));
    QVERIFY2(notifies.size() <= elapsed / 1000 + 1, qPrintable(QString::number(notifies.size())));
}

void TstNdiReceiver::frameRateInHeader_data()
{
    QTest::addColumn<int>("fpsN");
    QTest::addColumn<int>("fpsD");
    QTest::addColumn<int>("fps");
    QTest::newRow("one frame in 2 s: 0, still written") << 1 << 2 << 0;
    QTest::newRow("denominator 0: -1") << 30 << 0 << -1;
    QTest::newRow("25 fps") << 25 << 1 << 25;
}

void TstNdiReceiver::frameRateInHeader()
{
    QFETCH(int, fpsN);
    QFETCH(int, fpsD);
    QFETCH(int, fps);
    QVERIFY(start({{QStringLiteral("fpsN"), fpsN}, {QStringLiteral("fpsD"), fpsD}}));
    waitForSegment();
    Frame frame;
    QTRY_VERIFY_WITH_TIMEOUT(
        (frame = readSegment(did, -1, 64 * 48 * 4)).result.status == NdiSegmentReader::Copied, 10000);
    QCOMPARE(frame.result.header.fps, fps);
    // Written, counted from 0: a frame the writer took too late for (a busy
    // machine) is missed, never one invented.
    QVERIFY(stampOf(reinterpret_cast<const uchar *>(frame.pixels.constData())).frameNumber >=
            quint64(frame.result.header.counter));
    QCOMPARE(receiver->getFps(), fps);
}

void TstNdiReceiver::sizeChangeStopsWriting()
{
    QVERIFY(start({{QStringLiteral("sizeChangeAfterFrames"), 5},
                   {QStringLiteral("newWidth"), 32},
                   {QStringLiteral("newHeight"), 24}}));
    QTRY_VERIFY_WITH_TIMEOUT(events->failCodes().size() >= 3, 10000);
    QVERIFY(receiver->isRunning());
    // Frames 0..4 of the first size, nothing of the new one.
    Frame frame = readSegment(did, -1, 64 * 48 * 4);
    QCOMPARE(frame.result.status, NdiSegmentReader::Copied);
    QCOMPARE(frame.result.header.width, 64);
    QCOMPARE(frame.result.header.height, 48);
    QCOMPARE(frame.result.header.counter, 4);
    QCOMPARE(receiver->getWidth(), 32);
    QTest::qWait(100);
    QCOMPARE(readSegment(did, 4, 64 * 48 * 4).result.status, NdiSegmentReader::Unchanged);
    for (int code : events->failCodes())
        QCOMPARE(code, 3);
    QVERIFY(logs->matching(QStringLiteral("NDIObj::run data size change : w 32 x h 24")).size() >= 3);
    stopAndWait();
}

void TstNdiReceiver::stallGivesCodeOne()
{
    QVERIFY(start({{QStringLiteral("stallAfterMs"), 300}}, quickTiming(200)));
    waitForSegment();
    QTRY_COMPARE_WITH_TIMEOUT(readSegment(did, -1, 64 * 48 * 4).result.status, NdiSegmentReader::Copied,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(!events->failCodes().isEmpty(), 10000);
    QCOMPARE(events->failCodes().first(), 1);
    QCOMPARE(receiver->getFramesArriving(), 0);
    QVERIFY(!logs->matching(QStringLiteral("NDIObj::run NDIlib_frame_type_none 0")).isEmpty());
    // The loop goes on until the server stops it.
    QVERIFY(receiver->isRunning());
}

void TstNdiReceiver::errorFrameGivesCodeTwo()
{
    QVERIFY(start({{QStringLiteral("errorAfterMs"), 200}}));
    QTRY_VERIFY_WITH_TIMEOUT(!events->failCodes().isEmpty(), 10000);
    QCOMPARE(events->failCodes().first(), 2);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::run NDIlib_frame_type_error 0")), 2);
    // Stopped as the server stops every failed receiver.
    stopAndWait();
    for (int code : events->failCodes())
        QCOMPARE(code, 2);
}

void TstNdiReceiver::badFrameEndsTheLoop_data()
{
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("written");
    QTest::newRow("FourCC UYVY") << QJsonObject{{QStringLiteral("fourcc"), QStringLiteral("UYVY")}}
                                 << "FourCC UYVY is not BGRX or BGRA" << 0;
    QTest::newRow("stride below width x 4")
        << QJsonObject{{QStringLiteral("strideExtra"), -4}} << "stride 252 below the row of 256 bytes" << 0;
    QTest::newRow("0 x 0") << QJsonObject{{QStringLiteral("width"), 0}, {QStringLiteral("height"), 0}}
                           << "size 0 x 0 outside 1..8192" << 0;
    QTest::newRow("9000 x 10") << QJsonObject{{QStringLiteral("width"), 9000}, {QStringLiteral("height"), 10}}
                               << "size 9000 x 10 outside 1..8192" << 0;
    QTest::newRow("pixels missing after 3 frames")
        << QJsonObject{{QStringLiteral("badFrameAfterFrames"), 3}, {QStringLiteral("fpsN"), 2}} << "no pixels"
        << 3;
}

void TstNdiReceiver::badFrameEndsTheLoop()
{
    QFETCH(QJsonObject, keys);
    QFETCH(QString, refusal);
    QFETCH(int, written);
    QVERIFY(start(keys));
    // Held here, the segment outlives the receiver's writer.
    NdiSegmentHandle held(did);
    if (written > 0)
        QTRY_VERIFY_WITH_TIMEOUT(held.attach(), 10000);

    // The loop ends by itself and the receiver deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 10000);
    // Code 4 once, last; a slow source may see time-outs (code 1) before it.
    const QList<int> codes = events->failCodes();
    QCOMPARE(codes.value(codes.size() - 1), 4);
    QCOMPARE(codes.count(4), 1);
    QCOMPARE(codes.count(1), codes.size() - 1);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::run ; refused video frame ; ndi 0 : ") + refusal), 2);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::run NDIObj::run() catch excetpion 0")), 2);
    if (written == 0) {
        QCOMPARE(segmentSize(did), qint64(-1));
        QVERIFY(logs->matching(QStringLiteral("shared memory %1").arg(NdiSharedFrameHeader::segmentKey(did)))
                    .isEmpty());
    } else {
        QVERIFY(held.lock.lock(nullptr));
        const NdiSharedFrameHeader header = NdiSharedFrameHeader::load(held.data());
        held.lock.unlock();
        QCOMPARE(header.counter, written - 1);
    }
}

void TstNdiReceiver::receiverThatCannotBeCreatedStaysIdle()
{
    QVERIFY(start({}, quickTiming(), {{QStringLiteral("recvCreateFails"), true}}));
    QVERIFY(!receiver->isRunning());
    QVERIFY(!receiver->getReceiverInstance());
    QVERIFY(!receiver->videoWriter());
    QVERIFY(!receiver->audioReceiver());
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::initResource ; NDIlib_recv_create_v3 gave no receiver")),
             2);
    QTest::qWait(100);
    QVERIFY(events->failCodes().isEmpty());
    NDIAudioBlock block;
    QVERIFY(!receiver->takeAudioData(block));

    receiver->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 10000);
    QCOMPARE(scenario->calls(QStringLiteral("recv_create_v3")).size(), 1);
    QCOMPARE(scenario->calls(QStringLiteral("recv_connect")).size(), 0);
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), 0);
}

void TstNdiReceiver::audioQueueNoticesAndInfo()
{
    // 480 samples × 2 channels, one block every half millisecond.
    QVERIFY(start(
        {{QStringLiteral("rate"), 960000}, {QStringLiteral("channels"), 2}, {QStringLiteral("samples"), 480}},
        quickTiming()));
    NDIAudioReceiver *audio = receiver->audioReceiver();
    QVERIFY(audio);
    events->watchAudio(audio);
    receiver->setAudioPlay(true);
    QTRY_VERIFY_WITH_TIMEOUT(audio->convertedBlocks() >= 1003, 30000);
    receiver->setAudioPlay(false);

    const QList<int> info = events->audioInfoBlocks();
    QVERIFY(info.size() >= 3);
    QCOMPARE(info.mid(0, 3), (QList<int>{1, 12, 1002}));
    const QList<Events::Notice> notices = events->audioNotices();
    // From block 12 to at least block 1003.
    QVERIFY(notices.size() >= 1003 - 11);
    QCOMPARE(notices.first().converted, 12);
    int maxQueued = 0;
    for (int i = 0; i < notices.size(); ++i) {
        // One notice for every block from the 12th on.
        QCOMPARE(notices.at(i).converted, 12 + i);
        maxQueued = qMax(maxQueued, notices.at(i).queued);
        if (notices.at(i).converted == 201)
            QCOMPARE(notices.at(i).queued, 201);
        if (notices.at(i).converted == 202)
            QCOMPARE(notices.at(i).queued, 11);
    }
    QCOMPARE(maxQueued, 201);

    // What is left are consecutive blocks of the stream. The audio loop ends
    // first, so a block still being converted cannot join them while they are
    // counted.
    audio->stop();
    QVERIFY(QTest::qWaitFor([&] { return audio->waitRunFinish(50); }, 10000));
    const int left = audio->queuedCount();
    QVERIFY(left >= 11 && left <= 201);
    NDIAudioBlock previous;
    int taken = 0;
    NDIAudioBlock block;
    while (receiver->takeAudioData(block)) {
        QCOMPARE(block.size, 1920);
        QCOMPARE(block.data.size(), 1920);
        if (taken > 0) {
            // Sample 0 of this block follows sample 479 of the previous one on the ramp.
            const qint16 *before = reinterpret_cast<const qint16 *>(previous.data.constData());
            const qint16 *now = reinterpret_cast<const qint16 *>(block.data.constData());
            bool follows = false;
            for (int n = 0; n < 512 && !follows; ++n)
                follows = converted(n, 0) == before[2 * 479] && converted(n + 1, 0) == now[0] &&
                          converted(n + 1, 1) == now[1];
            QVERIFY(follows);
        }
        previous = block;
        ++taken;
    }
    QCOMPARE(taken, left);
}

void TstNdiReceiver::takenBlocksAreConvertedAudio()
{
    // Forwarding on from the start: the first block is the stream's block 0.
    QVERIFY(start(
        {{QStringLiteral("rate"), 48000}, {QStringLiteral("channels"), 2}, {QStringLiteral("samples"), 480}},
        quickTiming(), {}, true));
    NDIAudioBlock block;
    bool taken = false;
    QTRY_VERIFY_WITH_TIMEOUT(taken || (taken = receiver->takeAudioData(block)), 10000);
    QCOMPARE(block.size, 2 * 2 * 480);
    const qint16 *samples = reinterpret_cast<const qint16 *>(block.data.constData());
    for (int i = 0; i < 480; ++i) {
        QCOMPARE(samples[2 * i], converted(i, 0));
        QCOMPARE(samples[2 * i + 1], converted(i, 1));
    }
    int sampleCount = 0, channelCount = 0, sampleRate = 0;
    QVERIFY(receiver->getAudioFormat(&sampleCount, &channelCount, &sampleRate));
    QCOMPARE(sampleCount, 480);
    QCOMPARE(channelCount, 2);
    QCOMPARE(sampleRate, 48000);
}

void TstNdiReceiver::forwardingOffQueuesNothing()
{
    QVERIFY(start({{QStringLiteral("rate"), 48000}, {QStringLiteral("samples"), 48}}));
    NDIAudioReceiver *audio = receiver->audioReceiver();
    events->watchAudio(audio);
    QTest::qWait(300);
    QCOMPARE(audio->convertedBlocks(), 0);
    QCOMPARE(audio->queuedCount(), 0);
    QVERIFY(events->audioInfoBlocks().isEmpty());
    QVERIFY(events->audioNotices().isEmpty());
    NDIAudioBlock block;
    QVERIFY(!receiver->takeAudioData(block));
    int sampleCount = -1, channelCount = -1, sampleRate = -1;
    QVERIFY(receiver->getAudioFormat(&sampleCount, &channelCount, &sampleRate));
    QCOMPARE(sampleRate, 0);
    // The audio was there all along.
    receiver->setAudioPlay(true);
    // The converter counts a block before it announces the format.
    QTRY_VERIFY_WITH_TIMEOUT(!events->audioInfoBlocks().isEmpty(), 10000);
    QCOMPARE(events->audioInfoBlocks().value(0), 1);
}

void TstNdiReceiver::staleSegmentOfAKilledProgram_data()
{
    // keptByReader: the test maps the killed program's segment, as Vantiro
    // does while Lumavex runs; without it the segment went with the program.
    // Whatever its size, the receiver makes a segment of its own.
    QTest::addColumn<bool>("keptByReader");
    QTest::addColumn<int>("staleWidth");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<qint64>("size");
    QTest::newRow("kept, too small") << true << 16 << "created 12352 bytes" << qint64(12352);
    QTest::newRow("kept, big enough") << true << 128 << "created 12352 bytes" << qint64(12352);
    QTest::newRow("not kept: nothing left") << false << 128 << "created 12352 bytes" << qint64(12352);
}

void TstNdiReceiver::staleSegmentOfAKilledProgram()
{
    QFETCH(bool, keptByReader);
    QFETCH(int, staleWidth);
    QFETCH(QString, setup);
    QFETCH(qint64, size);
    QProcess holder;
    holder.start(SEGMENT_HOLDER,
                 {QString::number(did), QString::number(staleWidth), QString::number(staleWidth * 3 / 4)});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 10000);
    NdiSegmentHandle kept(did);
    if (keptByReader)
        QVERIFY2(kept.attach(), qPrintable(kept.error));
    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(segmentSize(did) > 0, keptByReader);

    QVERIFY(start({}));
    waitForSegment();
    Frame frame;
    QTRY_VERIFY_WITH_TIMEOUT(
        (frame = readSegment(did, -1, 64 * 48 * 4)).result.status == NdiSegmentReader::Copied, 10000);
    QCOMPARE(frame.result.header.width, 64);
    QCOMPARE(frame.result.header.height, 48);
    QCOMPARE(segmentSize(did), size);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIVideoObj::writeVideoFrame ; shared memory %1 : %2")
                               .arg(NdiSharedFrameHeader::segmentKey(did), setup)),
             4);
}

void TstNdiReceiver::unwritableKeyFileFailsWithOneLineASecond()
{
    // A folder of ours in the key file's place: the key file cannot be put
    // there, so no frame is written, tried again with every frame.
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    QVERIFY(QDir().mkpath(keyFile + QStringLiteral("/inside")));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(start({}));
    const QString failure = QStringLiteral("NDIVideoObj::writeVideoFrame ; Unable to create shared memory "
                                           "segment. did = %1 error str segment key file %2: ")
                                .arg(did)
                                .arg(keyFile);
    QTRY_VERIFY_WITH_TIMEOUT(!logs->matching(failure).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !logs->matching(QStringLiteral("frames not written since the last line")).isEmpty(), 20000);
    const int lines = logs->matching(failure).size();
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(lines <= elapsed / 1000 + 1,
             qPrintable(QStringLiteral("%1 lines in %2 ms").arg(lines).arg(elapsed)));
    QCOMPARE(logs->levelOf(failure), 3);
    // Not another user's: the receiver goes on trying and is not refused.
    QVERIFY(!receiver.isNull());
    QVERIFY(!events->failCodes().contains(4));
    QVERIFY(logs->matching(QStringLiteral("passed by")).isEmpty());

    // Once the folder is gone, writing begins.
    QVERIFY(QDir(keyFile).removeRecursively());
    waitForSegment();
    Frame frame;
    QTRY_VERIFY_WITH_TIMEOUT(
        (frame = readSegment(did, -1, 64 * 48 * 4)).result.status == NdiSegmentReader::Copied, 10000);
    QCOMPARE(frame.result.header.width, 64);
}

void TstNdiReceiver::plantedUnderTheKey_data()
{
    // "segment": the key file names a segment of another user's, big enough
    // and open to all (as when our id came back to somebody else);
    // "keyfile": a key file of another user's is in the private folder
    // (which only root could put there).
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("another user's segment: passed by")
        << "segment"
        << "segment belongs to uid {stranger} (created by uid {stranger}), not to uid {me}";
    QTest::newRow("another user's key file: passed by") << "keyfile"
                                                        << "segment key file {key} is not a file of uid {me}";
}

void TstNdiReceiver::plantedUnderTheKey()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    if (!PlantedIpc::canActAsAnotherUser())
        QSKIP("acting as another user needs root");
    const uid_t stranger = PlantedIpc::stranger();
    const QString key = NdiSharedFrameHeader::segmentKey(did);
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    reason.replace(QLatin1String("{stranger}"), QString::number(stranger))
        .replace(QLatin1String("{me}"), QString::number(::geteuid()))
        .replace(QLatin1String("{key}"), keyFile);
    PlantedIpc planted(keyFile);
    if (what == QLatin1String("segment"))
        QVERIFY2(planted.plantSegment(64 * 48 * 4 + 32, {stranger, stranger, 0666}), qPrintable(planted.error));
    else
        QVERIFY2(planted.plantFile(keyFile, {stranger, stranger, 0600}), qPrintable(planted.error));
    const QByteArray before = planted.segmentContents();
    QVERIFY(start({}));

    // A segment of ours, named in a key file of ours: the frames go there.
    Frame frame;
    QTRY_VERIFY_WITH_TIMEOUT(
        (frame = readSegment(did, -1, 64 * 48 * 4)).result.status == NdiSegmentReader::Copied, 10000);
    QCOMPARE(frame.result.header.width, 64);
    QVERIFY(!receiver.isNull());
    QVERIFY(!events->failCodes().contains(4));
    // Said once, at level 2, with whose it was.
    const QString passed =
        QStringLiteral("NDIVideoObj::writeVideoFrame ; shared memory %1 : passed by %2").arg(key, reason);
    QCOMPARE(logs->levelOf(passed), 2);
    QCOMPARE(logs->matching(QStringLiteral("shared memory %1 : passed by").arg(key)).size(), 1);
    // Not one byte of a frame went into theirs.
    QVERIFY(planted.segmentContents() == before);
    QCOMPARE(QFileInfo(keyFile).ownerId(), ::geteuid());
    const NdiSegmentGuard::Verdict ours = NdiSegmentGuard::check(keyFile);
    QVERIFY(ours.trusted);
    QVERIFY(ours.segmentId != planted.id());
}

void TstNdiReceiver::readyToCloseEndsBothLoopsBeforeDestroy()
{
    QVERIFY(
        start({{QStringLiteral("rate"), 48000}, {QStringLiteral("samples"), 480}}, quickTiming(), {}, true));
    events->watchAudio(receiver->audioReceiver());
    waitForSegment();
    QTRY_COMPARE_WITH_TIMEOUT(readSegment(did, -1, 64 * 48 * 4).result.status, NdiSegmentReader::Copied,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(!events->audioInfoBlocks().isEmpty(), 10000);

    receiver->readyToClose();
    QVERIFY(receiver->isStopRequested());
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 10000);
    QVERIFY(events->videoEnd() > 0);
    QVERIFY(events->audioEnd() > 0);
    const QVector<QJsonObject> destroys = scenario->calls(QStringLiteral("recv_destroy"));
    QCOMPARE(destroys.size(), 1);
    const qint64 destroyedAt = qint64(destroys.first().value(QStringLiteral("t")).toDouble());
    QVERIFY(destroyedAt >= events->videoEnd());
    QVERIFY(destroyedAt >= events->audioEnd());
    QCOMPARE(destroys.first().value(QStringLiteral("recv")),
             scenario->calls(QStringLiteral("recv_create_v3")).first().value(QStringLiteral("recv")));
    // The segment went with the writer.
    QCOMPARE(segmentSize(did), qint64(-1));
    QCOMPARE(logs->levelOf(QStringLiteral("NDIObj::~NDIObj did = %1 ip = 127.0.0.2").arg(did)), 7);
    QVERIFY(logs->matching(QStringLiteral("showVideoObj->isRunFinish == false")).isEmpty());
    QVERIFY(logs->matching(QStringLiteral("force break")).isEmpty());
}

void TstNdiReceiver::idleThreadsDoNotWake()
{
    // Connected but never a frame; captures wait out their 2 s.
    QVERIFY(start({{QStringLiteral("neverConnects"), true}, {QStringLiteral("samples"), 480}},
                  quickTiming(2000)));
    const QString writer = QStringLiteral("ndiwrite%1").arg(did);
    const QString capture = QStringLiteral("ndivideo%1").arg(did);
    const QString audio = QStringLiteral("ndiaudio%1").arg(did);
    QTRY_VERIFY_WITH_TIMEOUT(contextSwitches(writer) >= 0 && contextSwitches(capture) >= 0, 10000);
    QTest::qWait(100);
    const qint64 writerBefore = contextSwitches(writer);
    const qint64 captureBefore = contextSwitches(capture);
    const qint64 audioBefore = contextSwitches(audio);
    QTest::qWait(600);
    // A 1 ms polling loop would have woken about 600 times.
    QVERIFY2(contextSwitches(writer) - writerBefore < 20,
             qPrintable(QString::number(contextSwitches(writer) - writerBefore)));
    QVERIFY(contextSwitches(capture) - captureBefore < 20);
    QVERIFY(contextSwitches(audio) - audioBefore < 20);
    QCOMPARE(receiver->getFramesArriving(), 0);
}

void TstNdiReceiver::uidsCount()
{
    const NdiSourceList sources{NdiSource{Name.toUtf8(), Url.toUtf8()}};
    QPointer<NDIObj> first = new NDIObj(sources, -1, QString(), 1, 0, runtime.get());
    QPointer<NDIObj> second = new NDIObj(sources, -1, QString(), 1, 0, runtime.get());
    QCOMPARE(second->getUid(), first->getUid() + 1);
    QCOMPARE(first->getFps(), -1);
    QCOMPARE(first->getSpeedStep(), 9);
    QCOMPARE(first->getZoomFactor(), 0.5f);
    // Never started: deleted right after being asked to stop.
    first->readyToClose();
    second->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() && second.isNull(), 10000);
}

QTEST_GUILESS_MAIN(TstNdiReceiver)
#include "tst_ndireceiver.moc"
