// The CGI front end's upkeep against simulated cameras: the per-key limit,
// time-outs on both roads, a camera that goes away mid-request, network
// renewal under load, items whose threads will not stop, re-entrant clean-up
// passes, and destruction with requests in flight.
#include "TestLogCapture.h"
#include "tst_cgiutil_rig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace cgiutiltest;

namespace {

const char *const storksModel = "BX-K100";
const char *const cgiBinModel = "BX-H400";
const QString ispPath = QStringLiteral("/cgi-bin?Set=web_fw_update,3,1");

// Opens the FIFO for writing (which lets a reader blocked in open() go on)
// and closes it again at once.
void releaseFifoReader(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    if (fd >= 0)
        ::close(fd);
}

// Waits until a thread of this process is blocked in open() on a FIFO that
// has no writer yet. Where the kernel does not name a thread's wait, a fixed
// pause long enough for a loaded machine stands in.
bool waitForFifoOpener(int timeoutMs = 10000)
{
    bool namedWaits = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(tasks.filePath(tid + QStringLiteral("/wchan")));
            if (!wchan.open(QIODevice::ReadOnly))
                continue;
            const QByteArray where = wchan.readAll().trimmed();
            if (where == "wait_for_partner") // the FIFO open's wait for the other end
                return true;
            namedWaits = namedWaits || (!where.isEmpty() && where != "0");
        }
        if (!namedWaits && clock.elapsed() > 500)
            break; // this kernel names no waits
        QTest::qWait(10);
    }
    if (namedWaits)
        return false;
    QTest::qWait(2000);
    return true;
}

} // namespace

class TestCgiUtilLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void finishedItemLeavesOnTheSecondPass();
    void perKeyLimitRetiresTheSeventy();
    void newLoginProbeRetiresOlderOnes();
    void timeOutOnBothRoads();
    void cameraDisappearsMidRequest();
    void renewalUnderLoad();
    void itemThatWillNotStopIsKeptUntilItEnds();
    void destructionWithRequestsInFlight();
    void destructionLeavesABlockedItemToEndOnItsOwn();
    void releaseDuringACleanUpWait();

private:
    std::unique_ptr<SimCamera> storks;
    std::unique_ptr<SimCamera> cgiBin;
    QTemporaryDir dir;
};

void TestCgiUtilLifecycle::initTestCase()
{
    storks = CgiTestHarness::startCamera(QString::fromLatin1(storksModel), 1);
    cgiBin = CgiTestHarness::startCamera(QString::fromLatin1(cgiBinModel), 2);
    QVERIFY(storks && cgiBin);
    QVERIFY(dir.isValid());
}

void TestCgiUtilLifecycle::cleanupTestCase()
{
    storks.reset();
    cgiBin.reset();
}

void TestCgiUtilLifecycle::init()
{
    for (SimCamera *cam : {storks.get(), cgiBin.get()}) {
        cam->http()->clearFaults();
        cam->http()->clearRequests();
    }
    mainPageActive = true;
}

void TestCgiUtilLifecycle::cleanup()
{
    mainPageActive = false;
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
}

void TestCgiUtilLifecycle::finishedItemLeavesOnTheSecondPass()
{
    CgiUtil::Timing timing = fastTiming();
    timing.cleanupIntervalMs = 3600000; // passes run by hand below
    FrontEnd util(timing);
    Recorder recorder(util.get());
    util->sendEnableISP(CgiTestHarness::deviceFor(*cgiBin));
    QVERIFY(recorder.waitFor(QStringLiteral("replyEnableISP"), 1));

    // The result can arrive a moment before the item's thread has ended; a
    // pass before that end only looks at the item. The pass that sees it ended
    // marks it finished, and only the next pass retires it.
    QMetaObject::invokeMethod(util.get(), "clearCgiMap");
    QCOMPARE(util->registeredCount(), 1); // marked finished, or still ending
    QCOMPARE(CgiUtil::livePerRequestItems(), 1);
    int passes = 1;
    QDeadlineTimer deadline(30000);
    while (util->registeredCount() > 0 && !deadline.hasExpired()) {
        QTest::qWait(5);
        QMetaObject::invokeMethod(util.get(), "clearCgiMap");
        ++passes;
    }
    QCOMPARE(util->registeredCount(), 0); // retired and deleted
    QVERIFY(passes >= 2);
    QCOMPARE(util->pendingDeletionCount(), 0);
    QCOMPARE(CgiUtil::livePerRequestItems(), 0);
    QCOMPARE(recorder.resultCount(), 1);
}

