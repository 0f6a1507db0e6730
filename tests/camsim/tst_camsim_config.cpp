// Camera and simulator configuration: defaults per model, the JSON and
// argument forms with their errors, address fallback and snapshot files.

#include "CameraHttpModule.h"
#include "CameraHttpServer.h"
#include "CameraModuleRegistry.h"
#include "HttpTestClient.h"
#include "SimCamera.h"
#include "SimulatorConfig.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

namespace {

// The module names the parsers are told to accept; the expected text "(known: http)" in
// jsonErrors_data() follows from this list and has to change with it.
const QStringList modules = {QStringLiteral("http")};

// Text that does not parse, or whose top level is no object, silently gives an empty object, so a
// typo in a test's JSON shows up as missing values rather than as a parse error.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot named X_data
// supplies the rows that X fetches by column name. The first tests build or parse configurations;
// the later ones start a SimCamera from them to see what a setting does in a running camera.
class TstCamsimConfig : public QObject
{
    Q_OBJECT

private slots:
    void defaultsPerModel_data();
    void defaultsPerModel();
    void jsonValues();
    void jsonErrors_data();
    void jsonErrors();
    void argumentForm_data();
    void argumentForm();
    void simulatorFile();
    void simulatorErrors_data();
    void simulatorErrors();
    void jsonRoundTrip();
    void fallbackWhenAddressTaken();
    void noFallbackFails();
    void snapshotFileErrors_data();
    void snapshotFileErrors();
    void registryDefaults();
};

// The rows come from ModelFamilies itself, so a model added there is covered without a change
// here.
void TstCamsimConfig::defaultsPerModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<int>("stream");
    for (const auto &f : ModelFamilies::families) {
        // The model list ends with a null pointer, and the loop depends on it.
        for (const char *const *m = f.models; *m; ++m) {
            QTest::newRow(*m) << QString::fromLatin1(*m) << f.index << CameraConfig::dialectName(f.dialect)
                              << (f.dialect == ModelFamilies::DialectCgiBin ? 2 : 1);
        }
    }
    QTest::newRow("lower case") << "bx-o310" << 1 << "webui" << 1;
    QTest::newRow("no family") << QString::fromLatin1(ModelFamilies::unknownModelExample)
                               << ModelFamilies::NoFamily << "cgi-bin" << 2;
}

void TstCamsimConfig::defaultsPerModel()
{
    QFETCH(QString, model);
    QFETCH(int, family);
    QFETCH(QString, dialect);
    QFETCH(int, stream);
    const CameraConfig c = CameraConfig::forModel(model, 12);
    QCOMPARE(c.family, family);
    QCOMPARE(CameraConfig::dialectName(c.dialect), dialect);
    QCOMPARE(c.streamValue, stream);
    QCOMPARE(c.address, QStringLiteral("127.0.0.13"));
    QCOMPARE(c.mac, QStringLiteral("02:00:00:00:00:0C"));
    QCOMPARE(c.name, QStringLiteral("cam12"));
    QCOMPARE(c.port, 80);
}

void TstCamsimConfig::jsonValues()
{
    CameraConfig c;
    QString error;
    // Only the family is given, so the parser has to choose the model: family 6 gives BX-S800. The
    // number 3 would supply defaults for address, MAC and name, but the JSON sets all of these.
    QVERIFY2(
        CameraConfig::fromJson(object(R"({"family": 6, "name": "door", "address": "127.0.0.40", "port": 8080,
        "mac": "AA:BB:CC:00:11:22", "firmware": "2.3.4", "account": "op", "password": "pw",
        "stream": 3, "ndiGroup": "studio", "frameRate": 60, "tracking": 1, "trackingMode": 2,
        "autoZoom": 1, "zones": [[1,2,3,4],[5,6,7,8],[9,10,11,12]], "focusZone": 2,
        "webuiSnapshot": "v2", "bareAuth": "required", "strictUpload": false,
        "faults": [{"path": "/snapshot", "delayMs": 10}]})"),
                               3, modules, &c, &error),
        qPrintable(error));
    QCOMPARE(c.model, QStringLiteral("BX-S800"));
    QCOMPARE(c.dialect, ModelFamilies::DialectCgiBin);
    QCOMPARE(c.name, QStringLiteral("door"));
    QCOMPARE(c.port, 8080);
    QCOMPARE(c.mac, QStringLiteral("AA:BB:CC:00:11:22"));
    QCOMPARE(c.account, QStringLiteral("op"));
    QCOMPARE(c.streamValue, 3);
    QCOMPARE(c.ndiGroup, QStringLiteral("studio"));
    QCOMPARE(c.frameRate, 60);
    QCOMPARE(c.trackingMode, 2);
    QCOMPARE(c.zones.size(), 3);
    // A zone is [x, y, width, height] in QRect's own order, not two corners.
    QCOMPARE(c.zones[2], QRect(9, 10, 11, 12));
    QCOMPARE(c.focusZone, 2);
    QVERIFY(c.bareAddressNeedsAuth());
    QVERIFY(!c.strictUpload);
    QCOMPARE(c.faults.size(), 1);
    QCOMPARE(c.faults.first().delayMs, 10);

    // A webui camera that reports a model of another family.
    QVERIFY(CameraConfig::fromJson(object(R"({"model": "BX-H410", "dialect": "webui"})"), 1, modules, &c,
                                   &error));
    // The stated dialect wins over the model's family: the family stays 2, while the stream value
    // 1 is the webui default, not the 2 of cgi-bin. c is reused, and the "required" from the first
    // parse must be gone.
    QCOMPARE(c.dialect, ModelFamilies::DialectWebui);
    QCOMPARE(c.family, 2);
    QCOMPARE(c.streamValue, 1);
    QVERIFY(!c.bareAddressNeedsAuth());
}

