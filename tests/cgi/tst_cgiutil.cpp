// The CGI front end end to end against simulated cameras of every dialect:
// each entry operation reaches its camera and its result arrives on the right
// signal, the authorization state follows log-in probes, the operator gate, the
// address-conflict refusal, and the device-information poll of unknown models.
#include "ModelFamilies.h"
#include "NDIInfoReplyLog.h"
#include "TestLogCapture.h"
#include "tst_cgiutil_rig.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace cgiutiltest;

namespace {

const char *const storksModel = "BX-K100"; // family 0
const char *const webuiModel = "BX-O300";  // family 1
const char *const cgiBinModel = "BX-H400"; // family 2
const char *const noFamilyModel = "BX-Z990";

int eventCount(const CameraEvents &events, const QString &name)
{
    if (name == QLatin1String("reboots"))
        return events.reboots;
    if (name == QLatin1String("factoryResets"))
        return events.factoryResets;
    if (name == QLatin1String("ledUpdates"))
        return events.ledUpdates;
    if (name == QLatin1String("ispEnables"))
        return events.ispEnables;
    if (name == QLatin1String("recordingStarts"))
        return events.recordingStarts;
    if (name == QLatin1String("recordingStops"))
        return events.recordingStops;
    return 0;
}

// The microphone-audio exchanges a camera answered, in the order it answered
// them: "start", "stop", or the SHA-256 of an uploaded file (whose bytes the
// camera takes in as it answers); its uploads before firstUpload are older.
QStringList audioExchanges(const SimCamera &camera, int firstUpload)
{
    QStringList order;
    int upload = firstUpload;
    const QList<CameraEvents::Upload> uploads = camera.events().uploads;
    for (const QString &line : camera.http()->requestLog()) {
        const QString outcome = line.section(QStringLiteral(" -> "), -1);
        if (outcome.isEmpty() || !outcome.at(0).isDigit())
            continue; // never answered
        if (line.contains(QLatin1String(" GET /cgi-bin?OnePush=_ ")))
            order << QStringLiteral("start");
        else if (line.contains(QLatin1String(" GET /cgi-bin?OnePush=? ")))
            order << QStringLiteral("stop");
        else if (line.contains(QLatin1String(" POST /uploadwav/ ")))
            order << QString::fromLatin1(uploads.value(upload++).sha256);
    }
    return order;
}

// Distinct clips of about a WAV file's size, and what the camera must have
// answered for them with a start before and a stop after.
QList<QByteArray> numberedClips(int count, int size = 4000)
{
    QList<QByteArray> clips;
    for (int n = 0; n < count; ++n) {
        QByteArray clip(size, char(n + 1));
        clip.prepend(QByteArray::number(n));
        clips << clip;
    }
    return clips;
}

QStringList startClipsStop(const QList<QByteArray> &clips)
{
    QStringList order{QStringLiteral("start")};
    for (const QByteArray &clip : clips)
        order << QString::fromLatin1(cgiutiltest::sha256Hex(clip));
    order << QStringLiteral("stop");
    return order;
}

} // namespace

class TestCgiUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void resultSignals_data();
    void resultSignals();
    void firmwareOperations_data();
    void firmwareOperations();
    void firmwareUploadWithProgress();
    void audioClip();
    void audioReachesTheCameraInOrder_data();
    void audioReachesTheCameraInOrder();
    void audioOrderIsKeptPerCamera();
    void gateDropsOrdinaryRequests();
    void gateHoldsTheCleanUp();
    void ipConflictRefusal();
    void pollOfUnknownDialectSendsThreeProbes();
    void pollChoosesDialectFromCheckedModel();
    void authorizationOfUnknownModelAsksDeviceInfo_data();
    void authorizationOfUnknownModelAsksDeviceInfo();
    void busyLockIsFree();
    void ndiQuestionLog_data();
    void ndiQuestionLog();

private:
    SimCamera &camera(const char *model) { return *cameras.at(QString::fromLatin1(model)); }

    std::map<QString, std::unique_ptr<SimCamera>> cameras;
};

void TestCgiUtil::initTestCase()
{
    int index = 1;
    for (const char *model : {storksModel, webuiModel, cgiBinModel, noFamilyModel}) {
        auto cam = CgiTestHarness::startCamera(QString::fromLatin1(model), index++);
        QVERIFY(cam);
        cameras[QString::fromLatin1(model)] = std::move(cam);
    }
}

