// Each scripted fault of a simulated camera behaves as configured, seen by two
// real HTTP clients; the fault matching rules and the JSON form.

#include "CameraHttpServer.h"
#include "HttpTestClient.h"
#include "SimCamera.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

namespace {

// A target with a known real answer, so a test can tell whether a fault replaced, cut or merely
// delayed it. The ",3" is part of the query that faults are matched against.
const QString frameRateTarget = QStringLiteral("/cgi-bin?Get=vdo_net_stm_fr,3");
// The whole real answer, 21 bytes with its line end. The trickle and stall rows depend on this
// length: changing it means checking their byte counts and minimum times again.
const QByteArray frameRateBody = "vdo_net_stm_fr,3=30\r\n";

// How the exchange ended as the client saw it. TimedOut does not rule out a status: the stalled
// reply has delivered its 200 before the client gives up, while a request that got no answer at
// all has 0.
enum Outcome
{
    Answered,
    TimedOut,
    Dropped
};
// How strictly fault() looks at the body it received. AnyBody skips the check, for rows where the
// status or the way the exchange ended is what matters.
enum BodyCheck
{
    RealBody,
    GarbageBody,
    PrefixOfRealBody,
    AnyBody
};

// One row of the fault table: the fault to install, the request that triggers it and what the
// client must then observe. The rows are filled by position, so a new field belongs at the end
// with a default, as idleTimeoutMs has, or every row has to change.
struct FaultCase
{
    const char *name;
    HttpFault fault;
    QString target;
    // Limit for the whole request. It is long where an answer or a drop is expected, and short for
    // "no answer", where the test has to sit it out.
    int timeoutMs;
    Outcome outcome;
    // Expected HTTP status; 0 means that no status line arrived.
    int status;
    QByteArray header;      // header to check ("" none)
    QByteArray headerValue; // its value; empty with header set: must be absent
    BodyCheck body;
    // Lower bound only, so a slow machine cannot fail it, set 20 ms under the configured wait: 300
    // gives 280. For the trickle, 21 bytes in pieces of 4 make 6 pieces with 5 gaps of 40 ms,
    // hence 5 * 40 - 20 = 180.
    int minElapsedMs;
    int idleTimeoutMs = 0; // >0: the client gives up once the transfer stalls this long
};

// Takes the fault by value and returns the changed copy, so a delay can be combined with another
// fault inside a table row.
HttpFault delayed(HttpFault f, int ms)
{
    f.delayMs = ms;
    return f;
}

// Builds the table afresh on each call. fault_data() passes on just an index and fault() looks it
// up in its own copy, so the content and order must not vary between calls.
QList<FaultCase> faultCases()
{
    // Used for faults that replace the reply. The trailing "!" also tells fault() to check that
    // the command was not carried out, which shows in the reboot count.
    const QString reboot = QStringLiteral("/cgi-bin?OnePush=!");
    const QString fr = frameRateTarget;
    return {
        {"delay", HttpFault::delay(fr, 300), fr, 5000, Answered, 200, "", "", RealBody, 280},
        {"no answer", HttpFault::noAnswer(fr), fr, 600, TimedOut, 0, "", "", AnyBody, 0},
        {"dropped connection", HttpFault::drop(fr), fr, 5000, Dropped, 0, "", "", AnyBody, 0},
        {"delayed drop", delayed(HttpFault::drop(fr), 200), fr, 5000, Dropped, 0, "", "", AnyBody, 180},
        {"status 401", HttpFault::withStatus(reboot, 401), reboot, 5000, Answered, 401, "WWW-Authenticate",
         "Basic realm=\"camsim\"", AnyBody, 0},
        {"status 404", HttpFault::withStatus(reboot, 404), reboot, 5000, Answered, 404, "", "", AnyBody, 0},
        {"status 500", HttpFault::withStatus(reboot, 500), reboot, 5000, Answered, 500, "", "", AnyBody, 0},
        {"status 503", HttpFault::withStatus(reboot, 503), reboot, 5000, Answered, 503, "", "", AnyBody, 0},
        {"redirect 301", HttpFault::redirect(reboot, 301, "http://127.0.0.2/elsewhere"), reboot, 5000,
         Answered, 301, "Location", "http://127.0.0.2/elsewhere", AnyBody, 0},
        {"redirect 302", HttpFault::redirect(reboot, 302, "/moved"), reboot, 5000, Answered, 302, "Location",
         "/moved", AnyBody, 0},
        {"garbage body", HttpFault::garbage(fr), fr, 5000, Answered, 200, "Content-Type", "text/plain",
         GarbageBody, 0},
        {"wrong content type", HttpFault::wrongContentType(fr, "application/octet-stream"), fr, 5000,
         Answered, 200, "Content-Type", "application/octet-stream", RealBody, 0},
        {"no content length", HttpFault::noContentLength(fr), fr, 5000, Answered, 200, "Content-Length", "",
         RealBody, 0},
        {"slow trickle", HttpFault::trickle(fr, 4, 40), fr, 5000, Answered, 200, "", "", RealBody,
         5 * 40 - 20},
        // The client gives up only once the transfer has stalled, so however slowly
        // it starts on a loaded machine, the status line and the first bytes come first.
        {"stall after 5 bytes", HttpFault::stall(fr, 5), fr, 20000, TimedOut, 200, "", "", PrefixOfRealBody,
         0, 2000},
    };
}

} // namespace