// Each row pairs one mistake with the complete message it must produce, so rewording a message in
// the parser means changing the row too.
void TstCamsimConfig::jsonErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // The misspelling is the point of the row: an unknown key must be refused, not skipped.
    QTest::newRow("unknown key") << QByteArray(R"({"modle": "BX-K100"})") << "unknown camera key \"modle\"";
    QTest::newRow("port as text") << QByteArray(R"({"port": "80"})") << "\"port\" must be a whole number";
    // JSON has a single number type, so a whole-number key must check for a fraction itself
    // instead of cutting 29.97 to 29.
    QTest::newRow("fraction") << QByteArray(R"({"frameRate": 29.97})")
                              << "\"frameRate\" must be a whole number";
    QTest::newRow("password as number")
        << QByteArray(R"({"password": 1234})") << "\"password\" must be a text";
    QTest::newRow("bad family") << QByteArray(R"({"family": 7})") << "\"family\" must be 0..6";
    QTest::newRow("model not of family")
        << QByteArray(R"({"family": 1, "model": "BX-K100"})") << "model BX-K100 is not of family 1";
    QTest::newRow("bad dialect") << QByteArray(R"({"dialect": "soap"})")
                                 << "\"dialect\" must be storks, webui or cgi-bin";
    QTest::newRow("bad address") << QByteArray(R"({"address": "camera.local"})")
                                 << "\"address\" camera.local is not an IPv4 address";
    QTest::newRow("bad port") << QByteArray(R"({"port": 70000})") << "\"port\" must be 0..65535";
    QTest::newRow("bad snapshot variant")
        << QByteArray(R"({"webuiSnapshot": "v3"})") << "\"webuiSnapshot\" must be v1 or v2";
    // Basic credentials are split at the first colon, so an account with one could not be told
    // from its password.
    QTest::newRow("colon in account")
        << QByteArray(R"({"account": "a:b"})") << "\"account\" must not contain ':' (Basic authentication)";
    QTest::newRow("zone of three") << QByteArray(R"({"zones": [[1,2,3]]})")
                                   << "each zone must be [x, y, width, height]";
    QTest::newRow("focus outside") << QByteArray(R"({"focusZone": 5})")
                                   << "\"focusZone\" must index one of the zones";
    QTest::newRow("fault without path") << QByteArray(R"({"faults": [{"status": 500}]})")
                                        << "a fault needs a \"path\" that starts with \"/\"";
    QTest::newRow("fault unknown key")
        << QByteArray(R"({"faults": [{"path": "/", "stauts": 500}]})") << "unknown fault key \"stauts\"";
    QTest::newRow("fault bad action")
        << QByteArray(R"({"faults": [{"path": "/", "action": "explode"}]})")
        << "unknown fault action \"explode\" (reply, noAnswer, drop, stopMidUpload, "
           "silentAfterBody)";
    QTest::newRow("redirect without location")
        << QByteArray(R"({"faults": [{"path": "/", "status": 301}]})") << "a 301 fault needs a \"location\"";
    QTest::newRow("half a trickle") << QByteArray(R"({"faults": [{"path": "/", "trickleBytes": 3}]})")
                                    << "a trickle needs both \"trickleBytes\" and \"trickleIntervalMs\"";
    QTest::newRow("unknown module") << QByteArray(R"({"modules": ["rtsp"]})")
                                    << "unknown module \"rtsp\" (known: http)";
}

