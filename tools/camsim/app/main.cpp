// camsim: simulated PTZ cameras (HTTP CGI in the storks, webui and cgi-bin
// dialects), a mail relay and a download server, for tests and demos.

#include "CameraHttpServer.h"
#include "CameraModuleRegistry.h"
#include "FileServerDouble.h"
#include "MailRelayDouble.h"
#include "ProtocolModules.h"
#include "SimCamera.h"
#include "SimulatorConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Shown by --help, with the text of protocolModulesHelp() after it. As a raw string it prints its
// quotes and line breaks as they stand, so an edit here changes the layout on the screen directly.
const char *const description = R"HELP(Simulated PTZ cameras for tests and demos.

Each camera serves the HTTP CGI of its model's dialect on its own loopback
address, 127.0.0.<n+1> port 80 for camera n (run it inside a private network
namespace, e.g. scripts/isolated, where any 127.0.0.N and port 80 can be
bound). When that address cannot be bound the camera takes a free port on
127.0.0.1 and says so ("(fallback)"). Every request is printed as one line:
time, camera address, client, method, target (passwords shown as ***),
credentials user, body size, multipart parts, and the outcome.

Dialects: storks (family 0, /storks/?cmd=...), webui (family 1, /webui?...),
cgi-bin (families 2-6 and models of no family, /cgi-bin?...). Every dialect also
answers GET / and a one-part POST / (uploads), /storks/?cmd=set_update_led and
/cgi-bin?Set=web_fw_update,3,1. Basic authentication is checked where the
camera asks for it (401 + WWW-Authenticate otherwise). Uploads must be
multipart/form-data with exactly one part without part headers.

