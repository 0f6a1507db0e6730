// Shared-memory frames of the NDI link, on real SysV segments named by key
// files in the test's private runtime folder: the header's bytes, the key
// file's bytes, the writer and the reader against each other, the reader's
// checks on hand-made segments, segments left by a process killed with
// SIGKILL, segments of another user's named in the key file, a key file that
// names another segment of ours (an id come round again), key files or lock
// files planted in the folder, key files that go with their writer, and a
// runtime folder swapped under a running writer.
#include <NdiSegmentFolder.h>
#include <NdiSegmentGuard.h>
#include <NdiSegmentHandle.h>
#include <NdiSegmentOwner.h>
#include <NdiSegmentReader.h>
#include <NdiSegmentWriter.h>
#include <PlantedIpc.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "TreePaths.h"

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Rows of width × 4 bytes padded to stride, each byte telling row and column.
QByteArray picture(int width, int height, int stride, int seed)
{
    QByteArray bytes(stride * height, char(0xEE));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            bytes[y * stride + x] = char(seed + y * 31 + x);
    return bytes;
}
// The same rows without their padding.
QByteArray packed(int width, int height, int stride, int seed)
{
    const QByteArray padded = picture(width, height, stride, seed);
    QByteArray bytes;
    for (int y = 0; y < height; ++y)
        bytes += padded.mid(y * stride, width * 4);
    return bytes;
}

const uchar *data(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

NdiSharedFrameHeader header(int width, int height, int byteSize, int counter = 0)
{
    NdiSharedFrameHeader h;
    h.width = width;
    h.height = height;
    h.fps = 30;
    h.byteSize = byteSize;
    h.counter = counter;
    return h;
}
} // namespace

Q_DECLARE_METATYPE(NdiSharedFrameHeader)

class TstNdiSegment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerBytes();
    void writtenFrameIsRead();
    void counterWraps();
    void noSegmentBeforeTheFirstFrame();
    void readerRefuses_data();
    void readerRefuses();
    void readerRefusesSmallSegment();
    void writerRefusesBadFrames_data();
    void writerRefusesBadFrames();
    void writerWaitsForTheLock();
    void biggerPictureGetsBiggerSegment();
    void readerKeepsItsMappingWhileTheWriterHasIt();
    void readerLetsGoOfASegmentTheWriterLeft();
    void biggerPictureWhileTheReaderMapsTheOld();
    void staleSegmentFromKilledProcess_data();
    void staleSegmentFromKilledProcess();
    void ownershipJudged_data();
    void ownershipJudged();
    void plantedSegmentIsNeverUsed_data();
    void plantedSegmentIsNeverUsed();
    void readerTakesOnlyTheSegmentItsKeyFileNames_data();
    void readerTakesOnlyTheSegmentItsKeyFileNames();
    void keyFileGoesWithItsWriter();
    void readerRefusesALockFileOpenToOthers();
    void segmentHasNoKeyAndTheKeyFileNamesIt();
    void keyFileIds_data();
    void keyFileIds();
    void malformedKeyFileIsNoSegment_data();
    void malformedKeyFileIsNoSegment();
    void keyFileIsReplacedInOneStep();
    void filesStayInTheFolderChecked();

private:
    int nextDid = 100;
};

void TstNdiSegment::initTestCase()
{
    // Key and lock files live in the runtime folder: the test's own one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(runtime.startsWith(qEnvironmentVariable("BRAXEL_TEST_TMP")));
    QCOMPARE(NdiSegmentGuard::keyFileOf(7), runtime + QStringLiteral("/Vantiro_%1_7.frame").arg(::geteuid()));
    QCOMPARE(NdiSegmentGuard::lockFileOf(NdiSegmentGuard::keyFileOf(7)),
             runtime + QStringLiteral("/Vantiro_%1_7.lock").arg(::geteuid()));
    NdiSegmentWriter writer(7);
    QCOMPARE(writer.keyFile(), NdiSegmentGuard::keyFileOf(7));
    QCOMPARE(writer.key(), QStringLiteral("Vantiro_%1_7").arg(::geteuid()));
}

void TstNdiSegment::headerBytes()
{
    QCOMPARE(NdiSharedFrameHeader::segmentKey(7), QStringLiteral("Vantiro_%1_7").arg(::geteuid()));
    const qint64 bytes = NdiSharedFrameHeader::frameBytes(1920, 1080);
    QCOMPARE(bytes, qint64(8294400));
    QCOMPARE(NdiSharedFrameHeader::segmentSize(bytes), qint64(8294432));
    // The owner record follows the frame area.
    QCOMPARE(NdiSegmentOwner::segmentSize(bytes), qint64(8294464));
    QCOMPARE(NdiSegmentOwner::frameArea(8294464), qint64(8294432));

    uchar raw[NdiSharedFrameHeader::HeaderBytes];
    header(1920, 1080, 8294400, 9999).store(raw);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(raw), sizeof raw).toHex(' '),
             hex("80 07 00 00 38 04 00 00 1E 00 00 00 00 90 7E 00 0F 27 00 00").toHex(' '));
    QCOMPARE(NdiSharedFrameHeader::load(raw), header(1920, 1080, 8294400, 9999));
    QCOMPARE(NdiSharedFrameHeader::nextCounter(9999), 0);
    QCOMPARE(NdiSharedFrameHeader::nextCounter(0), 1);
}

void TstNdiSegment::writtenFrameIsRead()
{
    const int did = nextDid++;
    const int width = 1920, height = 1080, stride = 1920 * 4 + 64;
    NdiSegmentWriter writer(did);
    NdiSegmentReader reader(did);
    QByteArray buffer(width * height * 4, '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());

    const QByteArray first = picture(width, height, stride, 1);
    NdiSegmentWriter::Result written = writer.write(width, height, 30, data(first), stride);
    QVERIFY2(written.written, qPrintable(written.error));
    QCOMPARE(written.setup, QStringLiteral("created 8294464 bytes"));
    QCOMPARE(writer.segmentSize(), qint64(8294464));

    NdiSegmentReader::Result read = reader.read(-1, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header, header(width, height, 8294400, 0));
    QVERIFY(buffer == packed(width, height, stride, 1));

    // The same counter again: nothing is copied.
    buffer.fill('\0');
    read = reader.read(0, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Unchanged);
    QVERIFY(buffer == QByteArray(buffer.size(), '\0'));

    const QByteArray second = picture(width, height, width * 4, 9);
    written = writer.write(width, height, 30, data(second), width * 4);
    QVERIFY(written.written);
    QCOMPARE(written.setup, QString());
    read = reader.read(0, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header.counter, 1);
    QVERIFY(buffer == second);
}

void TstNdiSegment::counterWraps()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    NdiSegmentReader reader(did);
    const QByteArray pixels = picture(2, 2, 8, 0);
    QByteArray buffer(16, '\0');
    writer.setCounter(9998);
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writer.write(2, 2, 30, data(pixels), 8).written);
        const NdiSegmentReader::Result read =
            reader.read(seen.isEmpty() ? -1 : seen.last(), reinterpret_cast<uchar *>(buffer.data()), 16);
        QCOMPARE(read.status, NdiSegmentReader::Copied);
        seen << read.header.counter;
    }
    QCOMPARE(seen, (QList<int>{9998, 9999, 0}));
    QCOMPARE(writer.counter(), 1);
}