void TstCamsimConfig::jsonErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    CameraConfig c;
    QString why;
    QVERIFY(!CameraConfig::fromJson(object(json), 1, modules, &c, &why));
    QCOMPARE(why, error);
}

// The error column decides how a row is judged: empty means the argument parses and must equal the
// json column; otherwise the message alone is compared, and json stays empty.
void TstCamsimConfig::argumentForm_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // The type follows the key, not the look of the value: 8081 becomes a number and false a
    // boolean, but the password 1234 stays text, and modules becomes a list.
    QTest::newRow("typed values") << "model=BX-M600,port=8081,fallbackPort=false,password=1234,modules=http"
                                  << QByteArray(R"({"model":"BX-M600","port":8081,"fallbackPort":false,
                                        "password":"1234","modules":["http"]})")
                                  << "";
    QTest::newRow("no equals") << "model" << QByteArray() << "\"model\" is not key=value";
    QTest::newRow("bad number") << "port=eighty" << QByteArray()
                                << "port needs a whole number, not \"eighty\"";
    QTest::newRow("bad flag") << "strictUpload=yes" << QByteArray()
                              << "strictUpload needs true or false, not \"yes\"";
}

void TstCamsimConfig::argumentForm()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString why;
    const QJsonObject o = CameraConfig::parseArgument(argument, &why);
    QCOMPARE(why, error);
    if (error.isEmpty())
        QCOMPARE(o, object(json));
}

void TstCamsimConfig::simulatorFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sim.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"cameras": [{"model": "BX-K110"}, {"family": 1, "port": 0}],
        "mailRelay": {"port": 8025, "mode": "silent"},
        "fileServer": {"address": "127.0.0.9", "root": "/tmp"}})");
    file.close();
    SimulatorConfig c;
    QString error;
    QVERIFY2(SimulatorConfig::fromFile(file.fileName(), modules, 1, &c, &error), qPrintable(error));
    QCOMPARE(c.cameras.size(), 2);
    QCOMPARE(c.cameras[0].address, QStringLiteral("127.0.0.2"));
    QCOMPARE(c.cameras[1].address, QStringLiteral("127.0.0.3"));
    QCOMPARE(c.cameras[1].model, QStringLiteral("BX-O300"));
    QVERIFY(c.mailRelay);
    QCOMPARE(c.mailRelayPort, 8025);
    QCOMPARE(c.mailRelayMode, QStringLiteral("silent"));
    QVERIFY(c.fileServer);
    QCOMPARE(c.fileServerAddress, QStringLiteral("127.0.0.9"));
    QVERIFY(c.checkAddresses(&error));

    QVERIFY(!SimulatorConfig::fromFile(dir.filePath(QStringLiteral("missing.json")), modules, 1, &c, &error));
    QVERIFY(error.startsWith(QStringLiteral("cannot read ")));
}

void TstCamsimConfig::simulatorErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // The key lacks its quotes. The words after the offset are Qt's own QJsonParseError text, so
    // another Qt could word them differently.
    QTest::newRow("not JSON") << QByteArray("{cameras: []}")
                              << "not valid JSON at offset 2: unterminated object";
    QTest::newRow("list at top") << QByteArray("[]") << "the configuration must be a JSON object";
    QTest::newRow("unknown top key") << QByteArray(R"({"camera": []})")
                                     << "unknown key \"camera\" (cameras, mailRelay, fileServer)";
    // The number in the message counts from 1; the empty object before it is a valid camera made
    // of defaults alone.
    QTest::newRow("camera error names the camera")
        << QByteArray(R"({"cameras": [{}, {"port": -1}]})") << "camera 2: \"port\" must be 0..65535";
    QTest::newRow("bad relay mode") << QByteArray(R"({"mailRelay": {"mode": "maybe"}})")
                                    << "mailRelay mode must be ok, fail or silent";
    QTest::newRow("half TLS") << QByteArray(R"({"mailRelay": {"tlsCertificate": "c.pem"}})")
                              << "mailRelay needs both tlsCertificate and tlsKey, or neither";
    QTest::newRow("unknown relay key")
        << QByteArray(R"({"mailRelay": {"host": "x"}})") << "unknown mailRelay key \"host\"";
}

void TstCamsimConfig::simulatorErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    SimulatorConfig c;
    QString why;
    QVERIFY(!SimulatorConfig::fromJson(json, modules, 1, &c, &why));
    QCOMPARE(why, error);
}

