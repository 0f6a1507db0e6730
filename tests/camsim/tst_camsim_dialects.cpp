// The simulated cameras answer each CGI dialect's requests as the cameras do,
// checked with two real HTTP clients (Qt's network access manager and curl).

#include "CameraHttpServer.h"
#include "HttpTestClient.h"
#include "SimCamera.h"
#include "SnapshotImage.h"
#include "WebuiDialect.h"

#include <WavTestFile.h>

#include <QCryptographicHash>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Set on all cameras of init() in place of the default, so a right answer shows that the
// configured password was used. Some targets in the table and in requestLog() repeat it literally
// and must be changed with it.
const QString password = QStringLiteral("s3cret!");

// Which credentials a request carries. It travels through the test tables as an int, because QTest
// columns need a type known to the meta-object system.
enum Auth
{
    NoAuth,
    RightAuth,
    WrongAuth
};

// One row of the command table; command() runs it once per client against freshly started cameras.
// The effect has three forms there: empty demands that no counter and no configuration value
// moved, a bare name demands that this counter is 1 and the others are 0, and key=value demands
// that the configuration now holds the value and did not at the start. For instance "tracking=1"
// passes only if tracking was not 1 before.
struct Case
{
    const char *name;
    const char *camera; // storks, webui, cgibin, nofamily
    const char *method;
    const char *target;
    Auth auth;
    int status;
    const char *contentType; // "" : not checked
    const char *contains;    // '|'-separated pieces the body must hold
    const char *effect;      // counter name, "key=value" of the camera's values, or "" for no change
};