void TstNdiSegment::noSegmentBeforeTheFirstFrame()
{
    NdiSegmentReader reader(nextDid++);
    QByteArray buffer(16, '\0');
    QCOMPARE(reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), buffer.size()).status,
             NdiSegmentReader::NoSegment);
}

void TstNdiSegment::readerRefuses_data()
{
    QTest::addColumn<NdiSharedFrameHeader>("head");
    QTest::addColumn<qint64>("segmentBytes");
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<QString>("reason");
    QTest::newRow("0 x 0") << header(0, 0, 0) << qint64(64) << qint64(64)
                           << "frame size 0 x 0 outside 1..8192";
    QTest::newRow("9000 x 10") << header(9000, 10, 360000) << qint64(360032) << qint64(360000)
                               << "frame size 9000 x 10 outside 1..8192";
    QTest::newRow("negative height") << header(4, -4, 64) << qint64(96) << qint64(64)
                                     << "frame size 4 x -4 outside 1..8192";
    QTest::newRow("bytes not w x h x 4")
        << header(4, 4, 60) << qint64(96) << qint64(64) << "byte size 60 is not width x height x 4 = 64";
    QTest::newRow("w x h x 4 wraps to 0 in 32 bits")
        << header(65536, 16384, 0) << qint64(1024) << qint64(1024)
        << "frame size 65536 x 16384 outside 1..8192";
    QTest::newRow("largest side, bytes short") << header(8192, 8192, 1024) << qint64(2048) << qint64(2048)
                                               << "byte size 1024 is not width x height x 4 = 268435456";
    QTest::newRow("bytes beyond the segment")
        << header(1920, 1080, 8294400) << qint64(8294431) << qint64(8294400)
        << "memSizeCheck = false ; predictSize = 8294432 > smTotalSize 8294431";
    QTest::newRow("buffer too small")
        << header(4, 4, 64) << qint64(96) << qint64(63) << "byte size 64 exceeds the buffer of 63 bytes";
    QTest::newRow("no header") << header(1, 1, 4) << qint64(19) << qint64(64)
                               << "segment of 19 bytes holds no header";
}

void TstNdiSegment::readerRefuses()
{
    QFETCH(NdiSharedFrameHeader, head);
    QFETCH(qint64, segmentBytes);
    QFETCH(qint64, capacity);
    QFETCH(QString, reason);
    // Exactly as big as given, so a read past its end is a fault the sanitizer
    // and the canary below would show.
    QByteArray segment(int(segmentBytes), '\x11');
    if (segmentBytes >= NdiSharedFrameHeader::HeaderBytes)
        head.store(reinterpret_cast<uchar *>(segment.data()));
    QByteArray buffer(int(capacity) + 1, '\x22');
    const NdiSegmentReader::Result result = NdiSegmentReader::inspect(
        data(segment), segmentBytes, -1, reinterpret_cast<uchar *>(buffer.data()), capacity);
    QCOMPARE(result.status, NdiSegmentReader::Refused);
    QCOMPARE(result.reason, reason);
    QCOMPARE(result.logText(QStringLiteral("NDIObj::getSharedMemoryData")),
             QStringLiteral("NDIObj::getSharedMemoryData ; ") + reason);
    QVERIFY(buffer == QByteArray(int(capacity) + 1, '\x22')); // nothing copied
}

void TstNdiSegment::readerRefusesSmallSegment()
{
    // A real segment whose header claims more than it holds.
    const int did = nextDid++;
    NdiSegmentHandle fake(did);
    QVERIFY2(fake.create(4096), qPrintable(fake.error));
    header(1920, 1080, 8294400, 3).store(fake.data());
    NdiSegmentReader reader(did);
    QByteArray buffer(8294400, '\0');
    const NdiSegmentReader::Result result =
        reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
    QCOMPARE(result.status, NdiSegmentReader::Refused);
    QCOMPARE(result.logText(QStringLiteral("%1")),
             QStringLiteral("%1 ; memSizeCheck = false ; predictSize = 8294432 > smTotalSize 4096"));
}

void TstNdiSegment::writerRefusesBadFrames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("stride");
    QTest::addColumn<QString>("error");
    QTest::newRow("0 x 0") << 0 << 0 << qint64(0) << "frame size 0 x 0 outside 1..8192";
    QTest::newRow("9000 x 10") << 9000 << 10 << qint64(36000) << "frame size 9000 x 10 outside 1..8192";
    QTest::newRow("stride below the row")
        << 16 << 2 << qint64(63) << "no pixels or stride 63 below the row of 64 bytes";
}

void TstNdiSegment::writerRefusesBadFrames()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, stride);
    QFETCH(QString, error);
    NdiSegmentWriter writer(nextDid++);
    const QByteArray pixels(64 * 64 * 4, '\0');
    const NdiSegmentWriter::Result result = writer.write(width, height, 30, data(pixels), stride);
    QVERIFY(!result.written);
    QCOMPARE(result.error, error);
    QVERIFY(!writer.isAttached()); // nothing was created
    QCOMPARE(writer.counter(), 0);
}

void TstNdiSegment::writerWaitsForTheLock()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    const QByteArray first = picture(8, 8, 32, 1);
    QVERIFY(writer.write(8, 8, 30, data(first), 32).written);

    // A reader holds the segment's lock: the next frame must wait for it.
    NdiSegmentHandle holder(did);
    QVERIFY2(holder.attach(), qPrintable(holder.error));
    QVERIFY(holder.lock.lock(nullptr));
    const QByteArray second = picture(8, 8, 32, 2);
    std::atomic<bool> done{false};
    QScopedPointer<QThread> thread(QThread::create([&] {
        writer.write(8, 8, 30, data(second), 32);
        done = true;
    }));
    thread->start();
    QTest::qWait(200);
    const QByteArray during(reinterpret_cast<const char *>(holder.data()) + 20, 256);
    const bool finishedWhileLocked = done;
    holder.lock.unlock();
    QVERIFY(thread->wait(10000));
    QVERIFY(!finishedWhileLocked);
    QVERIFY(during == first);
    QVERIFY(QByteArray(reinterpret_cast<const char *>(holder.data()) + 20, 256) == second);
}