void TestCgiUtil::cleanupTestCase()
{
    cameras.clear();
}

void TestCgiUtil::init()
{
    for (auto &entry : cameras) {
        entry.second->http()->clearFaults();
        entry.second->http()->clearRequests();
    }
    mainPageActive = true;
}

void TestCgiUtil::cleanup()
{
    mainPageActive = false;
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
}

void TestCgiUtil::resultSignals_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("password"); // what the device record says
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("networkError");
    QTest::addColumn<int>("authState"); // -1: not looked at
    QTest::addColumn<QString>("event"); // camera counter that must have risen by one

    const QString right = QStringLiteral("admin");
    const QString wrong = QStringLiteral("wrong");
    const QStringList info{QStringLiteral("getDeviceInfo")};
    const QStringList auth{QStringLiteral("getAuthorizationStatus")};
    QTest::newRow("storks device info") << storksModel << 0 << right << info << 0 << -1 << "";
    QTest::newRow("webui device info") << webuiModel << 0 << right << info << 0 << -1 << "";
    QTest::newRow("cgi-bin device info") << cgiBinModel << 0 << right << info << 0 << -1 << "";
    QTest::newRow("device info, wrong password")
        << storksModel << 0 << wrong
        << QStringList{QStringLiteral("replyDeviceInfoError"), QStringLiteral("getAuthorizationStatus")}
        << 204 << int(DEVICE_AUTH_FAIL) << "";
    QTest::newRow("storks auth right")
        << storksModel << 4 << right << auth << 0 << int(DEVICE_AUTH_SUCCESS) << "";
    QTest::newRow("webui auth right")
        << webuiModel << 4 << right << auth << 0 << int(DEVICE_AUTH_SUCCESS) << "";
    QTest::newRow("cgi-bin auth right")
        << cgiBinModel << 4 << right << auth << 0 << int(DEVICE_AUTH_SUCCESS) << "";
    QTest::newRow("storks auth wrong")
        << storksModel << 4 << wrong << auth << 204 << int(DEVICE_AUTH_FAIL) << "";
    QTest::newRow("cgi-bin auth wrong")
        << cgiBinModel << 4 << wrong << auth << 204 << int(DEVICE_AUTH_FAIL) << "";
    QTest::newRow("stream mode") << cgiBinModel << 7 << right
                                 << QStringList{QStringLiteral("replyStreamStatus")} << 0 << -1 << "";
    QTest::newRow("ndi group") << cgiBinModel << 12 << right << QStringList{QStringLiteral("replyNDIInfo")}
                               << 0 << -1 << "";
    QTest::newRow("frame rate") << storksModel << 13 << right
                                << QStringList{QStringLiteral("replyFrameRateInfo")} << 0 << -1 << "";
    QTest::newRow("reboot") << webuiModel << 5 << right << QStringList{QStringLiteral("getRebootResult")} << 0
                            << -1 << "reboots";
    QTest::newRow("factory reset") << cgiBinModel << 2 << right
                                   << QStringList{QStringLiteral("getFactoryResetResult")} << 0 << -1
                                   << "factoryResets";
    // A failed stream-mode query raises nothing.
    QTest::newRow("stream mode, wrong password")
        << cgiBinModel << 7 << wrong << QStringList() << 204 << -1 << "";
}