void TestCgiUtilLifecycle::perKeyLimitRetiresTheSeventy()
{
    cgiBin->http()->addFault(HttpFault::noAnswer(ispPath));
    const PTZDevice device = CgiTestHarness::deviceFor(*cgiBin);
    const QString key = QStringLiteral("%1[%2]").arg(device.did).arg(int(CGI_ENABLE_ISP));

    FrontEnd util;
    Recorder recorder(util.get());
    QCOMPARE(util->perKeyLimit(), 70);
    QList<qint64> first;
    for (int i = 0; i < 70; ++i)
        first << util->sendEnableISP(device);
    QCOMPARE(util->registeredCount(key), 70);
    QVERIFY(cgiBin->http()->waitForRequestCount(70, 20000));
    // Other keys are not counted against this one.
    util->sendPTZUpdatePreOff(device);
    QVERIFY(recorder.waitFor(QStringLiteral("replyPtzPreOffResult"), 1));

    const qint64 seventyFirst = util->sendEnableISP(device);
    QCOMPARE(util->registeredCount(key), 1);
    QVERIFY(recorder.waitFor(QStringLiteral("replyEnableISP"), 70));
    QTest::qWait(100);
    const QList<Emission> cancelled = recorder.named(QStringLiteral("replyEnableISP"));
    QCOMPARE(cancelled.size(), 70);
    QList<qint64> reported;
    for (const Emission &e : cancelled) {
        QCOMPARE(e.error.networkError, int(QNetworkReply::OperationCanceledError));
        reported << e.linkId;
    }
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported, first);
    QVERIFY(!reported.contains(seventyFirst));
    // The retired threads end and are deleted; the new item stays.
    QTRY_COMPARE_WITH_TIMEOUT(CgiUtil::livePerRequestItems(), 1, 10000);
    QCOMPARE(util->pendingDeletionCount(), 0);
    QCOMPARE(util->registeredCount(), 1);
}

void TestCgiUtilLifecycle::newLoginProbeRetiresOlderOnes()
{
    storks->http()->addFault(HttpFault::noAnswer(QStringLiteral("/")));
    const PTZDevice device = CgiTestHarness::deviceFor(*storks);
    const QString key = QStringLiteral("%1[4]").arg(device.did);
    const char byte = 0;

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequestWithData(CGI_AUTHENTICATION_QUERY, device, &byte, 1, false);
    util->sendCgiRequestWithData(CGI_AUTHENTICATION_QUERY, device, &byte, 1, false);
    QCOMPARE(util->registeredCount(key), 1);
    QVERIFY(recorder.waitFor(QStringLiteral("getAuthorizationStatus"), 1));
    QTest::qWait(100);
    QCOMPARE(recorder.resultCount(), 1);
    QCOMPARE(recorder.all().first().device.getAuthErrorCode(), int(QNetworkReply::OperationCanceledError));
}

