// The sender thread and the receiver against simulated cameras of every
// dialect: what each camera received (method, path, query, authorization) and
// the result of every request kind; credentials, HTTP faults, garbage answers,
// a camera that never answers, and network renewals with requests in flight.
#include "CameraHttpServer.h"
#include "CgiTestHarness.h"
#include "HttpDouble.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QRegularExpression>
#include <SanitizedSlowdown.h>

#include <QtTest>

#include <map>
#include <memory>

namespace {

// These strings are the keys of the cameras map, and the data tables pass them on as model names.
// A spelling used in a row but not started in initTestCase makes camera() throw.
const char *const storksModel = "BX-K100"; // family 0
const char *const webuiModel = "BX-O300";  // family 1
const char *const cgiBinModel = "BX-H400"; // family 2
const char *const falconModel = "BX-F500"; // family 3: bare-address log-in probe
const char *const noFamilyModel = "BX-Z990";

// Builds the Authorization header the sender is expected to produce: account, colon and password
// as local 8-bit text, then base64. Account "a" with password "b" gives "Basic YTpi".
QByteArray basic(const QString &account, const QString &password)
{
    return "Basic " + (account + QLatin1Char(':') + password).toLocal8Bit().toBase64();
}

// Waits until the camera has recorded n requests, running events meanwhile.
bool waitForRequests(SimCamera &camera, int n, int timeoutMs = 5000)
{
    // n is the total since the last clearRequests(), not the number still to come: a test that has
    // seen one request waits for 2 to see the next.
    return camera.http()->waitForRequestCount(n, timeoutMs);
}

} // namespace

// QtTest runs the private slots: initTestCase once, then init before each test function and again
// before each data row, and cleanupTestCase at the end. A slot named x_data fills the rows that x
// fetches. The simulated cameras live through the whole run, while each test builds its own
// harness and so its own sender and receiver.
class TestCgiSender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void requestTable_data();
    void requestTable();
    void wrongCredentials_data();
    void wrongCredentials();
    void webuiLoginRefusedByText();
    void httpFaults_data();
    void httpFaults();
    void passwordNeverLogged();
    void queuedBeforeRunSentInOrder();
    void perRequestKindIsNotSent();
    void refusalLoggedAtPollLevel();
    void cameraThatNeverAnswersIsSwept();
    void sweepDropsOnlyStaleRecords();
    void redirectIsNotFollowed();
    void oversizedAnswerIsCutOff_data();
    void oversizedAnswerIsCutOff();
    void renewalSettlesRunningRequests_data();
    void renewalSettlesRunningRequests();
    void renewalCutsOffRequestsPastStaleAge_data();
    void renewalCutsOffRequestsPastStaleAge();
    void manyRenewalsEveryRequestOneResult();

private:
    // at() throws for a model that was not started. operator[] would insert an empty pointer
    // instead, and the dereference here would then crash.
    SimCamera &camera(const char *model) { return *cameras.at(model); }

    // Owns the cameras from initTestCase to cleanupTestCase. The references handed out by camera()
    // stay valid in between, because each camera sits behind its own pointer.
    std::map<QString, std::unique_ptr<SimCamera>> cameras;
};

void TestCgiSender::initTestCase()
{
    // The order of this list matters: the camera's number shows up in the addresses the tables
    // expect. The storks camera is started as 1 and reports mac 02:00:00:00:00:01, webui as 2 ends
    // in 02, cgi-bin as 3 ends in 03. A new model belongs at the end.
    int index = 1;
    for (const char *model : {storksModel, webuiModel, cgiBinModel, falconModel, noFamilyModel}) {
        auto cam = CgiTestHarness::startCamera(QString::fromLatin1(model), index++);
        // A failing QVERIFY returns from the slot, so a null camera never gets into the map.
        QVERIFY(cam);
        cameras[QString::fromLatin1(model)] = std::move(cam);
    }
}

void TestCgiSender::cleanupTestCase()
{
    cameras.clear();
}

void TestCgiSender::init()
{
    // The tests compare request counts with exact numbers, which holds only if every row starts
    // from an empty record and without faults left by the row before. Configuration and event
    // counters are not reset here, so a test that changes the configuration has to put it back,
    // and event counts are compared with a snapshot.
    for (auto &entry : cameras) {
        entry.second->http()->clearFaults();
        entry.second->http()->clearRequests();
    }
}