void TestCgiUtil::resultSignals()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(QString, password);
    QFETCH(QStringList, expected);
    QFETCH(int, networkError);
    QFETCH(int, authState);
    QFETCH(QString, event);

    SimCamera &cam = camera(qPrintable(model));
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    device.password = password;
    device.ndiGroupName = QStringLiteral("before");
    device.frameRate = -1;
    device.authStatus = 0;
    const int eventsBefore = eventCount(cam.events(), event);
    const CameraConfig config = cam.config();

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequest(CGI_FUNCTION_TYPE(kind), device, false);
    QVERIFY(cam.http()->waitForRequestCount(1, 10000));

    if (expected.isEmpty()) {
        // Nothing may come; a later request of another kind proves the first is done.
        util->sendCgiRequest(CGI_REBOOT, CgiTestHarness::deviceFor(cam), false);
        QVERIFY(recorder.waitFor(QStringLiteral("getRebootResult"), 1));
        QCOMPARE(recorder.resultCount(), 1);
        return;
    }
    QVERIFY(recorder.waitForResults(expected.size()));
    QTest::qWait(100);
    const QList<Emission> got = recorder.all();
    QCOMPARE(got.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(got[i].signal, expected[i]);
        QCOMPARE(got[i].device.did, device.did);
    }
    const Emission &first = got.first();
    if (first.signal == QLatin1String("getRebootResult"))
        QCOMPARE(first.value, networkError);
    if (first.signal == QLatin1String("getFactoryResetResult"))
        QCOMPARE(first.error.networkError, networkError);
    if (first.signal == QLatin1String("getDeviceInfo")) {
        QCOMPARE(first.device.cameraMAC, config.mac);
        QCOMPARE(first.device.firmwareVer, config.firmware);
    }
    if (first.signal == QLatin1String("replyNDIInfo"))
        QCOMPARE(first.device.ndiGroupName, config.ndiGroup);
    if (first.signal == QLatin1String("replyFrameRateInfo"))
        QCOMPARE(first.device.frameRate, config.frameRate);
    if (first.signal == QLatin1String("replyStreamStatus"))
        QVERIFY(first.device.streamStatus != 0);
    if (authState >= 0) {
        const PTZDevice &authDevice = got.last().device;
        QCOMPARE(got.last().signal, QStringLiteral("getAuthorizationStatus"));
        QCOMPARE(authDevice.getAuthStatus(), authState);
        QCOMPARE(authDevice.getAuthErrorCode(), 0);
    }
    if (!event.isEmpty())
        QCOMPARE(eventCount(cam.events(), event), eventsBefore + 1);
}

void TestCgiUtil::firmwareOperations_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("event");
    QTest::newRow("update mode") << storksModel << "preOff"
                                 << "replyPtzPreOffResult"
                                 << "ledUpdates";
    QTest::newRow("enable ISP") << cgiBinModel << "isp"
                                << "replyEnableISP"
                                << "ispEnables";
}

void TestCgiUtil::firmwareOperations()
{
    QFETCH(QString, model);
    QFETCH(QString, operation);
    QFETCH(QString, signal);
    QFETCH(QString, event);
    SimCamera &cam = camera(qPrintable(model));
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    const int before = eventCount(cam.events(), event);

    FrontEnd util;
    Recorder recorder(util.get());
    const qint64 linkId =
        operation == QLatin1String("isp") ? util->sendEnableISP(device) : util->sendPTZUpdatePreOff(device);
    QVERIFY(linkId > 0);
    QVERIFY(recorder.waitFor(signal, 1));
    const Emission result = recorder.named(signal).first();
    QCOMPARE(result.linkId, linkId);
    QCOMPARE(result.error.networkError, 0);
    QCOMPARE(result.error.httpStatusCode, 200);
    QCOMPARE(eventCount(cam.events(), event), before + 1);
    // The finished item leaves the front end within a few clean-up passes.
    QTRY_COMPARE(util->registeredCount(), 0);
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
    QCOMPARE(recorder.resultCount(), 1);
}