// Values of the cameras below: MAC 02:00:00:00:00:0<n>, firmware 1.0.0,
// stream values 1 (storks, webui) and 2 (cgi-bin), NDI group "public",
// 30 fps, zones (160,240,320,480) and (1040,200,400,560), focus 0.
const Case cases[] = {
    // storks
    {"storks device info", "storks", "GET", "/storks/?cmd=get_sys_stat", RightAuth, 200, "text/plain",
     "osd_disp=|model_name=BX-K100;|fw_ver=1.0.0;|mac=02:00:00:00:00:01;", ""},
    {"storks device info wrong password", "storks", "GET", "/storks/?cmd=get_sys_stat", WrongAuth, 401, "",
     "", ""},
    {"storks device info no credentials", "storks", "GET", "/storks/?cmd=get_sys_stat", NoAuth, 401, "", "",
     ""},
    {"storks reboot", "storks", "GET", "/storks/?cmd=sys_reboot", RightAuth, 200, "", "", "reboots"},
    {"storks reboot wrong password", "storks", "GET", "/storks/?cmd=sys_reboot", WrongAuth, 401, "", "", ""},
    {"storks factory reset", "storks", "POST", "/storks/?cmd=set_factory_default", RightAuth, 200, "", "",
     "factoryResets"},
    {"storks factory reset by GET", "storks", "GET", "/storks/?cmd=set_factory_default", RightAuth, 404, "",
     "", ""},
    {"storks stream and frame rate", "storks", "GET", "/storks/?cmd=get_av_cfg", RightAuth, 200, "text/plain",
     "enc_stream_switch:1;|fps:30;", ""},
    {"storks update LED", "storks", "GET", "/storks/?cmd=set_update_led", RightAuth, 200, "", "",
     "ledUpdates"},
    {"storks bare address", "storks", "GET", "/", RightAuth, 200, "", "", ""},
    {"storks bare address wrong password", "storks", "GET", "/", WrongAuth, 401, "", "", ""},
    {"storks bare address no credentials", "storks", "GET", "/", NoAuth, 401, "", "", ""},
    {"storks bare address is the log-in page", "storks", "GET", "/", RightAuth, 200, "text/html",
     "<title>camsim BX-K100</title>|<input id=\"password\"|function Login()|/weblogin|<div "
     "id=\"MessageBody\">",
     ""},
    {"storks snapshot", "storks", "GET", "/snapshot", RightAuth, 200, "image/jpeg", "\xFF\xD8", ""},
    {"storks smart shot on", "storks", "GET", "/storks?cmd=set_smartshot:1", RightAuth, 200, "", "",
     "smartShot=1"},
    {"storks smart shot query", "storks", "GET", "/storks/?cmd=get_advanced", RightAuth, 200, "text/plain",
     "smart_shot:0;", ""},
    {"storks one-click pan-tilt", "storks", "GET",
     "/cgi-bin?Set=ptz_oneclick_y,3,540&ptz_oneclick_x,3,960&ptz_one_click_spd,3,3", RightAuth, 200, "", "",
     "oneClicks"},
    {"storks unknown command", "storks", "GET", "/storks/?cmd=no_such_thing", RightAuth, 404, "", "", ""},

    // webui
    {"webui device info", "webui", "GET",
     "/webui?GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_version,3,1&net_mac,3,1&_=3141592", NoAuth, 200,
     "text/html", "<title>|sys_cam_name=\"BX-O300\"|sys_fw_version=\"1.0.0\"|net_mac=\"02:00:00:00:00:02\"",
     ""},
    {"webui device info without cache buster", "webui", "GET",
     "/webui?GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_version,3,1&net_mac,3,1", NoAuth, 404, "", "",
     ""},
    {"webui factory reset", "webui", "GET", "/webui?OnePush=C_DEFAULT&27182818", NoAuth, 200, "", "",
     "factoryResets"},
    {"webui reboot", "webui", "GET", "/webui?Set=reboot,3,1&1", RightAuth, 200, "", "", "reboots"},
    {"webui reboot no credentials", "webui", "GET", "/webui?Set=reboot,3,1&1", NoAuth, 401, "", "", ""},
    {"webui stream mode", "webui", "GET", "/webui?Get=vdo_enc_stm,3&_=42", NoAuth, 200, "", "vdo_enc_stm=1,",
     ""},
    {"webui log-in probe right", "webui", "GET", "/webui?Authenticate=s3cret!&_=77", RightAuth, 200, "",
     ">>> Pass Authentication", ""},
    {"webui log-in probe wrong", "webui", "GET", "/webui?Authenticate=nope&_=77", WrongAuth, 401, "", "", ""},
    {"webui log-in probe wrong query password", "webui", "GET", "/webui?Authenticate=nope&_=77", RightAuth,
     200, "", ">>> Fail to Pass Authentication", ""},
    {"webui tracking on", "webui", "GET", "/webui?Set=trk_tracking,3,1&X", RightAuth, 200, "", "",
     "tracking=1"},
    {"webui tracking on numeric suffix", "webui", "GET", "/webui?Set=trk_tracking,3,1&_=99", RightAuth, 200,
     "", "", "tracking=1"},
    {"webui tracking query", "webui", "GET", "/webui?Get=trk_tracking,3&_=X", RightAuth, 200, "text/plain",
     "trk_tracking=0", ""},
    {"webui start streaming", "webui", "GET", "/webui?StartStreaming=ActionPTZ", RightAuth, 200, "text/plain",
     "Start Streaming from PTZ Camera", ""},
    {"webui picture before saving", "webui", "GET", "/Mod_cram_ptz1.jpg", RightAuth, 404, "", "", ""},
    {"webui update mode", "webui", "GET", "/cgi-bin?Set=web_fw_update,3,1", RightAuth, 200, "", "",
     "ispEnables"},
    {"webui bare address without credentials", "webui", "GET", "/", NoAuth, 200, "", "", ""},

    // cgi-bin
    {"cgi-bin device info", "cgibin", "GET",
     "/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version&_=5", RightAuth, 200, "text/plain",
     "sys_name=\"BX-H400\"&real_ipv4=\"127.0.0.4\"&net_mac=\"02:00:00:00:00:03\"&sys_fw_version=\"1.0.0\"",
     ""},
    {"cgi-bin device info wrong password", "cgibin", "GET",
     "/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version&_=5", WrongAuth, 401, "", "", ""},
    {"cgi-bin factory reset", "cgibin", "GET", "/cgi-bin?OnePush=d", RightAuth, 200, "", "", "factoryResets"},
    {"cgi-bin reboot", "cgibin", "GET", "/cgi-bin?OnePush=!", RightAuth, 200, "", "", "reboots"},
    {"cgi-bin stream mode", "cgibin", "GET", "/cgi-bin?Get=sys_vdo_mode&_=8", RightAuth, 200, "",
     "sys_vdo_mode=2\r\n", ""},
    {"cgi-bin NDI group", "cgibin", "GET", "/cgi-bin?GetString=ndi_camera_id&ndi_group&_=9", RightAuth, 200,
     "", "ndi_group=\"public\"", ""},
    {"cgi-bin frame rate", "cgibin", "GET", "/cgi-bin?Get=vdo_net_stm_fr,3", RightAuth, 200, "",
     "vdo_net_stm_fr,3=30\r\n", ""},
    {"cgi-bin log-in probe", "cgibin", "GET", "/cgi-bin", RightAuth, 200, "", "", ""},
    {"cgi-bin log-in probe wrong", "cgibin", "GET", "/cgi-bin", WrongAuth, 401, "", "", ""},
    {"cgi-bin update mode", "cgibin", "GET", "/cgi-bin?Set=web_fw_update,3,1", RightAuth, 200, "", "",
     "ispEnables"},
    {"cgi-bin update LED", "cgibin", "GET", "/storks/?cmd=set_update_led", RightAuth, 200, "", "",
     "ledUpdates"},
    {"cgi-bin audio start", "cgibin", "GET", "/cgi-bin?OnePush=_", RightAuth, 200, "", "", "recordingStarts"},
    {"cgi-bin audio stop", "cgibin", "GET", "/cgi-bin?OnePush=?", RightAuth, 200, "", "", "recordingStops"},
    {"cgi-bin snapshot", "cgibin", "GET", "/snapshot", RightAuth, 200, "image/jpeg", "\xFF\xD8", ""},
    {"cgi-bin snapshot wrong password", "cgibin", "GET", "/snapshot", WrongAuth, 401, "", "", ""},
    {"cgi-bin tracking on", "cgibin", "GET", "/cgi-bin?Set=trk_tracking_on,3,1", RightAuth, 200, "", "",
     "tracking=1"},
    {"cgi-bin tracking mode", "cgibin", "GET", "/cgi-bin?Set=trk_mode,3,3&X", RightAuth, 200, "", "",
     "trackingMode=3"},
    {"cgi-bin tracking mode out of range", "cgibin", "GET", "/cgi-bin?Set=trk_mode,3,4&X", RightAuth, 404, "",
     "", ""},
    {"cgi-bin detection update", "cgibin", "GET", "/cgi-bin?Set=trk_update_detect,3,1", RightAuth, 200, "",
     "", "updateDetect=1"},
    {"cgi-bin auto zoom", "cgibin", "GET", "/cgi-bin?Set=trk_auto_zoom,3,1", RightAuth, 200, "", "",
     "autoZoom=1"},
    {"cgi-bin focus zone", "cgibin", "GET", "/cgi-bin?SetString=TrackingFocusZone,[1040,200,400,560]",
     RightAuth, 200, "", "", "focusZone=1"},
    {"cgi-bin tracking query", "cgibin", "GET", "/cgi-bin?Get=trk_tracking_on,3&_=X", RightAuth, 200,
     "text/plain", "trk_tracking_on,3=0", ""},
    {"cgi-bin mode query", "cgibin", "GET", "/cgi-bin?Get=trk_mode,3&_=123", RightAuth, 200, "text/plain",
     "trk_mode,3=1", ""},
    {"cgi-bin zone count", "cgibin", "GET", "/cgi-bin?Get=trk_detect_num,3", RightAuth, 200, "text/plain",
     "trk_detect_num,3=2", ""},
    {"cgi-bin zones", "cgibin", "GET", "/cgi-bin?GetTrackingDetectZone=2", RightAuth, 200, "text/plain",
     "focus:0\nzone[0]:160,240,320,480\nzone[1]:1040,200,400,560\n", ""},
    {"cgi-bin auto zoom query", "cgibin", "GET", "/cgi-bin?Get=trk_auto_zoom,3", RightAuth, 200, "text/plain",
     "trk_auto_zoom,3=0", ""},
    {"cgi-bin one-click pan-tilt", "cgibin", "GET",
     "/cgi-bin?Set=ptz_oneclick_y,3,100&ptz_oneclick_x,3,200&ptz_one_click_spd,3,3", RightAuth, 200, "", "",
     "oneClicks"},
    {"cgi-bin bare address without credentials", "cgibin", "GET", "/", NoAuth, 200, "", "", ""},
    {"cgi-bin bare address wrong password", "cgibin", "GET", "/", WrongAuth, 401, "", "", ""},

    // a model of no family speaks cgi-bin
    {"no family device info", "nofamily", "GET",
     "/cgi-bin?GetString=sys_name&real_ipv4&net_mac&sys_fw_version&_=1", RightAuth, 200, "",
     "sys_name=\"BX-Z990\"", ""},
    {"no family factory reset", "nofamily", "GET", "/cgi-bin?OnePush=d", RightAuth, 200, "", "",
     "factoryResets"},
};