void TstNdiSegment::biggerPictureGetsBiggerSegment()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    const QByteArray small = picture(4, 4, 16, 1);
    QVERIFY(writer.write(4, 4, 30, data(small), 16).written);
    QCOMPARE(writer.segmentSize(), qint64(128));
    const QByteArray big = picture(16, 16, 64, 2);
    const NdiSegmentWriter::Result result = writer.write(16, 16, 30, data(big), 64);
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(writer.segmentSize(), qint64(16 * 16 * 4 + 64));

    NdiSegmentReader reader(did);
    QByteArray buffer(16 * 16 * 4, '\0');
    const NdiSegmentReader::Result read =
        reader.read(0, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header.counter, 1);
    QVERIFY(buffer == big);
}

// Mapping a frame-sized segment for every frame costs more than copying it:
// the reader keeps one mapping for as long as the writer has the segment.
void TstNdiSegment::readerKeepsItsMappingWhileTheWriterHasIt()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    NdiSegmentReader reader(did);
    QByteArray buffer(8 * 8 * 4, '\0');
    int last = -1;
    for (int seed = 1; seed <= 3; ++seed) {
        const QByteArray pixels = picture(8, 8, 32, seed);
        QVERIFY(writer.write(8, 8, 30, data(pixels), 32).written);
        const NdiSegmentReader::Result read =
            reader.read(last, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
        QCOMPARE(read.status, NdiSegmentReader::Copied);
        QVERIFY(buffer == pixels);
        last = read.header.counter;
        QVERIFY(reader.isAttached());
        // One mapping each: the writer's and the reader's, never more.
        QCOMPARE(NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did))
                     .attachments,
                 2);
    }
    QCOMPARE(reader.read(last, reinterpret_cast<uchar *>(buffer.data()), buffer.size()).status,
             NdiSegmentReader::Unchanged);
    QVERIFY(reader.isAttached());
}

// The reader never keeps a segment alive on its own: once the writer has let
// go, the next read drops the mapping, the segment goes, and a new writer
// creates a fresh one instead of finding a stale one.
void TstNdiSegment::readerLetsGoOfASegmentTheWriterLeft()
{
    const int did = nextDid++;
    NdiSegmentReader reader(did);
    QByteArray buffer(4 * 4 * 4, '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    int first = -1;
    {
        NdiSegmentWriter writer(did);
        QVERIFY(writer.write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
        QCOMPARE(reader.read(-1, out, buffer.size()).status, NdiSegmentReader::Copied);
        QVERIFY(reader.isAttached());
        first = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did)).segmentId;
        QVERIFY(first >= 0);
    }
    QCOMPARE(reader.read(0, out, buffer.size()).status, NdiSegmentReader::NoSegment);
    QVERIFY(!reader.isAttached());
    QVERIFY(!NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did))
                 .segmentExists);
    // Gone with its last mapping, not merely unnamed.
    shmid_ds info{};
    QCOMPARE(::shmctl(first, IPC_STAT, &info), -1);
    NdiSegmentWriter next(did);
    const NdiSegmentWriter::Result written = next.write(4, 4, 30, data(picture(4, 4, 16, 2)), 16);
    QVERIFY2(written.written, qPrintable(written.error));
    QCOMPARE(written.setup, QStringLiteral("created 128 bytes"));
    QCOMPARE(reader.read(-1, out, buffer.size()).status, NdiSegmentReader::Copied);
    QVERIFY(buffer == picture(4, 4, 16, 2));
}

// A reader still mapping the small segment neither stops the writer from
// making a bigger one nor keeps reading the old one.
void TstNdiSegment::biggerPictureWhileTheReaderMapsTheOld()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    NdiSegmentReader reader(did);
    QByteArray buffer(16 * 16 * 4, '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    QVERIFY(writer.write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
    QCOMPARE(reader.read(-1, out, buffer.size()).status, NdiSegmentReader::Copied);
    QVERIFY(reader.isAttached());

    const QByteArray big = picture(16, 16, 64, 2);
    const NdiSegmentWriter::Result result = writer.write(16, 16, 30, data(big), 64);
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(result.setup, QStringLiteral("created 1088 bytes"));
    const NdiSegmentReader::Result read = reader.read(0, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header, header(16, 16, 1024, 1));
    QVERIFY(buffer == big);
    // The old segment went with the reader's mapping of it.
    QCOMPARE(NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did))
                 .attachments,
             2);
}

void TstNdiSegment::staleSegmentFromKilledProcess_data()
{
    // keptByReader: a reader maps the segment when the writer's process is
    // killed, as Vantiro does while Lumavex runs; without one, nothing of the
    // dead writer's is left. Whatever its size, the stale segment is never
    // taken over: the next writer makes its own.
    QTest::addColumn<bool>("keptByReader");
    QTest::addColumn<int>("staleSide");
    QTest::addColumn<int>("newSide");
    QTest::newRow("kept, smaller") << true << 16 << 32;
    QTest::newRow("kept, larger") << true << 32 << 16;
    QTest::newRow("kept, just big enough") << true << 32 << 32;
    QTest::newRow("not kept: nothing left") << false << 32 << 32;
}

void TstNdiSegment::staleSegmentFromKilledProcess()
{
    QFETCH(bool, keptByReader);
    QFETCH(int, staleSide);
    QFETCH(int, newSide);
    const int did = nextDid++;

    QProcess holder;
    holder.start(SEGMENT_HOLDER,
                 {QString::number(did), QString::number(staleSide), QString::number(staleSide)});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), 10000);
    QVERIFY(holder.readLine().startsWith("ready"));
    const int stale = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did)).segmentId;
    QVERIFY(stale >= 0);
    NdiSegmentReader reader(did);
    QByteArray buffer(qMax(staleSide, newSide) * qMax(staleSide, newSide) * 4, '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    if (keptByReader) {
        QCOMPARE(reader.read(-1, out, buffer.size()).status, NdiSegmentReader::Copied);
        QVERIFY(reader.isAttached());
    }
    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    // A segment goes with its last mapping: the reader's, or the dead writer's.
    shmid_ds info{};
    QCOMPARE(::shmctl(stale, IPC_STAT, &info) == 0, keptByReader);
    // The dead writer's key file is still there, naming it.
    QCOMPARE(NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did)).segmentId, keptByReader ? stale : -1);

    NdiSegmentWriter writer(did);
    writer.setCounter(1);
    const QByteArray pixels = picture(newSide, newSide, newSide * 4, 5);
    const NdiSegmentWriter::Result result = writer.write(newSide, newSide, 30, data(pixels), newSide * 4);
    QVERIFY2(result.written, qPrintable(result.error));
    QCOMPARE(result.setup, QStringLiteral("created %1 bytes").arg(newSide * newSide * 4 + 64));
    QVERIFY(result.passedBy.isEmpty());
    const int current = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did)).segmentId;
    QVERIFY(current >= 0);
    QVERIFY(current != stale);

    // The reader goes over to the new segment; the stale one goes with its
    // mapping, untouched.
    const NdiSegmentReader::Result read = reader.read(0, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header, header(newSide, newSide, newSide * newSide * 4, 1));
    QVERIFY(buffer.left(newSide * newSide * 4) == pixels);
    QCOMPARE(NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did)).attachments, 2);
    QCOMPARE(::shmctl(stale, IPC_STAT, &info), -1);

    // Once the writer lets go, nothing of either segment remains.
    writer.release();
    QCOMPARE(reader.read(-1, out, buffer.size()).status, NdiSegmentReader::NoSegment);
    QVERIFY(!reader.isAttached());
    QCOMPARE(::shmctl(stale, IPC_STAT, &info), -1);
    QCOMPARE(::shmctl(current, IPC_STAT, &info), -1);
}