void TestCgiUtil::firmwareUploadWithProgress()
{
    SimCamera &cam = camera(storksModel);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray image(3 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((uint(i) * 7919u) >> 3);
    const QString path = dir.filePath(QStringLiteral("fw.bin"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    const int uploadsBefore = cam.events().uploads.size();

    FrontEnd util;
    Recorder recorder(util.get());
    const qint64 linkId = util->sendUploadFirmwareFile(CgiTestHarness::deviceFor(cam), path);
    QVERIFY(linkId > 0);
    QVERIFY(recorder.waitFor(QStringLiteral("replyFirmwareUploadResult"), 1, 30000));
    const Emission result = recorder.named(QStringLiteral("replyFirmwareUploadResult")).first();
    QCOMPARE(result.linkId, linkId);
    QCOMPARE(result.error.networkError, 0);

    const QList<Emission> progress = recorder.named(QStringLiteral("popUploadProgressValue"));
    QVERIFY(!progress.isEmpty());
    int last = -1;
    for (const Emission &p : progress) {
        QCOMPARE(p.linkId, linkId);
        QVERIFY(p.value >= last);
        last = p.value;
    }
    QCOMPARE(last, 100);
    const CameraEvents events = cam.events();
    QCOMPARE(events.uploads.size(), uploadsBefore + 1);
    QCOMPARE(events.uploads.last().target, QStringLiteral("/system/"));
    QCOMPARE(events.uploads.last().sha256, sha256Hex(image));
}

void TestCgiUtil::audioClip()
{
    SimCamera &cam = camera(cgiBinModel);
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    const CameraEvents before = cam.events();
    QByteArray clip(48000, Qt::Uninitialized);
    for (int i = 0; i < clip.size(); ++i)
        clip[i] = char(i % 251);

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequest(CGI_START_RECORDING_DATA, device, false);
    QTRY_COMPARE_WITH_TIMEOUT(cam.events().recordingStarts, before.recordingStarts + 1, 10000);
    util->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, device, clip.constData(), clip.size(), false);
    // The bytes were copied: changing them now changes nothing at the camera.
    clip[0] = char(0x55);
    QTRY_COMPARE_WITH_TIMEOUT(cam.events().uploads.size(), before.uploads.size() + 1, 10000);
    util->sendCgiRequest(CGI_STOP_RECORDING_DATA, device, false);
    QTRY_COMPARE_WITH_TIMEOUT(cam.events().recordingStops, before.recordingStops + 1, 10000);

    const CameraEvents::Upload upload = cam.events().uploads.last();
    QCOMPARE(upload.target, QStringLiteral("/uploadwav/"));
    QByteArray sent = clip;
    sent[0] = char(0);
    QCOMPARE(upload.sha256, sha256Hex(sent));
    // Audio raises no result; the three items are deleted once done.
    QTRY_COMPARE(util->registeredCount(), 0);
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
    QCOMPARE(recorder.resultCount(), 0);
}

void TestCgiUtil::audioReachesTheCameraInOrder_data()
{
    QTest::addColumn<QString>("lateAnswer"); // what the camera answers a second late ("": nothing)
    QTest::addColumn<int>("files");
    QTest::newRow("start answered late") << QStringLiteral("/cgi-bin?OnePush=_") << 4;
    QTest::newRow("first file answered late") << QStringLiteral("/uploadwav/") << 4;
    QTest::newRow("many files at once") << QString() << 24;
}

void TestCgiUtil::audioReachesTheCameraInOrder()
{
    // Each request of the microphone audio goes on a thread of its own. The
    // camera must still take the start first, the files in the order they
    // were captured and the stop last: a later request waits for the answer
    // to the one before it.
    QFETCH(QString, lateAnswer);
    QFETCH(int, files);
    SimCamera &cam = camera(cgiBinModel);
    cam.http()->setMaxRecorded(0);
    if (!lateAnswer.isEmpty()) {
        HttpFault late = HttpFault::delay(lateAnswer, 1000);
        late.times = 1;
        cam.http()->addFault(late);
    }
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    const CameraEvents before = cam.events();
    const QList<QByteArray> clips = numberedClips(files);

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequest(CGI_START_RECORDING_DATA, device, false);
    for (const QByteArray &clip : clips)
        util->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, device, clip.constData(), clip.size(), false);
    util->sendCgiRequest(CGI_STOP_RECORDING_DATA, device, false);

    QTRY_COMPARE_WITH_TIMEOUT(cam.events().recordingStops, before.recordingStops + 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(cam.http()->requestLog().size(), files + 2, 20000);
    QCOMPARE(cam.events().uploads.size(), before.uploads.size() + files);
    QCOMPARE(audioExchanges(cam, before.uploads.size()), startClipsStop(clips));
    // On the wire each request is what it always was.
    const QList<HttpRequest> requests = cam.http()->requests();
    QCOMPARE(requests.first().rawTarget, QByteArray("/cgi-bin?OnePush=_"));
    QCOMPARE(requests.last().rawTarget, QByteArray("/cgi-bin?OnePush=?"));
    for (int n = 1; n <= files; ++n) {
        QCOMPARE(requests[n].method, QByteArray("POST"));
        QCOMPARE(requests[n].rawTarget, QByteArray("/uploadwav/"));
        QCOMPARE(requests[n].parts.size(), 1);
        QCOMPARE(requests[n].parts.first().body, clips[n - 1]);
    }
    QTRY_COMPARE(util->registeredCount(), 0);
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
    QCOMPARE(recorder.resultCount(), 0);
}

void TestCgiUtil::audioOrderIsKeptPerCamera()
{
    // Camera A never answers its first file; camera B's audio goes on
    // meanwhile. A's other files wait until that file times out, then go in
    // their order, and A's stop comes last.
    SimCamera &camA = camera(cgiBinModel);
    auto camB = CgiTestHarness::startCamera(QString::fromLatin1(ModelFamilies::families[6].models[0]), 6);
    QVERIFY(camB);
    HttpFault silent = HttpFault::noAnswer(QStringLiteral("/uploadwav/"));
    silent.times = 1;
    camA.http()->addFault(silent);
    const PTZDevice deviceA = CgiTestHarness::deviceFor(camA);
    const PTZDevice deviceB = CgiTestHarness::deviceFor(*camB);
    const int stopsA = camA.events().recordingStops;
    const int uploadsA = camA.events().uploads.size();
    const QList<QByteArray> clipsA = numberedClips(3);
    const QList<QByteArray> clipsB = numberedClips(3, 5000);

    CgiUtil::Timing timing = fastTiming();
    // Long enough for all of B's exchanges on a loaded machine.
    timing.itemRequestTimeoutMs = 8000;
    timing.itemResponseAfterUploadTimeoutMs = 8000;
    FrontEnd util(timing);
    for (const PTZDevice &device : {deviceA, deviceB})
        util->sendCgiRequest(CGI_START_RECORDING_DATA, device, false);
    for (int n = 0; n < 3; ++n) {
        util->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, deviceA, clipsA[n].constData(),
                                     clipsA[n].size(), false);
        util->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, deviceB, clipsB[n].constData(),
                                     clipsB[n].size(), false);
    }
    for (const PTZDevice &device : {deviceA, deviceB})
        util->sendCgiRequest(CGI_STOP_RECORDING_DATA, device, false);

    // The camera counts the stop as it handles it, and logs each exchange
    // only once its answer is written: wait for the log itself.
    QTRY_COMPARE_WITH_TIMEOUT(audioExchanges(*camB, 0), startClipsStop(clipsB), 20000);
    QCOMPARE(camB->events().recordingStops, 1);
    // A is still waiting for the answer to its first file.
    QCOMPARE(camA.http()->requestCount(), 2);
    QCOMPARE(camA.events().recordingStops, stopsA);

    QStringList expectedA = startClipsStop(clipsA);
    expectedA.removeAt(1); // the first file was read but never answered
    QTRY_COMPARE_WITH_TIMEOUT(audioExchanges(camA, uploadsA), expectedA, 20000);
    QCOMPARE(camA.events().recordingStops, stopsA + 1);
    QCOMPARE(camA.http()->requests().at(1).parts.first().body, clipsA[0]);
    QTRY_COMPARE(util->registeredCount(), 0);
}