// Taking the first model of a family ties the keys to the order of ModelFamilies::families: entry
// 0 has to speak storks, 1 webui and 2 cgi-bin. The BX names in the command table must match these
// models as well.
const std::map<QString, QString> cameraModels = {
    {QStringLiteral("storks"), QString::fromLatin1(ModelFamilies::families[0].models[0])},
    {QStringLiteral("webui"), QString::fromLatin1(ModelFamilies::families[1].models[0])},
    {QStringLiteral("cgibin"), QString::fromLatin1(ModelFamilies::families[2].models[0])},
    {QStringLiteral("nofamily"), QString::fromLatin1(ModelFamilies::unknownModelExample)},
};

// Maps an effect name from the table to its counter. An unknown name gives -1, so a misspelt
// effect fails the comparison with 1 instead of passing unnoticed.
int counterOf(const CameraEvents &e, const QString &name)
{
    const std::map<QString, int> counters = {
        {QStringLiteral("reboots"), e.reboots},
        {QStringLiteral("factoryResets"), e.factoryResets},
        {QStringLiteral("ledUpdates"), e.ledUpdates},
        {QStringLiteral("ispEnables"), e.ispEnables},
        {QStringLiteral("recordingStarts"), e.recordingStarts},
        {QStringLiteral("recordingStops"), e.recordingStops},
        {QStringLiteral("oneClicks"), e.oneClicks},
    };
    const auto it = counters.find(name);
    return it == counters.end() ? -1 : it->second;
}