void TstNdiSegment::ownershipJudged_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("creator");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ours, private") << 1000u << 1000u << 0600u << "";
    QTest::newRow("ours, read-only for us") << 1000u << 1000u << 0400u << "";
    QTest::newRow("ours, group may read")
        << 1000u << 1000u << 0640u << "segment is open to group or others (mode 0640)";
    QTest::newRow("ours, others may write")
        << 1000u << 1000u << 0602u << "segment is open to group or others (mode 0602)";
    QTest::newRow("another user's") << 1001u << 1001u << 0600u
                                    << "segment belongs to uid 1001 (created by uid 1001), not to uid 1000";
    QTest::newRow("handed to us by its creator")
        << 1000u << 1001u << 0600u << "segment belongs to uid 1000 (created by uid 1001), not to uid 1000";
    QTest::newRow("ours, handed to another user")
        << 1001u << 1000u << 0600u << "segment belongs to uid 1001 (created by uid 1000), not to uid 1000";
}

void TstNdiSegment::ownershipJudged()
{
    QFETCH(uint, owner);
    QFETCH(uint, creator);
    QFETCH(uint, mode);
    QFETCH(QString, reason);
    QCOMPARE(NdiSegmentGuard::judge(QStringLiteral("segment"), owner, creator, mode, 1000), reason);
}

void TstNdiSegment::plantedSegmentIsNeverUsed_data()
{
    // What is planted: "segment" (a SysV segment named in our key file, as
    // when its id has come back to somebody else), "keyfile" or "lockfile"
    // (a file in their place), "keylink" or "locklink" (a symbolic link to a
    // file of ours in their place). A segment or key file that is not ours
    // alone is passed by: the writer makes a segment of its own and names it
    // in a key file of its own. A segment of ours is left alone just as well
    // (never taken over). A lock file that is not ours alone stops the
    // writer.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("strangerMakes");
    QTest::addColumn<bool>("strangerOwns");
    QTest::addColumn<uint>("mode");
    // "passed" (said in passedBy), "left", "refused" or "used" by the writer.
    QTest::addColumn<QString>("writer");
    // What a reader that comes before any writer gets.
    QTest::addColumn<int>("readerAlone");
    // {me} this test's uid, {stranger} the stranger's, {key} and {lock} the
    // files, {id} the planted segment's id, {did} the device's; empty: the
    // writer may use it.
    QTest::addColumn<QString>("reason");
    auto row = [](const char *name, const char *what, bool strangerMakes, bool strangerOwns, uint mode,
                  const char *writer, NdiSegmentReader::Status readerAlone, const QString &reason) {
        QTest::newRow(name) << QString::fromLatin1(what) << strangerMakes << strangerOwns << mode
                            << QString::fromLatin1(writer) << int(readerAlone) << reason;
    };
    const auto untrusted = NdiSegmentReader::Untrusted;
    const auto none = NdiSegmentReader::NoSegment;
    row("another user's segment, open to all", "segment", true, true, 0666, "passed", untrusted,
        QStringLiteral("segment belongs to uid {stranger} (created by uid {stranger}), not to uid {me}"));
    row("another user's segment, private", "segment", true, true, 0600, "passed", untrusted,
        QStringLiteral("segment belongs to uid {stranger} (created by uid {stranger}), not to uid {me}"));
    row("another user's segment handed to us", "segment", true, false, 0600, "passed", untrusted,
        QStringLiteral("segment belongs to uid {me} (created by uid {stranger}), not to uid {me}"));
    row("our segment handed to another user, open to all", "segment", false, true, 0666, "passed", untrusted,
        QStringLiteral("segment belongs to uid {stranger} (created by uid {me}), not to uid {me}"));
    row("our segment, open to all", "segment", false, false, 0666, "passed", untrusted,
        QStringLiteral("segment is open to group or others (mode 0666)"));
    row("our segment, group may read", "segment", false, false, 0640, "passed", untrusted,
        QStringLiteral("segment is open to group or others (mode 0640)"));
    row("another user's key file", "keyfile", false, true, 0600, "passed", untrusted,
        QStringLiteral("segment key file {key} is not a file of uid {me}"));
    row("a link in place of the key file", "keylink", false, false, 0600, "passed", untrusted,
        QStringLiteral("segment key file {key} is not a file of uid {me}"));
    row("another user's lock file", "lockfile", false, true, 0600, "refused", none,
        QStringLiteral("segment lock {lock} is not a private file of uid {me}"));
    row("our lock file, open to all", "lockfile", false, false, 0666, "refused", none,
        QStringLiteral("segment lock {lock} is not a private file of uid {me}"));
    row("our lock file, open to others only", "lockfile", false, false, 0606, "refused", none,
        QStringLiteral("segment lock {lock} is not a private file of uid {me}"));
    row("our lock file, open to the group only", "lockfile", false, false, 0660, "refused", none,
        QStringLiteral("segment lock {lock} is not a private file of uid {me}"));
    row("a link in place of the lock file", "locklink", false, false, 0600, "refused", none,
        QStringLiteral("segment lock {lock}: Too many levels of symbolic links"));
    // What a run of ours that died before marking its segment leaves, or
    // another segment of ours its id has come round to: neither read nor
    // taken over.
    row("our private segment", "segment", false, false, 0600, "left", untrusted,
        QStringLiteral("segment {id} holds no owner record: it is not the segment of did {did}"));
    row("our private lock file", "lockfile", false, false, 0600, "used", none, QString());
}