void TestCgiSender::requestTable_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("method"); // empty: nothing may be sent
    // A regular expression, so a literal question mark is escaped, and \d+ stands for the number
    // at the end of some queries that differs from one request to the next.
    QTest::addColumn<QString>("target"); // pattern of the raw request target
    QTest::addColumn<bool>("withAuth");
    // Numbers of QNetworkReply::NetworkError, not HTTP statuses: 0 is success, 299 is
    // UnknownContentError and 403 is ServiceUnavailableError.
    QTest::addColumn<int>("networkError");
    // Several pairs are separated by semicolons. "ndi=before" means the reply must leave the
    // preset value alone, and an empty string checks no field.
    QTest::addColumn<QString>("expect"); // field=value of the result's device

    // storks
    QTest::newRow("storks device info")
        << storksModel << int(CGI_DEVICE_INFO) << "GET"
        << "/storks/\\?cmd=get_sys_stat" << true << 0 << "mac=02:00:00:00:00:01;model=BX-K100;fw=1.0.0";
    // The only POST of the table. Its parameters still travel in the query, and requestTable
    // checks that the body is empty.
    QTest::newRow("storks factory reset") << storksModel << int(CGI_FACTORY_RESET) << "POST"
                                          << "/storks/\\?cmd=set_factory_default" << true << 0 << "";
    QTest::newRow("storks auth") << storksModel << int(CGI_AUTHENTICATION_QUERY) << "GET"
                                 << "/" << true << 0 << "";
    QTest::newRow("storks reboot") << storksModel << int(CGI_REBOOT) << "GET"
                                   << "/storks/\\?cmd=sys_reboot" << true << 0 << "";
    QTest::newRow("storks stream") << storksModel << int(CGI_GET_STREAM_MODE) << "GET"
                                   << "/storks/\\?cmd=get_av_cfg" << true << 0 << "stream=1";
    // The question goes out and the camera answers it with status 200, but the answer holds
    // nothing about NDI: the result is 299 and the group name stays as it was.
    QTest::newRow("storks ndi refused") << storksModel << int(CGI_GET_NDI_INFO) << "GET"
                                        << "/storks/\\?cmd=get_av_cfg" << true << 299 << "ndi=before";
    QTest::newRow("storks frame rate") << storksModel << int(CGI_GET_FRAME_RATE) << "GET"
                                       << "/storks/\\?cmd=get_av_cfg" << true << 0 << "fps=30";
    // webui
    QTest::newRow("webui device info")
        << webuiModel << int(CGI_DEVICE_INFO) << "GET"
        << "/webui\\?GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_version,3,1&net_mac,3,1&_=\\d+" << false
        << 0 << "mac=02:00:00:00:00:02;model=BX-O300;fw=1.0.0";
    // In this dialect only the log-in and the reboot carry an Authorization header; the other rows
    // expect none.
    QTest::newRow("webui factory reset") << webuiModel << int(CGI_FACTORY_RESET) << "GET"
                                         << "/webui\\?OnePush=C_DEFAULT&\\d+" << false << 0 << "";
    QTest::newRow("webui auth") << webuiModel << int(CGI_AUTHENTICATION_QUERY) << "GET"
                                << "/webui\\?Authenticate=admin&_=\\d+" << true << 0 << "";
    QTest::newRow("webui reboot") << webuiModel << int(CGI_REBOOT) << "GET"
                                  << "/webui\\?Set=reboot,3,1&1" << true << 0 << "";
    QTest::newRow("webui stream") << webuiModel << int(CGI_GET_STREAM_MODE) << "GET"
                                  << "/webui\\?Get=vdo_enc_stm,3&_=\\d+" << false << 0 << "stream=1";
    QTest::newRow("webui ndi refused") << webuiModel << int(CGI_GET_NDI_INFO) << "GET"
                                       << "/webui\\?Get=vdo_enc_stm,3&_=\\d+" << false << 299 << "ndi=before";
    QTest::newRow("webui frame rate") << webuiModel << int(CGI_GET_FRAME_RATE) << "GET"
                                      << "/webui\\?Get=vdo_enc_stm,3&_=\\d+" << false << 0 << "fps=30";
    // cgi-bin
    QTest::newRow("cgi-bin device info")
        << cgiBinModel << int(CGI_DEVICE_INFO) << "GET"
        << "/cgi-bin\\?GetString=sys_name&real_ipv4&net_mac&sys_fw_version&_=\\d+" << true << 0
        << "mac=02:00:00:00:00:03;model=BX-H400;fw=1.0.0";
    QTest::newRow("cgi-bin factory reset") << cgiBinModel << int(CGI_FACTORY_RESET) << "GET"
                                           << "/cgi-bin\\?OnePush=d" << true << 0 << "";
    // The log-in has no query of its own here: the bare path is asked with the credentials in the
    // header, and the status of the answer decides.
    QTest::newRow("cgi-bin auth") << cgiBinModel << int(CGI_AUTHENTICATION_QUERY) << "GET"
                                  << "/cgi-bin" << true << 0 << "";
    QTest::newRow("cgi-bin reboot") << cgiBinModel << int(CGI_REBOOT) << "GET"
                                    << "/cgi-bin\\?OnePush=!" << true << 0 << "";
    QTest::newRow("cgi-bin stream") << cgiBinModel << int(CGI_GET_STREAM_MODE) << "GET"
                                    << "/cgi-bin\\?Get=sys_vdo_mode&_=\\d+" << true << 0 << "stream=1";
    QTest::newRow("cgi-bin ndi") << cgiBinModel << int(CGI_GET_NDI_INFO) << "GET"
                                 << "/cgi-bin\\?GetString=ndi_camera_id&ndi_group&_=\\d+" << true << 0
                                 << "ndi=public";
    QTest::newRow("cgi-bin frame rate") << cgiBinModel << int(CGI_GET_FRAME_RATE) << "GET"
                                        << "/cgi-bin\\?Get=vdo_net_stm_fr,3" << true << 0 << "fps=30";
    QTest::newRow("family 3 auth at the bare address")
        << falconModel << int(CGI_AUTHENTICATION_QUERY) << "GET"
        << "/" << true << 0 << "";
    // Apart from the log-in address, this family is expected to use the same reboot request as the
    // cgi-bin model.
    QTest::newRow("family 3 reboot") << falconModel << int(CGI_REBOOT) << "GET"
                                     << "/cgi-bin\\?OnePush=!" << true << 0 << "";
    // a model of no family: refused (403, nothing sent) or asked at the bare address
    QTest::newRow("unknown device info refused") << noFamilyModel << int(CGI_DEVICE_INFO) << ""
                                                 << "" << false << 403 << "model=BX-Z990";
    QTest::newRow("unknown factory reset refused") << noFamilyModel << int(CGI_FACTORY_RESET) << ""
                                                   << "" << false << 403 << "";
    QTest::newRow("unknown auth refused") << noFamilyModel << int(CGI_AUTHENTICATION_QUERY) << ""
                                          << "" << false << 403 << "";
    QTest::newRow("unknown reboot refused") << noFamilyModel << int(CGI_REBOOT) << ""
                                            << "" << false << 403 << "";
    // Unlike the refused kinds, this one does reach the camera, without credentials, and gets a
    // 200. The answer cannot be read as a stream mode, hence 299.
    QTest::newRow("unknown stream at bare address") << noFamilyModel << int(CGI_GET_STREAM_MODE) << "GET"
                                                    << "/" << false << 299 << "stream=0";
    QTest::newRow("unknown frame rate at bare address") << noFamilyModel << int(CGI_GET_FRAME_RATE) << "GET"
                                                        << "/" << false << 299 << "fps=-1";
}

