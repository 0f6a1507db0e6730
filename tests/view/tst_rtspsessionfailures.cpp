// How the RTSP client session fails: each failure is reported once with its
// code and a log line, and the session ends and frees everything. Real peers:
// the simulator's RTSP camera with its faults, no server at all, and TCP peers
// that stay silent or send noise. Watch times are injected short; FFmpeg's
// socket time-out is left long so that only the watch or a stop can end a wait.

#include "RtspCameraServer.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

using namespace RtspTestKit;

namespace {

constexpr int waitMs = 10000;

// The session's lines at ERROR level or worse.
QStringList sessionErrors(const TestLogCapture &capture)
{
    QStringList errors;
    for (const TestLogCapture::Line &line : capture.lines()) {
        if (line.level <= 2 && line.text.contains(QLatin1String("RtspClientSession")))
            errors << line.text;
    }
    return errors;
}

RtspClientSession::Timing shortWatch()
{
    RtspClientSession::Timing t;
    t.openWatchMs = 1500;
    t.streamWatchMs = 800;
    t.socketTimeoutUs = 60LL * 1000 * 1000;
    return t;
}

} // namespace

class TstRtspSessionFailures : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase() { capture.attach(); }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        RtspClientSession::setDefaultTiming(shortWatch());
        capture.clear();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : capture.texts())
                qInfo("log: %s", qPrintable(line));
        }
        QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
    }

    void openFails_data();
    void openFails();
    void failsWhileStreaming_data();
    void failsWhileStreaming();
    void silentOrNoisyPeer_data();
    void silentOrNoisyPeer();
    void stopEndsBlockingCall_data();
    void stopEndsBlockingCall();
    void noReportAfterReadyToClose();
    void deletedOnAnotherThread();
};

void TstRtspSessionFailures::openFails_data()
{
    QTest::addColumn<QJsonObject>("rtsp"); // empty: no server at all
    QTest::addColumn<QString>("sessionPassword");
    QTest::addColumn<QString>("logText");
    QTest::newRow("no server") << QJsonObject() << "secret"
                               << "avformat_open_input fail";
    QTest::newRow("no video track") << QJsonObject{{"noVideo", true}, {"size", "640x360"}} << "secret"
                                    << "get video stream index fail";
    QTest::newRow("credentials refused (401)")
        << QJsonObject{{"refuseCredentials", true}, {"size", "640x360"}} << "secret"
        << "avformat_open_input fail";
    QTest::newRow("wrong password basic (401)")
        << QJsonObject{{"auth", "basic"}, {"size", "640x360"}} << "wrong"
        << "avformat_open_input fail";
    QTest::newRow("wrong password digest (401)")
        << QJsonObject{{"auth", "digest"}, {"size", "640x360"}} << "wrong"
        << "avformat_open_input fail";
}

void TstRtspSessionFailures::openFails()
{
    QFETCH(QJsonObject, rtsp);
    QFETCH(QString, sessionPassword);
    QFETCH(QString, logText);
    std::unique_ptr<SimCamera> camera;
    if (!rtsp.isEmpty()) {
        QString why;
        camera = startCamera(QStringLiteral("127.0.0.21"), rtsp, QStringLiteral("secret"), &why);
        QVERIFY2(camera, qPrintable(why));
    }
    SessionRig rig(11, urlFor(QStringLiteral("127.0.0.21"), sessionPassword), 0);
    rig.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.fails->size(), 1, waitMs);
    QCOMPARE(rig.fails->first().at(0).toInt(), 11);
    QCOMPARE(failCode(*rig.fails), int(RtspClientSession::InitialFail));
    QTRY_VERIFY_WITH_TIMEOUT(rig->isFinished(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        capture.contains(
            QStringLiteral("2 RtspClientSession::run exit, initial fail ObjId = [%1]").arg(rig->objId())),
        waitMs);
    QVERIFY(capture.contains(logText));
    QVERIFY(
        capture.contains(QStringLiteral("2 RtspClientSession::emitRunFailEvent() errorcode = InitialFail")));
    // Nothing follows the first report (the watch is stopped with it).
    QTest::qWait(shortWatch().openWatchMs + 300);
    QCOMPARE(rig.fails->size(), 1);
    rig.release();
    QCOMPARE(RtspClientSession::liveResourceCount(), 0);
}