Q_DECLARE_METATYPE(HttpFault)

class TstCamsimFaults : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every data row, not just once per test function, so each row starts with a new
    // camera that has no faults, an empty request log and no events.
    void init();
    void cleanup();

    void fault_data();
    void fault();
    void faultAppliesGivenTimes();
    void faultMatching_data();
    void faultMatching();
    void faultsFromJson();
    void heldAnswerComesOnRelease();
    void uploadFault_data();
    void uploadFault();

private:
    // Owned here and replaced for each row. It is set from init() to cleanup(), so test functions
    // may use it without a null check.
    std::unique_ptr<SimCamera> cam;
    // Shared by all rows, unlike the camera. Test functions that fetch a column called "client"
    // hide this member and must write this->client.
    HttpTestClient client;
};

void TstCamsimFaults::init()
{
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-F500"), 1);
    config.fallbackPort = false;
    cam = std::make_unique<SimCamera>(config);
    // A failed start ends init() here, and Qt Test then skips the test function, so no row runs
    // against a camera that is not listening.
    QString error;
    QVERIFY2(cam->start(&error), qPrintable(error));
}

void TstCamsimFaults::cleanup()
{
    cam.reset();
}

void TstCamsimFaults::fault_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("index");
    const QList<FaultCase> cases = faultCases();
    // Each case runs once per client: 15 cases and 2 clients give 30 rows. The client name goes
    // into the row name, as two rows with the same case would otherwise look alike in the results.
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        for (int i = 0; i < cases.size(); ++i)
            QTest::addRow("%s %s", clientName(kind), cases[i].name) << int(kind) << i;
    }
}

