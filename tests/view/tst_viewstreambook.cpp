// The view's stream book without any widget: sessions against the simulator's
// RTSP camera made once per camera and reused, frames taken for painting at
// the size asked for, stale notices counted, failures reported with their
// sender, decode modes of the grid and the full view, and sessions let go on
// the release thread.

#include "FreeRtspResourceThread.h"
#include "RtspCameraServer.h"
#include "RtspTestKit.h"
#include "SimCamera.h"
#include "StreamViewKit.h"
#include "TestLogCapture.h"
#include "ViewStreamBook.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace RtspTestKit;

namespace {

constexpr int waitMs = 15000;
const QString cameraAddress = QStringLiteral("127.0.0.31");
const QString secondAddress = QStringLiteral("127.0.0.32");
const QString silentAddress = QStringLiteral("127.0.0.33");

// Takes frames as the view does, one per notice, until one is painted.
bool waitForFrame(ViewStreamBook &book, QSignalSpy &notices, int did, QImage &image)
{
    QDeadlineTimer deadline(waitMs);
    int seen = 0;
    while (!deadline.hasExpired()) {
        if (notices.size() > seen) {
            const QList<QVariant> notice = notices.at(seen++);
            if (notice.at(0).toInt() == did && book.takeFrame(did, notice.at(1).toInt(), image))
                return true;
            continue;
        }
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class TstViewStreamBook : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<SimCamera> camera;
    std::unique_ptr<SimCamera> second;

private slots:
    void initTestCase()
    {
        capture.attach();
        QString why;
        camera = startCamera(cameraAddress, QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}},
                             QStringLiteral("admin"), &why);
        QVERIFY2(camera, qPrintable(why));
        second = startCamera(secondAddress, QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}},
                             QStringLiteral("admin"), &why);
        QVERIFY2(second, qPrintable(why));
    }
    void cleanupTestCase()
    {
        second.reset();
        camera.reset();
        capture.detach();
    }
    void init()
    {
        RtspClientSession::setDefaultTiming(StreamViewKit::quickTiming());
        capture.clear();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : capture.texts())
                qInfo("log: %s", qPrintable(line));
        }
        QVERIFY(StreamViewKit::waitForReleases());
        QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
        RtspClientSession::setDefaultTiming(RtspClientSession::Timing());
    }

    void opensOncePerCamera();
    void framesAtTheWantedSize_data();
    void framesAtTheWantedSize();
    void staleNoticesCounted();
    void failureNamesItsSender();
    void decodeModes();
    void releaseAll_data();
    void releaseAll();
};

void TstViewStreamBook::opensOncePerCamera()
{
    ViewStreamBook book(nullptr);
    const QString url = urlFor(cameraAddress, QStringLiteral("admin"));
    bool created = false;
    RtspClientSession *session = book.open(7, url, 1, &created);
    QVERIFY(session);
    QVERIFY(created);
    QCOMPARE(session->did(), 7);
    QCOMPARE(session->streamMode(), 1);

    // The same camera again: the live session, logged as reused, its mode untouched.
    QCOMPARE(book.open(7, url, 2, &created), session);
    QVERIFY(!created);
    QCOMPARE(session->streamMode(), 1);
    QCOMPARE(book.reuse(7), session);
    QCOMPARE(capture.count(QStringLiteral("StackedWidgetView::initRtspSession ; rtsp item did = 7 exist ; "
                                          "return this item")),
             2);
    QCOMPARE(book.reuse(8), nullptr);
    QCOMPARE(book.sessions(), QList<RtspClientSession *>{session});
    QCOMPARE(book.sessionByDeviceId(7), session);
    QVERIFY(!book.hasRecordingSession(7));

    // A closing session is not reused: a new one is made beside it.
    session->readyToClose();
    RtspClientSession *fresh = book.open(7, url, 2, &created);
    QVERIFY(created);
    QVERIFY(fresh != session);
    QCOMPARE(book.sessions().size(), 2);
    QCOMPARE(book.sessionByDeviceId(7), session);

    QVERIFY(book.release(7));
    QCOMPARE(book.sessions(), QList<RtspClientSession *>{fresh});
    QVERIFY(book.release(7));
    QVERIFY(!book.release(7));
    QVERIFY(book.sessions().isEmpty());
}

void TstViewStreamBook::framesAtTheWantedSize_data()
{
    QTest::addColumn<bool>("decodeThreadScaling");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("scaled on the decode thread") << true << QSize(320, 180);
    QTest::newRow("full frames") << false << QSize(640, 360);
}