Camera keys (JSON file or --camera key=value,...):
  name, address, port (0 = free port), fallbackPort, model or family (0-6),
  dialect (storks|webui|cgi-bin, default from the model), mac, firmware,
  serial, account, password, stream (raw value of the dialect's stream key),
  ndiCameraId, ndiGroup, frameRate, tracking, trackingMode (1-3), autoZoom,
  updateDetect, smartShot, zones ([[x,y,w,h],...]), focusZone,
  snapshot (JPEG file; default: a generated picture), webuiSnapshot (v1|v2),
  authenticateByText (webui log-in probe checks the query password only),
  bareAuth (auto|required|ifPresent: credentials on "/"), strictUpload,
  audioFile (the samples of every valid WAV sent to /uploadwav/ are appended
  here; a WAV whose header does not match its data is refused with 400),
  faults ([...], JSON only), modules (list; --camera: a+b).

Faults, per path (first match wins):
  {"path": "/snapshot", "prefix": false, "method": "GET", "times": -1,
   "action": "reply|noAnswer|drop|stopMidUpload|silentAfterBody",
   "delayMs": 0, "status": 503, "location": "http://...", "garbageBody": true,
   "contentType": "text/html", "noContentLength": true, "trickleBytes": 10,
   "trickleIntervalMs": 100, "stallAfterBytes": 100, "stopAfterBytes": 65536}
  A path with '?' is compared with path and decoded query (a trailing
  cache-busting "&_=123" may be left out); without '?' with the path only.

Configuration file:
  {"cameras": [{"model": "BX-K100"}, {"family": 1, "password": "secret"}],
   "mailRelay": {"address": "127.0.0.1", "port": 8025, "mode": "ok",
                 "tlsCertificate": "cert.pem", "tlsKey": "key.pem"},
   "fileServer": {"address": "127.0.0.1", "port": 8080, "root": "/srv/fw"}}

Examples (the cameras and their clients must share one network namespace):
  scripts/isolated bash        # a shell in a private namespace, then:
  camsim -n 3 &                # storks .2, webui .3, cgi-bin .4, port 80
  curl -u admin:admin "http://127.0.0.2/storks/?cmd=get_sys_stat"
  camsim --camera model=BX-H400,port=0   # outside a namespace: any free port)HELP";

// A connected socket pair: the signal handler writes to end 1 and main's notifier watches end 0.
// It is global because a signal handler is given no context. main fills it before installing the
// handler, so the handler does not meet the -1 values.
int signalPipe[2] = {-1, -1};

// A signal can interrupt Qt in the middle of any operation, so quit() is not called here. The byte
// carries the request over to the event loop, which calls it between events.
void onSignal(int)
{
    const char c = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

bool parseHostPort(const QString &text, QString *host, int *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    *port = text.mid(colon + 1).toInt(&ok);
    *host = text.left(colon);
    return ok && *port >= 0 && *port <= 65535 && !QHostAddress(*host).isNull();
}

QString modelsText()
{
    QString text;
    for (const auto &family : ModelFamilies::families) {
        QStringList models;
        // The models of a family end with a null pointer rather than a count; a list without it
        // would be read past its end.
        for (const char *const *m = family.models; *m; ++m)
            models << QString::fromLatin1(*m);
        text += QStringLiteral("family %1 %2 (%3): %4\n")
                    .arg(family.index)
                    .arg(QString::fromLatin1(family.name), CameraConfig::dialectName(family.dialect),
                         models.join(QStringLiteral(", ")));
    }
    text += QStringLiteral("no family (cgi-bin): %1\n")
                .arg(QString::fromLatin1(ModelFamilies::unknownModelExample));
    return text;
}

} // namespace

// Works in stages: read the options, merge them into one configuration, check it, then start
// cameras and servers and run the event loop. Everything up to --print-config only reads and
// checks, so a mistake found there ends the run before main has started a server. Errors return 2.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("camsim"));
    // Has to come before names(): the list taken here is handed to the configuration readers as
    // the known module names, and a module registered later would be missing from it.
    registerProtocolModules();
    const QStringList moduleNames = CameraModuleRegistry::instance().names();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description) + protocolModulesHelp());
    parser.addHelpOption();
    parser.addOptions({
        {{QStringLiteral("c"), QStringLiteral("config")},
         QStringLiteral("Read cameras and doubles from a JSON file."),
         QStringLiteral("file")},
        {QStringLiteral("camera"),
         QStringLiteral("Add a camera (repeatable), e.g. model=BX-H400,password=secret."),
         QStringLiteral("key=value,...")},
        {{QStringLiteral("n"), QStringLiteral("count")},
         QStringLiteral("Add n cameras: the first model of each family in turn, then one of no family."),
         QStringLiteral("n")},
        {QStringLiteral("mail-relay"),
         QStringLiteral("Run the mail-relay double on address:port (port 0: free)."),
         QStringLiteral("address:port")},
        {QStringLiteral("mail-relay-mode"),
         QStringLiteral("Mail relay answers: ok (200), fail (500), silent."), QStringLiteral("mode"),
         QStringLiteral("ok")},
        {QStringLiteral("tls-cert"), QStringLiteral("PEM certificate: the mail relay speaks HTTPS."),
         QStringLiteral("file")},
        {QStringLiteral("tls-key"), QStringLiteral("PEM private key for --tls-cert."),
         QStringLiteral("file")},
        {QStringLiteral("file-server"), QStringLiteral("Run the download file server on address:port."),
         QStringLiteral("address:port")},
        {QStringLiteral("file-root"), QStringLiteral("Folder the file server serves."),
         QStringLiteral("dir")},
        {QStringLiteral("print-config"),
         QStringLiteral("Print the effective configuration as JSON and exit.")},
        {QStringLiteral("list-models"), QStringLiteral("List the model families and exit.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")}, QStringLiteral("Do not print the request log.")},
        {QStringLiteral("run-for"), QStringLiteral("Stop after this many seconds (scripts)."),
         QStringLiteral("seconds")},
    });
    // Ends the process itself for --help, an unknown option or a missing option value, so the code
    // below sees only well-formed options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Prints and supplies the exit code but does not end the program; each caller has to return
    // its result. Leaving through main this way also destroys cameras and servers that are already
    // running.
    auto die = [&err](const QString &text) {
        err << "camsim: " << text << Qt::endl;
        return 2;
    };

    // Answered before the configuration is read, so a broken file does not get in the way of the
    // list.
    if (parser.isSet(QStringLiteral("list-models"))) {
        out << modelsText();
        return 0;
    }

    // Filled in a fixed order: the JSON file first, then each --camera, then --count. Cameras add
    // up, while the server options further down replace what the file said.
    SimulatorConfig config;
    QString why;
    if (parser.isSet(QStringLiteral("config")) &&
        !SimulatorConfig::fromFile(parser.value(QStringLiteral("config")), moduleNames, 1, &config, &why))
        return die(why);
    for (const QString &spec : parser.values(QStringLiteral("camera"))) {
        const QJsonObject o = CameraConfig::parseArgument(spec, &why);
        CameraConfig camera;
        // parseArgument() reports a failure through why, so the text is tested before the object
        // is used. The number passed on is the camera's place in the whole list, counted from 1:
        // after two cameras from a file, the first --camera is number 3.
        if (!why.isEmpty() ||
            !CameraConfig::fromJson(o, config.cameras.size() + 1, moduleNames, &camera, &why))
            return die(QStringLiteral("--camera %1: %2").arg(spec, why));
        config.cameras.append(camera);
    }
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        const int n = parser.value(QStringLiteral("count")).toInt(&ok);
        if (!ok || n < 1 || n > 250)
            return die(QStringLiteral("--count needs 1..250"));
        for (int i = 0; i < n; ++i) {
            // The extra step in the cycle stands for the model of no family. With the help text's
            // families 0 to 6 the cycle is 8 long: i = 0 to 6 picks those families, i = 7 the
            // model without one, and i = 8 starts again at family 0.
            const int family = i % (ModelFamilies::FamilyCount + 1);
            const QString model = family < ModelFamilies::FamilyCount
                                      ? QString::fromLatin1(ModelFamilies::families[family].models[0])
                                      : QString::fromLatin1(ModelFamilies::unknownModelExample);
            config.cameras.append(CameraConfig::forModel(model, config.cameras.size() + 1));
        }
    }
    if (parser.isSet(QStringLiteral("mail-relay"))) {
        if (!parseHostPort(parser.value(QStringLiteral("mail-relay")), &config.mailRelayAddress,
                           &config.mailRelayPort))
            return die(QStringLiteral("--mail-relay needs address:port"));
        config.mailRelay = true;
        // The mode option is read only together with --mail-relay; given alone, it leaves a relay
        // from the file as it was.
        config.mailRelayMode = parser.value(QStringLiteral("mail-relay-mode"));
    }
    // Either option replaces both values, so a certificate from the command line is not paired
    // with a key from the file. The option left out reads as empty and is caught below.
    if (parser.isSet(QStringLiteral("tls-cert")) || parser.isSet(QStringLiteral("tls-key"))) {
        config.tlsCertificate = parser.value(QStringLiteral("tls-cert"));
        config.tlsKey = parser.value(QStringLiteral("tls-key"));
        if (config.tlsCertificate.isEmpty() || config.tlsKey.isEmpty())
            return die(QStringLiteral("--tls-cert and --tls-key go together"));
    }
    if (parser.isSet(QStringLiteral("file-server"))) {
        if (!parseHostPort(parser.value(QStringLiteral("file-server")), &config.fileServerAddress,
                           &config.fileServerPort))
            return die(QStringLiteral("--file-server needs address:port"));
        config.fileServer = true;
    }
    // Stands apart from --file-server so that it can also change the root of a server set up in
    // the file.
    if (parser.isSet(QStringLiteral("file-root")))
        config.fileServerRoot = parser.value(QStringLiteral("file-root"));
    // With nothing to run, a single camera is made: the first model of family 0, as number 1. A
    // relay or file server on its own counts as something to run and gets no camera added.
    if (config.cameras.isEmpty() && !config.mailRelay && !config.fileServer)
        config.cameras.append(
            CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[0].models[0]), 1));
    // Placed after the last step that adds a camera or server, so the check sees the merged
    // configuration and not just one source.
    if (!config.checkAddresses(&why))
        return die(why);
    // Checked only when a relay will run, and before anything is started. A mode from the file
    // passes through the same test as one from the command line.
    MailRelayDouble::Mode relayMode = MailRelayDouble::Accept;
    if (config.mailRelay && !MailRelayDouble::modeFromName(config.mailRelayMode, &relayMode))
        return die(QStringLiteral("mail relay mode must be ok, fail or silent"));

    // Comes after the checks, so a configuration that fails them gives an error instead of JSON.
    if (parser.isSet(QStringLiteral("print-config"))) {
        out << QJsonDocument(config.toJson()).toJson(QJsonDocument::Indented);
        return 0;
    }

    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    // Holds out by reference, and copies of this lambda go into the log handlers. out is declared
    // before the cameras and servers and is therefore destroyed after them, on early returns too.
    auto printLine = [&out](const QString &line) {
        out << line << Qt::endl; // flushed: scripts and tests read it as it comes
    };
    // --quiet leaves out the request lines only; the start, ready and stop messages call printLine
    // directly and still appear. The label is copied into the handler because the caller passes a
    // temporary string.
    auto attachLog = [&](HttpDouble *server, const QString &label) {
        if (quiet || !server)
            return;
        QObject::connect(server, &HttpDouble::requestFinished, &app,
                         [printLine, label](int, const QString &line) {
                             printLine(QStringLiteral("[%1] %2").arg(label, line));
                         });
    };

    std::vector<std::unique_ptr<SimCamera>> cameras;
    for (const CameraConfig &c : qAsConst(config.cameras)) {
        auto camera = std::make_unique<SimCamera>(c);
        // The sink is set before start(), so lines logged while the camera starts are printed as
        // well.
        if (!quiet) {
            const QString label = c.name;
            camera->setLogSink([printLine, label](const QString &line) {
                printLine(QStringLiteral("[%1] %2").arg(label, line));
            });
        }
        // One camera that fails to start ends the whole run; those already in the list are
        // destroyed as main returns.
        if (!camera->start(&why))
            return die(why);
        printLine(QStringLiteral("camsim: camera %1").arg(camera->summary()));
        cameras.push_back(std::move(camera));
    }

    std::unique_ptr<MailRelayDouble> relay;
    if (config.mailRelay) {
        relay = std::make_unique<MailRelayDouble>();
        // Mode and TLS are set before listen(), so the first client already meets the relay as
        // configured.
        relay->setMode(relayMode);
        relay->setMaxRecorded(1000);
        if (!config.tlsCertificate.isEmpty() && !relay->setTls(config.tlsCertificate, config.tlsKey, &why))
            return die(QStringLiteral("mail relay: %1").arg(why));
        if (!relay->listen(QHostAddress(config.mailRelayAddress), quint16(config.mailRelayPort), &why))
            return die(QStringLiteral("mail relay: %1").arg(why));
        attachLog(relay.get(), QStringLiteral("mail-relay"));
        printLine(
            QStringLiteral("camsim: mail relay %1 (mode %2)").arg(relay->baseUrl(), config.mailRelayMode));
    }

    std::unique_ptr<FileServerDouble> files;
    if (config.fileServer) {
        files = std::make_unique<FileServerDouble>();
        files->setMaxRecorded(1000);
        // An empty root is allowed and shown as "(none)". Any other value has to be an existing
        // folder, and a relative one is taken from the working directory.
        if (!config.fileServerRoot.isEmpty()) {
            if (!QFileInfo(config.fileServerRoot).isDir())
                return die(QStringLiteral("file server root %1 is not a folder").arg(config.fileServerRoot));
            files->setRootDirectory(config.fileServerRoot);
        }
        if (!files->listen(QHostAddress(config.fileServerAddress), quint16(config.fileServerPort), &why))
            return die(QStringLiteral("file server: %1").arg(why));
        attachLog(files.get(), QStringLiteral("file-server"));
        printLine(QStringLiteral("camsim: file server %1 root %2")
                      .arg(files->baseUrl(), config.fileServerRoot.isEmpty() ? QStringLiteral("(none)")
                                                                             : config.fileServerRoot));
    }
    for (const auto &camera : cameras) {
        // Keep only recent requests in a long demo run.
        if (camera->http())
            camera->http()->setMaxRecorded(1000);
    }

    // Ctrl-C and SIGTERM end the run in order (servers closed, threads joined).
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return die(QStringLiteral("cannot create the signal pipe"));
    // Needs the socket pair created just above. A signal that arrives before exec() is not lost:
    // its byte waits in the socket and the notifier fires once the loop runs.
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    // Installed only after everything has started; until then Ctrl-C has its default effect and
    // ends the process at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    if (parser.isSet(QStringLiteral("run-for"))) {
        bool ok = false;
        // Fractions are accepted: "0.5" becomes a timer of 500 ms. Zero, negative numbers and text
        // that is no number are refused.
        const double seconds = parser.value(QStringLiteral("run-for")).toDouble(&ok);
        if (!ok || seconds <= 0)
            return die(QStringLiteral("--run-for needs a positive number of seconds"));
        QTimer::singleShot(int(seconds * 1000), &app, [] { QCoreApplication::quit(); });
    }
    // Printed when all cameras and servers have started, so a script can wait for this line before
    // it sends requests.
    printLine(QStringLiteral("camsim: ready (Ctrl-C stops)"));
    const int rc = QCoreApplication::exec();
    // Destroyed here by hand rather than at the end of main, so that "stopped" is printed after
    // the cameras and servers are gone, and while the application object still exists.
    cameras.clear();
    relay.reset();
    files.reset();
    printLine(QStringLiteral("camsim: stopped"));
    return rc;
}