// Sum of what the camera counted, uploads included, used to show that a request did nothing beyond
// its expected effect. A counter added to CameraEvents has to be added here, or its changes would
// escape the tests; counterOf() needs it too if a row is to name it.
int totalCount(const CameraEvents &e)
{
    return e.reboots + e.factoryResets + e.ledUpdates + e.ispEnables + e.recordingStarts + e.recordingStops +
           e.oneClicks + e.uploads.size();
}

} // namespace

// Four cameras, one per dialect plus one for a model of no family, are started before and
// destroyed after each row, because Qt Test calls init() and cleanup() around each data row.
// Counters, request lists and changed settings therefore start fresh, and a test may expect exact
// counts. The HTTP client is a member of the test object and outlives the cameras.
class TstCamsimDialects : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void command_data();
    void command();
    void upload_data();
    void upload();
    void uploadRefused_data();
    void uploadRefused();
    void webuiThreeStepSnapshot_data();
    void webuiThreeStepSnapshot();
    void webuiProbeByText_data();
    void webuiProbeByText();
    void webLogin_data();
    void webLogin();
    void snapshotFromFile();
    void factoryResetRestoresValues();
    void keepAlive();
    void requestLog();

private:
    // The map keeps ownership, so the pointer is valid until cleanup(). An unknown key makes at()
    // throw instead of adding an empty entry.
    SimCamera *camera(const QString &key) const { return cameras.at(key).get(); }
    QString url(const QString &key, const QString &target) const
    {
        return camera(key)->http()->baseUrl() + target;
    }

    std::map<QString, std::unique_ptr<SimCamera>> cameras;
    HttpTestClient client;
};

// If a camera cannot start, the failed check in init() keeps Qt Test from running the row at all.
// The tests need the right to listen on port 80 of four loopback addresses.
void TstCamsimDialects::init()
{
    // Fixed addresses, as the table expects: storks .2, webui .3, cgi-bin .4, no family .5.
    const std::map<QString, int> addressOf = {{QStringLiteral("storks"), 1},
                                              {QStringLiteral("webui"), 2},
                                              {QStringLiteral("cgibin"), 3},
                                              {QStringLiteral("nofamily"), 4}};
    for (const auto &entry : cameraModels) {
        CameraConfig config = CameraConfig::forModel(entry.second, addressOf.at(entry.first));
        config.password = password;
        config.fallbackPort = false; // port 80 must work in the test namespace
        auto cam = std::make_unique<SimCamera>(config);
        QString error;
        QVERIFY2(cam->start(&error), qPrintable(error));
        // Moved in only after a successful start; a camera that failed is destroyed with the local
        // pointer.
        cameras[entry.first] = std::move(cam);
    }
}

void TstCamsimDialects::cleanup()
{
    // Destroying the cameras frees port 80 on their addresses; with the fallback off, the next
    // init() could not start them otherwise.
    cameras.clear();
}

void TstCamsimDialects::command_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("auth");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QString>("effect");
    // Each case is repeated per client, and the row name starts with the client: "qnam storks
    // reboot", "curl storks reboot".
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        for (const Case &c : cases) {
            // The streamed values have to fit the declared columns, hence int() for the enums.
            // contains stays a QByteArray so that the \xFF\xD8 of the snapshot rows is compared as
            // raw bytes.
            QTest::addRow("%s %s", clientName(kind), c.name)
                << int(kind) << QString::fromLatin1(c.camera) << QByteArray(c.method)
                << QString::fromLatin1(c.target) << int(c.auth) << c.status << QByteArray(c.contentType)
                << QByteArray(c.contains) << QString::fromLatin1(c.effect);
        }
    }
}

// Sends one table row with one client, then checks it from both ends: the reply as the client got
// it, the request as the camera recorded it, and at last the change it made to the camera.
void TstCamsimDialects::command()
{
    QFETCH(int, client);
    QFETCH(QString, camera);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(int, auth);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contains);
    QFETCH(QString, effect);

    // The fetched columns camera and client hide the members of the same name, hence the explicit
    // this.
    SimCamera *cam = this->camera(camera);
    ClientRequest request;
    request.method = method;
    request.url = url(camera, target);
    request.auth = auth != NoAuth;
    request.user = QStringLiteral("admin");
    request.password = auth == WrongAuth ? QStringLiteral("wrong") : password;
    const ClientReply reply = this->client.send(ClientKind(client), request);

    QCOMPARE(reply.status, status);
    if (status == 401)
        QVERIFY(reply.header("WWW-Authenticate").startsWith("Basic"));
    if (!contentType.isEmpty())
        QCOMPARE(reply.header("Content-Type"), contentType);
    // An empty contains splits into a single empty piece, which is skipped, so such rows do not
    // look at the body. "a|b" demands both pieces, in no particular order.
    for (const QByteArray &piece : contains.split('|')) {
        if (!piece.isEmpty())
            QVERIFY2(reply.body.contains(piece), reply.body.constData());
    }

    // The camera saw exactly this request.
    const HttpRequest seen = cam->http()->lastRequest();
    QCOMPARE(seen.method, method);
    // Compared decoded, since a client may percent-encode characters that the table writes
    // plainly.
    QCOMPARE(seen.decodedTarget(), target);
    QCOMPARE(seen.replyStatus, status);

    const CameraEvents events = cam->events();
    // Rows without an effect include the refused requests: a 401 or 404 must leave counters and
    // configuration as they were at the start.
    if (effect.isEmpty()) {
        QCOMPARE(totalCount(events), 0);
        QCOMPARE(cam->config().toJson(), cam->initialConfig().toJson());
    } else if (effect.contains(QLatin1Char('='))) {
        const QString key = effect.section(QLatin1Char('='), 0, 0);
        const int value = effect.section(QLatin1Char('='), 1).toInt();
        QCOMPARE(cam->config().toJson().value(key).toInt(), value);
        // Without this a row would pass when the camera had the value from the beginning. A key
        // missing from the JSON reads as 0 on both sides, so it cannot pass either: it fails here
        // for a value of 0 and above for any other.
        QVERIFY(cam->initialConfig().toJson().value(key).toInt() != value);
    } else {
        QCOMPARE(counterOf(events, effect), 1);
        QCOMPARE(totalCount(events), 1);
    }
}