void TestCgiSender::requestTable()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(bool, withAuth);
    QFETCH(int, networkError);
    QFETCH(QString, expect);

    // The pointer from qPrintable lives until the end of this statement, which is long enough for
    // the lookup in camera().
    SimCamera &cam = camera(qPrintable(model));
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    // Marks the fields, so that a value written by the reply can be told from one left alone.
    device.cameraMAC = QStringLiteral("before");
    device.ndiGroupName = QStringLiteral("before");
    // The counters keep growing over the rows because the cameras are shared, so the checks at the
    // end compare with this snapshot instead of with fixed numbers.
    const CameraEvents eventsBefore = cam.events();

    CgiTestHarness harness;
    harness.start();
    // The link id returned here is the handle of the request: resultFor uses it to find the
    // matching result, whatever order results arrive in.
    const qint64 linkId = harness.request(CGI_FUNCTION_TYPE(kind), device);
    QVERIFY(harness.waitForResults(1));
    const CgiTestHarness::Result result = harness.resultFor(linkId);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.error.networkError, networkError);
    QVERIFY(result.error.hasResult);

    // A refused request still yields a result, with an error text and with -1 in place of an HTTP
    // status, since no answer ever came. The short wait gives a request sent by mistake time to
    // reach the camera before the count is checked.
    if (method.isEmpty()) {
        QCOMPARE(result.error.errorString, QStringLiteral("ServiceUnavailableError"));
        QCOMPARE(result.error.httpStatusCode, -1);
        QTest::qWait(50);
        QCOMPARE(cam.http()->requestCount(), 0);
    } else {
        // Exactly one request also shows that the credentials go out at the first attempt. Sending
        // without them and repeating after a 401 would count two.
        QCOMPARE(cam.http()->requestCount(), 1);
        const HttpRequest request = cam.http()->lastRequest();
        QCOMPARE(QString::fromLatin1(request.method), method);
        // The whole target has to match. Without the anchors the pattern "/" of the bare-address
        // rows would accept any target, "/cgi-bin?OnePush=!" included.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(target));
        QVERIFY2(pattern.match(QString::fromLatin1(request.rawTarget)).hasMatch(),
                 request.rawTarget.constData());
        // Rows without authorization expect an empty header value, so credentials sent where the
        // dialect does not want them fail the row too.
        QCOMPARE(request.header("Authorization"),
                 withAuth ? basic(device.loginAccount, device.password) : QByteArray());
        QCOMPARE(request.header("Host"),
                 QStringLiteral("%1:%2").arg(device.cameraIP, device.port).toLatin1());
        if (method == QLatin1String("POST"))
            QVERIFY(request.body.isEmpty());
        QCOMPARE(result.error.httpStatusCode, 200);
    }

    // The device record as the reply left it.
    for (const QString &pair : expect.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splits at the first equals sign only: "mac=02:00:00:00:00:01" gives the field "mac" and
        // the rest as its value, and a value could itself contain an equals sign.
        const QString field = pair.section(QLatin1Char('='), 0, 0);
        const QString value = pair.section(QLatin1Char('='), 1);
        // A field name missing from this chain ends in QFAIL, so a misspelt row cannot pass
        // unchecked.
        if (field == QLatin1String("mac"))
            QCOMPARE(result.device.cameraMAC, value);
        else if (field == QLatin1String("model"))
            QCOMPARE(result.device.cameraModel, value);
        else if (field == QLatin1String("fw"))
            QCOMPARE(result.device.firmwareVer, value);
        else if (field == QLatin1String("stream"))
            QCOMPARE(result.device.streamStatus, value.toInt());
        else if (field == QLatin1String("ndi"))
            QCOMPARE(result.device.ndiGroupName, value);
        else if (field == QLatin1String("fps"))
            QCOMPARE(result.device.frameRate, value.toInt());
        else
            QFAIL(qPrintable(field));
    }
    // The result alone would not show that the camera acted, so its own counter has to have gone
    // up by exactly one.
    if (kind == CGI_REBOOT && networkError == 0)
        QCOMPARE(cam.events().reboots, eventsBefore.reboots + 1);
    // Checked for refused requests as well: for the model of no family the counter must not move,
    // which is the 0 in the sum.
    if (kind == CGI_FACTORY_RESET)
        QCOMPARE(cam.events().factoryResets, eventsBefore.factoryResets + (networkError == 0 ? 1 : 0));
}

void TestCgiSender::wrongCredentials_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    // The rows are kinds that send an Authorization header. The webui device information is left
    // out because it carries none, so a wrong password would make no difference there.
    QTest::newRow("storks device info") << storksModel << int(CGI_DEVICE_INFO);
    QTest::newRow("cgi-bin device info") << cgiBinModel << int(CGI_DEVICE_INFO);
    QTest::newRow("storks auth") << storksModel << int(CGI_AUTHENTICATION_QUERY);
    QTest::newRow("cgi-bin auth") << cgiBinModel << int(CGI_AUTHENTICATION_QUERY);
    QTest::newRow("webui auth") << webuiModel << int(CGI_AUTHENTICATION_QUERY);
    QTest::newRow("webui reboot") << webuiModel << int(CGI_REBOOT);
}

void TestCgiSender::wrongCredentials()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    SimCamera &cam = camera(qPrintable(model));
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    // Only the record is changed; the camera keeps its own password, so the two disagree.
    device.password = QStringLiteral("wrong");

    CgiTestHarness harness;
    harness.start();
    const qint64 linkId = harness.request(CGI_FUNCTION_TYPE(kind), device);
    QVERIFY(harness.waitForResults(1));
    const CgiTestHarness::Result result = harness.resultFor(linkId);
    // Qt's error number and the HTTP status are separate fields of the result:
    // AuthenticationRequiredError is 204, while the status the camera sent is 401.
    QCOMPARE(result.error.networkError, int(QNetworkReply::AuthenticationRequiredError));
    QCOMPARE(result.error.httpStatusCode, 401);
    // Nothing of the answer reached the record.
    QCOMPARE(result.device.cameraModel, device.cameraModel);
    QCOMPARE(result.device.cameraMAC, device.cameraMAC);
    // Shows that the 401 was the answer to the wrong password and not to a request sent without
    // credentials.
    QCOMPARE(cam.http()->lastRequest().header("Authorization"), basic(device.loginAccount, device.password));
}

void TestCgiSender::webuiLoginRefusedByText()
{
    // A camera that checks only the query password answers 200 with its verdict.
    SimCamera &cam = camera(webuiModel);
    // The camera is shared, so this mode would last into later tests if it were not switched back
    // below.
    cam.update([](CameraConfig &c) { c.authenticateByText = true; });
    PTZDevice device = CgiTestHarness::deviceFor(cam);

    CgiTestHarness harness;
    harness.start();
    const qint64 right = harness.request(CGI_AUTHENTICATION_QUERY, device);
    device.password = QStringLiteral("wrong");
    const qint64 wrong = harness.request(CGI_AUTHENTICATION_QUERY, device);
    QVERIFY(harness.waitForResults(2));
    // Switched back ahead of the comparisons, because a failing QCOMPARE leaves the function at
    // once.
    cam.update([](CameraConfig &c) { c.authenticateByText = false; });

    QCOMPARE(harness.resultFor(right).error.networkError, 0);
    const CgiTestHarness::Result refused = harness.resultFor(wrong);
    // The log-in counts as refused although the HTTP status is 200, so the verdict must have been
    // read from the body. Looking at the status alone would accept the wrong password.
    QCOMPARE(refused.error.networkError, int(QNetworkReply::AuthenticationRequiredError));
    QCOMPARE(refused.error.httpStatusCode, 200);
}