void TstCamsimFaults::fault()
{
    QFETCH(int, client);
    QFETCH(int, index);
    const FaultCase c = faultCases().at(index);
    // Has to be installed before the request goes out, or the request could get the normal answer.
    cam->http()->addFault(c.fault);

    // The credentials are valid ones, so the 401 row can get its status only from the fault and
    // not from a failed login.
    ClientRequest request = ClientRequest::authorized(cam->http()->baseUrl() + c.target,
                                                      QStringLiteral("admin"), QStringLiteral("admin"));
    request.timeoutMs = c.timeoutMs;
    request.idleTimeoutMs = c.idleTimeoutMs;
    const ClientReply reply = this->client.send(ClientKind(client), request);

    // First the way the exchange ended, then the header, body and time. The checks are ordered so
    // that a wrong ending is reported before its consequences.
    switch (c.outcome) {
    case Answered:
        QVERIFY2(!reply.timedOut, qPrintable(reply.errorText));
        QCOMPARE(reply.status, c.status);
        break;
    case TimedOut:
        QVERIFY(reply.timedOut);
        // Tells silence from a stall: 0 when nothing came, 200 when the reply had begun.
        QCOMPARE(reply.status, c.status);
        break;
    case Dropped:
        QVERIFY(!reply.timedOut);
        // A drop must look different from a timeout and from an empty reply: no status, no body,
        // yet an error from the client.
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.isEmpty());
        QVERIFY(reply.error != 0);
        break;
    }
    if (!c.header.isEmpty()) {
        // A header name with an empty value asks for absence, as for Content-Length. The header it
        // did find is printed if the check fails.
        if (c.headerValue.isEmpty())
            QVERIFY2(!reply.hasHeader(c.header), reply.header(c.header).constData());
        else
            QCOMPARE(reply.header(c.header), c.headerValue);
    }
    switch (c.body) {
    case RealBody:
        QCOMPARE(reply.body, frameRateBody);
        break;
    case GarbageBody:
        // Not empty, but with neither the parameter name nor an equals sign, so it cannot be read
        // as a name and value.
        QVERIFY(!reply.body.isEmpty());
        QVERIFY(!reply.body.contains("vdo_net_stm_fr"));
        QVERIFY(!reply.body.contains('='));
        break;
    case PrefixOfRealBody:
        // The 5 matches the byte count given to HttpFault::stall(). Fewer bytes also pass, even
        // none, since the client may give up before it has handed all of them on.
        QVERIFY(reply.body.size() <= 5);
        QVERIFY(frameRateBody.startsWith(reply.body));
        break;
    case AnyBody:
        break;
    }
    QVERIFY2(reply.elapsedMs >= c.minElapsedMs, qPrintable(QString::number(reply.elapsedMs)));

    // Faults that replace the reply keep the command from being carried out.
    if (c.target.endsWith(QLatin1Char('!')))
        QCOMPARE(cam->events().reboots, 0);
    // The log names the fault.
    // The request that carries the outcome: a client may have opened another
    // one since (the last request need not be the faulted one).
    HttpRequest seen;
    // Allows up to 10 s for a logged request with an outcome. If none turns up the test ends here,
    // so seen is not examined unfilled.
    QVERIFY(cam->http()->waitForRequest([](const HttpRequest &r) { return !r.outcome.isEmpty(); }, 10000, &seen));
    QVERIFY2(seen.outcome.contains(QStringLiteral("fault ")) ||
                 seen.outcome.contains(QStringLiteral("stalled")),
             qPrintable(seen.outcome));
}

void TstCamsimFaults::faultAppliesGivenTimes()
{
    HttpFault f = HttpFault::withStatus(frameRateTarget, 503);
    // The fault is good for one request. The same request is sent twice below to show it first
    // applied and then used up.
    f.times = 1;
    cam->http()->addFault(f);
    ClientRequest request = ClientRequest::authorized(cam->http()->baseUrl() + frameRateTarget,
                                                      QStringLiteral("admin"), QStringLiteral("admin"));
    QCOMPARE(client.sendCurl(request).status, 503);
    const ClientReply second = client.sendCurl(request);
    QCOMPARE(second.status, 200);
    QCOMPARE(second.body, frameRateBody);
    // A used-up fault stays in the list with its count at 0, so 0 means "no longer applies" and
    // not "without limit".
    QCOMPARE(cam->http()->faults().first().times, 0);
}