void TstRtspSessionFailures::failsWhileStreaming_data()
{
    QTest::addColumn<QJsonObject>("rtsp");
    QTest::addColumn<bool>("killCamera");
    QTest::addColumn<int>("code");
    QTest::newRow("stall (connection kept)")
        << QJsonObject{{"stallAfter", 1.0}} << false << int(RtspClientSession::ResposeTimeout);
    QTest::newRow("camera closes the connection (EOF)")
        << QJsonObject{{"closeAfter", 1.0}} << false << int(RtspClientSession::ResposeTimeout);
    QTest::newRow("camera killed mid-stream")
        << QJsonObject() << true << int(RtspClientSession::ResposeTimeout);
    QTest::newRow("size change") << QJsonObject{{"sizeChangeAfter", 1.0}} << false
                                 << int(RtspClientSession::VideoSizeChange);
    QTest::newRow("size change hevc") << QJsonObject{{"sizeChangeAfter", 1.0}, {"codec", "hevc"}} << false
                                      << int(RtspClientSession::VideoSizeChange);
}

void TstRtspSessionFailures::failsWhileStreaming()
{
    QFETCH(QJsonObject, rtsp);
    QFETCH(bool, killCamera);
    QFETCH(int, code);
    rtsp.insert(QStringLiteral("size"), QStringLiteral("640x360"));
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.22"), rtsp, QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    SessionRig rig(12, urlFor(QStringLiteral("127.0.0.22"), QStringLiteral("secret")), 1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.images->size() >= 3, waitMs);
    QCOMPARE(rig.fails->size(), 0);
    if (killCamera)
        camera.reset();
    QTRY_COMPARE_WITH_TIMEOUT(rig.fails->size(), 1, waitMs);
    QCOMPARE(failCode(*rig.fails), code);
    QTRY_VERIFY_WITH_TIMEOUT(rig->isFinished(), waitMs);
    const QString name =
        QString::fromLatin1(QMetaEnum::fromType<RtspClientSession::RtspErrorCode>().valueToKey(code));
    QTRY_VERIFY_WITH_TIMEOUT(
        capture.contains(QStringLiteral("2 RtspClientSession::emitRunFailEvent() errorcode = %1 "
                                        "id = [%2] did = [12]")
                             .arg(name)
                             .arg(rig->objId())),
        waitMs);
    if (code == RtspClientSession::VideoSizeChange)
        QVERIFY(capture.contains(QStringLiteral("pAVFame->width != videoDstWidth  pAVFame->width =1920 "
                                                "videoDstWidth=640")));
    if (camera && rtsp.contains(QStringLiteral("closeAfter")))
        QCOMPARE(serverOf(camera.get())->stats().closedByFault, 1);
    QTest::qWait(1000);
    QCOMPARE(rig.fails->size(), 1);
    rig.release();
    QCOMPARE(RtspClientSession::liveResourceCount(), 0);
}

void TstRtspSessionFailures::silentOrNoisyPeer_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("silent peer") << int(TcpPeer::Silent);
    QTest::newRow("noise") << int(TcpPeer::Noise);
}

void TstRtspSessionFailures::silentOrNoisyPeer()
{
    QFETCH(int, mode);
    TcpPeer peer{TcpPeer::Mode(mode)};
    QVERIFY(peer.listenOn(QStringLiteral("127.0.0.23"), 554));
    SessionRig rig(13, urlFor(QStringLiteral("127.0.0.23"), QStringLiteral("secret")), 0);
    rig.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.fails->size(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rig->isFinished(), waitMs);
    QVERIFY(peer.connections() >= 1);
    if (mode == TcpPeer::Silent) {
        // The open never gets an answer: the watch reports, the interrupted
        // open's own failure is only logged.
        QCOMPARE(failCode(*rig.fails), int(RtspClientSession::ResposeTimeout));
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.contains(QStringLiteral("2 RtspClientSession::emitRunFailEvent() already "
                                            "stop , do return ; errorcode = InitialFail id = [%1]")
                                 .arg(rig->objId())),
            waitMs);
    } else {
        const int c = failCode(*rig.fails);
        QVERIFY2(c == RtspClientSession::InitialFail || c == RtspClientSession::ResposeTimeout,
                 qPrintable(QString::number(c)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("RtspClientSession::run exit, initial fail")),
                             waitMs);
    QTest::qWait(500);
    QCOMPARE(rig.fails->size(), 1);
}

void TstRtspSessionFailures::stopEndsBlockingCall_data()
{
    QTest::addColumn<bool>("duringOpen");
    QTest::newRow("blocking open") << true;
    QTest::newRow("blocking read") << false;
}