void TestCgiSender::httpFaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status"); // 0: garbage body with 200
    QTest::addColumn<int>("networkError");

    // Stops before the "&_=" part, whose number changes with each request. The fault is matched as
    // a prefix for that reason.
    const QString info = QStringLiteral("/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version");
    QTest::newRow("404") << int(CGI_DEVICE_INFO) << info << 404 << int(QNetworkReply::ContentNotFoundError);
    QTest::newRow("500") << int(CGI_REBOOT) << QStringLiteral("/cgi-bin?OnePush=!") << 500
                         << int(QNetworkReply::InternalServerError);
    QTest::newRow("503") << int(CGI_GET_STREAM_MODE) << QStringLiteral("/cgi-bin?Get=sys_vdo_mode") << 503
                         << int(QNetworkReply::ServiceUnavailableError);
    // Device information that cannot be read ends as ServiceUnavailableError, whereas the other
    // three garbage rows end as UnknownContentError.
    QTest::newRow("garbage device info")
        << int(CGI_DEVICE_INFO) << info << 0 << int(QNetworkReply::ServiceUnavailableError);
    QTest::newRow("garbage stream") << int(CGI_GET_STREAM_MODE) << QStringLiteral("/cgi-bin?Get=sys_vdo_mode")
                                    << 0 << int(QNetworkReply::UnknownContentError);
    QTest::newRow("garbage ndi") << int(CGI_GET_NDI_INFO)
                                 << QStringLiteral("/cgi-bin?GetString=ndi_camera_id") << 0
                                 << int(QNetworkReply::UnknownContentError);
    QTest::newRow("garbage frame rate")
        << int(CGI_GET_FRAME_RATE) << QStringLiteral("/cgi-bin?Get=vdo_net_stm_fr,3") << 0
        << int(QNetworkReply::UnknownContentError);
}

void TestCgiSender::httpFaults()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(int, networkError);

    SimCamera &cam = camera(cgiBinModel);
    // Status 0 in the row selects a meaningless body sent with a normal 200, so the failure has to
    // come from parsing and not from the transport.
    HttpFault fault = status > 0 ? HttpFault::withStatus(path, status) : HttpFault::garbage(path);
    // Needed because the real target goes on after the path of the row, for example with "&_=" and
    // digits after "Get=sys_vdo_mode".
    fault.prefix = true;
    cam.http()->addFault(fault);
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    // The values differ from what the healthy camera reports in requestTable (30 frames per second
    // and the group "public"), so a field overwritten in spite of the fault would be noticed.
    device.frameRate = 12;
    device.streamStatus = DEVICE_STREAM_NDI;
    device.ndiGroupName = QStringLiteral("kept");

    // Declared before the harness and therefore destroyed after it, so the lines the harness
    // writes while shutting down are captured too. The other tests that read the log keep the same
    // order.
    TestLogCapture logs;
    CgiTestHarness harness;
    harness.start();
    const qint64 linkId = harness.request(CGI_FUNCTION_TYPE(kind), device);
    QVERIFY(harness.waitForResults(1));
    const CgiTestHarness::Result result = harness.resultFor(linkId);
    // A failed answer is reported, not retried.
    QCOMPARE(cam.http()->requestCount(), 1);
    QCOMPARE(result.error.networkError, networkError);
    QCOMPARE(result.error.httpStatusCode, status > 0 ? status : 200);
    QVERIFY(!result.error.errorString.isEmpty());
    // A failed request leaves the device record unchanged.
    QCOMPARE(result.device.cameraModel, device.cameraModel);
    QCOMPARE(result.device.frameRate, 12);
    QCOMPARE(result.device.streamStatus, int(DEVICE_STREAM_NDI));
    QCOMPARE(result.device.ndiGroupName, QStringLiteral("kept"));
    // An unreadable stream answer must leave one log line naming the camera's address, written at
    // level 2.
    if (status == 0 && kind == CGI_GET_STREAM_MODE) {
        const QStringList lines =
            logs.matching(QStringLiteral("parseStreamReply Error :IP[%1]").arg(device.cameraIP));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(logs.levelOf(QStringLiteral("parseStreamReply Error")), 2);
    }
}

void TestCgiSender::passwordNeverLogged()
{
    // The characters have a meaning inside a URL: a bare & would end the value, # would start a
    // fragment and % an escape. The password survives only if it is percent-encoded as a whole.
    const QString secret = QStringLiteral("p&ss#w%rd?");
    // This camera belongs to the test alone, since it needs its own password. Its number 20 keeps
    // it clear of the shared ones, which use 1 to 5.
    auto cam = CgiTestHarness::startCamera(QString::fromLatin1(webuiModel), 20, secret);
    QVERIFY(cam);
    PTZDevice device = CgiTestHarness::deviceFor(*cam);
    // Makes sure the record really carries this password; with another one the search through the
    // log below would prove nothing.
    QCOMPARE(device.password, secret);

    TestLogCapture logs;
    CgiTestHarness harness;
    harness.start();
    const qint64 auth = harness.request(CGI_AUTHENTICATION_QUERY, device);
    const qint64 reboot = harness.request(CGI_REBOOT, device);
    QVERIFY(harness.waitForResults(2));
    // The camera read the whole password from one query value.
    QCOMPARE(harness.resultFor(auth).error.networkError, 0);
    QCOMPARE(harness.resultFor(reboot).error.networkError, 0);
    // The log-in was asked for first, so the first recorded request is taken to be it. The
    // comparison uses the plain password, because the recorded query is in decoded form.
    const HttpRequest probe = cam->http()->requests().first();
    QVERIFY(probe.query.startsWith(QStringLiteral("Authenticate=") + secret + QStringLiteral("&_=")));

    const QStringList texts = logs.texts();
    // Without a single captured line the loop below would pass without having checked anything.
    QVERIFY(!texts.isEmpty());
    // Three spellings could betray the password: plain, percent-encoded as in a URL (& becomes
    // %26), and base64 together with the account as in the Authorization header.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    const QString base64 = QString::fromLatin1((device.loginAccount + ':' + secret).toLocal8Bit().toBase64());
    for (const QString &text : texts) {
        QVERIFY2(!text.contains(secret) && !text.contains(encoded) && !text.contains(base64),
                 qPrintable(text));
    }
    // The masked form has to be there, which shows that the log-in request was logged with its
    // password replaced and not simply left out of the log.
    QVERIFY(!logs.matching(QStringLiteral("Authenticate=***")).isEmpty());
}