void TstCamsimFaults::faultMatching_data()
{
    QTest::addColumn<QString>("faultPath");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QByteArray>("faultMethod");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("faulted");
    // A fault path without a query matches whatever query the request has; one with a query, as in
    // the next rows, must match that too.
    QTest::newRow("path only covers every command")
        << "/cgi-bin" << false << QByteArray() << QByteArray("GET") << "/cgi-bin?OnePush=!" << true;
    QTest::newRow("query must match") << "/cgi-bin?OnePush=!" << false << QByteArray() << QByteArray("GET")
                                      << "/cgi-bin?OnePush=d" << false;
    QTest::newRow("same query") << "/cgi-bin?OnePush=!" << false << QByteArray() << QByteArray("GET")
                                << "/cgi-bin?OnePush=!" << true;
    // The "_" parameter that browsers' scripts append to defeat caching is ignored in the
    // comparison, so "Get=sys_vdo_mode&_=4711" still equals "Get=sys_vdo_mode".
    QTest::newRow("cache buster left out") << "/cgi-bin?Get=sys_vdo_mode" << false << QByteArray()
                                           << QByteArray("GET") << "/cgi-bin?Get=sys_vdo_mode&_=4711" << true;
    // The request's %5B and %5D are compared as "[" and "]", so faults are written in readable
    // form.
    QTest::newRow("encoded brackets decoded")
        << "/cgi-bin?SetString=TrackingFocusZone,[1,2,3,4]" << false << QByteArray() << QByteArray("GET")
        << "/cgi-bin?SetString=TrackingFocusZone,%5B1,2,3,4%5D" << true;
    QTest::newRow("prefix") << "/cgi-bin?Get=" << true << QByteArray() << QByteArray("GET")
                            << "/cgi-bin?Get=sys_vdo_mode&_=1" << true;
    QTest::newRow("prefix other command") << "/cgi-bin?Get=" << true << QByteArray() << QByteArray("GET")
                                          << "/cgi-bin?Set=trk_auto_zoom,3,1" << false;
    // An empty fault method, as in the rows above, matches any method; a given one must be the
    // request's own.
    QTest::newRow("other method") << "/system/" << false << QByteArray("POST") << QByteArray("GET")
                                  << "/system/" << false;
    // Without the prefix flag the path has to match whole: "/snapshot" does not cover
    // "/snapshotx".
    QTest::newRow("longer path") << "/snapshot" << false << QByteArray() << QByteArray("GET") << "/snapshotx"
                                 << false;
}

void TstCamsimFaults::faultMatching()
{
    QFETCH(QString, faultPath);
    QFETCH(bool, prefix);
    QFETCH(QByteArray, faultMethod);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(bool, faulted);
    HttpFault f = HttpFault::withStatus(faultPath, 503);
    f.prefix = prefix;
    f.method = faultMethod;
    cam->http()->addFault(f);
    ClientRequest request;
    request.method = method;
    request.url = cam->http()->baseUrl() + target;
    request.auth = true;
    request.user = QStringLiteral("admin");
    request.password = QStringLiteral("admin");
    const ClientReply reply = client.sendCurl(request);
    // An unmatched request may get whatever the camera normally answers to that target. Excluding
    // 0 as well keeps a failed connection from counting as "not faulted".
    if (faulted)
        QCOMPARE(reply.status, 503);
    else
        QVERIFY(reply.status != 503 && reply.status != 0);
}