void TstNdiSegment::plantedSegmentIsNeverUsed()
{
    QFETCH(QString, what);
    QFETCH(bool, strangerMakes);
    QFETCH(bool, strangerOwns);
    QFETCH(uint, mode);
    QFETCH(QString, writer);
    QFETCH(int, readerAlone);
    QFETCH(QString, reason);
    if ((strangerMakes || strangerOwns) && !PlantedIpc::canActAsAnotherUser())
        QSKIP("acting as another user needs root");
    const uid_t me = ::geteuid();
    const uid_t stranger = PlantedIpc::stranger();
    const PlantedIpc::Owner who{strangerMakes ? stranger : me, strangerOwns ? stranger : me, mode};
    const int did = nextDid++;
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    const QString lockFile = NdiSegmentGuard::lockFileOf(keyFile);
    reason.replace(QLatin1String("{me}"), QString::number(me))
        .replace(QLatin1String("{stranger}"), QString::number(stranger))
        .replace(QLatin1String("{key}"), keyFile)
        .replace(QLatin1String("{lock}"), lockFile);
    const int side = 16;
    const qint64 frame = NdiSharedFrameHeader::frameBytes(side, side);

    PlantedIpc planted(keyFile);
    reason.replace(QLatin1String("{did}"), QString::number(did));
    // A file of ours elsewhere that a planted link points at.
    QTemporaryFile target;
    QVERIFY(target.open());
    const QByteArray targetBefore = "left alone";
    target.write(targetBefore);
    target.flush();
    if (what == QLatin1String("segment")) {
        QVERIFY2(planted.plantSegment(NdiSharedFrameHeader::segmentSize(frame), who),
                 qPrintable(planted.error));
        // A frame a reader would take, were it to read this segment.
        header(side, side, int(frame), 42).store(planted.segmentData());
        reason.replace(QLatin1String("{id}"), QString::number(planted.id()));
    } else if (what == QLatin1String("keyfile") || what == QLatin1String("lockfile")) {
        QVERIFY2(planted.plantFile(what == QLatin1String("keyfile") ? keyFile : lockFile, who),
                 qPrintable(planted.error));
    } else {
        const QString link = what == QLatin1String("keylink") ? keyFile : lockFile;
        QFile::remove(link);
        QVERIFY(QFile::link(target.fileName(), link));
    }
    const QByteArray before = planted.segmentContents();

    // A reader before any writer: nothing of another user's is read.
    {
        NdiSegmentReader first(did);
        QByteArray buffer(int(frame), '\x22');
        const NdiSegmentReader::Result read =
            first.read(-1, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
        QCOMPARE(int(read.status), readerAlone);
        if (read.status == NdiSegmentReader::Untrusted) {
            QCOMPARE(read.reason, reason);
            QVERIFY(!first.isAttached());
        }
        if (read.status != NdiSegmentReader::Copied)
            QVERIFY(buffer == QByteArray(int(frame), '\x22'));
    }

    // The writer writes a frame, then a reader reads, on a thread of their
    // own: either would wait for ever on a lock it should not have used.
    std::atomic<bool> done{false};
    NdiSegmentWriter::Result written;
    NdiSegmentWriter segmentWriter(did);
    const QByteArray pixels = picture(side, side, side * 4, 7);
    NdiSegmentReader reader(did);
    QByteArray buffer(int(frame), '\x22');
    NdiSegmentReader::Result read;
    QScopedPointer<QThread> worker(QThread::create([&] {
        written = segmentWriter.write(side, side, 30, data(pixels), side * 4);
        read = reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), buffer.size());
        done = true;
    }));
    struct Join
    {
        QThread *thread;
        ~Join() { thread->wait(); }
    } join{worker.data()};
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

    // Nothing planted was changed or removed, nor what a link points at.
    QVERIFY(planted.segmentContents() == before);
    if (what == QLatin1String("segment"))
        QVERIFY(planted.segmentStillThere());
    target.seek(0);
    QCOMPARE(target.readAll(), targetBefore);
    if (writer == QLatin1String("passed")) {
        // A segment of our own, named in a key file of our own.
        QVERIFY2(written.written, qPrintable(written.error));
        QCOMPARE(written.passedBy, reason);
        QCOMPARE(written.setup, QStringLiteral("created %1 bytes").arg(frame + 64));
        QCOMPARE(read.status, NdiSegmentReader::Copied);
        QVERIFY(buffer == pixels);
        const NdiSegmentGuard::Verdict now = NdiSegmentGuard::check(keyFile);
        QVERIFY(now.trusted);
        QVERIFY(now.segmentExists);
        QVERIFY(now.segmentId != planted.id());
        QCOMPARE(QFileInfo(keyFile).ownerId(), me);
        QVERIFY(!QFileInfo(keyFile).isSymLink());
        return;
    }
    QVERIFY(written.passedBy.isEmpty());
    if (writer == QLatin1String("used") || writer == QLatin1String("left")) {
        QVERIFY2(written.written, qPrintable(written.error));
        QCOMPARE(written.setup, QStringLiteral("created %1 bytes").arg(frame + 64));
        QCOMPARE(read.status, NdiSegmentReader::Copied);
        QVERIFY(buffer == pixels);
        QVERIFY(NdiSegmentGuard::check(keyFile).segmentId != planted.id());
        return;
    }
    // Refused: nothing attached, written or read.
    QCOMPARE(written.error, reason);
    QVERIFY(written.refused);
    QVERIFY(!written.written);
    QVERIFY(!segmentWriter.isAttached());
    QCOMPARE(segmentWriter.counter(), 0);
    // The writer made no segment for the reader to come to the lock.
    QCOMPARE(read.status, NdiSegmentReader::NoSegment);
    QVERIFY(buffer == QByteArray(int(frame), '\x22'));
}

void TstNdiSegment::readerTakesOnlyTheSegmentItsKeyFileNames_data()
{
    // What the device's stale key file names, as when the id it holds has
    // come round to another segment of ours since its segment went: "other
    // device" the live segment of another device's writer; "other key file"
    // a segment made for this device under another key file (another tag);
    // "no record" a segment of ours without an owner record.
    QTest::addColumn<QString>("named");
    // {id} the segment's id, {did} the device's, {other} the other device's.
    QTest::addColumn<QString>("reason");
    QTest::newRow("another device's live segment") << "other device"
                                                   << "segment {id} belongs to did {other}, not to did {did}";
    QTest::newRow("this device's segment of another key file")
        << "other key file"
        << "segment {id} was made for another key file of did {did}";
    QTest::newRow("a segment of ours without an owner record")
        << "no record"
        << "segment {id} holds no owner record: it is not the segment of did {did}";
}