void TestCgiSender::queuedBeforeRunSentInOrder()
{
    SimCamera &cam = camera(storksModel);
    const PTZDevice device = CgiTestHarness::deviceFor(cam);
    TestLogCapture logs;
    CgiTestHarness harness;
    QList<qint64> ids;
    // Alternates two kinds: requests 0, 2 and 4 ask for the stream mode, 1 and 3 for the frame
    // rate. A queue sorted or grouped by kind would show up as a changed order.
    for (int i = 0; i < 5; ++i)
        ids << harness.request(i % 2 ? CGI_GET_FRAME_RATE : CGI_GET_STREAM_MODE, device);
    // Gives a request that did not wait for start() time to show itself.
    QTest::qWait(30);
    QCOMPARE(harness.results().size(), 0);
    QCOMPARE(cam.http()->requestCount(), 0);
    harness.start();
    QVERIFY(harness.waitForResults(5));
    QCOMPARE(cam.http()->requestCount(), 5);

    QList<qint64> sent;
    // The order is taken from the sender's own log line and not from the camera, because requests
    // can travel over several connections and arrive in another order. Rewording that log line
    // breaks this test.
    const QRegularExpression idPattern(QStringLiteral("CgiSenderHandler::handleSendCGI ; linkId=(\\d+),"));
    for (const QString &text : logs.texts()) {
        const auto m = idPattern.match(text);
        if (m.hasMatch())
            sent << m.captured(1).toLongLong();
    }
    // Compares the whole list, so a request missing, sent twice or out of order fails here.
    QCOMPARE(sent, ids);
    for (qint64 id : ids)
        QCOMPARE(harness.resultFor(id).error.networkError, 0);
}

void TestCgiSender::perRequestKindIsNotSent()
{
    SimCamera &cam = camera(cgiBinModel);
    CgiTestHarness harness;
    harness.start();
    // This kind is expected to produce neither a request nor a result. The reboot queued behind it
    // shows that the sender got past it and still works.
    harness.request(CGI_UPLOAD_FIRMWARE, CgiTestHarness::deviceFor(cam));
    const qint64 after = harness.request(CGI_REBOOT, CgiTestHarness::deviceFor(cam));
    QVERIFY(harness.waitForResults(1));
    // Leaves time for a late result of the upload, which would make the count 2.
    QTest::qWait(50);
    QCOMPARE(harness.results().size(), 1);
    QCOMPARE(harness.results().first().linkId, after);
    QCOMPARE(cam.http()->requestCount(), 1);
    // Polled, because the sender may drop its record of the reboot a moment after the result has
    // arrived.
    QTRY_COMPARE(harness.sender()->inFlightCount(), 0);
}

void TestCgiSender::refusalLoggedAtPollLevel()
{
    PTZDevice device = CgiTestHarness::deviceFor(camera(noFamilyModel));
    // A number chosen to be found again in the log line below.
    device.did = 4711;
    TestLogCapture logs;
    CgiTestHarness harness;
    harness.start();
    // The last argument decides how loudly a refusal is logged: false gives level 2, as checked
    // below, and true gives level 7, so that regular polling of an unsupported camera does not
    // fill the log.
    harness.request(CGI_REBOOT, device, false);
    QVERIFY(harness.waitForResults(1));
    const QString line =
        QStringLiteral("[CgiSenderHandler::sendRebootCGI]unsupported model=[BX-Z990] did=[4711]");
    QCOMPARE(logs.levelOf(line), 2);
    // Starts the second half with an empty log, so that the level read next belongs to the second
    // request.
    logs.clear();
    harness.request(CGI_DEVICE_INFO, device, true);
    // The number is a total over the life of the harness, hence 2 although only one request was
    // added.
    QVERIFY(harness.waitForResults(2));
    QCOMPARE(logs.levelOf(QStringLiteral("[CgiSenderHandler::sendGetDeviceInfo]unsupported model=[BX-Z990]")),
             7);
    QCOMPARE(camera(noFamilyModel).http()->requestCount(), 0);
}

void TestCgiSender::cameraThatNeverAnswersIsSwept()
{
    SimCamera &cam = camera(storksModel);
    // Matches this one target, so the frame rate asked from the same camera is still answered.
    cam.http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/?cmd=get_sys_stat")));
    const PTZDevice device = CgiTestHarness::deviceFor(cam);

    TestLogCapture logs;
    // Never renewed; sweep every 50 ms; stale after 1 s, which the answered
    // request must beat even on a loaded machine.
    CgiTestHarness harness(0, 50, 1000);
    harness.start();
    const qint64 silent = harness.request(CGI_DEVICE_INFO, device);
    const qint64 answered = harness.request(CGI_GET_FRAME_RATE, device);
    // One result comes from the camera's answer, the other from the sweep about a second later.
    QVERIFY(harness.waitForResults(2, 10000));
    QCOMPARE(harness.resultFor(answered).error.networkError, 0);
    const CgiTestHarness::Result result = harness.resultFor(silent);
    QCOMPARE(result.error.networkError, int(QNetworkReply::OperationCanceledError));
    QVERIFY(result.error.hasResult);
    QCOMPARE(result.device.cameraModel, device.cameraModel);
    // The sweep runs again every 50 ms, but must abort a given request just once.
    QCOMPARE(logs.matching(QStringLiteral("replyCgiLink abort!")).size(), 1);
    // Sender and receiver each keep their own record of a request, and both have to let go of it.
    QTRY_COMPARE(harness.sender()->inFlightCount(), 0);
    QTRY_COMPARE(harness.receiver()->pendingCount(), 0);
    // Eight more sweep periods of 50 ms, in which a second result for the swept request would
    // appear.
    QTest::qWait(400);
    QCOMPARE(harness.results().size(), 2);
}

void TestCgiSender::sweepDropsOnlyStaleRecords()
{
    SimCamera &cam = camera(cgiBinModel);
    cam.http()->addFault(HttpFault::noAnswer(QStringLiteral("/cgi-bin?OnePush=!")));
    const PTZDevice device = CgiTestHarness::deviceFor(cam);

    CgiTestHarness harness(0, 0, 60000); // sweeps called by hand below
    harness.start();
    const qint64 old = harness.request(CGI_REBOOT, device);
    // The request has to be on its way before its age can mean anything; waiting for the camera to
    // record it makes sure of that.
    QVERIFY(waitForRequests(cam, 1));
    // The limit set below lies between the two ages, with room on both
    // sides for a slow round trip of the young one.
    QTest::qWait(1500);
    const qint64 young = harness.request(CGI_REBOOT, device);
    QVERIFY(waitForRequests(cam, 2));
    QCOMPARE(harness.sender()->inFlightCount(), 2);

    // Neither is stale yet.
    harness.sender()->handleTimeOutCgi();
    QCOMPARE(harness.sender()->inFlightCount(), 2);
    // One is older than the limit, the other is not.
    harness.sender()->setStaleAgeMs(1000);
    // The first request is now at least 1500 ms old, above the limit of 1000, while the second has
    // little more than its round trip behind it. The count is read right after the call and
    // without polling, so the record has to be gone when handleTimeOutCgi returns; the result may
    // follow later.
    harness.sender()->handleTimeOutCgi();
    QCOMPARE(harness.sender()->inFlightCount(), 1);
    QVERIFY(harness.waitForResults(1));
    QCOMPARE(harness.resultFor(old).error.networkError, int(QNetworkReply::OperationCanceledError));
    QVERIFY(harness.resultsFor(young).isEmpty());

    // A finish notice for a link id no longer held changes nothing.
    harness.sender()->handleFinishedLinkId(old, QDateTime::currentDateTime());
    QCOMPARE(harness.sender()->inFlightCount(), 1);

    // Each poll runs a sweep and then looks at the results, until the young request has passed
    // 1000 ms as well. The extra parentheses keep the comma operator from being read as a
    // separator of macro arguments.
    QTRY_VERIFY_WITH_TIMEOUT((harness.sender()->handleTimeOutCgi(), harness.results().size() == 2), 5000);
    QCOMPARE(harness.resultFor(young).error.networkError, int(QNetworkReply::OperationCanceledError));
    QCOMPARE(harness.sender()->inFlightCount(), 0);
}