void TestCgiUtilLifecycle::timeOutOnBothRoads()
{
    storks->http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/?cmd=get_sys_stat")));
    cgiBin->http()->addFault(HttpFault::noAnswer(ispPath));
    CgiUtil::Timing timing = fastTiming();
    timing.renewalIntervalMs = 0; // only the time-out tick can end the silent request
    timing.timeoutTickMs = 50;
    // Long enough for the answered request to beat them on a loaded machine.
    timing.senderStaleAgeMs = 1000;
    timing.itemRequestTimeoutMs = 1000;

    FrontEnd util(timing);
    Recorder recorder(util.get());
    util->sendGetDeviceInfo(CgiTestHarness::deviceFor(*storks), false);
    const qint64 isp = util->sendEnableISP(CgiTestHarness::deviceFor(*cgiBin));
    util->sendCgiRequest(CGI_GET_FRAME_RATE, CgiTestHarness::deviceFor(*storks), false);
    QVERIFY(recorder.waitForResults(3, 10000));
    QTest::qWait(200);
    QCOMPARE(recorder.resultCount(), 3);
    QCOMPARE(util->senderRuns(), 1);

    const QList<Emission> info = recorder.named(QStringLiteral("replyDeviceInfoError"));
    QCOMPARE(info.size(), 1);
    QCOMPARE(info.first().device.cameraModel, QString::fromLatin1(storksModel));
    const QList<Emission> ispResult = recorder.named(QStringLiteral("replyEnableISP"));
    QCOMPARE(ispResult.size(), 1);
    QCOMPARE(ispResult.first().linkId, isp);
    QCOMPARE(ispResult.first().error.networkError, int(QNetworkReply::TimeoutError));
    // The answered request was not held up by the silent one.
    QCOMPARE(recorder.named(QStringLiteral("replyFrameRateInfo")).size(), 1);
}

void TestCgiUtilLifecycle::cameraDisappearsMidRequest()
{
    auto cam = CgiTestHarness::startCamera(QString::fromLatin1(cgiBinModel), 9);
    QVERIFY(cam);
    cam->http()->addFault(HttpFault::delay(QStringLiteral("/cgi-bin"), 5000));
    const PTZDevice device = CgiTestHarness::deviceFor(*cam);

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequest(CGI_REBOOT, device, false);
    const qint64 isp = util->sendEnableISP(device);
    QVERIFY(cam->http()->waitForRequestCount(2, 10000));
    cam->stop();

    QVERIFY(recorder.waitForResults(2, 10000));
    const QList<Emission> reboot = recorder.named(QStringLiteral("getRebootResult"));
    QCOMPARE(reboot.size(), 1);
    QVERIFY(reboot.first().value != 0);
    const QList<Emission> ispResult = recorder.named(QStringLiteral("replyEnableISP"));
    QCOMPARE(ispResult.size(), 1);
    QCOMPARE(ispResult.first().linkId, isp);
    QVERIFY(ispResult.first().error.networkError != 0);
    QCOMPARE(cam->events().reboots, 0);
    QTRY_COMPARE(util->registeredCount(), 0);
}