void TstNdiSegment::readerTakesOnlyTheSegmentItsKeyFileNames()
{
    QFETCH(QString, named);
    QFETCH(QString, reason);
    const int did = nextDid++;
    const int other = nextDid++;
    const int side = 8;
    const qint64 frame = NdiSharedFrameHeader::frameBytes(side, side);
    const QString keyName = NdiSegmentGuard::keyFileName(did);
    const NdiSegmentFolder folder;
    QVERIFY2(folder.isOpen(), qPrintable(folder.error()));

    // The segment the stale key file will name, with a frame a reader would take.
    std::unique_ptr<NdiSegmentWriter> otherWriter;
    std::unique_ptr<NdiSegmentReader> otherReader;
    NdiSegmentHandle made(did);
    const QByteArray theirs = picture(side, side, side * 4, 40);
    QByteArray buffer(int(frame), '\x22');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    int id = -1;
    if (named == QLatin1String("other device")) {
        otherWriter = std::make_unique<NdiSegmentWriter>(other);
        otherReader = std::make_unique<NdiSegmentReader>(other);
        QVERIFY(otherWriter->write(side, side, 30, data(theirs), side * 4).written);
        QCOMPARE(otherReader->read(-1, out, frame).status, NdiSegmentReader::Copied);
        id = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(other)).segmentId;
    } else {
        QVERIFY2(made.create(NdiSharedFrameHeader::segmentSize(frame)), qPrintable(made.error));
        header(side, side, int(frame), 3).store(made.data());
        std::memcpy(made.data() + NdiSharedFrameHeader::PixelOffset, theirs.constData(), size_t(frame));
        if (named == QLatin1String("no record"))
            std::memset(made.data() + made.size() - NdiSegmentOwner::RecordBytes, 0,
                        NdiSegmentOwner::RecordBytes);
        id = made.id();
    }
    QVERIFY(id >= 0);
    // The stale key file of this device names that id (with a tag of its own).
    QString error;
    QVERIFY2(folder.writeKeyFile(keyName, id, did, 0x0123456789abcdefULL, &error), qPrintable(error));
    reason.replace(QLatin1String("{id}"), QString::number(id))
        .replace(QLatin1String("{did}"), QString::number(did))
        .replace(QLatin1String("{other}"), QString::number(other));
    const auto contents = [id] {
        shmid_ds info{};
        void *at = ::shmat(id, nullptr, SHM_RDONLY);
        if (at == reinterpret_cast<void *>(-1) || ::shmctl(id, IPC_STAT, &info) != 0)
            return QByteArray();
        const QByteArray bytes(static_cast<const char *>(at), int(info.shm_segsz));
        ::shmdt(at);
        return bytes;
    };
    const QByteArray before = contents();
    QVERIFY(!before.isEmpty());
    const int mappingsBefore = NdiSegmentGuard::inspect(id).attachments;

    // The device's reader refuses it and lets go, whatever frame it holds.
    NdiSegmentReader reader(did);
    buffer.fill('\x22');
    NdiSegmentReader::Result read = reader.read(-1, out, frame);
    QCOMPARE(read.status, NdiSegmentReader::Untrusted);
    QCOMPARE(read.reason, reason);
    QVERIFY(!reader.isAttached());
    QVERIFY(buffer == QByteArray(int(frame), '\x22'));
    QCOMPARE(NdiSegmentGuard::inspect(id).attachments, mappingsBefore);

    // The device's writer makes a segment of its own and never writes into that one.
    NdiSegmentWriter writer(did);
    const QByteArray ours = picture(side, side, side * 4, 80);
    const NdiSegmentWriter::Result written = writer.write(side, side, 30, data(ours), side * 4);
    QVERIFY2(written.written, qPrintable(written.error));
    QCOMPARE(written.setup, QStringLiteral("created %1 bytes").arg(frame + 64));
    QVERIFY(written.passedBy.isEmpty());
    const NdiSegmentGuard::Verdict now = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(did));
    QVERIFY(now.segmentId >= 0);
    QVERIFY(now.segmentId != id);
    QVERIFY(contents() == before);
    QCOMPARE(NdiSegmentGuard::inspect(id).attachments, mappingsBefore);

    // Each reader reads its own device's frames only.
    read = reader.read(-1, out, frame);
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QVERIFY(buffer == ours);
    if (otherWriter) {
        const QByteArray next = picture(side, side, side * 4, 41);
        QVERIFY(otherWriter->write(side, side, 30, data(next), side * 4).written);
        QCOMPARE(otherReader->read(0, out, frame).status, NdiSegmentReader::Copied);
        QVERIFY(buffer == next);
        QCOMPARE(reader.read(0, out, frame).status, NdiSegmentReader::Unchanged);
    }
}

