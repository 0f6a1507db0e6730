// Vantiro's NDI receiver (NDIObj) on segments written the way Lumavex writes
// them, and on broken ones: new frames only, the queue bound, images that
// stay valid while the ring is refilled, refused headers, a size change
// beyond the ring, pacing, the thread loop, the fetch rate and the stop.
#include <NDIObj.h>
#include <NdiSegmentFolder.h>
#include <NdiSegmentGuard.h>
#include <NdiSegmentHandle.h>
#include <NdiSegmentWriter.h>
#include <NdiSharedFrameHeader.h>
#include <PlantedIpc.h>
#include <TestLogCapture.h>

#include <QSignalSpy>
#include <QVector>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// A frame of one colour, written through the link's writer.
bool writeFrame(NdiSegmentWriter &writer, int width, int height, quint32 bgrx)
{
    const QVector<quint32> pixels(width * height, bgrx);
    return writer
        .write(width, height, 30, reinterpret_cast<const uchar *>(pixels.constData()), qint64(width) * 4)
        .written;
}

// A segment with a header of our own choosing (what a broken writer leaves).
class RawSegment
{
public:
    RawSegment(int did, qint64 size) : segment(did) { created = segment.create(size); }
    void setHeader(qint32 width, qint32 height, qint32 byteSize, qint32 counter)
    {
        segment.lock.lock(nullptr);
        uchar *words = segment.data();
        for (auto [offset, value] :
             {std::pair<int, qint32>{0, width}, {4, height}, {8, 30}, {12, byteSize}, {16, counter}})
            qToLittleEndian<qint32>(value, words + offset);
        segment.lock.unlock();
    }
    bool created = false;
    NdiSegmentHandle segment;
};

quint32 firstPixel(const NdiFrameItem &item)
{
    return qFromLittleEndian<quint32>(item.data);
}
} // namespace

class TestNdiObj : public QObject
{
    Q_OBJECT

    int did = 700;