void TestCgiUtil::gateDropsOrdinaryRequests()
{
    SimCamera &cam = camera(cgiBinModel);
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    const CameraEvents before = cam.events();

    FrontEnd util;
    Recorder recorder(util.get());
    mainPageActive = false;
    util->sendCgiRequest(CGI_REBOOT, device, false);
    util->sendCgiRequest(CGI_START_RECORDING_DATA, device, false);
    const char byte = 1;
    util->sendCgiRequestWithData(CGI_SEND_RECORDING_DATA, device, &byte, 1, false);
    util->sendGetDeviceInfo(device, false);
    util->sendGetDeviceInfoList(DeviceList{device});
    QCOMPARE(util->registeredCount(), 0);
    // The firmware operations still run.
    const qint64 isp = util->sendEnableISP(device);
    QVERIFY(isp > 0);
    QVERIFY(recorder.waitFor(QStringLiteral("replyEnableISP"), 1));

    // After log-in a request goes out; the sender works in order, so anything
    // queued before it would have reached the camera first.
    mainPageActive = true;
    util->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
    QVERIFY(recorder.waitFor(QStringLiteral("replyFrameRateInfo"), 1));
    const QList<HttpRequest> requests = cam.http()->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].query, QStringLiteral("Set=web_fw_update,3,1"));
    QCOMPARE(requests[1].query, QStringLiteral("Get=vdo_net_stm_fr,3"));
    const CameraEvents after = cam.events();
    QCOMPARE(after.reboots, before.reboots);
    QCOMPARE(after.recordingStarts, before.recordingStarts);
    QCOMPARE(after.uploads.size(), before.uploads.size());
    QCOMPARE(recorder.resultCount(), 2);
}

void TestCgiUtil::gateHoldsTheCleanUp()
{
    SimCamera &cam = camera(cgiBinModel);
    FrontEnd util;
    Recorder recorder(util.get());
    mainPageActive = false;
    util->sendEnableISP(CgiTestHarness::deviceFor(cam));
    QVERIFY(recorder.waitFor(QStringLiteral("replyEnableISP"), 1));
    // Many clean-up periods pass: the finished item stays registered.
    QTest::qWait(20 * util->timing().cleanupIntervalMs);
    QCOMPARE(util->registeredCount(), 1);
    QCOMPARE(util->pendingDeletionCount(), 0);
    mainPageActive = true;
    QTRY_COMPARE(util->registeredCount(), 0);
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
}