void TstRtspSessionFailures::stopEndsBlockingCall()
{
    QFETCH(bool, duringOpen);
    // Neither the watch nor FFmpeg's socket time-out can end the wait here.
    RtspClientSession::Timing timing;
    timing.openWatchMs = 600 * 1000;
    timing.streamWatchMs = 600 * 1000;
    timing.socketTimeoutUs = 600LL * 1000 * 1000;
    RtspClientSession::setDefaultTiming(timing);

    TcpPeer peer(TcpPeer::Silent);
    std::unique_ptr<SimCamera> camera;
    QString address = QStringLiteral("127.0.0.24");
    if (duringOpen) {
        QVERIFY(peer.listenOn(address, 554));
    } else {
        QString why;
        // Three seconds of stream first: a loaded machine may start reading
        // late, and without a frame the session ends before it blocks.
        camera = startCamera(address, QJsonObject{{"size", "640x360"}, {"stallAfter", 3.0}},
                             QStringLiteral("secret"), &why);
        QVERIFY2(camera, qPrintable(why));
    }
    SessionRig rig(14, urlFor(address, QStringLiteral("secret")), 1);
    rig.start();
    if (duringOpen) {
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 1, waitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(rig.images->size() >= 1, waitMs);
        // Past the stall no packet comes any more: the read blocks.
        int read = -1;
        QDeadlineTimer deadline(waitMs);
        while (rig->decodeCounters().packetsRead != read && !deadline.hasExpired()) {
            read = rig->decodeCounters().packetsRead;
            QTest::qWait(500);
        }
        QCOMPARE(rig->decodeCounters().packetsRead, read);
    }
    QTest::qWait(300);
    QVERIFY(rig->isRunning());
    rig->stop();
    // Far sooner than any time-out: the interrupt callback ends the call.
    QTRY_VERIFY_WITH_TIMEOUT(rig->isFinished(), waitMs);
    QCOMPARE(rig.fails->size(), 0);
    // A stop is no failure of the stream: an opening it cut short ends as a
    // teardown, with no error line.
    QCOMPARE(capture.count(QStringLiteral("4 RtspClientSession::run exit, opening ended by stop ObjId = [%1]")
                               .arg(rig->objId())),
             duringOpen ? 1 : 0);
    QCOMPARE(capture.count(QStringLiteral("RtspClientSession::run exit, initial fail")), 0);
    QCOMPARE(sessionErrors(capture), QStringList());
    rig.release();
    QCOMPARE(RtspClientSession::liveResourceCount(), 0);
}

void TstRtspSessionFailures::noReportAfterReadyToClose()
{
    TcpPeer peer(TcpPeer::Silent);
    QVERIFY(peer.listenOn(QStringLiteral("127.0.0.25"), 554));
    SessionRig rig(15, urlFor(QStringLiteral("127.0.0.25"), QStringLiteral("secret")), 0);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 1, waitMs);
    rig->readyToClose();
    QTRY_VERIFY_WITH_TIMEOUT(rig->isFinished(), waitMs);
    // The opening that closing cut short is a teardown: reported to no one,
    // logged once as such, and no error line.
    QCOMPARE(capture.count(QStringLiteral("4 RtspClientSession::run exit, opening ended by stop ObjId = [%1]")
                               .arg(rig->objId())),
             1);
    QTest::qWait(shortWatch().openWatchMs + 300);
    QCOMPARE(rig.fails->size(), 0);
    QCOMPARE(sessionErrors(capture), QStringList());
}

void TstRtspSessionFailures::deletedOnAnotherThread()
{
    // As the view lets a session go: readyToClose and stop on its thread, the
    // deletion on a thread of the releasing side.
    QString why;
    auto camera = startCamera(QStringLiteral("127.0.0.26"), QJsonObject{{"size", "640x360"}},
                              QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    auto *session =
        new RtspClientSession(16, urlFor(QStringLiteral("127.0.0.26"), QStringLiteral("secret")), 0, nullptr);
    QSignalSpy images(session, &RtspClientSession::getImageNotify);
    session->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(images.size() >= 3, waitMs);
    session->readyToClose();
    session->stop();
    QThread releaser;
    QObject::connect(&releaser, &QThread::started, &releaser, [session, &releaser] {
        delete session;
        releaser.quit();
    });
    releaser.start();
    QTRY_VERIFY_WITH_TIMEOUT(releaser.isFinished(), waitMs);
    QCOMPARE(RtspClientSession::liveResourceCount(), 0);
    // Its timers went back to this thread to be deleted; nothing fires later.
    QTest::qWait(500);
    QVERIFY(capture.contains(QStringLiteral("RtspClientSession Destroy finish ObjId = [")));
}

QTEST_MAIN(TstRtspSessionFailures)
#include "tst_rtspsessionfailures.moc"