void TestCgiSender::redirectIsNotFollowed()
{
    // A camera that redirects elsewhere never gets its credentials sent there.
    SimCamera &cam = camera(storksModel);
    SimCamera &other = camera(cgiBinModel);
    // The target is a second camera that records what it receives, so a redirect that was followed
    // could not go unnoticed.
    const QString elsewhere =
        QStringLiteral("http://%1:%2/cgi-bin")
            .arg(CgiTestHarness::deviceFor(other).cameraIP, CgiTestHarness::deviceFor(other).port);
    cam.http()->addFault(
        HttpFault::redirect(QStringLiteral("/storks/?cmd=sys_reboot"), 302, elsewhere.toLatin1()));
    CgiTestHarness harness;
    harness.start();
    const qint64 linkId = harness.request(CGI_REBOOT, CgiTestHarness::deviceFor(cam));
    QVERIFY(harness.waitForResults(1));
    // The redirect itself is the final answer, so its status reaches the result.
    QCOMPARE(harness.resultFor(linkId).error.httpStatusCode, 302);
    // A followed redirect would arrive a little after the result, so the count is not read at
    // once.
    QTest::qWait(100);
    QCOMPARE(other.http()->requestCount(), 0);
}

void TestCgiSender::oversizedAnswerIsCutOff_data()
{
    // The rows differ in how the body arrives. With a Content-Length the size is known from the
    // header; without one it shows only by counting the data, so the limit is tested both ways.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("withLength"); // Content-Length sent
    QTest::addColumn<int>("trickleBytes");
    QTest::addColumn<qint64>("stallAfter"); // -1: the whole body goes out
    QTest::addColumn<bool>("cut");
    const qint64 cap = 1024 * 1024;
    const qint64 big = 3 * cap;
    // The limit is inclusive: 1048576 bytes are accepted, 1048577 are cut off.
    QTest::newRow("exactly 1 MiB") << cap << true << 0 << qint64(-1) << false;
    QTest::newRow("exactly 1 MiB, no length") << cap << false << 0 << qint64(-1) << false;
    QTest::newRow("one byte more") << cap + 1 << true << 0 << qint64(-1) << true;
    QTest::newRow("one byte more, no length") << cap + 1 << false << 0 << qint64(-1) << true;
    // More than the cap at once, then silence: cut off at once, not by the sweep.
    QTest::newRow("burst then stall") << big << false << 0 << cap + 64 * 1024 << true;
    QTest::newRow("burst then stall, with length") << big << true << 0 << cap + 64 * 1024 << true;
    // Pieces of 64 KiB, one every 25 ms: 16 of them make exactly 1 MiB, so the 17th goes over the
    // limit after some 400 ms, while all 48 would take about 1.2 s.
    QTest::newRow("trickled 3 MiB") << big << false << 64 * 1024 << qint64(-1) << true;
}

// Camera answers above 1 MiB are cut off where the data arrives; the request
// ends as cancelled long before the stale-request sweep, and a trickled
// answer is not downloaded to its end.
void TestCgiSender::oversizedAnswerIsCutOff()
{
    QFETCH(qint64, size);
    QFETCH(bool, withLength);
    QFETCH(int, trickleBytes);
    QFETCH(qint64, stallAfter);
    QFETCH(bool, cut);
    HttpDouble endless;
    // The lambda copies the values of the row, so the route does not depend on references to this
    // function's variables.
    endless.addRoute("GET", QStringLiteral("/storks/"), [=](const HttpRequest &) {
        // A real answer, padded to the size under test.
        QByteArray body("enc_stream_switch:1;fps:30;enc_codec:h264;\r\n");
        // The padding fills up to exactly size bytes including the real text, which the rows at
        // the edge of the limit depend on.
        body.append(QByteArray(int(size) - body.size(), ' '));
        HttpResponse response = HttpResponse::text(body);
        response.omitContentLength = !withLength;
        response.stallAfterBytes = stallAfter;
        response.trickleBytes = trickleBytes;
        response.trickleIntervalMs = trickleBytes > 0 ? 25 : 0;
        return response;
    });
    QVERIFY(endless.listen(QHostAddress(QStringLiteral("127.0.0.40")), 80));
    // Built by hand because there is no SimCamera behind it. The port is left at its default, and
    // the double listens on port 80 to receive such a request.
    PTZDevice device;
    device.cameraIP = QStringLiteral("127.0.0.40");
    device.cameraModel = QString::fromLatin1(storksModel);
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("admin");

    TestLogCapture log;
    // No renewal and no sweep within the test: only the cap can end a stalled answer.
    CgiTestHarness harness(0, 600000, 600000);
    harness.start();
    const qint64 linkId = harness.request(CGI_GET_STREAM_MODE, device);
    QVERIFY(harness.waitForResults(1, 10000));
    const CgiTestHarness::Result result = harness.resultFor(linkId);
    // The error number alone would not tell why the request ended, since a swept request is
    // reported as cancelled too. This log text names the size limit as the cause.
    const bool reportedCut = !log.matching(QStringLiteral("exceeds 1048576 bytes, aborted")).isEmpty();
    QCOMPARE(reportedCut, cut);
    if (cut) {
        QCOMPARE(result.error.networkError, int(QNetworkReply::OperationCanceledError));
        // What had arrived before the cut is not parsed, although it starts with a valid answer.
        QCOMPARE(result.device.streamStatus, device.streamStatus);
        // A paced answer: the camera never got to write all of it.
        QVERIFY(endless.waitForRequestCount(1, 10000));
        // Checked only for the trickled body. One written in a single go may already have left the
        // camera in full when the abort arrives.
        if (trickleBytes > 0)
            QVERIFY2(endless.requests().first().bodyBytesSent < size,
                     qPrintable(QString::number(endless.requests().first().bodyBytesSent)));
    } else {
        QCOMPARE(result.error.networkError, 0);
        // Comes from "enc_stream_switch:1" at the start of the padded body, so a full-size answer
        // is still parsed normally.
        QCOMPARE(result.device.streamStatus, 1);
    }
}