void TstViewStreamBook::framesAtTheWantedSize()
{
    QFETCH(bool, decodeThreadScaling);
    QFETCH(QSize, expected);
    ViewStreamBook book(nullptr);
    book.setOutputSizeSource([](int did) { return did == 3 ? QSize(320, 180) : QSize(); });
    book.setDecodeThreadScaling(decodeThreadScaling);
    book.setPicturesWanted(true);
    QSignalSpy notices(&book, &ViewStreamBook::frameNotice);
    RtspClientSession *session = book.open(3, urlFor(cameraAddress, QStringLiteral("admin")), 1);
    QVERIFY(session->picturesWanted());
    QCOMPARE(session->outputSize(), decodeThreadScaling ? expected : QSize());

    QImage image;
    QVERIFY(waitForFrame(book, notices, 3, image));
    // Frames converted before the size was set may come first.
    QDeadlineTimer deadline(waitMs);
    while (image.size() != expected && !deadline.hasExpired())
        QVERIFY(waitForFrame(book, notices, 3, image));
    QCOMPARE(image.size(), expected);
    const ViewStreamBook::FrameCounters counted = book.frameCounters();
    QVERIFY(counted.notices >= 1);
    QCOMPARE(counted.painted, 0);

    book.countPainted();
    book.countGuiScaled();
    QCOMPARE(book.frameCounters().painted, 1);
    QCOMPARE(book.frameCounters().guiScaled, 1);

    // Not seen: no pictures are made.
    book.setPicturesWanted(false);
    QVERIFY(!session->picturesWanted());
}

void TstViewStreamBook::staleNoticesCounted()
{
    ViewStreamBook book(nullptr);
    QSignalSpy notices(&book, &ViewStreamBook::frameNotice);
    book.setPicturesWanted(true);
    RtspClientSession *session = book.open(4, urlFor(cameraAddress, QStringLiteral("admin")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty(), waitMs);

    QImage image;
    // Another object id (a session replaced since), an unknown camera.
    QCOMPARE(book.takeFrame(4, session->objId() + 100, image), nullptr);
    QCOMPARE(book.takeFrame(5, session->objId(), image), nullptr);
    QCOMPARE(book.frameCounters().staleNotices, 2);
    QCOMPARE(book.frameCounters().notices, 0);
    QCOMPARE(capture.count(QStringLiteral("StackedWidgetView::setImageNotify rtsp resource error!")), 2);
    // A replaced session's queued notice is expected after every layout change: not an error line.
    QCOMPARE(capture.levelOf(QStringLiteral("rtsp resource error!")), 7);

    // Recording only: what was decoded is discarded, nothing is painted.
    session->setStreamMode(ViewStreamBook::RecordingOnlyMode);
    QCOMPARE(book.takeFrame(4, session->objId(), image), nullptr);
    QVERIFY(image.isNull());
    QCOMPARE(book.frameCounters().notices, 1);
}

void TstViewStreamBook::failureNamesItsSender()
{
    RtspTestKit::TcpPeer peer(RtspTestKit::TcpPeer::Silent);
    QVERIFY(peer.listenOn(silentAddress, 554));
    ViewStreamBook book(nullptr);
    QSignalSpy failures(&book, &ViewStreamBook::sessionFailed);
    RtspClientSession *session = book.open(9, urlFor(silentAddress, QStringLiteral("admin")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, waitMs);
    const QObject *from = failures.at(0).at(0).value<QObject *>();
    QCOMPARE(from, static_cast<QObject *>(session));
    QCOMPARE(failures.at(0).at(1).toInt(), 9);
    QCOMPARE(failures.at(0).at(2).value<RtspClientSession::RtspErrorCode>(),
             RtspClientSession::ResposeTimeout);
    QVERIFY(book.isListed(from));

    // Once let go, a late report of that session is recognisable as stale.
    QVERIFY(book.release(9));
    QVERIFY(!book.isListed(from));
    QVERIFY(capture.contains(QStringLiteral("StackedWidgetView::releaseRtspSession index : 9")));
}

void TstViewStreamBook::decodeModes()
{
    ViewStreamBook book(nullptr);
    RtspClientSession *first = book.open(1, urlFor(cameraAddress, QStringLiteral("admin")), 2);
    RtspClientSession *other = book.open(2, urlFor(secondAddress, QStringLiteral("admin")), 2);

    book.setGridDecodeModes(2, 2);
    QCOMPARE(first->decodeMode(), 2);
    QCOMPARE(other->decodeMode(), 2);

    // The full view of camera 1: it decodes everything, the other key frames only.
    QCOMPARE(book.focusFullView(1), first);
    QCOMPARE(first->decodeMode(), 1);
    QCOMPARE(other->decodeMode(), 2);

    book.setGridDecodeModes(1, 2);
    QCOMPARE(first->decodeMode(), 1);
    QCOMPARE(other->decodeMode(), 1);
    QCOMPARE(book.focusFullView(3), nullptr);
}

void TstViewStreamBook::releaseAll_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("paging") << false;
    QTest::newRow("closing") << true;
}

void TstViewStreamBook::releaseAll()
{
    QFETCH(bool, closing);
    ViewStreamBook book(nullptr);
    QSignalSpy deleted(book.releaseThread(), &FreeRtspResourceThread::sessionDeleted);
    book.open(1, urlFor(cameraAddress, QStringLiteral("admin")), 1);
    book.open(2, urlFor(secondAddress, QStringLiteral("admin")), 1);
    book.releaseAll(closing);
    // Neither records: both go either way, deleted on the release thread.
    QVERIFY(book.sessions().isEmpty());
    QVERIFY(capture.contains(QStringLiteral("releaseRtspStream All")));
    QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 2, waitMs);
    QCOMPARE(book.releaseThread()->pendingCount(), 0);
}

QTEST_GUILESS_MAIN(TstViewStreamBook)
#include "tst_viewstreambook.moc"