void TstCamsimFaults::faultsFromJson()
{
    const QByteArray json = R"({"model": "BX-H400", "address": "127.0.0.7", "faults": [
        {"path": "/cgi-bin?OnePush=!", "status": 500},
        {"path": "/snapshot", "action": "noAnswer"},
        {"path": "/cgi-bin", "prefix": true, "method": "GET", "delayMs": 150, "contentType": "text/html"}]})";
    CameraConfig config;
    QString error;
    QVERIFY2(CameraConfig::fromJson(QJsonDocument::fromJson(json).object(), 6, {QStringLiteral("http")},
                                    &config, &error),
             qPrintable(error));
    QCOMPARE(config.faults.size(), 3);
    // A second camera, built from the parsed configuration and separate from the one init()
    // started.
    SimCamera camera(config);
    QVERIFY2(camera.start(&error), qPrintable(error));
    ClientRequest request =
        ClientRequest::authorized(QString(), QStringLiteral("admin"), QStringLiteral("admin"));
    request.timeoutMs = 10000;

    // This request fits both the first entry and the third, which covers "/cgi-bin" as a prefix;
    // the expected 500 comes from the first.
    request.url = camera.http()->baseUrl() + QStringLiteral("/cgi-bin?OnePush=!");
    QCOMPARE(client.sendQt(request).status, 500);
    request.url = camera.http()->baseUrl() + QStringLiteral("/snapshot");
    request.timeoutMs = 800; // only the silent one waits for the limit
    QVERIFY(client.sendQt(request).timedOut);
    request.timeoutMs = 10000;
    // Only the third entry fits. It sets a delay and a content type but no status, so the real
    // status and body must come through unchanged, with at least 130 of the 150 ms elapsed.
    request.url = camera.http()->baseUrl() + QStringLiteral("/cgi-bin?Get=trk_mode,3&_=X");
    const ClientReply delayed = client.sendQt(request);
    QCOMPARE(delayed.status, 200);
    QCOMPARE(delayed.header("Content-Type"), QByteArray("text/html"));
    QCOMPARE(delayed.body, QByteArray("trk_mode,3=1\r\n"));
    QVERIFY(delayed.elapsedMs >= 130);
    QCOMPARE(camera.events().reboots, 0);
}

// A held request is answered, with the real answer, only once the test lets
// it go; the same request afterwards is answered at once. A configuration
// file cannot hold requests: nothing there could release them.
void TstCamsimFaults::heldAnswerComesOnRelease()
{
    HttpFault held = HttpFault::hold(frameRateTarget);
    // Limits the hold to the first request; otherwise the second one would be held too and never
    // finish.
    held.times = 1;
    cam->http()->addFault(held);
    // Used directly because two requests must be open at once, while the test client returns only
    // when its request is over. Declared before the replies so that it is destroyed after them.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(cam->http()->baseUrl() + frameRateTarget));
    // Sent up front, so no login challenge adds requests of its own and the counts waited for
    // below stay at one per get().
    request.setRawHeader("Authorization", "Basic " + QByteArray("admin:admin").toBase64());
    QScopedPointer<QNetworkReply> first(manager.get(request));
    // The first request must have reached the camera before the second is sent, or the second
    // could take the single hold instead.
    QVERIFY(cam->http()->waitForRequestCount(1, 10000));
    QScopedPointer<QNetworkReply> second(manager.get(request));
    QVERIFY(cam->http()->waitForRequestCount(2, 10000));
    QTRY_VERIFY(second->isFinished());
    QCOMPARE(second->readAll(), frameRateBody);
    // Checked after the second reply is complete, which shows that the camera kept serving others
    // while this one was held.
    QVERIFY(!first->isFinished());
    cam->http()->releaseHeld();
    QTRY_VERIFY(first->isFinished());
    QCOMPARE(first->error(), QNetworkReply::NoError);
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(first->readAll(), frameRateBody);
    QVERIFY(cam->http()->requests().first().outcome.contains(QStringLiteral("hold")));

    QString error;
    QJsonObject object{{QStringLiteral("path"), QStringLiteral("/snapshot")},
                       {QStringLiteral("action"), QStringLiteral("hold")}};
    // The returned fault is of no interest; the error text is what shows the refusal.
    HttpFault::fromJson(object, &error);
    QVERIFY(error.contains(QStringLiteral("unknown fault action \"hold\"")));
}

void TstCamsimFaults::uploadFault_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<bool>("midUpload");
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        QTest::addRow("%s stop mid-upload", clientName(kind)) << int(kind) << true;
        QTest::addRow("%s silent after the body", clientName(kind)) << int(kind) << false;
    }
}