void TestCgiUtilLifecycle::renewalUnderLoad()
{
    CgiUtil::Timing timing = fastTiming();
    timing.renewalIntervalMs = 120;
    storks->http()->addFault(HttpFault::delay(QStringLiteral("/storks/"), 40));
    // The cgi-bin camera's device information is held each time it is sent,
    // so that renewals find queries running, until two of them sent it again.
    HttpFault held = HttpFault::hold(QStringLiteral("/cgi-bin?GetString=sys_name"));
    held.prefix = true;
    cgiBin->http()->addFault(held);

    TestLogCapture logs;
    FrontEnd util(timing);
    Recorder recorder(util.get());
    const PTZDevice a = CgiTestHarness::deviceFor(*storks);
    const PTZDevice b = CgiTestHarness::deviceFor(*cgiBin);
    const int rounds = 40;
    for (int i = 0; i < rounds; ++i) {
        util->sendGetDeviceInfo(a, true);
        util->sendGetDeviceInfo(b, true);
        util->sendCgiRequest(CGI_GET_FRAME_RATE, b, true);
        QTest::qWait(15);
    }
    const auto renewalsWithQueries = [&logs] {
        return logs.matching(QStringLiteral("network renewal sends [")).size();
    };
    QVERIFY2(QTest::qWaitFor([&] { return renewalsWithQueries() >= 2; }, 30000),
             qPrintable(QStringLiteral("%1 renewals sent queries again").arg(renewalsWithQueries())));
    // The run after them.
    QVERIFY(QTest::qWaitFor([&util] { return util->senderRuns() >= 3; }, 30000));
    // Only the storks camera's device information could be answered so far.
    QVERIFY(recorder.named(QStringLiteral("getDeviceInfo")).size() <= rounds);
    cgiBin->http()->clearFaults();
    // One held after this is withdrawn by the next renewal and sent again.
    cgiBin->http()->releaseHeld();
    // Every request has exactly one result, and it is the camera's answer: a
    // renewal that cuts a query short sends it again instead of failing it.
    auto infoResults = [&recorder] {
        return recorder.named(QStringLiteral("getDeviceInfo")).size() +
               recorder.named(QStringLiteral("replyDeviceInfoError")).size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(infoResults() >= 2 * rounds, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.named(QStringLiteral("replyFrameRateInfo")).size() >= rounds, 30000);
    QTest::qWait(400);
    QCOMPARE(recorder.named(QStringLiteral("getDeviceInfo")).size(), 2 * rounds);
    QCOMPARE(recorder.named(QStringLiteral("replyFrameRateInfo")).size(), rounds);
    QCOMPARE(recorder.resultCount(), 3 * rounds);
    QVERIFY(
        logs.matching(QStringLiteral("[CgiUtil::handleSenderRestart]clearCgiNetWorkTimer start")).size() >=
        2);
    QVERIFY(logs.matching(QStringLiteral("clearCgiNetWorkTimer timeOut")).size() >= 2);
    QVERIFY(logs.matching(QStringLiteral("nullptr networkAccessManager")).isEmpty());
    QVERIFY(!recorder.named(QStringLiteral("getDeviceInfo")).isEmpty());
    // Requests queued after a renewal still go out.
    recorder.clear();
    util->sendCgiRequest(CGI_REBOOT, b, false);
    QVERIFY(recorder.waitFor(QStringLiteral("getRebootResult"), 1));
}

void TestCgiUtilLifecycle::itemThatWillNotStopIsKeptUntilItEnds()
{
    // Opening a FIFO blocks until a writer comes: the item's thread is stuck
    // in its send step and cannot stop when asked.
    const QString fifo = dir.filePath(QStringLiteral("stuck.bin"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    CgiUtil::Timing timing = fastTiming();
    // Expiry retires the item; it must come after its thread reached the FIFO.
    timing.itemExpiryMs = 1500;
    TestLogCapture logs;

    FrontEnd util(timing);
    Recorder recorder(util.get());
    const PTZDevice device = CgiTestHarness::deviceFor(*storks);
    const qint64 linkId = util->sendUploadFirmwareFile(device, fifo);
    // Other sources keep asking for clean-up passes while one waits.
    QTimer poke;
    poke.setInterval(20);
    connect(&poke, &QTimer::timeout, util.get(),
            [&util] { QMetaObject::invokeMethod(util.get(), "clearCgiMap"); });
    poke.start();

    // Expired: retired with a cancelled result, then kept while its thread runs.
    QVERIFY(recorder.waitFor(QStringLiteral("replyFirmwareUploadResult"), 1));
    const Emission result = recorder.named(QStringLiteral("replyFirmwareUploadResult")).first();
    QCOMPARE(result.linkId, linkId);
    QCOMPARE(result.error.networkError, int(QNetworkReply::OperationCanceledError));
    const QString stillRuns =
        QStringLiteral("[CgiUtil::deleteCgiItem]CgiLink isRunning HashKey=[%1[1]]").arg(device.did);
    QTRY_VERIFY_WITH_TIMEOUT(logs.matching(stillRuns).size() >= 2, 10000);
    QCOMPARE(util->registeredCount(), 0);
    QCOMPARE(util->pendingDeletionCount(), 1);
    QCOMPARE(CgiUtil::livePerRequestItems(), 1);
    QVERIFY(util->skippedReentrantPasses() > 0);

    releaseFifoReader(fifo);
    QTRY_COMPARE_WITH_TIMEOUT(CgiUtil::livePerRequestItems(), 0, 10000);
    QCOMPARE(util->pendingDeletionCount(), 0);
    poke.stop();
    QCOMPARE(recorder.resultCount(), 1);
    ::unlink(QFile::encodeName(fifo).constData());
}

void TestCgiUtilLifecycle::destructionWithRequestsInFlight()
{
    storks->http()->addFault(HttpFault::silentAfterBody(QStringLiteral("/system/")));
    cgiBin->http()->addFault(HttpFault::noAnswer(QStringLiteral("/cgi-bin")));
    const QString image = dir.filePath(QStringLiteral("fw.bin"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, 'x'));
    }
    TestLogCapture logs;
    {
        FrontEnd util;
        Recorder recorder(util.get());
        const PTZDevice s = CgiTestHarness::deviceFor(*storks);
        const PTZDevice c = CgiTestHarness::deviceFor(*cgiBin);
        for (int i = 0; i < 3; ++i) {
            util->sendUploadFirmwareFile(s, image);
            util->sendEnableISP(c);
            util->sendCgiRequest(CGI_REBOOT, c, false);
        }
        QVERIFY(storks->http()->waitForRequestCount(3, 10000));
        QVERIFY(cgiBin->http()->waitForRequestCount(6, 10000));
        QCOMPARE(CgiUtil::livePerRequestItems(), 6);
        QCOMPARE(recorder.resultCount(), 0);
        util.release();
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        // Every item thread ended within the wait and was deleted with the front end.
        QCOMPARE(CgiUtil::livePerRequestItems(), 0);
        QCOMPARE(recorder.resultCount(), 0);
    }
    QVERIFY(logs.matching(QStringLiteral("CgiLink isRunning")).isEmpty());
    QTest::qWait(200);

    // A new front end after the last release works as the first one did.
    storks->http()->clearFaults();
    FrontEnd again;
    Recorder recorder(again.get());
    again->sendGetDeviceInfo(CgiTestHarness::deviceFor(*storks), false);
    QVERIFY(recorder.waitFor(QStringLiteral("getDeviceInfo"), 1));
}

void TestCgiUtilLifecycle::destructionLeavesABlockedItemToEndOnItsOwn()
{
    const QString fifo = dir.filePath(QStringLiteral("blocked.bin"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    TestLogCapture logs;
    {
        FrontEnd util;
        util->sendUploadFirmwareFile(CgiTestHarness::deviceFor(*storks), fifo);
        QCOMPARE(CgiUtil::livePerRequestItems(), 1);
        QVERIFY(waitForFifoOpener()); // the item's thread is stuck in its send step
        util.release();
    }
    // Not deleted (nor terminated) while its thread runs ...
    QCOMPARE(logs.matching(QStringLiteral("CgiLink isRunning")).size(), 1);
    QCOMPARE(CgiUtil::livePerRequestItems(), 1);
    // ... and gone once it ends.
    releaseFifoReader(fifo);
    QTRY_COMPARE_WITH_TIMEOUT(CgiUtil::livePerRequestItems(), 0, 10000);
    ::unlink(QFile::encodeName(fifo).constData());
}

void TestCgiUtilLifecycle::releaseDuringACleanUpWait()
{
    const QString fifo = dir.filePath(QStringLiteral("held.bin"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    CgiUtil::Timing timing = fastTiming();
    // Expiry retires the item; it must come after its thread reached the FIFO.
    timing.itemExpiryMs = 1500;

    FrontEnd util(timing);
    util->sendUploadFirmwareFile(CgiTestHarness::deviceFor(*storks), fifo);
    // Retired but neither registered nor waiting in the list: a pass is
    // waiting for its thread right now. The last holder lets go meanwhile.
    bool released = false;
    QTimer poke;
    poke.setInterval(10);
    connect(&poke, &QTimer::timeout, this, [&] {
        if (!released && util->registeredCount() == 0 && util->pendingDeletionCount() == 0 &&
            CgiUtil::livePerRequestItems() == 1) {
            released = true;
            util.release();
        }
    });
    poke.start();
    QTRY_VERIFY_WITH_TIMEOUT(released, 10000);
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
    QTest::qWait(1200); // the interrupted pass resumes and returns
    QCOMPARE(CgiUtil::livePerRequestItems(), 1);
    releaseFifoReader(fifo);
    QTRY_COMPARE_WITH_TIMEOUT(CgiUtil::livePerRequestItems(), 0, 10000);
    ::unlink(QFile::encodeName(fifo).constData());
}

QTEST_GUILESS_MAIN(TestCgiUtilLifecycle)
#include "tst_cgiutil_lifecycle.moc"