    // A receiver whose thread does not run: the test reads for it.
    std::unique_ptr<NDIObj> idleReceiver()
    {
        std::unique_ptr<NDIObj> obj(new NDIObj(++did));
        obj->fps = 30;
        return obj;
    }

private slots:
    void intervals_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("interval");
        QTest::newRow("30") << 30 << 27;
        QTest::newRow("25") << 25 << 33;
        QTest::newRow("60") << 60 << 13;
        QTest::newRow("1") << 1 << 833;
        QTest::newRow("0 clamped") << 0 << 833;
        QTest::newRow("-5 clamped") << -5 << 833;
        QTest::newRow("10000 clamped") << 10000 << 3;
    }
    void intervals()
    {
        QFETCH(int, fps);
        QFETCH(int, interval);
        QCOMPARE(NDIObj::receiveIntervalMs(fps), interval);
    }

    // A frame is taken once: the same counter again gives nothing.
    void newFramesOnly()
    {
        auto obj = idleReceiver();
        NdiSegmentWriter writer(obj->deviceDid);
        QVERIFY(writeFrame(writer, 8, 6, 0xff102030));
        QVERIFY(obj->getSharedMemoryData());
        QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(obj->queueSize(), 1);
        NdiFrameItem item;
        QVERIFY(obj->getFrameData(item));
        QCOMPARE(item.image.size(), QSize(8, 6));
        QCOMPARE(item.image.format(), QImage::Format_RGB32);
        QCOMPARE(item.image.pixel(3, 3), QRgb(0xff102030));
        QCOMPARE(obj->width.load(), 8);
        QCOMPARE(obj->height.load(), 6);
        QVERIFY(!obj->getFrameData(item));
        // The writer's counter wraps 9999 -> 0: still a new frame.
        writer.setCounter(NdiSharedFrameHeader::MaxCounter);
        QVERIFY(writeFrame(writer, 8, 6, 1));
        QVERIFY(obj->getSharedMemoryData());
        QVERIFY(writeFrame(writer, 8, 6, 2));
        QVERIFY(obj->getSharedMemoryData());
        // Without a positive fps nothing is read.
        QVERIFY(writeFrame(writer, 8, 6, 3));
        obj->fps = -1;
        QVERIFY(!obj->getSharedMemoryData());
    }

    // A queue above 30 is cut to 7 and the new frame appended; a fetch from
    // an overfull queue cuts it too.
    void queueBound()
    {
        TestLogCapture capture;
        auto obj = idleReceiver();
        NdiSegmentWriter writer(obj->deviceDid);
        for (int i = 0; i < 31; ++i) {
            QVERIFY(writeFrame(writer, 4, 4, quint32(i)));
            QVERIFY(obj->getSharedMemoryData());
        }
        QCOMPARE(obj->queueSize(), 31);
        QVERIFY(writeFrame(writer, 4, 4, 31));
        QVERIFY(obj->getSharedMemoryData());
        QCOMPARE(obj->queueSize(), 8);
        QCOMPARE(capture.levelOf("need delete frame ; ndi did = " + QString::number(obj->deviceDid)), 3);
        NdiFrameItem item;
        QVERIFY(obj->getFrameData(item));
        QCOMPARE(firstPixel(item), quint32(31 - 7)); // the newest seven and the new one
    }

    // No image the view holds or that waits in the queue points into the
    // buffer being refilled, however far the queue fills.
    void imagesStayValid()
    {
        auto obj = idleReceiver();
        NdiSegmentWriter writer(obj->deviceDid);
        QVERIFY(writeFrame(writer, 4, 4, 1000));
        QVERIFY(obj->getSharedMemoryData());
        NdiFrameItem painted;
        QVERIFY(obj->getFrameData(painted));
        // A full queue (30; one more and a fetch would cut it) besides the
        // painted image: 31 buffers in use.
        for (int i = 0; i < NDIObj::FrameSizeLimit; ++i) {
            QVERIFY(writeFrame(writer, 4, 4, quint32(i)));
            QVERIFY(obj->getSharedMemoryData());
        }
        QCOMPARE(obj->queueSize(), NDIObj::FrameSizeLimit);
        QCOMPARE(firstPixel(painted), quint32(1000));
        for (int i = 0; i < NDIObj::FrameSizeLimit; ++i) {
            NdiFrameItem queued;
            QVERIFY(obj->getFrameData(queued));
            QCOMPARE(firstPixel(queued), quint32(i));
            QCOMPARE(queued.image.pixel(2, 2), QRgb(0xff000000u | quint32(i)));
        }
    }

    // Fetched one by one, frames reuse the buffer the view let go: a few
    // buffers, not one per queue place.
    void buffersReused()
    {
        auto obj = idleReceiver();
        NdiSegmentWriter writer(obj->deviceDid);
        NdiFrameItem shown;
        for (int i = 0; i < 100; ++i) {
            QVERIFY(writeFrame(writer, 4, 4, quint32(i)));
            QVERIFY(obj->getSharedMemoryData());
            QVERIFY(obj->getFrameData(shown)); // the previous image goes
            QCOMPARE(firstPixel(shown), quint32(i));
        }
        QVERIFY2(obj->bufferCount() <= 3, qPrintable(QString::number(obj->bufferCount())));
    }

    // Receivers of several sources running at once each take every frame of
    // their own source in order, through one mapping of its segment that
    // lasts across frames (mapping it anew for each frame is what made many
    // sources queue behind each other), and let go of it when stopped.
    void severalReceiversKeepOneMappingEach()
    {
        constexpr int Sources = 4;
        constexpr int Frames = 6;
        std::vector<std::unique_ptr<NdiSegmentWriter>> writers;
        std::vector<QPointer<NDIObj>> receivers;
        std::vector<QList<quint32>> fetched(Sources);
        for (int i = 0; i < Sources; ++i) {
            auto *obj = new NDIObj(++did);
            writers.emplace_back(new NdiSegmentWriter(obj->deviceDid));
            QVERIFY(writeFrame(*writers.back(), 8, 4, 0));
            connect(obj, &NDIObj::getImageNotify, this, [obj, &fetched, i](int) {
                NdiFrameItem item;
                while (obj->getFrameData(item))
                    fetched[size_t(i)] << firstPixel(item);
            });
            obj->fps = 60;
            obj->setReceiveFrameTimer(60);
            obj->start();
            receivers.emplace_back(obj);
        }
        const auto mappings = [](int device) {
            return NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(device)).attachments;
        };
        for (int frame = 1; frame <= Frames; ++frame) {
            // Each frame waits until every receiver has it, so none is
            // overwritten unread however slowly a thread gets its turn.
            for (int i = 0; i < Sources; ++i)
                QTRY_COMPARE_WITH_TIMEOUT(receivers[size_t(i)]->framesCopied(), frame, 20000);
            for (int i = 0; i < Sources; ++i) {
                QCOMPARE(mappings(receivers[size_t(i)]->deviceDid), 2);
                if (frame < Frames)
                    QVERIFY(writeFrame(*writers[size_t(i)], 8, 4, quint32(frame)));
            }
        }
        const QList<quint32> all{0, 1, 2, 3, 4, 5};
        for (int i = 0; i < Sources; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(fetched[size_t(i)], all, 20000);
        for (int i = 0; i < Sources; ++i) {
            const int device = receivers[size_t(i)]->deviceDid;
            receivers[size_t(i)]->readyToClose();
            QTRY_VERIFY_WITH_TIMEOUT(receivers[size_t(i)].isNull(), 20000);
            QCOMPARE(mappings(device), 1);
        }
    }

    // An image the view still shows outlives its receiver.
    void imageOutlivesReceiver()
    {
        NdiFrameItem shown;
        {
            auto obj = idleReceiver();
            NdiSegmentWriter writer(obj->deviceDid);
            QVERIFY(writeFrame(writer, 4, 4, 0x00abcdef));
            QVERIFY(obj->getSharedMemoryData());
            QVERIFY(obj->getFrameData(shown));
            QVERIFY(writeFrame(writer, 4, 4, 1));
            QVERIFY(obj->getSharedMemoryData());
        }
        // Churn the heap a little: freed bytes would be reused.
        std::vector<std::unique_ptr<char[]>> churn;
        for (int i = 0; i < 64; ++i) {
            churn.emplace_back(new char[64]);
            std::memset(churn.back().get(), 0x5a, 64);
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(shown.image.pixel(x, y), QRgb(0xffabcdef));
    }

    // Headers a reader must refuse: nothing copied, a level-3 line each; the
    // buffers are not sized from them, so the writer's next sound frame
    // (4 x 4) is taken.
    void refusedSegments_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("byteSize");
        QTest::addColumn<int>("segmentSize");
        QTest::addColumn<QString>("reason");
        QTest::newRow("0x0") << 0 << 0 << 0 << 64 << "frame size 0 x 0";
        QTest::newRow("bytes not w*h*4") << 4 << 4 << 60 << 200 << "byte size 60 is not width x height x 4";
        QTest::newRow("bytes beyond segment")
            << 4 << 4 << 64 << 90 << "memSizeCheck = false ; predictSize = 96";
        QTest::newRow("huge") << 9000 << 9000 << 1 << 64 << "outside 1..8192";
        QTest::newRow("smaller frame beyond segment")
            << 2 << 2 << 16 << 40 << "memSizeCheck = false ; predictSize = 48 > smTotalSize 40";
    }
    void refusedSegments()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, byteSize);
        QFETCH(int, segmentSize);
        QFETCH(QString, reason);
        TestLogCapture capture;
        auto obj = idleReceiver();
        {
            RawSegment segment(obj->deviceDid, segmentSize);
            QVERIFY(segment.created);
            segment.setHeader(width, height, byteSize, 5);
            QVERIFY(!obj->getSharedMemoryData());
            QCOMPARE(obj->queueSize(), 0);
            QCOMPARE(obj->framesCopied(), 0);
            QCOMPARE(capture.levelOf(reason), 3);
            QCOMPARE(obj->bufferCount(), 0);
        }
        NdiSegmentWriter writer(obj->deviceDid);
        QVERIFY(writeFrame(writer, 4, 4, 0x00123456));
        QVERIFY(obj->getSharedMemoryData());
        NdiFrameItem item;
        QVERIFY(obj->getFrameData(item));
        QCOMPARE(item.image.size(), QSize(4, 4));
        QCOMPARE(item.image.pixel(3, 3), QRgb(0xff123456));
    }

    // A bigger frame after a size change does not fit the ring: dropped with
    // a level-3 line; a smaller one is taken at its own size.
    void sizeChangeBeyondTheRing()
    {
        TestLogCapture capture;
        auto obj = idleReceiver();
        {
            NdiSegmentWriter writer(obj->deviceDid);
            QVERIFY(writeFrame(writer, 4, 4, 1));
            QVERIFY(obj->getSharedMemoryData());
        }
        NdiSegmentWriter bigger(obj->deviceDid);
        bigger.setCounter(50);
        QVERIFY(writeFrame(bigger, 8, 8, 2));
        QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(capture.levelOf("byte size 256 exceeds the buffer of 64 bytes"), 3);
        QCOMPARE(obj->queueSize(), 1);
        QVERIFY(writeFrame(bigger, 2, 2, 3));
        QVERIFY(obj->getSharedMemoryData());
        NdiFrameItem item;
        QVERIFY(obj->getFrameData(item));
        QVERIFY(obj->getFrameData(item));
        QCOMPARE(item.image.size(), QSize(2, 2));
    }

    // No segment yet: a level-3 line, nothing read.
    void missingSegment()
    {
        TestLogCapture capture;
        auto obj = idleReceiver();
        QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(capture.levelOf("Unable to attach to shared memory segment. did = " +
                                 QString::number(obj->deviceDid)),
                 3);
    }

    // The key file names another device's live segment (its id came round
    // to that device's segment after this one's went): a level-2 line, once
    // however often it is met; nothing of the other device's is read.
    void anotherDevicesSegmentIsNotRead()
    {
        TestLogCapture capture;
        auto obj = idleReceiver();
        auto other = idleReceiver();
        NdiSegmentWriter otherWriter(other->deviceDid);
        QVERIFY(writeFrame(otherWriter, 4, 4, 0x00445566));
        const int id = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(other->deviceDid)).segmentId;
        QVERIFY(id >= 0);
        const NdiSegmentFolder folder;
        QString error;
        QVERIFY2(
            folder.writeKeyFile(NdiSegmentGuard::keyFileName(obj->deviceDid), id, obj->deviceDid, 42, &error),
            qPrintable(error));
        for (int i = 0; i < 10; ++i)
            QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(obj->framesCopied(), 0);
        QCOMPARE(obj->queueSize(), 0);
        QCOMPARE(obj->bufferCount(), 0);
        const QString line =
            QStringLiteral("NDIObj::getSharedMemoryData ; segment %1 belongs to did %2, not to "
                           "did %3 ; did = %3")
                .arg(id)
                .arg(other->deviceDid)
                .arg(obj->deviceDid);
        QCOMPARE(capture.levelOf(line), 2);
        QCOMPARE(capture.matching(QStringLiteral("segment %1 belongs to did").arg(id)).size(), 1);
        // The other device's own reader still takes its frame.
        QVERIFY(other->getSharedMemoryData());
        NdiFrameItem item;
        QVERIFY(other->getFrameData(item));
        QCOMPARE(item.image.pixel(0, 0), QRgb(0xff445566));
    }

    // A segment that is not ours alone named in the key file (an id that
    // came back to another user), holding a frame the reader would take: a
    // level-2 line, nothing read or queued. Its holder changes its owner and
    // mode, and so the reason, before every read: still one line a period.
    void plantedSegmentIsNotRead()
    {
        const bool asStranger = PlantedIpc::canActAsAnotherUser();
        const uid_t me = ::geteuid();
        const uid_t stranger = asStranger ? PlantedIpc::stranger() : me;
        TestLogCapture capture;
        auto obj = idleReceiver();
        PlantedIpc planted(NdiSegmentGuard::keyFileOf(obj->deviceDid));
        QVERIFY2(planted.plantSegment(2 * 2 * 4 + 32, {stranger, stranger, 0666}), qPrintable(planted.error));
        NdiSharedFrameHeader header;
        header.width = header.height = 2;
        header.fps = 30;
        header.byteSize = 16;
        header.counter = 5;
        header.store(planted.segmentData());
        QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(obj->framesCopied(), 0);
        QCOMPARE(obj->queueSize(), 0);
        const QString who = QStringLiteral("NDIObj::getSharedMemoryData ; segment ");
        const QString line =
            who +
            (asStranger ? QStringLiteral("belongs to uid %1 (created by uid %1), not to uid %2")
                              .arg(stranger)
                              .arg(me)
                        : QStringLiteral("is open to group or others (mode 0666)")) +
            QStringLiteral(" ; did = %1").arg(obj->deviceDid);
        QCOMPARE(capture.levelOf(line), 2);
        // Met at every read while it stays: one line, not one per read, though
        // every read meets another text ...
        const unsigned modes[] = {0640, 0604, 0660, 0606, 0644};
        QString previous = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(obj->deviceDid)).reason;
        for (int i = 0; i < 20; ++i) {
            const uid_t owner = asStranger && i % 2 == 0 ? me : stranger;
            QVERIFY2(planted.changeSegment(owner, modes[i % 5] | uint(i % 3)), qPrintable(planted.error));
            const QString reason = NdiSegmentGuard::check(NdiSegmentGuard::keyFileOf(obj->deviceDid)).reason;
            QVERIFY2(!reason.isEmpty() && reason != previous, qPrintable(reason));
            previous = reason;
            QVERIFY(!obj->getSharedMemoryData());
        }
        QCOMPARE(capture.matching(who).size(), 1);
        // ... until the period is over; the next line says how many were left unsaid.
        obj->setUntrustedLinePeriod(0);
        QVERIFY(!obj->getSharedMemoryData());
        const QStringList lines = capture.matching(who);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            lines.last().endsWith(QStringLiteral(" ; did = %1 ; 20 more reads refused since the last line")
                                      .arg(obj->deviceDid)),
            qPrintable(lines.last()));
        QCOMPARE(obj->framesCopied(), 0);
    }

    // A key file that names no segment is said once, not at every read, until
    // a frame has been taken again.
    void malformedKeyFileSaidOnce()
    {
        TestLogCapture capture;
        auto obj = idleReceiver();
        const QString keyFile = NdiSegmentGuard::keyFileOf(obj->deviceDid);
        const auto spoil = [&] {
            QFile file(keyFile);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("not an id\n") == 10;
        };
        QVERIFY(spoil());
        const QString line =
            QStringLiteral("NDIObj::getSharedMemoryData ; Unable to attach to shared memory "
                           "segment. did = %1 ; segment key file %2 names no segment (10 bytes)")
                .arg(obj->deviceDid)
                .arg(keyFile);
        for (int i = 0; i < 10; ++i)
            QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(capture.matching(line).size(), 1);
        QCOMPARE(capture.levelOf(line), 3);
        {
            NdiSegmentWriter writer(obj->deviceDid);
            QVERIFY(writeFrame(writer, 4, 4, 1));
            QVERIFY(obj->getSharedMemoryData());
            QVERIFY(spoil());
            for (int i = 0; i < 10; ++i)
                QVERIFY(!obj->getSharedMemoryData());
        }
        QCOMPARE(capture.matching(line).size(), 2);
        // Nothing there at all (the writer took its key file with it): the
        // ordinary line at every read.
        QVERIFY(!QFile::exists(keyFile));
        const QString missing = QStringLiteral("Unable to attach to shared memory segment. did = %1 ; attach "
                                               "failed: no segment")
                                    .arg(obj->deviceDid);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!obj->getSharedMemoryData());
        QCOMPARE(capture.matching(missing).size(), 3);
    }

    // The thread takes frames as the receive timer hands out credits; the
    // fetch count becomes the frame rate each second; a stop ends the loop
    // and the receiver deletes itself.
    void threadLoopAndStop()
    {
        QPointer<NDIObj> obj = new NDIObj(++did);
        QSignalSpy notices(obj.data(), &NDIObj::getImageNotify);
        QSignalSpy finished(obj.data(), &NDIObj::emitRunFinished);
        QSignalSpy closed(obj.data(), &NDIObj::emitReadyToClose);
        NdiSegmentWriter writer(obj->deviceDid);
        QVERIFY(writeFrame(writer, 16, 8, 7));
        obj->fps = 60;
        obj->setReceiveFrameTimer(60);
        obj->start();
        QTRY_VERIFY_WITH_TIMEOUT(obj->queueSize() == 1, 10000);
        QVERIFY(notices.count() > 0);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(writeFrame(writer, 16, 8, quint32(i)));
            QTRY_COMPARE_WITH_TIMEOUT(obj->framesCopied(), i + 2, 10000);
        }
        // Fetching as the view does, on each notice: only delivered images
        // count towards the frame rate.
        NdiFrameItem item;
        int fetched = 0;
        QMetaObject::Connection fetch = connect(obj.data(), &NDIObj::getImageNotify, this,
                                                [&](int) { fetched += obj->getFrameData(item) ? 1 : 0; });
        QTRY_COMPARE_WITH_TIMEOUT(fetched, 4, 10000);
        QTest::qWait(2200); // two whole seconds without new frames
        QCOMPARE(obj->frameRate(), 0);
        for (int i = 0; i < 5; ++i)
            QVERIFY(writeFrame(writer, 16, 8, quint32(10 + i)));
        QElapsedTimer clock;
        clock.start();
        int best = 0;
        while (clock.elapsed() < 2600) {
            QVERIFY(writeFrame(writer, 16, 8, quint32(clock.elapsed())));
            QTest::qWait(50);
            best = std::max(best, obj->frameRate());
        }
        disconnect(fetch);
        // About 20 frames a second were written and fetched.
        QVERIFY2(best >= 5 && best <= 25, qPrintable(QString::number(best)));
        obj->readyToClose();
        QVERIFY(!obj->receiveTimerActive());
        QVERIFY(!obj->getFrameData(item));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(obj.isNull(), 10000);
        QCOMPARE(closed.count(), 0); // the handler emits it, not the receiver
    }
};

QTEST_MAIN(TestNdiObj)
#include "tst_ndiobj.moc"
