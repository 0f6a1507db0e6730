// The camsim program: its help, its errors, and a demo run with several
// cameras, the mail relay and the file server, driven by curl, whose request
// log shows what was sent.

#include "HttpTestClient.h"
#include "ModelFamilies.h"
#include "TreePaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Starts the camsim program as a child process and judges it from outside: by its exit code, by
// what it prints and by how it answers HTTP, VISCA and discovery traffic. Short runs go through
// runProgram, which waits for the end and returns a Run whose exit code stays -1 unless the
// program ended normally. Longer runs keep their own QProcess and use waitForOutput to see the
// ready line before they send anything. Their output gathers in one growing buffer that later
// checks search, and they end with terminate and an expected exit code of 0.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QStringList &args, int timeoutMs = 20000)
{
    QProcess p;
    p.start(CAMSIM_PROGRAM, args);
    Run r;
    // False here means the time ran out or the program could not start. The second wait lets the
    // killed child really end before its QProcess is destroyed. The Run goes back untouched, so a
    // hung program yields no output, just -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() has no meaning, so -1 replaces it and a test that expects 0 or 2
    // fails.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Reads the program's output until it holds needle.
bool waitForOutput(QProcess &p, QByteArray *seen, const QByteArray &needle, int timeoutMs)
{
    // One deadline covers the whole search, however many reads it takes.
    QDeadlineTimer deadline(timeoutMs);
    // The search covers everything gathered so far, not just the newest read. A needle split over
    // two reads is still found, and one that an earlier call already read succeeds without
    // waiting.
    while (!seen->contains(needle)) {
        if (deadline.hasExpired())
            return false;
        // waitForReadyRead waits for new data, so it must be skipped when bytes are already
        // buffered. The lower bound of 1 keeps the wait positive if the deadline passes after the
        // check above.
        if (p.bytesAvailable() == 0)
            p.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        *seen += p.readAllStandardOutput();
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and errors_data supplies the rows for
// errors. The last two tests depend on build macros and are skipped when their module is not built
// in.
class TstCamsimProgram : public QObject
{
    Q_OBJECT

private slots:
    void help();
    void listModels();
    void printConfig();
    void errors_data();
    void errors();
    void runForEnds();
    void demoRun();
    void viscaModule();
    void discoveryModule();
};

void TstCamsimProgram::help()
{
    const Run r = runProgram({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    // The piece itself is the failure message, so a failed run names the word that the help lacks.
    for (const char *piece :
         {"--config", "--camera", "--count", "--mail-relay", "--tls-cert", "--file-server", "storks", "webui",
          "cgi-bin", "stopMidUpload", "noContentLength", "bareAuth"})
        QVERIFY2(r.out.contains(piece), piece);
}

void TstCamsimProgram::listModels()
{
    const Run r = runProgram({QStringLiteral("--list-models")});
    QCOMPARE(r.exitCode, 0);
    for (const auto &f : ModelFamilies::families) {
        QVERIFY(r.out.contains(f.name));
        // Each family's model list ends with a null pointer, which is what stops this loop. A list
        // without it would be read past its end.
        for (const char *const *m = f.models; *m; ++m)
            QVERIFY(r.out.contains(*m));
    }
    QVERIFY(r.out.contains(ModelFamilies::unknownModelExample));
}

void TstCamsimProgram::printConfig()
{
    // Nine generated cameras are added to the one given by --camera, so the count does not include
    // the explicit one: 1 + 9 = 10.
    const Run r = runProgram({QStringLiteral("-n"), QStringLiteral("9"), QStringLiteral("--camera"),
                              QStringLiteral("model=BX-S810,address=127.0.0.50,password=pw"),
                              QStringLiteral("--print-config")});
    QCOMPARE(r.exitCode, 0);
    // Text that is not valid JSON gives an empty array here, which the size check then reports.
    // That check also keeps the loop below within the ten expected entries.
    const QJsonArray cameras =
        QJsonDocument::fromJson(r.out).object().value(QStringLiteral("cameras")).toArray();
    QCOMPARE(cameras.size(), 10);
    // The --camera first, then one camera of each family, one of no family, and round again.
    const QStringList expected = {QStringLiteral("BX-S810"),
                                  QStringLiteral("BX-K100"),
                                  QStringLiteral("BX-O300"),
                                  QStringLiteral("BX-H400"),
                                  QStringLiteral("BX-F500"),
                                  QStringLiteral("BX-M600"),
                                  QStringLiteral("BX-P700"),
                                  QStringLiteral("BX-S800"),
                                  QString::fromLatin1(ModelFamilies::unknownModelExample),
                                  QStringLiteral("BX-K100")};
    // Seven families and the familyless model make a round of eight, so index 9 is back at
    // BX-K100.
    for (int i = 0; i < cameras.size(); ++i)
        QCOMPARE(cameras[i].toObject().value(QStringLiteral("model")).toString(), expected[i]);
    QCOMPARE(cameras[0].toObject().value(QStringLiteral("address")).toString(), QStringLiteral("127.0.0.50"));
    QCOMPARE(cameras[3].toObject().value(QStringLiteral("address")).toString(), QStringLiteral("127.0.0.5"));
}

void TstCamsimProgram::errors_data()
{
    // Each row holds a command line and the start of the message expected on standard error. A
    // message may go on after that, as errors() compares just the beginning.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("count") << QStringList{"--count", "0"} << QByteArray("camsim: --count needs 1..250");
    QTest::newRow("camera value") << QStringList{"--camera", "port=x"}
                                  << QByteArray(
                                         "camsim: --camera port=x: port needs a whole number, not \"x\"");
    QTest::newRow("camera key") << QStringList{"--camera", "colour=red"}
                                << QByteArray("camsim: --camera colour=red: unknown camera key \"colour\"");
    QTest::newRow("missing config") << QStringList{"--config", "/nonexistent/camsim.json"}
                                    << QByteArray("camsim: cannot read /nonexistent/camsim.json");
    // Neither camera names a port or a name, so the message also shows the defaults: port 80 and
    // cam2 for the second in the list.
    QTest::newRow("same address twice")
        << QStringList{"--camera", "address=127.0.0.9", "--camera", "address=127.0.0.9"}
        << QByteArray("camsim: two cameras on 127.0.0.9:80 (cam2 is the second)");
    QTest::newRow("relay address") << QStringList{"--mail-relay", "localhost"}
                                   << QByteArray("camsim: --mail-relay needs address:port");
    // The relay address is a valid one, so that the mode is the sole thing left to refuse.
    QTest::newRow("relay mode") << QStringList{"--mail-relay", "127.0.0.1:0", "--mail-relay-mode", "loud"}
                                << QByteArray("camsim: mail relay mode must be ok, fail or silent");
    QTest::newRow("half TLS") << QStringList{"--tls-cert", "c.pem"}
                              << QByteArray("camsim: --tls-cert and --tls-key go together");
}

void TstCamsimProgram::errors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    const Run r = runProgram(args);
    // Exit code 2 marks refused arguments or settings, apart from 0 for an orderly end and the -1
    // that runProgram gives for a crash or a timeout.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(message), r.err.constData());
}

void TstCamsimProgram::runForEnds()
{
    // Port 0 lets the system pick a free port, which is why the expected line below stops at the
    // colon after the address. Nobody stops this run: without a working --run-for it would hit the
    // timeout and give -1.
    const Run r = runProgram({QStringLiteral("--camera"), QStringLiteral("model=BX-M610,port=0"),
                              QStringLiteral("--run-for"), QStringLiteral("0.3")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("camsim: camera cam1 BX-M610 (cgi-bin) http://127.0.0.2:"));
    QVERIFY(r.out.contains("camsim: stopped"));
}

void TstCamsimProgram::demoRun()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("fw")));
    QFile firmware(dir.filePath(QStringLiteral("fw/BX-H400.bin")));
    QVERIFY(firmware.open(QIODevice::WriteOnly));
    firmware.write("firmware bytes");
    // Closing flushes the bytes to disk, which must happen before the program serves the file.
    firmware.close();
    QFile config(dir.filePath(QStringLiteral("demo.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The third camera has no password, so it keeps the default one, and its fault makes a single
    // command answer 503. Relay and file server use port 0, so their real ports must be read from
    // the output.
    config.write(QStringLiteral(R"({"cameras": [
        {"model": "BX-K100", "password": "Sesame-1"},
        {"model": "BX-O300", "password": "Sesame-2"},
        {"model": "BX-H400", "faults": [{"path": "/cgi-bin?OnePush=!", "status": 503}]}],
      "mailRelay": {"port": 0},
      "fileServer": {"port": 0, "root": "%1"}})")
                     .arg(dir.filePath(QStringLiteral("fw")))
                     .toUtf8());
    config.close();

    QProcess program;
    program.start(CAMSIM_PROGRAM, {QStringLiteral("--config"), config.fileName()});
    QByteArray out;
    QVERIFY2(waitForOutput(program, &out, "camsim: ready", 10000), out.constData());
    QVERIFY(out.contains("camsim: camera cam1 BX-K100 (storks) http://127.0.0.2:80"));
    QVERIFY(out.contains("camsim: camera cam2 BX-O300 (webui) http://127.0.0.3:80"));
    QVERIFY(out.contains("camsim: camera cam3 BX-H400 (cgi-bin) http://127.0.0.4:80"));
    const QRegularExpression relayLine(QStringLiteral("camsim: mail relay (http://127\\.0\\.0\\.1:\\d+)"));
    const QRegularExpression filesLine(QStringLiteral("camsim: file server (http://127\\.0\\.0\\.1:\\d+)"));
    // captured(1) is the URL inside the parentheses and is empty when the line is missing, hence
    // the checks for empty strings before the URLs are used.
    const QString relayUrl = relayLine.match(QString::fromUtf8(out)).captured(1);
    const QString filesUrl = filesLine.match(QString::fromUtf8(out)).captured(1);
    QVERIFY(!relayUrl.isEmpty());
    QVERIFY(!filesUrl.isEmpty());

    HttpTestClient client;
    // The URL is left empty because this request is reused: the user stays admin while password
    // and URL change from camera to camera.
    ClientRequest request =
        ClientRequest::authorized(QString(), QStringLiteral("admin"), QStringLiteral("Sesame-1"));
    request.url = QStringLiteral("http://127.0.0.2/storks/?cmd=sys_reboot");
    QCOMPARE(client.sendCurl(request).status, 200);
    request.password = QStringLiteral("Sesame-2");
    // The password travels in the query as well as in the login, which gives the log something to
    // mask.
    request.url = QStringLiteral("http://127.0.0.3/webui?Authenticate=Sesame-2&_=1");
    QCOMPARE(client.sendCurl(request).status, 200);
    request.password = QStringLiteral("admin");
    request.url = QStringLiteral("http://127.0.0.4/cgi-bin?OnePush=!");
    QCOMPARE(client.sendCurl(request).status, 503);

    ClientRequest mail;
    mail.method = "POST";
    mail.url = relayUrl + QStringLiteral("/send");
    // This text is 32 bytes long, the number that the log line shows as body=32.
    mail.body = R"({"recipient": "op@example.test"})";
    mail.contentType = "application/json";
    QCOMPARE(client.sendCurl(mail).status, 200);
    ClientRequest download;
    download.url = filesUrl + QStringLiteral("/BX-H400.bin");
    const ClientReply file = client.sendCurl(download);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.body, QByteArray("firmware bytes"));

    // The download was the last request, so waiting for its line brings the lines of the earlier
    // requests into the buffer as well.
    QVERIFY2(waitForOutput(program, &out, "GET /BX-H400.bin", 5000), out.constData());
    QVERIFY2(out.contains("[cam1] ") && out.contains("127.0.0.2:80 <- 127.0.0.1:"), out.constData());
    QVERIFY(out.contains("GET /storks/?cmd=sys_reboot auth=admin -> 200"));
    QVERIFY(out.contains("GET /webui?Authenticate=***&_=1 auth=admin -> 200"));
    QVERIFY(out.contains(
        "GET /cgi-bin?OnePush=! auth=admin -> 503 [fault /cgi-bin?OnePush=!: reply, status 503]"));
    QVERIFY(out.contains("[mail-relay] "));
    QVERIFY(out.contains("POST /send no-auth body=32 -> 200"));
    QVERIFY(out.contains("[file-server] "));
    // Both configured passwords begin with Sesame, so one search covers them, both in the start-up
    // lines and in the request log.
    QVERIFY(!out.contains("Sesame"));

    program.terminate(); // SIGTERM: an orderly stop
    QVERIFY(program.waitForFinished(10000));
    // What was printed during the shutdown is still unread, and the stopped line is part of it.
    out += program.readAllStandardOutput();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(out.contains("camsim: stopped"));
}

void TstCamsimProgram::viscaModule()
{
#ifndef CAMSIM_HAVE_VISCA
    QSKIP("this build has no VISCA module");
#else
    QProcess program;
    program.start(CAMSIM_PROGRAM, {QStringLiteral("-n"), QStringLiteral("1")});
    QByteArray out;
    QVERIFY2(waitForOutput(program, &out, "camsim: ready", 10000), out.constData());
    // The VISCA port belongs to the same address as the camera's web server, so one line names
    // both.
    QVERIFY2(out.contains("http://127.0.0.2:80 visca://127.0.0.2:52381"), out.constData());

    // A power inquiry (81 09 04 00 FF) over IP: type 0x0110, length 5, sequence 7.
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const QByteArray inquiry = QByteArray::fromHex("011000050000000781090400ff");
    socket.writeDatagram(inquiry, QHostAddress(QStringLiteral("127.0.0.2")), 52381);
    QVERIFY(socket.waitForReadyRead(3000));
    // The buffer takes the size of the waiting datagram, because readDatagram drops whatever does
    // not fit.
    QByteArray reply(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(reply.data(), reply.size());
    QVERIFY2(reply.startsWith(QByteArray::fromHex("0111")), reply.toHex().constData());
    // Bytes 4 to 7 hold the sequence number. The reply must repeat the 7 of the inquiry, so that a
    // sender can match the two.
    QCOMPARE(reply.mid(4, 4), QByteArray::fromHex("00000007"));

    QVERIFY2(waitForOutput(program, &out, "VISCA 01 10 00 05 00 00 00 07 81 09 04 00 ff", 5000),
             out.constData());
    QVERIFY(out.contains("[cam1] "));
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);
#endif
}

void TstCamsimProgram::discoveryModule()
{
#ifndef CAMSIM_HAVE_DISCOVERY
    QSKIP("this build has no discovery module");
#else
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("cams.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The first camera sets values that can be found again in its answer, and the second is told
    // to stay silent.
    config.write(R"({"cameras": [{"model": "BX-K100", "mac": "02:00:00:00:00:21",
                                  "discovery": {"name": "Stage", "gateway": "10.0.0.1"}},
                                 {"model": "BX-H400", "discovery": {"silent": true}}]})");
    config.close();
    QProcess program;
    program.start(CAMSIM_PROGRAM, {QStringLiteral("--config"), config.fileName()});
    QByteArray out;
    QVERIFY2(waitForOutput(program, &out, "camsim: ready", 10000), out.constData());
    QVERIFY2(out.contains("discovery://127.0.0.2:8000"), out.constData());

    // The probe's size is what counts; the silent camera does not answer.
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
    socket.writeDatagram(QByteArray(240, 'A'), QHostAddress(QHostAddress::LocalHost), 8000);
    QVERIFY(socket.waitForReadyRead(10000));
    QByteArray answer(int(socket.pendingDatagramSize()), '\0');
    QHostAddress from;
    socket.readDatagram(answer.data(), answer.size(), &from);
    QCOMPARE(answer.size(), 253);
    QCOMPARE(from, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(answer.mid(10, 4), QByteArray::fromHex("7f000002"));
    QCOMPARE(answer.mid(14, 6), QByteArray::fromHex("020000000021"));
    QCOMPARE(answer.mid(27, 4), QByteArray::fromHex("0a000001"));
    // The explicit length 8 keeps the closing zero byte in the comparison, which proves that the
    // text ends there and is not the start of a longer one.
    QCOMPARE(answer.mid(41, 8), QByteArray("BX-K100\0", 8));
    QCOMPARE(answer.mid(73, 6), QByteArray("Stage\0", 6));
    QVERIFY2(waitForOutput(program, &out, "127.0.0.2 -> 127.0.0.1:", 5000), out.constData());
    // A second datagram within this time would mean that the silent camera had answered too.
    QVERIFY(!socket.waitForReadyRead(300));
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), 0);

    // Unknown settings are refused before anything starts.
    config.open(QIODevice::WriteOnly | QIODevice::Truncate);
    config.write(R"({"cameras": [{"model": "BX-K100", "discovery": {"colour": 1}}]})");
    config.close();
    const Run bad = runProgram({QStringLiteral("--config"), config.fileName()});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY2(bad.err.contains("unknown discovery key \"colour\""), bad.err.constData());
#endif
}

QTEST_GUILESS_MAIN(TstCamsimProgram)
#include "tst_camsim_program.moc"
