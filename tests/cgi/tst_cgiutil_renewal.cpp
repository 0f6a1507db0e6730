// The CGI front end renews its sender's network object while requests of
// every kind are on their way to a simulated camera. A renewal is no answer of
// the camera: each request still ends with the camera's own answer, and none
// with a failure the renewal made up (an authorization turned "unknown", a
// stream mode or device information lost, a snapshot or upload failed).
#include "SessionTestRig.h"
#include "TestLogCapture.h"
#include "tst_cgiutil_rig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace cgiutiltest;

namespace {
const char *const cgiBinModel = "BX-H400";
}

class TestCgiUtilRenewal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void requestInFlightKeepsItsAnswer_data();
    void requestInFlightKeepsItsAnswer();

private:
    std::unique_ptr<SimCamera> cam;
    QTemporaryDir dir;
};

void TestCgiUtilRenewal::initTestCase()
{
    QVERIFY(dir.isValid());
    cam = CgiTestHarness::startCamera(QString::fromLatin1(cgiBinModel), 1);
    QVERIFY(cam);
}

void TestCgiUtilRenewal::cleanupTestCase()
{
    cam.reset();
}

void TestCgiUtilRenewal::init()
{
    cam->http()->clearFaults();
    cam->http()->clearRequests();
}

void TestCgiUtilRenewal::requestInFlightKeepsItsAnswer_data()
{
    // The sender's own requests never get their first answer: only a
    // renewal can end them. The others (per-camera session, per-request
    // thread) have their answer held until a renewal has come and gone.
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("senderRoad");
    QTest::newRow("authorization") << "authorization" << true;
    QTest::newRow("stream mode") << "stream mode" << true;
    QTest::newRow("device information") << "device information" << true;
    QTest::newRow("snapshot") << "snapshot" << false;
    QTest::newRow("upload") << "upload" << false;
}

void TestCgiUtilRenewal::requestInFlightKeepsItsAnswer()
{
    QFETCH(QString, request);
    QFETCH(bool, senderRoad);

    LoggedIn loggedIn;
    CgiUtil::Timing timing = fastTiming();
    timing.renewalIntervalMs = 100;
    TestLogCapture logs;
    FrontEnd util(timing);
    Recorder recorder(util.get());
    QTRY_VERIFY(util->senderRuns() >= 1);

    HttpFault first =
        senderRoad ? HttpFault::noAnswer(QStringLiteral("/")) : HttpFault::hold(QStringLiteral("/"));
    first.prefix = true;
    first.times = 1;
    cam->http()->addFault(first);
    PTZDevice device = CgiTestHarness::deviceFor(*cam);
    device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
    device.streamStatus = DEVICE_STREAM_UNKNOW;
    device.cameraMAC.clear();

    std::unique_ptr<CameraItem> item;
    std::unique_ptr<QSignalSpy> snapshotMessages;
    const QByteArray firmware(256 * 1024, 'f');
    if (request == QLatin1String("authorization")) {
        util->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, true);
    } else if (request == QLatin1String("stream mode")) {
        util->sendCgiRequest(CGI_GET_STREAM_MODE, device, true);
    } else if (request == QLatin1String("device information")) {
        util->sendGetDeviceInfo(device, true);
    } else if (request == QLatin1String("snapshot")) {
        item = SessionTest::itemFor(cam.get(), dir.path());
        CgiCmdSession::Timing sessionTiming = SessionTest::shortTiming();
        sessionTiming.saveTimeoutMs = 60000; // only the held answer may end it
        item->getCgiCmdSession()->setTiming(sessionTiming);
        snapshotMessages.reset(new QSignalSpy(item.get(), &CameraItem::showSnapshotMessage));
        item->getCgiCmdSession()->sendCmd(0, true);
    } else {
        QFile file(dir.filePath(QStringLiteral("fw.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(firmware) == firmware.size());
        file.close();
        QVERIFY(util->sendUploadFirmwareFile(device, file.fileName()) > 0);
    }
    QVERIFY(cam->http()->waitForRequestCount(1, 10000));
    const int runsWhenSent = util->senderRuns();
    if (!senderRoad) {
        // A renewal comes while the answer is held; then the camera answers.
        QTRY_VERIFY_WITH_TIMEOUT(util->senderRuns() > runsWhenSent, 10000);
        cam->http()->releaseHeld();
    }

    // The camera's own answer, exactly once, and nothing else.
    if (request == QLatin1String("authorization")) {
        QVERIFY(recorder.waitFor(QStringLiteral("getAuthorizationStatus"), 1));
        const PTZDevice answered = recorder.named(QStringLiteral("getAuthorizationStatus")).first().device;
        QCOMPARE(answered.getAuthStatus(), int(DEVICE_AUTH_SUCCESS));
        QCOMPARE(answered.getAuthErrorCode(), 0);
    } else if (request == QLatin1String("stream mode")) {
        QVERIFY(recorder.waitFor(QStringLiteral("replyStreamStatus"), 1));
        QCOMPARE(recorder.named(QStringLiteral("replyStreamStatus")).first().device.streamStatus,
                 int(DEVICE_STREAM_ONLY));
    } else if (request == QLatin1String("device information")) {
        QVERIFY(recorder.waitFor(QStringLiteral("getDeviceInfo"), 1));
        QCOMPARE(recorder.named(QStringLiteral("getDeviceInfo")).first().device.cameraMAC, cam->config().mac);
    } else if (request == QLatin1String("snapshot")) {
        QTRY_COMPARE_WITH_TIMEOUT(snapshotMessages->count(), 1, 10000);
        QCOMPARE(snapshotMessages->first().at(0).toString(), QStringLiteral("Snapshot Success"));
        QFile saved(dir.filePath(QStringLiteral("Snapshot01.jpg")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), cam->snapshotJpeg());
    } else {
        QVERIFY(recorder.waitFor(QStringLiteral("replyFirmwareUploadResult"), 1, 30000));
        const CgiErrorMsg result = recorder.named(QStringLiteral("replyFirmwareUploadResult")).first().error;
        QCOMPARE(result.networkError, 0);
        QCOMPARE(result.httpStatusCode, 200);
        QCOMPARE(cam->events().uploads.size(), 1);
        QCOMPARE(cam->events().uploads.first().sha256, sha256Hex(firmware));
    }
    // The sender's request was asked again on the renewed network object.
    if (senderRoad)
        QVERIFY(cam->http()->requestCount() >= 2);
    QVERIFY(logs.matching(QStringLiteral("cancels")).isEmpty());
    // Nothing more comes for it over the next renewals.
    const int runsAfter = util->senderRuns();
    QTRY_VERIFY_WITH_TIMEOUT(util->senderRuns() >= runsAfter + 2, 10000);
    QCOMPARE(recorder.resultCount(), senderRoad || request == QLatin1String("upload") ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestCgiUtilRenewal)
#include "tst_cgiutil_renewal.moc"