void TestCgiUtil::ipConflictRefusal()
{
    SimCamera &cam = camera(storksModel);
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    TestLogCapture logs;

    FrontEnd util;
    Recorder recorder(util.get());
    // A log-in probe on the per-request road that the camera never answers.
    cam.http()->addFault(HttpFault::noAnswer(QStringLiteral("/")));
    const char byte = 0;
    util->sendCgiRequestWithData(CGI_AUTHENTICATION_QUERY, device, &byte, 1, false);
    const QString authKey = QStringLiteral("%1[4]").arg(device.did);
    QCOMPARE(util->registeredCount(authKey), 1);
    QVERIFY(cam.http()->waitForRequestCount(1, 10000));
    cam.http()->clearFaults();
    cam.http()->clearRequests();

    device.isIPConflict = true;
    util->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    // The refusal retires the waiting probe: it reports a cancelled result.
    QCOMPARE(util->registeredCount(authKey), 0);
    QVERIFY(recorder.waitFor(QStringLiteral("getAuthorizationStatus"), 1));
    const Emission cancelled = recorder.named(QStringLiteral("getAuthorizationStatus")).first();
    QCOMPARE(cancelled.device.getAuthStatus(), int(DEVICE_AUTH_UNKNOW));
    QCOMPARE(cancelled.device.getAuthErrorCode(), int(QNetworkReply::OperationCanceledError));

    QCOMPARE(util->sendEnableISP(device), qint64(-1));
    QCOMPARE(util->sendPTZUpdatePreOff(device), qint64(-1));
    QCOMPARE(util->sendUploadFirmwareFile(device, QStringLiteral("/nonexistent")), qint64(-1));
    util->sendCgiRequest(CGI_REBOOT, device, false);
    QCOMPARE(util->registeredCount(), 0);
    // Device information is still asked for.
    util->sendCgiRequest(CGI_DEVICE_INFO, device, false);
    QVERIFY(recorder.waitFor(QStringLiteral("getDeviceInfo"), 1));
    QCOMPARE(cam.http()->requestCount(), 1);
    QCOMPARE(cam.http()->lastRequest().query, QStringLiteral("cmd=get_sys_stat"));
    QCOMPARE(recorder.resultCount(), 2);
    QVERIFY(logs.matching(QStringLiteral("[CgiUtil::isIPConflictBanFunction]isIPConflict,did=[%1]Ip=[%2]")
                              .arg(device.did)
                              .arg(device.cameraIP))
                .size() >= 5);
    QTRY_COMPARE(CgiUtil::livePerRequestItems(), 0);
}

void TestCgiUtil::pollOfUnknownDialectSendsThreeProbes()
{
    SimCamera &unknown = camera(noFamilyModel);
    SimCamera &off = camera(storksModel);
    PTZDevice device = CgiTestHarness::deviceFor(unknown);
    device.cameraModel = QString::fromLatin1(cgiBinModel); // known, but not checked
    device.isCheckedModel = 3;
    device.status = 2;
    PTZDevice powerOff = CgiTestHarness::deviceFor(off);
    powerOff.status = 0;
    TestLogCapture logs;

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendGetDeviceInfoList(DeviceList{powerOff, device});
    QVERIFY(recorder.waitForResults(3));
    QTest::qWait(100);
    QCOMPARE(recorder.resultCount(), 3);

    const QList<HttpRequest> requests = unknown.http()->requests();
    // One probe per dialect; they travel side by side, so arrival order is free.
    QStringList paths;
    for (const HttpRequest &request : requests)
        paths << request.path;
    paths.sort();
    QCOMPARE(paths,
             (QStringList{QStringLiteral("/cgi-bin"), QStringLiteral("/storks/"), QStringLiteral("/webui")}));
    QCOMPARE(off.http()->requestCount(), 0);
    // The camera speaks one of the three: one answer, two failures.
    const QList<Emission> answered = recorder.named(QStringLiteral("getDeviceInfo"));
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().device.cameraModel, QString::fromLatin1(noFamilyModel));
    QCOMPARE(answered.first().device.cameraMAC, unknown.config().mac);
    QCOMPARE(recorder.named(QStringLiteral("replyDeviceInfoError")).size(), 2);
    QCOMPARE(
        logs.matching(QStringLiteral("Unknown CGI Model Type of device, send 3 type CGI for getting device "
                                     "Info.did=[%1] IP=[%2] ")
                          .arg(device.did)
                          .arg(device.cameraIP))
            .size(),
        1);

    // Asked directly for a model of no family, the front end probes all three
    // too, as a poll: the failing probes are logged at the poll's level.
    const QString failure = QStringLiteral("[CgiReciverHandler::getNetDataError] error = ");
    recorder.clear();
    logs.clear();
    unknown.http()->clearRequests();
    util->sendGetDeviceInfo(CgiTestHarness::deviceFor(unknown), false);
    QVERIFY(recorder.waitForResults(3));
    QCOMPARE(unknown.http()->requestCount(), 3);
    QCOMPARE(recorder.named(QStringLiteral("getDeviceInfo")).size(), 1);
    QCOMPARE(logs.matching(failure).size(), 2);
    QCOMPARE(logs.levelOf(failure), 7);
    // The same failure of an operator's request is logged higher.
    PTZDevice asked = CgiTestHarness::deviceFor(unknown);
    asked.cameraModel = QString::fromLatin1(storksModel);
    logs.clear();
    util->sendGetDeviceInfo(asked, false);
    QVERIFY(recorder.waitForResults(4));
    QCOMPARE(logs.levelOf(failure), 4);
}