// Header and posted password are judged apart: a missing or wrong header can give 401, while a
// wrong posted password gets 200 with "Login Failed" as the text. storks demands the header; webui
// and cgi-bin answer a request without one, but cgi-bin refuses a wrong one even when the posted
// password is right.
void TstCamsimDialects::webLogin_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("auth");
    QTest::addColumn<QByteArray>("posted");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("storks right password")
        << "storks" << int(RightAuth) << password.toUtf8() << 200 << QByteArray("OK");
    // One character short, so a comparison by prefix would be caught.
    QTest::newRow("storks wrong password")
        << "storks" << int(RightAuth) << QByteArray("s3cret") << 200 << QByteArray("Login Failed");
    // The answer column is left empty for 401 rows, as webLogin() compares the body for status 200
    // only.
    QTest::newRow("storks without credentials")
        << "storks" << int(NoAuth) << password.toUtf8() << 401 << QByteArray();
    QTest::newRow("webui right password")
        << "webui" << int(NoAuth) << password.toUtf8() << 200 << QByteArray("OK");
    QTest::newRow("cgi-bin empty password")
        << "cgibin" << int(NoAuth) << QByteArray() << 200 << QByteArray("Login Failed");
    QTest::newRow("cgi-bin wrong header")
        << "cgibin" << int(WrongAuth) << password.toUtf8() << 401 << QByteArray();
}

// The log-in form's post: the password as the body, checked against the camera's.
void TstCamsimDialects::webLogin()
{
    QFETCH(QString, camera);
    QFETCH(int, auth);
    QFETCH(QByteArray, posted);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);

    ClientRequest request;
    request.method = "POST";
    request.url = url(camera, QStringLiteral("/weblogin"));
    request.auth = auth != NoAuth;
    request.user = QStringLiteral("admin");
    request.password = auth == WrongAuth ? QStringLiteral("wrong") : password;
    request.body = posted;
    // One row posts an empty password; without this the Qt client would send no body at all.
    request.forceBody = true;
    request.contentType = "text/plain;charset=UTF-8";
    const ClientReply reply = client.send(ClientKind::Qnam, request);
    QCOMPARE(reply.status, status);
    if (status == 200)
        QCOMPARE(reply.body, answer);
    // Holds for the refused rows too: the camera has to read and record the body even when it
    // answers 401.
    QCOMPARE(this->camera(camera)->http()->lastRequest().body, posted);
}

// Upload paths differ by dialect: /system/ for storks and cgi-bin, /pigeon/ for webui, /uploadwav/
// for audio clips, and the bare address. Seven rows and two clients give 14 runs.
void TstCamsimDialects::upload_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("auth");
    struct Row
    {
        const char *name;
        const char *camera;
        const char *path;
        Auth auth;
    };
    const Row rows[] = {
        {"storks firmware", "storks", "/system/", RightAuth},
        {"storks bare address", "storks", "/", RightAuth},
        {"webui firmware without credentials", "webui", "/pigeon/", NoAuth},
        {"cgi-bin firmware", "cgibin", "/system/", RightAuth},
        {"cgi-bin audio clip", "cgibin", "/uploadwav/", RightAuth},
        {"cgi-bin bare address without credentials", "cgibin", "/", NoAuth},
        {"no family firmware at the bare address", "nofamily", "/", RightAuth},
    };
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        for (const Row &r : rows) {
            QTest::addRow("%s %s", clientName(kind), r.name)
                << int(kind) << QString::fromLatin1(r.camera) << QString::fromLatin1(r.path) << int(r.auth);
        }
    }
}