void TestCgiSender::renewalSettlesRunningRequests_data()
{
    QTest::addColumn<int>("kind");
    // Splits the kinds by what a repeat would do: asking twice is harmless, while a second reboot
    // or factory reset would act on the camera again.
    QTest::addColumn<bool>("command");   // may already have acted: never sent twice
    QTest::addColumn<QString>("expect"); // field=value of the result's device

    QTest::newRow("authorization") << int(CGI_AUTHENTICATION_QUERY) << false << "";
    QTest::newRow("device information") << int(CGI_DEVICE_INFO) << false << "mac=02:00:00:00:00:03";
    QTest::newRow("stream mode") << int(CGI_GET_STREAM_MODE) << false << "stream=1";
    QTest::newRow("NDI information") << int(CGI_GET_NDI_INFO) << false << "ndi=public";
    QTest::newRow("frame rate") << int(CGI_GET_FRAME_RATE) << false << "fps=30";
    QTest::newRow("reboot") << int(CGI_REBOOT) << true << "";
    QTest::newRow("factory reset") << int(CGI_FACTORY_RESET) << true << "";
}

// A network renewal is no answer of the camera: a query it cuts short is sent
// again by the next run and answered there; a command is waited for on the
// old manager and answered once. Neither ends as a failure.
void TestCgiSender::renewalSettlesRunningRequests()
{
    QFETCH(int, kind);
    QFETCH(bool, command);
    QFETCH(QString, expect);
    SimCamera &cam = camera(cgiBinModel);
    // The first request is held: a query never gets its first answer, a
    // command gets it once the test lets it go.
    HttpFault held =
        command ? HttpFault::hold(QStringLiteral("/")) : HttpFault::noAnswer(QStringLiteral("/"));
    // As a prefix, "/" matches every target, so one fault serves all the kinds of the table.
    held.prefix = true;
    // Used up by the first request; whatever the camera receives after that gets a normal answer.
    held.times = 1;
    cam.http()->addFault(held);
    PTZDevice device = CgiTestHarness::deviceFor(cam);
    // Emptied or set to values the camera does not report, so that the expected ones can only have
    // come from its answer.
    device.cameraMAC.clear();
    device.streamStatus = 0;
    device.frameRate = 0;
    device.ndiGroupName = QStringLiteral("before");

    TestLogCapture logs;
    CgiTestHarness harness(0, 0); // renewed by hand only, no sweep
    harness.start();
    // The first run has to be going, so that the renewal below ends a run that holds the request.
    QVERIFY(harness.waitForRuns(1));
    const qint64 linkId = harness.request(CGI_FUNCTION_TYPE(kind), device);
    // The camera must already have the request. Otherwise the renewal could come before it was
    // sent and would find nothing running.
    QVERIFY(waitForRequests(cam, 1));
    harness.renewNow();
    if (command) {
        // The run's end waits for the command; the camera then answers it.
        QTRY_VERIFY_WITH_TIMEOUT(
            !logs.matching(QStringLiteral("network renewal waits for [1] running requests")).isEmpty(),
            10000);
        // Asked meanwhile: waits for the next run.
        const qint64 later = harness.request(CGI_GET_FRAME_RATE, device);
        // The second run must not begin while the held command keeps the first one open.
        QCOMPARE(harness.runs(), 1);
        cam.http()->releaseHeld();
        QVERIFY(harness.waitForResults(2, 10000));
        QCOMPARE(harness.resultFor(later).error.networkError, 0);
        // The command once and the later question once; a command sent again would make it 3.
        QCOMPARE(cam.http()->requestCount(), 2);
    } else {
        QVERIFY(harness.waitForResults(1, 10000));
        // The withdrawn query and its repeat.
        QCOMPARE(cam.http()->requestCount(), 2);
        // The same question, asked again.
        auto question = [&cam](int i) {
            // Leaves out the number after "&_=", which may differ between the two. A query without
            // that part is compared whole.
            return cam.http()->requests().at(i).query.section(QStringLiteral("&_="), 0, 0);
        };
        QCOMPARE(question(1), question(0));
        QCOMPARE(logs.matching(QStringLiteral("network renewal sends [1] running queries again")).size(), 1);
    }
    QVERIFY(harness.waitForRuns(2));
    const CgiTestHarness::Result result = harness.resultFor(linkId);
    QCOMPARE(result.error.networkError, 0);
    QCOMPARE(result.error.httpStatusCode, 200);
    // Lets the row pick its field by name. An unknown name yields an empty string, which does not
    // match the expected value.
    const QMap<QString, QString> values = {
        {QStringLiteral("mac"), result.device.cameraMAC},
        {QStringLiteral("stream"), QString::number(result.device.streamStatus)},
        {QStringLiteral("ndi"), result.device.ndiGroupName},
        {QStringLiteral("fps"), QString::number(result.device.frameRate)}};
    if (!expect.isEmpty()) {
        const QStringList pair = expect.split(QLatin1Char('='));
        QCOMPARE(values.value(pair.at(0)), pair.at(1));
    }
    // Both sides forget the request; nothing more comes for it.
    QTRY_COMPARE(harness.sender()->inFlightCount(), 0);
    QTRY_COMPARE(harness.receiver()->pendingCount(), 0);
    QTRY_COMPARE(harness.receiver()->replyLinkCount(), 0);
    // One more renewal, to show that a settled request is not picked up and sent again.
    harness.renewNow();
    QVERIFY(harness.waitForRuns(3));
    QCOMPARE(harness.resultsFor(linkId).size(), 1);
    QVERIFY(logs.matching(QStringLiteral("cancels")).isEmpty());
}

// Past the stale age a request is a time-out, not a renewal's doing: a query
// is cut off and reported instead of being sent again, and a command the
// camera never answers ends the run's wait without any sweep.
void TestCgiSender::renewalCutsOffRequestsPastStaleAge_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("query") << int(CGI_GET_STREAM_MODE);
    QTest::newRow("command") << int(CGI_REBOOT);
}

void TestCgiSender::renewalCutsOffRequestsPastStaleAge()
{
    QFETCH(int, kind);
    SimCamera &cam = camera(cgiBinModel);
    // No limit on the number of times is set, unlike in the test before: a query sent again should
    // go unanswered as well and not be rescued by a second attempt.
    HttpFault silent = HttpFault::noAnswer(QStringLiteral("/"));
    silent.prefix = true;
    cam.http()->addFault(silent);
    const PTZDevice device = CgiTestHarness::deviceFor(cam);

    TestLogCapture logs;
    const int staleMs = 300;
    // No timed renewal and no sweep, so only the renewal called by hand can end the request.
    CgiTestHarness harness(0, 0, staleMs);
    harness.start();
    QVERIFY(harness.waitForRuns(1));
    const qint64 linkId = harness.request(CGI_FUNCTION_TYPE(kind), device);
    QVERIFY(waitForRequests(cam, 1));
    QTest::qWait(staleMs + 100); // older than the stale age from here on
    harness.renewNow();
    QVERIFY(harness.waitForResults(1, 10000));
    QCOMPARE(harness.resultFor(linkId).error.networkError, int(QNetworkReply::OperationCanceledError));
    QVERIFY(harness.waitForRuns(2));
    // Neither the query nor the command was repeated.
    QCOMPARE(cam.http()->requestCount(), 1);
    QVERIFY(logs.matching(QStringLiteral("running queries again")).isEmpty());
}