void TestCgiUtil::authorizationOfUnknownModelAsksDeviceInfo_data()
{
    QTest::addColumn<QString>("model"); // as the record holds it
    QTest::newRow("not known yet") << "";
    QTest::newRow("of no family") << "BX-Z990";
}

// A camera added before its model is known has no dialect to be asked its
// authorization in. No request is refused on its behalf (that refusal read as
// the camera's answer, "authorization unknown" with 403): its device
// information is asked in every dialect, and its answer names the model.
void TestCgiUtil::authorizationOfUnknownModelAsksDeviceInfo()
{
    QFETCH(QString, model);
    SimCamera &cam = camera(cgiBinModel);
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    device.cameraModel = model;
    device.cameraMAC.clear();
    device.status = 0; // not known to be on yet: the request goes all the same

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, false);
    QVERIFY(recorder.waitForResults(3));
    const QList<Emission> answered = recorder.named(QStringLiteral("getDeviceInfo"));
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().device.cameraModel, QString::fromLatin1(cgiBinModel));
    QCOMPARE(answered.first().device.cameraMAC, cam.config().mac);
    QCOMPARE(recorder.named(QStringLiteral("replyDeviceInfoError")).size(), 2);
    QCOMPARE(recorder.named(QStringLiteral("getAuthorizationStatus")).size(), 0);
    QStringList paths;
    for (const HttpRequest &request : cam.http()->requests())
        paths << request.path + QLatin1Char('?') + request.query.section(QStringLiteral("&_="), 0, 0);
    paths.sort();
    QCOMPARE(paths,
             (QStringList{QStringLiteral("/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version"),
                          QStringLiteral("/storks/?cmd=get_sys_stat"),
                          QStringLiteral("/webui?GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_"
                                         "version,3,1&net_mac,3,1")}));

    // With the model known, the query itself goes out and is answered.
    recorder.clear();
    cam.http()->clearRequests();
    util->sendCgiRequest(CGI_AUTHENTICATION_QUERY, answered.first().device, false);
    QVERIFY(recorder.waitFor(QStringLiteral("getAuthorizationStatus"), 1));
    QCOMPARE(recorder.all().first().device.getAuthStatus(), int(DEVICE_AUTH_SUCCESS));
    QCOMPARE(cam.http()->requestCount(), 1);
    QCOMPARE(cam.http()->lastRequest().rawTarget, QByteArray("/cgi-bin"));
}

void TestCgiUtil::pollChoosesDialectFromCheckedModel()
{
    SimCamera &webui = camera(webuiModel);
    PTZDevice device = CgiTestHarness::deviceFor(webui);
    device.cameraModel = QString::fromLatin1(storksModel); // stored model says storks
    device.isCheckedModel = 1;                             // checked: webui

    FrontEnd util;
    Recorder recorder(util.get());
    util->sendGetDeviceInfoList(DeviceList{device});
    QVERIFY(recorder.waitFor(QStringLiteral("getDeviceInfo"), 1));
    QCOMPARE(webui.http()->requestCount(), 1);
    QCOMPARE(webui.http()->lastRequest().path, QStringLiteral("/webui"));
    QCOMPARE(recorder.named(QStringLiteral("getDeviceInfo")).first().device.cameraModel,
             QString::fromLatin1(webuiModel));
}