void TstCamsimFaults::uploadFault()
{
    QFETCH(int, client);
    QFETCH(bool, midUpload);
    // Big enough that the kernel's socket buffers cannot swallow all of it:
    // the sender's hold at most 4 MB and the simulator shrinks its own once it
    // stops reading.
    const int size = midUpload ? 12 * 1024 * 1024 : 2 * 1024 * 1024;
    const QByteArray data = testBytes(size, 77);
    // The first fault stops reading after 64 KiB, the second takes the whole body and then says
    // nothing. Either way the client is left without a reply.
    cam->http()->addFault(midUpload ? HttpFault::stopMidUpload(QStringLiteral("/system/"), 64 * 1024)
                                    : HttpFault::silentAfterBody(QStringLiteral("/system/")));
    ClientRequest request;
    request.method = "POST";
    request.url = cam->http()->baseUrl() + QStringLiteral("/system/");
    request.auth = true;
    request.user = QStringLiteral("admin");
    request.password = QStringLiteral("admin");
    request.body = data;
    // Sends the data wrapped as a single multipart part. That is why one part is expected on
    // arrival and why Qt's byte total exceeds the data size.
    request.onePartUpload = true;
    // Qt gives up once the upload has stalled (the camera stopped reading, or
    // has the whole body and stays silent), not after a fixed time from its
    // start. curl has only a limit from its start (its stall test averages over
    // seconds): generous, since starting curl on a loaded machine takes time.
    if (ClientKind(client) == ClientKind::Qnam) {
        request.timeoutMs = 30000;
        request.idleTimeoutMs = 2000;
    } else {
        request.timeoutMs = midUpload ? 5000 : 6000;
    }
    const ClientReply reply = this->client.send(ClientKind(client), request);
    // Both clients must end by their own limit with no status at all, whichever way the camera
    // fell silent.
    QVERIFY(reply.timedOut);
    QCOMPARE(reply.status, 0);

    HttpRequest seen;
    QVERIFY(cam->http()->waitForRequest(
        [](const HttpRequest &r) { return r.path == QLatin1String("/system/"); }, 10000, &seen));
    // A logged request that never got a reply has -1 here, unlike the client's 0 for the same
    // situation.
    QCOMPARE(seen.replyStatus, -1);
    if (midUpload) {
        QVERIFY(!seen.bodyComplete);
        // A range and not an exact size: the camera may have read somewhat past 64 KiB when it
        // stops, but must not have received all 12 MiB.
        QVERIFY(seen.body.size() >= 64 * 1024);
        QVERIFY(seen.body.size() < size);
        // The progress counts are checked for Qt only. Here they must show an upload that was cut
        // short, and a total above 0 proves that progress was reported at all.
        if (ClientKind(client) == ClientKind::Qnam) {
            QVERIFY(reply.bytesTotal > 0);
            QVERIFY(reply.bytesSent < reply.bytesTotal);
        }
    } else {
        QVERIFY(seen.bodyComplete);
        QCOMPARE(seen.parts.size(), 1);
        // Comparing hashes proves that all 2 MiB arrived unchanged, and a failure prints 32 bytes
        // instead of megabytes.
        QCOMPARE(QCryptographicHash::hash(seen.parts.first().body, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        if (ClientKind(client) == ClientKind::Qnam) {
            QVERIFY(reply.bytesTotal > size);
            // Everything was sent, so the timeout came from waiting for the reply and not from a
            // blocked upload.
            QCOMPARE(reply.bytesSent, reply.bytesTotal);
        }
    }
    // The camera never took the upload.
    QVERIFY(cam->events().uploads.isEmpty());
}

// Starts a core application without a GUI: the network classes need its event loop, but no display
// is required.
QTEST_GUILESS_MAIN(TstCamsimFaults)
#include "tst_camsim_faults.moc"