// The key file goes when its writer is released, unless another writer of
// the device has put its own in place meanwhile; a writer whose key file
// another one replaced or removed names its segment again at its next frame.
void TstNdiSegment::keyFileGoesWithItsWriter()
{
    const int did = nextDid++;
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    QByteArray buffer(4 * 4 * 4, '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    {
        NdiSegmentWriter writer(did);
        QVERIFY(!QFile::exists(keyFile));
        QVERIFY(writer.write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
        QVERIFY(QFile::exists(keyFile));
        writer.release();
        QVERIFY(!QFile::exists(keyFile));
    }
    {
        NdiSegmentWriter writer(did);
        QVERIFY(writer.write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
    }
    QVERIFY(!QFile::exists(keyFile));

    // An ending writer and its successor: the ending one's last frame names
    // its own segment again, its release takes that key file away, and the
    // successor's next frame names its own once more.
    NdiSegmentReader reader(did);
    auto ending = std::make_unique<NdiSegmentWriter>(did);
    QVERIFY(ending->write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
    NdiSegmentWriter successor(did);
    successor.setCounter(100);
    NdiSegmentWriter::Result written = successor.write(4, 4, 30, data(picture(4, 4, 16, 2)), 16);
    QVERIFY(written.written);
    QCOMPARE(written.setup, QStringLiteral("created 128 bytes"));
    const int successorId = NdiSegmentGuard::check(keyFile).segmentId;
    written = ending->write(4, 4, 30, data(picture(4, 4, 16, 3)), 16);
    QVERIFY(written.written);
    const int endingId = NdiSegmentGuard::check(keyFile).segmentId;
    QVERIFY(endingId != successorId);
    QCOMPARE(written.setup, QStringLiteral("named segment %1 again in its key file").arg(endingId));
    ending.reset();
    QVERIFY(!QFile::exists(keyFile));
    written = successor.write(4, 4, 30, data(picture(4, 4, 16, 4)), 16);
    QVERIFY(written.written);
    QCOMPARE(written.setup, QStringLiteral("named segment %1 again in its key file").arg(successorId));
    NdiSegmentReader::Result read = reader.read(-1, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QCOMPARE(read.header.counter, 101);
    QVERIFY(buffer == picture(4, 4, 16, 4));
    // From then on one look a frame, and nothing to put back.
    written = successor.write(4, 4, 30, data(picture(4, 4, 16, 5)), 16);
    QVERIFY(written.written);
    QVERIFY(written.setup.isEmpty());

    // Released while another writer's key file stands: that one stays.
    auto earlier = std::make_unique<NdiSegmentWriter>(did);
    QVERIFY(earlier->write(4, 4, 30, data(picture(4, 4, 16, 6)), 16).written);
    QVERIFY(successor.write(4, 4, 30, data(picture(4, 4, 16, 7)), 16).written);
    QCOMPARE(NdiSegmentGuard::check(keyFile).segmentId, successorId);
    earlier.reset();
    QCOMPARE(NdiSegmentGuard::check(keyFile).segmentId, successorId);
    read = reader.read(101, out, buffer.size());
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QVERIFY(buffer == picture(4, 4, 16, 7));
}

// A lock file replaced under a running writer: the writer keeps the file it
// opened, a reader that comes later refuses the new one and reads nothing.
void TstNdiSegment::readerRefusesALockFileOpenToOthers()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    QVERIFY(writer.write(4, 4, 30, data(picture(4, 4, 16, 1)), 16).written);
    const QString lockFile = NdiSegmentGuard::lockFileOf(writer.keyFile());
    QVERIFY(QFile::remove(lockFile));
    PlantedIpc planted(writer.keyFile());
    QVERIFY2(planted.plantFile(lockFile, {::geteuid(), ::geteuid(), 0644}), qPrintable(planted.error));

    NdiSegmentReader reader(did);
    QByteArray buffer(64, '\x22');
    const NdiSegmentReader::Result read = reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), 64);
    QCOMPARE(read.status, NdiSegmentReader::Untrusted);
    QCOMPARE(read.reason, QStringLiteral("segment lock %1 is not a private file of uid %2").arg(lockFile).arg(::geteuid()));
    QVERIFY(!reader.isAttached());
    QVERIFY(buffer == QByteArray(64, '\x22'));
}

// Anyone can list the segments of the machine (/proc/sysvipc/shm) and take a
// key the moment it is free: ours have none to take. The key file names the
// segment by its id, with the did and the tag of the segment's owner record,
// as "<id> <did> <tag>\n".
void TstNdiSegment::segmentHasNoKeyAndTheKeyFileNamesIt()
{
    const int did = nextDid++;
    NdiSegmentWriter writer(did);
    QVERIFY(writer.write(2, 2, 30, data(picture(2, 2, 8, 1)), 8).written);
    QFile keyFile(writer.keyFile());
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QByteArray named = keyFile.readAll();
    const QRegularExpressionMatch fields =
        QRegularExpression(QStringLiteral("^([1-9][0-9]*|0) %1 ([0-9a-f]{16})\n$").arg(did))
            .match(QString::fromLatin1(named));
    QVERIFY2(fields.hasMatch(), named.constData());
    const int id = fields.captured(1).toInt();
    const NdiSegmentGuard::Verdict verdict = NdiSegmentGuard::check(writer.keyFile());
    QCOMPARE(verdict.segmentId, id);
    QCOMPARE(verdict.size, writer.segmentSize());
    // Marked for removal as soon as the writer has it: it goes with the
    // last mapping, whoever that is.
    QVERIFY(verdict.removalMarked);
    // The same did and tag in the segment's owner record, at its end.
    NdiSegmentHandle handle(did);
    QVERIFY2(handle.attach(), qPrintable(handle.error));
    NdiSegmentOwner owner;
    QVERIFY(NdiSegmentOwner::load(handle.data(), handle.size(), &owner));
    QCOMPARE(owner.did, did);
    QCOMPARE(QString::number(owner.tag, 16).rightJustified(16, QLatin1Char('0')), fields.captured(2));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(handle.data()) + handle.size() - 32, 8),
             QByteArray("BXSEGOWN"));
    handle.detach();
    shmid_ds info{};
    QCOMPARE(::shmctl(id, IPC_STAT, &info), 0);
    QCOMPARE(info.shm_perm.__key, key_t(IPC_PRIVATE));
    QFile list(QStringLiteral("/proc/sysvipc/shm"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QStringList listed;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1] == QByteArray::number(id))
            listed << QString::fromLatin1(fields[0]);
    }
    QCOMPARE(listed, QStringList{QStringLiteral("0")});
}

void TstNdiSegment::keyFileIds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("id"); // -1: names no segment
    QTest::addColumn<int>("did");
    QTest::addColumn<quint64>("tag");
    const QByteArray tag = " 00c0ffee00c0ffee\n";
    const quint64 value = 0x00c0ffee00c0ffeeULL;
    QTest::newRow("0") << QByteArray("0 7") + tag << 0 << 7 << value;
    QTest::newRow("123") << QByteArray("123 7") + tag << 123 << 7 << value;
    QTest::newRow("largest id") << QByteArray("2147483647 7") + tag << INT_MAX << 7 << value;
    QTest::newRow("did 0") << QByteArray("5 0") + tag << 5 << 0 << value;
    QTest::newRow("negative did") << QByteArray("5 -3") + tag << 5 << -3 << value;
    QTest::newRow("smallest did") << QByteArray("5 -2147483648") + tag << 5 << INT_MIN << value;
    QTest::newRow("largest tag") << QByteArray("5 7 ffffffffffffffff\n") << 5 << 7 << ~quint64(0);
    QTest::newRow("beyond int") << QByteArray("2147483648 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("did beyond int") << QByteArray("5 2147483648") + tag << -1 << 0 << quint64(0);
    QTest::newRow("did below int") << QByteArray("5 -2147483649") + tag << -1 << 0 << quint64(0);
    QTest::newRow("eleven digits") << QByteArray("12345678901 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("empty") << QByteArray() << -1 << 0 << quint64(0);
    QTest::newRow("an older build's id alone") << QByteArray("123\n") << -1 << 0 << quint64(0);
    QTest::newRow("no tag") << QByteArray("123 7\n") << -1 << 0 << quint64(0);
    QTest::newRow("short tag") << QByteArray("123 7 00c0ffee\n") << -1 << 0 << quint64(0);
    QTest::newRow("long tag") << QByteArray("123 7 00c0ffee00c0ffee0\n") << -1 << 0 << quint64(0);
    QTest::newRow("upper-case tag") << QByteArray("123 7 00C0FFEE00C0FFEE\n") << -1 << 0 << quint64(0);
    QTest::newRow("no line end") << QByteArray("123 7 00c0ffee00c0ffee") << -1 << 0 << quint64(0);
    QTest::newRow("two line ends") << QByteArray("123 7") + tag + "\n" << -1 << 0 << quint64(0);
    QTest::newRow("leading zero") << QByteArray("0123 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("did with a leading zero") << QByteArray("123 07") + tag << -1 << 0 << quint64(0);
    QTest::newRow("minus zero") << QByteArray("123 -0") + tag << -1 << 0 << quint64(0);
    QTest::newRow("negative id") << QByteArray("-1 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("plus") << QByteArray("+1 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("space before") << QByteArray(" 1 7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("two spaces") << QByteArray("1  7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("tab") << QByteArray("1\t7") + tag << -1 << 0 << quint64(0);
    QTest::newRow("carriage return") << QByteArray("1 7 00c0ffee00c0ffee\r\n") << -1 << 0 << quint64(0);
    QTest::newRow("nul inside") << QByteArray("1\0002 7", 5) + tag << -1 << 0 << quint64(0);
    QTest::newRow("hex id") << QByteArray("0x1f 7") + tag << -1 << 0 << quint64(0);
}

void TstNdiSegment::keyFileIds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, id);
    QFETCH(int, did);
    QFETCH(quint64, tag);
    int parsedId = -7;
    int parsedDid = -7;
    quint64 parsedTag = 7;
    QCOMPARE(NdiSegmentFolder::parseKeyFile(bytes, &parsedId, &parsedDid, &parsedTag), id >= 0);
    QCOMPARE(parsedId, id >= 0 ? id : -7);
    QCOMPARE(parsedDid, id >= 0 ? did : -7);
    QCOMPARE(parsedTag, id >= 0 ? tag : quint64(7));
    if (id >= 0)
        QCOMPARE(NdiSegmentFolder::keyFileBytes(id, did, tag), bytes);
}

// A key file that names no segment (an older build's empty one, a cut one,
// one far too long) is no segment to the reader, and the writer puts a good
// one in its place.
void TstNdiSegment::malformedKeyFileIsNoSegment_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("what");
    QTest::newRow("empty") << QByteArray() << "0 bytes";
    QTest::newRow("text") << QByteArray("segment\n") << "8 bytes";
    QTest::newRow("an older build's id alone") << QByteArray("123\n") << "4 bytes";
    QTest::newRow("just within the bound")
        << QByteArray(NdiSegmentFolder::MaxKeyFileBytes, '7')
        << QStringLiteral("%1 bytes").arg(NdiSegmentFolder::MaxKeyFileBytes);
    QTest::newRow("beyond the bound")
        << QByteArray(1 << 20, '7') << QStringLiteral("over %1 bytes").arg(NdiSegmentFolder::MaxKeyFileBytes);
}

void TstNdiSegment::malformedKeyFileIsNoSegment()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, what);
    const int did = nextDid++;
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    {
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    NdiSegmentReader reader(did);
    QByteArray buffer(64, '\x22');
    NdiSegmentReader::Result read = reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), 64);
    QCOMPARE(read.status, NdiSegmentReader::NoSegment);
    QVERIFY(read.malformedKeyFile);
    QCOMPARE(read.reason, QStringLiteral("segment key file %1 names no segment (%2)").arg(keyFile, what));
    QVERIFY(buffer == QByteArray(64, '\x22'));

    NdiSegmentWriter writer(did);
    const NdiSegmentWriter::Result written = writer.write(4, 4, 30, data(picture(4, 4, 16, 3)), 16);
    QVERIFY2(written.written, qPrintable(written.error));
    QCOMPARE(written.setup, QStringLiteral("created 128 bytes"));
    QVERIFY(written.passedBy.isEmpty());
    read = reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), 64);
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QVERIFY(!read.malformedKeyFile);
    QVERIFY(buffer == picture(4, 4, 16, 3));
}