// Posts generated data as a one-part form and compares what the camera recorded with what was
// sent, by size and SHA-256, so neither a lost byte nor leftover framing can pass.
void TstCamsimDialects::upload()
{
    QFETCH(int, client);
    QFETCH(QString, camera);
    QFETCH(QString, path);
    QFETCH(int, auth);

    // 1536 * 1024 + 17 = 1572881 bytes: an odd length that is no multiple of 1024.
    QByteArray data = testBytes(1536 * 1024 + 17, 0xC0FFEE);
    if (path == QLatin1String("/uploadwav/")) {
        // Audio clips must be sound WAV files: 44-byte header, 48000 Hz mono 16-bit.
        data.resize(data.size() & ~1);
        // The order matters: the header is given the length of the samples alone. Clearing the
        // lowest bit gave 1572880, a whole number of 16-bit samples, and with the 44-byte header
        // the upload is 1572924 bytes.
        data.prepend(WavTestFile::header(quint32(data.size())));
    }
    ClientRequest request;
    request.method = "POST";
    request.url = url(camera, path);
    request.auth = auth == RightAuth;
    request.user = QStringLiteral("admin");
    request.password = password;
    request.body = data;
    request.onePartUpload = true;
    const ClientReply reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, 200);
    if (ClientKind(client) == ClientKind::Qnam) {
        // The total includes the boundaries around the part, so it has to exceed the file itself.
        QVERIFY(reply.bytesTotal > data.size());
        QCOMPARE(reply.bytesSent, reply.bytesTotal);
    }

    const CameraEvents events = this->camera(camera)->events();
    QCOMPARE(events.uploads.size(), 1);
    QCOMPARE(events.uploads.first().target, path);
    QCOMPARE(events.uploads.first().size, qint64(data.size()));
    QCOMPARE(events.uploads.first().sha256,
             QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    const HttpRequest seen = this->camera(camera)->http()->lastRequest();
    QVERIFY(seen.isMultipart);
    // The form is a single part without headers; this shows that the client really sent it so and
    // that the camera parsed it.
    QCOMPARE(seen.parts.size(), 1);
    QVERIFY(seen.parts.first().headers.isEmpty());
}

void TstCamsimDialects::uploadRefused_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("auth");
    QTest::addColumn<int>("status");
    // The same boundary goes into the header and into the hand-built bodies, so that a row fails
    // for its stated reason and not for a boundary that does not match.
    const QByteArray b = "XyZb0undary";
    const QByteArray type = "multipart/form-data; boundary=" + b;
    // Uploads are accepted only as a part without headers, so even this ordinary file part gets
    // 400.
    QTest::newRow("part with headers")
        << type
        << QByteArray("--" + b +
                      "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n"
                      "data\r\n--" +
                      b + "--\r\n")
        << int(RightAuth) << 400;
    QTest::newRow("two parts") << type
                               << QByteArray("--" + b + "\r\n\r\none\r\n--" + b + "\r\n\r\ntwo\r\n--" + b +
                                             "--\r\n")
                               << int(RightAuth) << 400;
    // curl sends the correct length for this body, so the request itself is complete and just the
    // form is cut short.
    QTest::newRow("no closing boundary")
        << type << QByteArray("--" + b + "\r\n\r\ndata") << int(RightAuth) << 400;
    QTest::newRow("not multipart") << QByteArray("application/octet-stream") << QByteArray("data")
                                   << int(RightAuth) << 400;
    // The body is well-formed here, so the password is the sole reason for the refusal.
    QTest::newRow("wrong password") << type << onePartMultipart("data", b) << int(WrongAuth) << 401;
}

void TstCamsimDialects::uploadRefused()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, auth);
    QFETCH(int, status);
    ClientRequest request;
    request.method = "POST";
    request.url = url(QStringLiteral("cgibin"), QStringLiteral("/system/"));
    request.auth = true;
    request.user = QStringLiteral("admin");
    request.password = auth == RightAuth ? password : QStringLiteral("wrong");
    request.body = body;
    request.contentType = contentType;
    // onePartUpload stays off so that the body and content type go out as the row gives them,
    // broken framing included.
    const ClientReply reply = client.sendCurl(request);
    QCOMPARE(reply.status, status);
    QVERIFY(camera(QStringLiteral("cgibin"))->events().uploads.isEmpty());
}

void TstCamsimDialects::webuiThreeStepSnapshot_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("variant");
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        QTest::addRow("%s v1", clientName(kind)) << int(kind) << QStringLiteral("v1");
        QTest::addRow("%s v2", clientName(kind)) << int(kind) << QStringLiteral("v2");
    }
}

