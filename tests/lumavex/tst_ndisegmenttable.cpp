// A machine that gives no more shared-memory segments, from Lumavex's side:
// the link's writer says that the system gave none, and a receiver tells once
// (Segment_Unavailable, one log line) while it goes on trying with each frame,
// and writes as soon as there is room again. The segment table is made full
// in an IPC namespace of the test's own (each limit belongs to an IPC
// namespace): by another local user's segments (which needs the machine's
// root), or by lowering the table's size or the shared memory's total.
#include "FullSegmentTable.h"
#include "NdiStandInKit.h"
#include "TestLogCapture.h"
#include "TreePaths.h"

#include <NDIObj.h>
#include <NdiMessageType.h>
#include <NdiRuntime.h>
#include <NdiSegmentGuard.h>
#include <NdiSegmentOwner.h>
#include <NdiSegmentReader.h>
#include <NdiSegmentWriter.h>
#include <UserNamespaceKit.h>

#include <QDir>
#include <QPointer>
#include <QtTest>

#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

using namespace NdiStandInKit;

namespace {
constexpr int Side = 64;
constexpr int SideHigh = 48;

// Set by main when the test runs in an IPC namespace of its own.
bool ownIpcNamespace = false;

// The ways to fill the table, each as a data row; the filler only where
// another user can be started.
void addFillRows()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another user's segments fill the table") << "filler";
    QTest::newRow("the table's size lowered") << "shmmni";
    QTest::newRow("the shared memory's total lowered") << "shmall";
}

bool canFill(const QString &how)
{
    if (!ownIpcNamespace) {
        QTest::qSkip("no IPC namespace of the test's own", __FILE__, __LINE__);
        return false;
    }
    if (how == QLatin1String("filler") && !UserNamespaceKit::isMachineRoot()) {
        QTest::qSkip("starting another user needs the machine's root", __FILE__, __LINE__);
        return false;
    }
    return true;
}

// What a receiver reported.
class Events : public QObject
{
public:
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
            [this] {
                QMutexLocker lock(&mutex);
                ++notices;
            },
            Qt::DirectConnection);
    }
    QList<int> failCodes() const
    {
        QMutexLocker lock(&mutex);
        return codes;
    }
    int imageNotices() const
    {
        QMutexLocker lock(&mutex);
        return notices;
    }

private:
    mutable QMutex mutex;
    QList<int> codes;
    int notices = 0;
};

NdiSegmentReader::Result readSegment(int did)
{
    QByteArray pixels(Side * SideHigh * 4, '\0');
    NdiSegmentReader reader(did);
    return reader.read(-1, reinterpret_cast<uchar *>(pixels.data()), pixels.size());
}
} // namespace

class TstNdiSegmentTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void writerSaysTheSystemGaveNone_data() { addFillRows(); }
    void writerSaysTheSystemGaveNone();
    void otherFailuresAreNotTheSystems();
    void receiverTellsOnceAndGoesOnTrying_data() { addFillRows(); }
    void receiverTellsOnceAndGoesOnTrying();

private:
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    QPointer<NDIObj> receiver;
    int did = 300;
};

void TstNdiSegmentTable::initTestCase()
{
    QVERIFY(NdiSegmentGuard::keyFileOf(did).startsWith(qEnvironmentVariable("BRAXEL_TEST_TMP")));
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiSegmentTable::cleanup()
{
    if (receiver) {
        receiver->readyToClose();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 10000);
    }
    ++did;
}

// No segment: nothing attached, no key file, and the reason is the system's;
// the next frame after the room came back is written.
void TstNdiSegmentTable::writerSaysTheSystemGaveNone()
{
    QFETCH(QString, how);
    if (!canFill(how))
        return;
    const qint64 size = NdiSegmentOwner::segmentSize(NdiSharedFrameHeader::frameBytes(Side, SideHigh));
    const QByteArray pixels(Side * SideHigh * 4, '\x5a');
    NdiSegmentWriter writer(did);
    FullSegmentTable table(SEGMENT_FILLER);
    QVERIFY2(table.fill(how), qPrintable(table.error));
    for (int frame = 0; frame < 3; ++frame) {
        const NdiSegmentWriter::Result result =
            writer.write(Side, SideHigh, 30, reinterpret_cast<const uchar *>(pixels.constData()), Side * 4);
        QVERIFY(!result.written);
        QVERIFY(result.systemRefused);
        QVERIFY(!result.refused);
        QCOMPARE(result.error, QStringLiteral("create %1 bytes failed: No space left on device").arg(size));
        QVERIFY(!writer.isAttached());
        QVERIFY(!QFile::exists(writer.keyFile()));
    }
    table.release();
    const NdiSegmentWriter::Result result =
        writer.write(Side, SideHigh, 30, reinterpret_cast<const uchar *>(pixels.constData()), Side * 4);
    QVERIFY2(result.written, qPrintable(result.error));
    QVERIFY(!result.systemRefused);
    QCOMPARE(result.setup, QStringLiteral("created %1 bytes").arg(size));
    QCOMPARE(readSegment(did).status, NdiSegmentReader::Copied);
}