void TestCgiSender::manyRenewalsEveryRequestOneResult()
{
    // Renewals while requests of every kind flow to three cameras, some
    // answered late and the device information held until two renewals have
    // found it running: each request still ends in one result, and none of
    // them is a failure the renewal made up.
    const QString deviceInfoPaths[] = {QStringLiteral("/storks/?cmd=get_sys_stat"),
                                       QStringLiteral("/webui?GetString=sys_cam_name"),
                                       QStringLiteral("/cgi-bin?GetString=sys_name")};
    const char *const models[] = {storksModel, webuiModel, cgiBinModel};
    for (int i = 0; i < 3; ++i) {
        // Held each time it is sent, again after a renewal withdrew it.
        HttpFault held = HttpFault::hold(deviceInfoPaths[i]);
        held.prefix = true;
        // The hold is added ahead of the delay below, whose prefix "/" also matches the device
        // information targets.
        camera(models[i]).http()->addFault(held);
        HttpFault slow = HttpFault::delay(QStringLiteral("/"), 60);
        slow.prefix = true;
        // The first ten requests are answered 60 ms late, longer than the 40 ms between renewals,
        // so that renewals find some of them running.
        slow.times = 10;
        camera(models[i]).http()->addFault(slow);
    }
    // A renewal sends the queries still running again: under the sanitizers
    // each takes longer than 40 ms, and renewals that close would send them
    // again and again, beyond the stale age.
    const int slowdown = SanitizedSlowdown::factor();
    TestLogCapture logs;
    // The interval grows with the square of the factor, the stale age only in step with it. Factor
    // 1 gives 40 ms and 20 s, factor 3 gives 360 ms and 60 s. The sweep runs every 20 ms
    // throughout, so a request past the stale age would be cancelled and fail the test.
    CgiTestHarness harness(40 * slowdown * slowdown, 20, 20000 * slowdown);
    harness.start();
    const CGI_FUNCTION_TYPE kinds[] = {CGI_DEVICE_INFO,     CGI_AUTHENTICATION_QUERY, CGI_REBOOT,
                                       CGI_GET_STREAM_MODE, CGI_GET_NDI_INFO,         CGI_GET_FRAME_RATE};
    QList<qint64> ids;
    QList<qint64> heldIds;
    // 8 rounds, 3 cameras and 6 kinds make 144 requests, 24 of them device information. The pause
    // of 15 ms after each round spreads them over several renewals.
    for (int round = 0; round < 8; ++round) {
        for (const char *model : models) {
            for (CGI_FUNCTION_TYPE kind : kinds) {
                ids << harness.request(kind, CgiTestHarness::deviceFor(camera(model)));
                if (kind == CGI_DEVICE_INFO)
                    heldIds << ids.last();
            }
        }
        QTest::qWait(15);
    }
    // Two renewals that withdrew running queries and sent them again.
    const QString resent = QStringLiteral("network renewal sends [");
    // Counts renewals and not queries: the search text stops before the number in the brackets, so
    // a line matches however many queries it reports.
    const auto renewalsWithQueries = [&logs, &resent] { return logs.matching(resent).size(); };
    // Waits for the event itself, not for a fixed time, since how often a renewal meets a running
    // query depends on the machine.
    QVERIFY2(QTest::qWaitFor([&] { return renewalsWithQueries() >= 2; }, 30000 * slowdown),
             qPrintable(QStringLiteral("%1 renewals sent queries again").arg(renewalsWithQueries())));
    // The run after them.
    QVERIFY(harness.waitForRuns(3, 30000 * slowdown));
    // No device information could be answered so far.
    for (qint64 id : qAsConst(heldIds))
        QVERIFY2(harness.resultsFor(id).isEmpty(), qPrintable(QString::number(id)));
    for (const char *model : models) {
        // The faults go before the held requests are released. In the other order a request
        // arriving in between would be held again with nothing left to release it but the next
        // renewal.
        camera(model).http()->clearFaults();
        // A request held after this is withdrawn by the next renewal and
        // sent again, unheld.
        camera(model).http()->releaseHeld();
    }
    QVERIFY2(harness.waitForResults(ids.size(), 30000 * slowdown),
             qPrintable(QStringLiteral("%1 of %2").arg(harness.results().size()).arg(ids.size())));
    // Nothing more comes after the last result: still one result per request.
    QVERIFY(harness.waitForRuns(harness.runs() + 1, 30000 * slowdown));
    // More results than requests would mean that a withdrawn query was reported as well as its
    // repeat.
    QCOMPARE(harness.results().size(), ids.size());
    int succeeded = 0;
    for (qint64 id : ids) {
        const CgiTestHarness::Result result = harness.resultFor(id);
        // At most 16 of the 144 may fail, the NDI questions to storks and webui in 8 rounds. A
        // cancelled request is not among the accepted outcomes, so a renewal or sweep that ends
        // one as a failure is caught.
        const int e = result.error.networkError;
        // Success, or the NDI question storks and webui cannot answer.
        const bool ndiRefused = result.kind == CGI_GET_NDI_INFO && e == QNetworkReply::UnknownContentError &&
                                result.device.cameraModel != QLatin1String(cgiBinModel);
        QVERIFY2(e == 0 || ndiRefused,
                 qPrintable(QStringLiteral("kind %1 error %2").arg(result.kind).arg(e)));
        succeeded += e == 0 ? 1 : 0;
    }
    QVERIFY(succeeded > 0);
    // The held questions were answered, each the camera's own.
    for (qint64 id : qAsConst(heldIds)) {
        const CgiTestHarness::Result result = harness.resultFor(id);
        QCOMPARE(result.error.networkError, 0);
        // Looks up the camera by the model in the result and compares its address, so an answer
        // credited to another camera's request would be found.
        QCOMPARE(result.device.cameraMAC, camera(qPrintable(result.device.cameraModel)).config().mac);
    }
}

// Provides main() with a QCoreApplication, which gives the waits their event loop without needing
// a display. The moc output is included after it because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestCgiSender)
#include "tst_cgisender.moc"