// Walks the webui way to a picture. Variant v1 takes three requests: start streaming, save the
// image under a name, fetch that name. Variant v2 has no saving step, and its picture is at a
// fixed path at once.
void TstCamsimDialects::webuiThreeStepSnapshot()
{
    QFETCH(int, client);
    QFETCH(QString, variant);
    SimCamera *cam = camera(QStringLiteral("webui"));
    // Changes the running camera, so it has to happen before the first request; cleanup() discards
    // the setting with the camera.
    cam->update([&](CameraConfig &c) { c.webuiSnapshot = variant; });
    // Steps two and three go to port 80 without a port in the address.
    QCOMPARE(cam->http()->port(), quint16(80));
    const QString base = QStringLiteral("http://%1").arg(cam->hostAddress().toString());
    ClientRequest request = ClientRequest::authorized(QString(), QStringLiteral("admin"), password);

    request.url = base + QStringLiteral("/webui?StartStreaming=ActionPTZ");
    ClientReply reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.header("Content-Type").startsWith("text/"));
    QString picturePath;
    if (variant == QLatin1String("v1")) {
        QCOMPARE(reply.body, QByteArray(WebuiDialect::streamingReplyV1));
        request.url = base + QStringLiteral("/webui?SaveImage=Mod_cram_ptz1.jpg");
        reply = this->client.send(ClientKind(client), request);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.header("Content-Type").startsWith("text/"));
        QCOMPARE(reply.body, QByteArray("Mod_cram_ptz1.jpg successful"));
        // Exists only after the save: the command table expects 404 for this path on a fresh
        // camera.
        picturePath = QStringLiteral("/Mod_cram_ptz1.jpg");
    } else {
        QCOMPARE(reply.body, QByteArray(WebuiDialect::streamingReplyV2));
        picturePath = QStringLiteral("/jpegFiles/kavo-MJPEG-01.jpg");
    }
    request.url = base + picturePath;
    reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("image/jpeg"));
    // Byte for byte the camera's own picture; decoding it below also shows that the data is an
    // image Qt can read and not just a right signature.
    QCOMPARE(reply.body, cam->snapshotJpeg());
    QVERIFY(SnapshotImage::looksLikeJpeg(reply.body));
    QImage picture;
    QVERIFY(picture.loadFromData(reply.body, "JPG"));
    QVERIFY(!picture.isNull());
}

void TstCamsimDialects::webuiProbeByText_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("queryPassword");
    QTest::addColumn<QByteArray>("answer");
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        QTest::addRow("%s right", clientName(kind))
            << int(kind) << password << QByteArray(">>> Pass Authentication");
        QTest::addRow("%s wrong", clientName(kind))
            << int(kind) << QStringLiteral("guess") << QByteArray(">>> Fail to Pass Authentication");
    }
}

void TstCamsimDialects::webuiProbeByText()
{
    // A camera that answers the log-in probe in its text only: a wrong
    // password still gets 200, and the words between ">>>" and
    // "Authentication" tell the outcome.
    QFETCH(int, client);
    QFETCH(QString, queryPassword);
    QFETCH(QByteArray, answer);
    // Turns off the usual 401 for this camera. The command table covers the default, where wrong
    // credentials in the header give 401.
    camera(QStringLiteral("webui"))->update([](CameraConfig &c) { c.authenticateByText = true; });
    ClientRequest request;
    request.url =
        url(QStringLiteral("webui"), QStringLiteral("/webui?Authenticate=%1&_=12").arg(queryPassword));
    request.auth = true;
    request.user = QStringLiteral("admin");
    // Query and header carry the same password, so in the wrong rows both are wrong and the status
    // still has to be 200.
    request.password = queryPassword;
    const ClientReply reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, 200);
    const int start = reply.body.indexOf(">>>");
    QVERIFY(start >= 0);
    // Searched from the ">>>" onwards, so the word earlier in the page does not count.
    QVERIFY(reply.body.indexOf("Authentication", start) > start);
    QVERIFY2(reply.body.contains(answer), reply.body.constData());
}

void TstCamsimDialects::snapshotFromFile()
{
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString file = dir.filePath(QStringLiteral("pic.jpg"));
    QVERIFY(image.save(file, "JPG"));
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-S800"), 9);
    config.snapshotFile = file;
    SimCamera cam(config);
    QString error;
    QVERIFY2(cam.start(&error), qPrintable(error));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    ClientRequest request = ClientRequest::authorized(cam.http()->baseUrl() + QStringLiteral("/snapshot"),
                                                      QStringLiteral("admin"), QStringLiteral("admin"));
    const ClientReply reply = client.sendQt(request);
    QCOMPARE(reply.status, 200);
    // The file has to be served as it is; a picture loaded and encoded again could differ in its
    // bytes.
    QCOMPARE(reply.body, in.readAll());
}