// A key file put in place again and again: a reader looking all the while
// finds the old id or the new one, never no file or a part of one.
void TstNdiSegment::keyFileIsReplacedInOneStep()
{
    constexpr int Writes = 3000;
    const QString name = NdiSegmentGuard::keyFileName(nextDid++);
    const NdiSegmentFolder folder;
    QVERIFY2(folder.isOpen(), qPrintable(folder.error()));
    QString error;
    QVERIFY2(folder.writeKeyFile(name, 0, 7, 0, &error), qPrintable(error));
    std::atomic<bool> looking{false};
    std::atomic<bool> finished{false};
    std::atomic<int> written{0};
    QString writeError;
    QScopedPointer<QThread> writer(QThread::create([&] {
        const NdiSegmentFolder own;
        while (!looking)
            QThread::yieldCurrentThread();
        for (int id = 1; id <= Writes; ++id) {
            if (!own.writeKeyFile(name, id, 7, quint64(id), &writeError))
                break;
            written = id;
        }
        finished = true;
    }));
    writer->start();
    int last = 0;
    QStringList wrong;
    // Looks all the while, and on until the last id is seen (the limit only
    // keeps a broken file from holding the test).
    const QDeadlineTimer limit(50000);
    looking = true;
    while ((!finished || last < written) && !limit.hasExpired()) {
        const NdiSegmentFolder::KeyFile file = folder.readKeyFile(name);
        if (file.state != NdiSegmentFolder::KeyFile::Ours || file.segmentId < last ||
            file.tag != quint64(file.segmentId)) {
            if (wrong.size() < 5)
                wrong << QStringLiteral("state %1 id %2 after %3: %4")
                             .arg(file.state)
                             .arg(file.segmentId)
                             .arg(last)
                             .arg(file.error);
            if (file.state != NdiSegmentFolder::KeyFile::Ours)
                continue;
        }
        last = file.segmentId;
    }
    QVERIFY(writer->wait(20000));
    QVERIFY2(writeError.isEmpty(), qPrintable(writeError));
    QCOMPARE(written.load(), Writes);
    QCOMPARE(last, Writes);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(" | "))));
    // No spare left behind.
    QCOMPARE(QDir(folder.path()).entryList({name + QLatin1Char('*')}, QDir::AllEntries | QDir::System),
             QStringList{name});
}

// The runtime folder is renamed away under a running writer and reader and
// another folder put in its place: both keep to the folder they checked,
// and nothing of theirs is looked up or made in the new one.
void TstNdiSegment::filesStayInTheFolderChecked()
{
    const int did = nextDid++;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString checked = runtime + QStringLiteral(".checked");
    NdiSegmentWriter writer(did);
    NdiSegmentReader reader(did);
    QCOMPARE(writer.keyFile(), runtime + QLatin1Char('/') + NdiSegmentGuard::keyFileName(did));
    QVERIFY(::rename(QFile::encodeName(runtime).constData(), QFile::encodeName(checked).constData()) == 0);
    struct PutBack
    {
        QString runtime, checked;
        ~PutBack()
        {
            QDir(runtime).removeRecursively();
            ::rename(QFile::encodeName(checked).constData(), QFile::encodeName(runtime).constData());
        }
    } putBack{runtime, checked};
    QVERIFY(QDir().mkdir(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray pixels = picture(4, 4, 16, 3);
    const NdiSegmentWriter::Result written = writer.write(4, 4, 30, data(pixels), 16);
    QVERIFY2(written.written, qPrintable(written.error));
    QByteArray buffer(64, '\0');
    const NdiSegmentReader::Result read = reader.read(-1, reinterpret_cast<uchar *>(buffer.data()), 64);
    QCOMPARE(read.status, NdiSegmentReader::Copied);
    QVERIFY(buffer == pixels);
    QCOMPARE(QDir(runtime).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(QFile::exists(checked + QLatin1Char('/') + NdiSegmentGuard::keyFileName(did)));
    QVERIFY(QFile::exists(checked + QLatin1Char('/') + NdiSegmentGuard::lockFileName(did)));
}

QTEST_GUILESS_MAIN(TstNdiSegment)
#include "tst_ndisegment.moc"