// Writes a parsed configuration out, reads it back and compares the two JSON forms, so a key that
// toJson() writes and fromJson() refuses or changes is found.
void TstCamsimConfig::jsonRoundTrip()
{
    SimulatorConfig c;
    QString error;
    QVERIFY(SimulatorConfig::fromJson(R"({"cameras": [{"model": "BX-P700", "faults": [{"path": "/cgi-bin",
        "prefix": true, "status": 503, "times": 2}], "zones": [[1,2,3,4]]}, {"address": "127.0.0.2"}]})",
                                      modules, 1, &c, &error));
    SimulatorConfig again;
    QVERIFY2(SimulatorConfig::fromJson(QJsonDocument(c.toJson()).toJson(), modules, 1, &again, &error),
             qPrintable(error));
    QCOMPARE(again.toJson(), c.toJson());
    // Both cameras ask for 127.0.0.2:80.
    QVERIFY(!c.checkAddresses(&error));
    // Camera 1 gets this address by default, 1 + 1 = 2 in the last byte, and camera 2 names it
    // outright. Parsing accepts such a clash; checkAddresses() is the step that reports it.
    QCOMPARE(error, QStringLiteral("two cameras on 127.0.0.2:80 (cam2 is the second)"));
}

void TstCamsimConfig::fallbackWhenAddressTaken()
{
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress(QStringLiteral("127.0.0.20")), 80));
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-K200"), 19);
    QCOMPARE(config.address, QStringLiteral("127.0.0.20"));
    SimCamera cam(config);
    QString error;
    QVERIFY2(cam.start(&error), qPrintable(error));
    // The cast is unchecked: the module registered under "http" has to be a CameraHttpModule.
    auto *http = static_cast<CameraHttpModule *>(cam.module(QStringLiteral("http")));
    QVERIFY(http->usedFallback());
    QCOMPARE(cam.http()->address(), QHostAddress(QHostAddress::LocalHost));
    QVERIFY(cam.http()->port() != 80);
    QVERIFY(cam.summary().contains(QStringLiteral("(fallback)")));
    // It serves there.
    HttpTestClient client;
    // baseUrl() carries the port actually in use, so the request reaches the fallback. The
    // configuration sets no account, so the defaults apply.
    ClientRequest request =
        ClientRequest::authorized(cam.http()->baseUrl() + QStringLiteral("/storks/?cmd=get_sys_stat"),
                                  QStringLiteral("admin"), QStringLiteral("admin"));
    const ClientReply reply = client.sendQt(request);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.contains("model_name=BX-K200;"));
}

// The same clash as above with the fallback switched off: start() has to fail and leave neither a
// running camera nor a server object behind.
void TstCamsimConfig::noFallbackFails()
{
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress(QStringLiteral("127.0.0.21")), 80));
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-K200"), 20);
    config.fallbackPort = false;
    SimCamera cam(config);
    QString error;
    QVERIFY(!cam.start(&error));
    QVERIFY2(error.startsWith(QStringLiteral("cam20: cannot listen on 127.0.0.21:80")), qPrintable(error));
    QVERIFY(!cam.isRunning());
    QVERIFY(cam.http() == nullptr);
}

void TstCamsimConfig::snapshotFileErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // Empty content tells snapshotFileErrors() not to create the file at all.
    QTest::newRow("missing") << QByteArray() << "cannot read the snapshot";
    // The file is still named pic.jpg, so the check has to go by content and not by extension.
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n") << "is not a JPEG file";
}

void TstCamsimConfig::snapshotFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H420"), 30);
    config.snapshotFile = dir.filePath(QStringLiteral("pic.jpg"));
    if (!content.isEmpty()) {
        // f closes at the end of this block, before the camera opens the file.
        QFile f(config.snapshotFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    SimCamera cam(config);
    QString why;
    // A bad snapshot file has to stop the camera from starting instead of failing at the first
    // picture request.
    QVERIFY(!cam.start(&why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TstCamsimConfig::registryDefaults()
{
    const CameraModuleRegistry &registry = CameraModuleRegistry::instance();
    QVERIFY(registry.contains(QStringLiteral("http")));
    QVERIFY(registry.defaultModules().contains(QStringLiteral("http")));
    QVERIFY(registry.create(QStringLiteral("none")) == nullptr);
    // A camera that names an unknown module does not start.
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), 31);
    // One unknown module is enough: the valid http beside it must not start on its own.
    config.modules = QStringList{QStringLiteral("http"), QStringLiteral("teleport")};
    SimCamera cam(config);
    QString error;
    QVERIFY(!cam.start(&error));
    QCOMPARE(error, QStringLiteral("cam31: unknown module \"teleport\""));
    QVERIFY(!cam.isRunning());
}

// Runs under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstCamsimConfig)
#include "tst_camsim_config.moc"