void TestCgiUtil::busyLockIsFree()
{
    FrontEnd util;
    QCOMPARE(util->isExistMutexLocked(), false);
}

// The NDI question is asked of every camera at each refresh. Storks and webui
// cameras answer it with their stream settings by design: one informational
// line per camera, never an error. An answer that cannot be read stays an
// error each time. Every line is one line: the body's line ends do not
// reach the log.
void TestCgiUtil::ndiQuestionLog_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("garbled"); // the camera answers with unreadable bytes
    QTest::addColumn<int>("noted");    // informational lines expected for the camera
    QTest::addColumn<int>("errors");   // "replyNDIInfo Error" lines expected
    QTest::addColumn<int>("answers");  // replyNDIInfo signals expected
    // The logged reply, exactly (%1 the camera's stream value, %2 its frame rate).
    QTest::addColumn<QString>("reply");
    QTest::newRow("storks") << storksModel << false << 1 << 0 << 0
                            << "enc_stream_switch:%1;fps:%2;enc_codec:h264;";
    QTest::newRow("webui") << webuiModel << false << 1 << 0 << 0 << "vdo_enc_stm=%1,h264";
    QTest::newRow("cgi-bin") << cgiBinModel << false << 0 << 0 << 3 << "";
    QTest::newRow("cgi-bin, unreadable answer") << cgiBinModel << true << 0 << 3 << 0 << "";
}

void TestCgiUtil::ndiQuestionLog()
{
    QFETCH(QString, model);
    QFETCH(bool, garbled);
    QFETCH(int, noted);
    QFETCH(int, errors);
    QFETCH(int, answers);
    QFETCH(QString, reply);
    NDIInfoReplyLog::forgetNotedCameras();
    SimCamera &cam = camera(qPrintable(model));
    if (garbled) {
        HttpFault fault = HttpFault::garbage(QStringLiteral("/cgi-bin?GetString=ndi_camera_id&ndi_group"));
        fault.prefix = true;
        cam.http()->addFault(fault);
    }
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    TestLogCapture capture;
    FrontEnd util;
    Recorder recorder(util.get());
    // Three refreshes, each waited for to its end (the result line of the
    // receiver), so a line logged late cannot be missed.
    const QString resultLine = QStringLiteral("replyCgiResult linkId");
    for (int ask = 1; ask <= 3; ++ask) {
        util->sendCgiRequest(CGI_GET_NDI_INFO, device, true);
        QTRY_COMPARE_WITH_TIMEOUT(capture.matching(resultLine).size(), ask, 10000);
    }
    QCOMPARE(cam.http()->requestCount(), 3);
    const QString address = QStringLiteral("IP[%1]").arg(device.cameraIP);
    const QStringList notes =
        capture.matching(QStringLiteral("answers the NDI question with its stream settings"));
    QCOMPARE(notes.size(), noted);
    const QStringList errorLines = capture.matching(QStringLiteral("replyNDIInfo Error :") + address);
    QCOMPARE(errorLines.size(), errors);
    if (answers > 0)
        QVERIFY(recorder.waitFor(QStringLiteral("replyNDIInfo"), answers));
    QCOMPARE(recorder.named(QStringLiteral("replyNDIInfo")).size(), answers);
    for (const TestLogCapture::Line &line : capture.lines()) {
        if (line.text.contains(QLatin1String("replyNDIInfo"))) {
            QVERIFY2(!line.text.contains(QLatin1Char('\r')) && !line.text.contains(QLatin1Char('\n')),
                     qPrintable(line.text));
            QCOMPARE(line.level, errors > 0 ? 2 : 4);
        }
    }
    if (noted > 0) {
        QVERIFY2(notes.first().contains(address), qPrintable(notes.first()));
        QString body = reply.arg(cam.config().streamValue);
        if (body.contains(QLatin1String("%2")))
            body = body.arg(cam.config().frameRate);
        QVERIFY2(notes.first().endsWith(QStringLiteral("reply [%1]").arg(body)), qPrintable(notes.first()));
    }
}

QTEST_GUILESS_MAIN(TestCgiUtil)
#include "tst_cgiutil.moc"