void TstCamsimDialects::factoryResetRestoresValues()
{
    SimCamera *cam = camera(QStringLiteral("cgibin"));
    ClientRequest request = ClientRequest::authorized(QString(), QStringLiteral("admin"), password);
    // The order carries the test: set two values, read one back as 1, reset, read it again as 0.
    // The endings _=1 and _=2 mark which of the two reads a reply belongs to.
    for (const char *target :
         {"/cgi-bin?Set=trk_tracking_on,3,1", "/cgi-bin?Set=trk_auto_zoom,3,1",
          "/cgi-bin?Get=trk_tracking_on,3&_=1", "/cgi-bin?OnePush=d", "/cgi-bin?Get=trk_tracking_on,3&_=2"}) {
        request.url = url(QStringLiteral("cgibin"), QString::fromLatin1(target));
        const ClientReply reply = client.sendQt(request);
        // The last request still uses the configured password, so the reset has to leave it valid.
        QCOMPARE(reply.status, 200);
        if (QByteArray(target).endsWith("_=1"))
            QCOMPARE(reply.body, QByteArray("trk_tracking_on,3=1\r\n"));
        if (QByteArray(target).endsWith("_=2"))
            QCOMPARE(reply.body, QByteArray("trk_tracking_on,3=0\r\n"));
    }
    // Checked in the configuration, as none of the requests above reads this value back. The count
    // of 1 below shows that the reset does not clear the counters.
    QCOMPARE(cam->config().autoZoom, 0);
    QCOMPARE(cam->events().factoryResets, 1);
}

// The camera records the client's port for each request; two requests with the same port came over
// the same connection.
void TstCamsimDialects::keepAlive()
{
    SimCamera *cam = camera(QStringLiteral("cgibin"));
    ClientRequest request = ClientRequest::authorized(QString(), QStringLiteral("admin"), password);
    request.url = url(QStringLiteral("cgibin"), QStringLiteral("/cgi-bin?Get=trk_mode,3&_=1"));
    // Works because sendQt() uses one manager for all calls, which keeps the connection open
    // between them.
    QCOMPARE(client.sendQt(request).status, 200);
    QCOMPARE(client.sendQt(request).status, 200);
    QList<HttpRequest> seen = cam->http()->requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].peerPort, seen[1].peerPort); // one connection for both

    // curl fetching two URLs in one run reuses its connection too.
    QByteArray out;
    QCOMPARE(client.curlMany({url(QStringLiteral("cgibin"), QStringLiteral("/cgi-bin?Get=trk_mode,3&_=2")),
                              url(QStringLiteral("cgibin"), QStringLiteral("/cgi-bin?Get=trk_auto_zoom,3"))},
                             QStringLiteral("admin"), password, &out),
             0);
    QCOMPARE(out, QByteArray("trk_mode,3=1\r\ntrk_auto_zoom,3=0\r\n"));
    seen = cam->http()->requests();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[2].peerPort, seen[3].peerPort);

    // "Connection: close" ends the connection after the reply.
    request.headers = {{"Connection", "close"}};
    const ClientReply closed = client.sendCurl(request);
    QCOMPARE(closed.status, 200);
    QCOMPARE(closed.header("Connection"), QByteArray("close"));
}

void TstCamsimDialects::requestLog()
{
    SimCamera *cam = camera(QStringLiteral("webui"));
    ClientRequest request = ClientRequest::authorized(QString(), QStringLiteral("admin"), password);
    // The query holds the real password, so this line of the log has to show *** in its place,
    // while the reboot request stays readable in full.
    request.url = url(QStringLiteral("webui"), QStringLiteral("/webui?Authenticate=s3cret!&_=5"));
    QCOMPARE(client.sendCurl(request).status, 200);
    request.url = url(QStringLiteral("webui"), QStringLiteral("/webui?Set=reboot,3,1&1"));
    request.password = QStringLiteral("wrong");
    // Refused on purpose: a 401 has to be logged too, with the account name but without the
    // password.
    QCOMPARE(client.sendQt(request).status, 401);

    const QStringList log = cam->http()->requestLog();
    QCOMPARE(log.size(), 2);
    // The text stops at the colon because the client's port changes from run to run.
    QVERIFY2(log[0].contains(QStringLiteral("127.0.0.3:80 <- 127.0.0.1:")), qPrintable(log[0]));
    QVERIFY2(log[0].contains(QStringLiteral("GET /webui?Authenticate=***&_=5 auth=admin -> 200")),
             qPrintable(log[0]));
    QVERIFY2(!log[0].contains(password), qPrintable(log[0]));
    QVERIFY2(log[1].contains(QStringLiteral("GET /webui?Set=reboot,3,1&1 auth=admin -> 401")),
             qPrintable(log[1]));

    // The record keeps what was sent, headers included.
    const HttpRequest seen = cam->http()->lastRequest();
    QCOMPARE(seen.rawTarget, QByteArray("/webui?Set=reboot,3,1&1"));
    // Header names are looked up without regard to case: the client sends Authorization. Unlike
    // the log, the record does keep the credentials.
    QCOMPARE(seen.header("authorization"),
             HttpTestClient::basicHeader(QStringLiteral("admin"), QStringLiteral("wrong")));
    QVERIFY(!seen.header("Host").isEmpty());
    QCOMPARE(seen.localAddress, QHostAddress(QStringLiteral("127.0.0.3")));
}

QTEST_GUILESS_MAIN(TstCamsimDialects)
#include "tst_camsim_dialects.moc"