// A failure of our own making (a folder in the key file's place) is no word
// about the system.
void TstNdiSegmentTable::otherFailuresAreNotTheSystems()
{
    NdiSegmentWriter writer(did);
    QVERIFY(QDir().mkpath(writer.keyFile() + QStringLiteral("/inside")));
    const QByteArray pixels(Side * SideHigh * 4, '\x5a');
    const NdiSegmentWriter::Result result =
        writer.write(Side, SideHigh, 30, reinterpret_cast<const uchar *>(pixels.constData()), Side * 4);
    QVERIFY(!result.written);
    QVERIFY(!result.systemRefused);
    QVERIFY(result.error.startsWith(QStringLiteral("segment key file %1").arg(writer.keyFile())));
    QVERIFY(QDir(writer.keyFile()).removeRecursively());
}

// Frames keep coming while the system gives no segment: the receiver raises
// Segment_Unavailable once and logs once, keeps running and trying, and
// writes once there is room again, without being started anew.
void TstNdiSegmentTable::receiverTellsOnceAndGoesOnTrying()
{
    QFETCH(QString, how);
    if (!canFill(how))
        return;
    FullSegmentTable table(SEGMENT_FILLER);
    QVERIFY2(table.fill(how), qPrintable(table.error));
    Scenario scenario;
    QVERIFY(
        scenario.writeSources({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}));
    QVERIFY(runtime->initialize());
    const NdiSourceList sources{NdiSource{"MAKER (UNIT)", "127.0.0.2:5961"}};
    receiver = new NDIObj(sources, 0, QStringLiteral("127.0.0.2"), did, 100, runtime.get());
    NDIObj::Timing timing;
    timing.captureTimeoutMs = 300;
    timing.audioWaitTries = 100;
    receiver->setTiming(timing);
    Events events;
    events.watch(receiver);
    receiver->initResource(sources, 0);

    QVERIFY(QTest::qWaitFor([&events] { return events.failCodes().contains(Segment_Unavailable); }, 10000));
    // Frames went on coming for two more windows of notices: each was tried.
    const int noticesAtReport = events.imageNotices();
    QTRY_VERIFY_WITH_TIMEOUT(events.imageNotices() >= noticesAtReport + 2, 10000);
    QCOMPARE(events.failCodes(), QList<int>{Segment_Unavailable});
    const QString line =
        QStringLiteral(
            "NDIVideoObj::writeVideoFrame ; Unable to create shared memory segment. did = %1 error "
            "str create %2 bytes failed: No space left on device ; the system gives no shared "
            "memory segment ; tried again with each frame, said once")
            .arg(did)
            .arg(NdiSegmentOwner::segmentSize(NdiSharedFrameHeader::frameBytes(Side, SideHigh)));
    QCOMPARE(logs->matching(line).size(), 1);
    QCOMPARE(logs->levelOf(line), 2);
    QCOMPARE(
        logs->matching(QStringLiteral("Unable to create shared memory segment. did = %1 ").arg(did)).size(),
        1);
    QVERIFY(!receiver.isNull());
    QVERIFY(receiver->isStarted());
    QCOMPARE(readSegment(did).status, NdiSegmentReader::NoSegment);

    table.release();
    QTRY_COMPARE_WITH_TIMEOUT(readSegment(did).status, NdiSegmentReader::Copied, 10000);
    QCOMPARE(events.failCodes(), QList<int>{Segment_Unavailable});
    QCOMPARE(logs->matching(line).size(), 1);
}

int main(int argc, char **argv)
{
    // Before any thread exists, so every thread and child shares it: the
    // limits written here and the segments of the other user stay in it.
    ownIpcNamespace = ::unshare(CLONE_NEWIPC) == 0;
    QCoreApplication app(argc, argv);
    TstNdiSegmentTable test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ndisegmenttable.moc"
