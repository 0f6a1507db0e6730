// The HTTP double underneath the cameras (parsing, keep-alive, pipelining,
// routes, waiting), the mail-relay double (also over TLS) and the download
// file server.

#include "FileServerDouble.h"
#include "HttpDouble.h"
#include "HttpRequestParser.h"
#include "HttpTestClient.h"
#include "MailRelayDouble.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Reads from a raw socket until the peer closes or `until` bytes arrived.
QByteArray readRaw(QTcpSocket &socket, int until, int timeoutMs)
{
    // Data already buffered is taken before any wait, so bytes sent just before a close are still
    // returned. The result may be longer than `until`, because readAll() takes everything
    // available, and shorter when the peer closes or the time runs out.
    QByteArray all;
    QDeadlineTimer deadline(timeoutMs);
    while (all.size() < until && !deadline.hasExpired()) {
        // The deadline can pass between the loop test and this call. The lower bound of 1 keeps
        // the timeout positive, and waitForReadyRead() does not run this thread's event loop.
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        all += socket.readAll();
    }
    return all;
}

// Answers with the body's length and its SHA-256 in hex. A lost, added or reordered byte then
// shows up in a short reply instead of a huge body dump.
HttpResponse echoDigest(const HttpRequest &r)
{
    return HttpResponse::text(QByteArray::number(r.body.size()) + ' ' +
                              QCryptographicHash::hash(r.body, QCryptographicHash::Sha256).toHex());
}

} // namespace

// QtTest calls the private slots in declaration order, with initTestCase() first. A slot named
// like a test plus `_data` fills the table for that test, which then runs once per row. Each test
// builds its own double, so routes, faults and logs don't carry over; only the certificate files
// and the client are shared.
class TstCamsimDoubles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void routes_data();
    void routes();
    void chunkedAndContinueBodies_data();
    void chunkedAndContinueBodies();
    void pipelinedRequestsAnsweredInOrder();
    void malformedRequestClosesConnection();
    void headHasNoBody();
    void parserFedByteByByte();
    void multipartDecoding_data();
    void multipartDecoding();
    void waitForRequest();
    void requestLogMasksSecrets_data();
    void requestLogMasksSecrets();

    void mailRelay_data();
    void mailRelay();
    void mailRelayRefusesNonJson();
    void mailRelayOverTls_data();
    void mailRelayOverTls();

    void fileServer_data();
    void fileServer();
    void fileServerRootFolder();

private:
    // Holds key.pem and cert.pem. The folder is deleted with this object, so it has to be a
    // member: the TLS test reads the files long after initTestCase() has returned.
    QTemporaryDir certDir;
    // Set in initTestCase() and handed to the clients as the CA. A self-signed certificate is its
    // own issuer, so it can verify itself.
    QSslCertificate certificate;
    // Tests with a `client` column fetch a local int of the same name, which hides this member.
    // They have to write this->client to reach it.
    HttpTestClient client;
};

void TstCamsimDoubles::initTestCase()
{
    // A throw-away self-signed certificate for 127.0.0.1.
    QProcess openssl;
    // -nodes leaves the key unencrypted, so openssl doesn't stop to ask for a passphrase. The
    // subjectAltName entry is needed because the clients connect to an IP address and the
    // certificate must name it.
    openssl.start(QStringLiteral("/usr/bin/openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   certDir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   certDir.filePath(QStringLiteral("cert.pem")), QStringLiteral("-days"), QStringLiteral("1"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // This is also false when openssl could not be started at all. A failure in initTestCase()
    // makes QtTest skip all the other tests.
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    const auto certs = QSslCertificate::fromPath(certDir.filePath(QStringLiteral("cert.pem")));
    QCOMPARE(certs.size(), 1);
    certificate = certs.first();
}

void TstCamsimDoubles::routes_data()
{
    // The column types must match the QFETCH types exactly. A bare string literal is stored as a
    // QString, which is why QByteArray cells are wrapped explicitly and QString cells are not.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("exact") << QByteArray("GET") << "/exact" << 200 << QByteArray("exact");
    // A route without a trailing `*` must match the whole path, so /exact/more finds nothing.
    QTest::newRow("exact is not a prefix") << QByteArray("GET") << "/exact/more" << 404 << QByteArray();
    QTest::newRow("prefix") << QByteArray("GET") << "/files/a/b.bin" << 200
                            << QByteArray("prefix /files/a/b.bin");
    // The same path is registered for GET and POST with different bodies, so the reply shows which
    // of the two routes was chosen.
    QTest::newRow("method of the route") << QByteArray("POST") << "/exact" << 200 << QByteArray("posted");
    QTest::newRow("other method") << QByteArray("DELETE") << "/exact" << 404 << QByteArray();
    QTest::newRow("unknown") << QByteArray("GET") << "/nothing" << 404 << QByteArray();
}

void TstCamsimDoubles::routes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpDouble server(QStringLiteral("routes"));
    server.addRoute("GET", QStringLiteral("/exact"),
                    [](const HttpRequest &) { return HttpResponse::text("exact"); });
    server.addRoute("POST", QStringLiteral("/exact"),
                    [](const HttpRequest &) { return HttpResponse::text("posted"); });
    server.addRoute("", QStringLiteral("/files/*"),
                    [](const HttpRequest &r) { return HttpResponse::text("prefix " + r.path.toUtf8()); });
    QString error;
    // Port 0 lets the system pick a free port, so baseUrl() is read only after listen() has
    // succeeded.
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    ClientRequest request;
    request.method = method;
    request.url = server.baseUrl() + path;
    const ClientReply reply = client.sendCurl(request);
    QCOMPARE(reply.status, status);
    // An empty expected body means "not checked", not "must be empty". The 404 rows rely on this.
    if (!body.isEmpty())
        QCOMPARE(reply.body, body);
}

void TstCamsimDoubles::chunkedAndContinueBodies_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("chunked") << QByteArray("Transfer-Encoding") << QByteArray("chunked");
    QTest::newRow("expect 100-continue") << QByteArray("Expect") << QByteArray("100-continue");
}

void TstCamsimDoubles::chunkedAndContinueBodies()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    HttpDouble server;
    server.addRoute("POST", QStringLiteral("/echo"), echoDigest);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // 300 * 1024 + 5 is 307205 bytes, so the body doesn't end on a 1 KiB boundary. The expected
    // reply therefore starts with "307205 ".
    const QByteArray data = testBytes(300 * 1024 + 5, 9);
    ClientRequest request;
    request.method = "POST";
    request.url = server.baseUrl() + QStringLiteral("/echo");
    request.body = data;
    request.contentType = "application/octet-stream";
    request.headers = {{header, value}};
    const ClientReply reply = client.sendCurl(request);
    QCOMPARE(reply.status, 200);
    // The digest matches only if the handler saw the pure body, with the chunk sizes and line ends
    // of the chunked form removed.
    QCOMPARE(reply.body, QByteArray::number(data.size()) + ' ' +
                             QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
    // Proves that the special header really reached the server. Without this check the test could
    // pass on an ordinary upload.
    QCOMPARE(server.lastRequest().header(header).toLower(), value);
}

void TstCamsimDoubles::pipelinedRequestsAnsweredInOrder()
{
    HttpDouble server;
    server.addRoute("GET", QStringLiteral("/one"),
                    [](const HttpRequest &) { return HttpResponse::text("one"); });
    server.addRoute("GET", QStringLiteral("/two"),
                    [](const HttpRequest &) { return HttpResponse::text("two"); });
    // With the first answer held back 150 ms, a server that replied as soon as each result was
    // ready would send "two" before "one".
    server.addFault(HttpFault::delay(QStringLiteral("/one"), 150)); // the first is slower
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(3000));
    // Both requests go out in one write, before any reply is read; that is what makes them
    // pipelined.
    socket.write("GET /one HTTP/1.1\r\nHost: x\r\n\r\nGET /two HTTP/1.1\r\nHost: x\r\n\r\n");
    // The connection stays open and the replies are far below 1 MiB, so this read ends only when
    // its 1500 ms are over. That must stay well above the 150 ms delay, or the replies would be
    // cut off.
    const QByteArray replies = readRaw(socket, 1 << 20, 1500);
    // Searching for the blank line plus the body finds the end of a reply head, not a chance match
    // in a header. A missing reply gives -1 and fails the check below.
    const int one = replies.indexOf("\r\n\r\none");
    const int two = replies.indexOf("\r\n\r\ntwo");
    QVERIFY2(one > 0 && two > one, replies.constData());
    QCOMPARE(replies.count("HTTP/1.1 200 OK"), 2);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState); // still alive
}

void TstCamsimDoubles::malformedRequestClosesConnection()
{
    HttpDouble server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(3000));
    // The blank line completes the head, so the server has to judge it now and can't keep waiting
    // for more input.
    socket.write("THIS IS NOT HTTP\r\n\r\n");
    const QByteArray reply = readRaw(socket, 1 << 20, 2000);
    QVERIFY2(reply.startsWith("HTTP/1.1 400 "), reply.constData());
    // The close may already have been seen during the read. waitForDisconnected() returns false on
    // a socket that is no longer connected, so the state is tested first.
    QVERIFY(socket.state() != QAbstractSocket::ConnectedState || socket.waitForDisconnected(2000));
    // A request that could not be parsed is still recorded, along with the status it was answered
    // with.
    QCOMPARE(server.lastRequest().replyStatus, 400);
}

void TstCamsimDoubles::headHasNoBody()
{
    HttpDouble server;
    // The empty method makes this route serve both the HEAD and the GET request below.
    server.addRoute("", QStringLiteral("/page"),
                    [](const HttpRequest &) { return HttpResponse::text("0123456789"); });
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(3000));
    // Only the second request asks for a close. The server then ends the connection after both
    // replies, and the read stops without using up its 2000 ms.
    socket.write(
        "HEAD /page HTTP/1.1\r\nHost: x\r\n\r\nGET /page HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const QByteArray replies = readRaw(socket, 1 << 20, 2000);
    // The HEAD reply announces 10 bytes but sends none: the next reply follows at once.
    QCOMPARE(replies.count("Content-Length: 10"), 2);
    // Two replies announce ten bytes, but the digits arrive once, from the GET.
    QCOMPARE(replies.count("0123456789"), 1);
    QVERIFY(replies.indexOf("\r\n\r\nHTTP/1.1 200") > 0);
}

void TstCamsimDoubles::parserFedByteByByte()
{
    // The chunks hold 5 and 6 bytes, together the 11 bytes of "hello world". The extension after
    // the second size and the trailer after the last chunk must not end up in the body, and the
    // next request must start right behind them.
    const QByteArray raw = "POST /up?x=%5B1%5D HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
                           "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nTrailer: t\r\n\r\n"
                           "GET /next HTTP/1.1\r\nHost: h\r\n\r\n";
    HttpRequestParser parser;
    QList<HttpRequest> done;
    int heads = 0;
    // Single bytes put a break at every possible place, including inside a CRLF, a chunk size and
    // a percent escape.
    for (char c : raw) {
        parser.feed(QByteArray(1, c));
        // One byte can cause several steps, so advance() is called until it has nothing more to
        // report. The last byte of the second request, which has no body, yields HeadersReady and
        // then Complete.
        for (;;) {
            const HttpRequestParser::Status s = parser.advance();
            if (s == HttpRequestParser::HeadersReady) {
                ++heads;
                continue;
            }
            if (s == HttpRequestParser::Complete) {
                done.append(parser.takeRequest());
                continue;
            }
            QVERIFY(s != HttpRequestParser::Failed);
            break;
        }
    }
    // HeadersReady must be reported once per request, not again for each later byte of the body.
    QCOMPARE(heads, 2);
    QCOMPARE(done.size(), 2);
    QCOMPARE(done[0].body, QByteArray("hello world"));
    QCOMPARE(done[0].path, QStringLiteral("/up"));
    // rawQuery keeps the bytes as sent, while query is decoded: %5B becomes [ and %5D becomes ].
    QCOMPARE(done[0].rawQuery, QByteArray("x=%5B1%5D"));
    QCOMPARE(done[0].query, QStringLiteral("x=[1]"));
    QCOMPARE(done[1].path, QStringLiteral("/next"));
    QVERIFY(done[1].body.isEmpty());
}

void TstCamsimDoubles::multipartDecoding_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    // -1 means that decoding must fail; the two columns after it are then ignored.
    QTest::addColumn<int>("parts");
    QTest::addColumn<QByteArray>("firstBody");
    QTest::addColumn<int>("firstHeaders");
    // The content has a line that starts with two dashes but doesn't continue with the boundary
    // b1. It must stay in the body, along with the line breaks around it.
    QTest::newRow("one part without headers") << QByteArray("multipart/form-data; boundary=b1")
                                              << onePartMultipart("\r\n--not-a-boundary\r\n", "b1") << 1
                                              << QByteArray("\r\n--not-a-boundary\r\n") << 0;
    QTest::newRow("quoted boundary and preamble")
        << QByteArray("multipart/form-data; boundary=\"q b\"")
        << QByteArray("preamble\r\n--q b\r\nContent-Type: x/y\r\n\r\nabc\r\n--q b--\r\n") << 1
        << QByteArray("abc") << 1;
    // Here the closing delimiter has no line break after it. The header count is 0 because it
    // describes the first part; the two headers belong to the second.
    QTest::newRow("two parts") << QByteArray("multipart/form-data; boundary=b")
                               << QByteArray("--b\r\n\r\n1\r\n--b\r\nA: 1\r\nB: 2\r\n\r\n22\r\n--b--") << 2
                               << QByteArray("1") << 0;
    // The first blank line ends an empty head and the next CRLF already belongs to the delimiter,
    // so the body has zero bytes but the part still counts.
    QTest::newRow("empty part") << QByteArray("multipart/form-data; boundary=b")
                                << QByteArray("--b\r\n\r\n\r\n--b--") << 1 << QByteArray() << 0;
    QTest::newRow("no boundary parameter") << QByteArray("multipart/form-data")
                                           << QByteArray("--b\r\n\r\nx\r\n--b--") << -1 << QByteArray() << 0;
    QTest::newRow("unterminated") << QByteArray("multipart/form-data; boundary=b")
                                  << QByteArray("--b\r\n\r\nxyz") << -1 << QByteArray() << 0;
}

void TstCamsimDoubles::multipartDecoding()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, parts);
    QFETCH(QByteArray, firstBody);
    QFETCH(int, firstHeaders);
    QList<HttpPart> decoded;
    QString error;
    const bool ok = HttpRequestParser::decodeMultipart(contentType, body, &decoded, &error);
    QCOMPARE(ok, parts >= 0);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // A failed QCOMPARE leaves the function, so first() below is not reached with a wrong number
    // of parts.
    QCOMPARE(decoded.size(), parts);
    QCOMPARE(decoded.first().body, firstBody);
    QCOMPARE(decoded.first().headers.size(), firstHeaders);
}

void TstCamsimDoubles::waitForRequest()
{
    HttpDouble server;
    server.addRoute("GET", QStringLiteral("/*"), [](const HttpRequest &) { return HttpResponse::text("x"); });
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Nothing has been sent yet, so the wait must give up after 50 ms and report false.
    QVERIFY(!server.waitForRequestCount(1, 50));
    // An asynchronous client: the wait must keep this thread's events going.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/late"))));
    HttpRequest found;
    QVERIFY(server.waitForRequest([](const HttpRequest &r) { return r.path == QLatin1String("/late"); }, 3000,
                                  &found));
    QCOMPARE(found.method, QByteArray("GET"));
    // The first wait asked only for the path. This one is met by the same request once its reply
    // status has been recorded.
    QVERIFY(server.waitForRequest([](const HttpRequest &r) { return r.replyStatus == 200; }, 3000));
    QVERIFY(
        !server.waitForRequest([](const HttpRequest &r) { return r.path == QLatin1String("/never"); }, 100));
    // The client learns of the end of the reply through this thread's event loop, which
    // QTRY_VERIFY keeps running while it polls.
    QTRY_VERIFY(reply->isFinished());
    reply->deleteLater();
    server.clearRequests();
    QCOMPARE(server.requestCount(), 0);
}

void TstCamsimDoubles::requestLogMasksSecrets_data()
{
    QTest::addColumn<QByteArray>("target"); // as sent on the wire
    QTest::addColumn<QString>("logged");    // as the log must show it
    QTest::newRow("password") << QByteArray("/cgi?user=u&password=Sec1&x=1")
                              << "/cgi?user=u&password=***&x=1";
    QTest::newRow("pass") << QByteArray("/cgi?pass=Sec2") << "/cgi?pass=***";
    QTest::newRow("both, any case") << QByteArray("/cgi?PASSWORD=Sec3&Pass=Sec4")
                                    << "/cgi?PASSWORD=***&Pass=***";
    // %70 is "p", so the key reads password only after decoding; the value decodes to Sec5.
    // Comparing keys in their raw form would miss this item.
    QTest::newRow("percent-encoded key and value")
        << QByteArray("/cgi?%70assword=Se%63%35&a=1") << "/cgi?password=***&a=1";
    // Empty values are masked too, so the log doesn't reveal that the password was empty.
    QTest::newRow("empty value") << QByteArray("/cgi?password=&pass=") << "/cgi?password=***&pass=***";
}

// The request log (printed by the program, kept by every double) never shows
// the value of a password= or pass= query item.
void TstCamsimDoubles::requestLogMasksSecrets()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, logged);
    HttpDouble server(QStringLiteral("log"));
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    // The spy has to exist before the request is sent, or it could miss the signal.
    QSignalSpy finished(&server, &HttpDouble::requestFinished);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(socket.waitForConnected(10000));
    // Written to a raw socket so that the target reaches the server exactly as the row spells it,
    // percent escapes included.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // No route is registered, so 404 is the normal answer; unrouted requests are logged as well.
    QVERIFY(readRaw(socket, 1 << 20, 10000).startsWith("HTTP/1.1 404"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    const QStringList log = server.requestLog();
    QCOMPARE(log.size(), 1);
    // " no-auth" must follow the masked query directly, so no remainder of a value can slip in
    // between.
    QVERIFY2(log.first().contains(QStringLiteral(" GET ") + logged + QStringLiteral(" no-auth")),
             qPrintable(log.first()));
    QCOMPARE(finished.first().at(1).toString(), log.first());
    // Covers the values of all rows, and Sec5 both decoded and in its partly encoded spelling.
    for (const char *secret : {"Sec1", "Sec2", "Sec3", "Sec4", "Sec5", "Se%63"})
        QVERIFY2(!log.first().contains(QLatin1String(secret)), qPrintable(log.first()));
}

void TstCamsimDoubles::mailRelay_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("status");
    // Two clients and three modes give six rows. Status 0 stands for no HTTP answer at all. The
    // kind is stored as an int and cast back in the test.
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        QTest::addRow("%s ok", clientName(kind)) << int(kind) << "ok" << 200;
        QTest::addRow("%s fail", clientName(kind)) << int(kind) << "fail" << 500;
        QTest::addRow("%s silent", clientName(kind)) << int(kind) << "silent" << 0;
    }
}

void TstCamsimDoubles::mailRelay()
{
    QFETCH(int, client);
    QFETCH(QString, mode);
    QFETCH(int, status);
    MailRelayDouble relay;
    MailRelayDouble::Mode m;
    // Checked before m is used, because m has no value until the name has been recognised.
    QVERIFY(MailRelayDouble::modeFromName(mode, &m));
    relay.setMode(m);
    QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
    const QByteArray json = R"({"recipient": "op@example.test", "randomPass": "Xy12"})";
    ClientRequest request;
    request.method = "POST";
    request.url = relay.baseUrl() + QStringLiteral("/relay/send");
    request.body = json;
    request.contentType = "application/json";
    // Only the silent relay needs a short limit; an answer must beat the
    // limit even when curl starts slowly.
    request.timeoutMs = status == 0 ? 1000 : 10000;
    const ClientReply reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.timedOut, status == 0);
    // Holds for all three modes: a relay that answers 500 or stays silent must still record the
    // mail it received.
    QVERIFY(relay.waitForMails(1, 10000));
    QCOMPARE(relay.mails().size(), 1);
    // Compared as parsed objects, so spacing and key order in the text don't matter.
    QCOMPARE(relay.mails().first(), QJsonDocument::fromJson(json).object());
    QCOMPARE(relay.lastRequest().path, QStringLiteral("/relay/send"));
}

void TstCamsimDoubles::mailRelayRefusesNonJson()
{
    MailRelayDouble relay;
    QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
    ClientRequest request;
    request.method = "POST";
    request.url = relay.baseUrl() + QStringLiteral("/relay");
    request.body = "recipient=x";
    QCOMPARE(client.sendCurl(request).status, 400);
    request.method = "GET";
    // The second request reuses the same object, so the body is cleared to send a plain GET.
    request.body.clear();
    QCOMPARE(client.sendCurl(request).status, 405);
    QVERIFY(relay.mails().isEmpty());
}

void TstCamsimDoubles::mailRelayOverTls_data()
{
    QTest::addColumn<int>("client");
    QTest::newRow("qnam") << int(ClientKind::Qnam);
    QTest::newRow("curl") << int(ClientKind::Curl);
}

void TstCamsimDoubles::mailRelayOverTls()
{
    QFETCH(int, client);
    MailRelayDouble relay;
    QString error;
    // The certificate and key are set before listen(); baseUrl() must then report https.
    QVERIFY2(relay.setTls(certDir.filePath(QStringLiteral("cert.pem")),
                          certDir.filePath(QStringLiteral("key.pem")), &error),
             qPrintable(error));
    QVERIFY(relay.listen(QHostAddress::LocalHost, 0));
    QVERIFY(relay.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    ClientRequest request;
    request.method = "POST";
    request.url = relay.baseUrl() + QStringLiteral("/mail");
    request.body = R"({"recipient": "a@b.test"})";
    request.contentType = "application/json";
    request.caCertificate = certificate; // verified, not ignored
    const ClientReply reply = this->client.send(ClientKind(client), request);
    QVERIFY2(reply.status == 200, qPrintable(reply.errorText));
    QCOMPARE(relay.mails().size(), 1);
    QVERIFY(relay.lastRequest().tls);

    // Plain HTTP to the TLS port gets no HTTP answer.
    request.url.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    request.timeoutMs = 1000;
    QCOMPARE(this->client.send(ClientKind(client), request).status, 0);
    // The count is still 1, so the plain HTTP attempt did not add a mail.
    QCOMPARE(relay.mails().size(), 1);
}

void TstCamsimDoubles::fileServer_data()
{
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("hasLength");
    QTest::addColumn<QByteArray>("location");
    for (ClientKind kind : {ClientKind::Qnam, ClientKind::Curl}) {
        const char *k = clientName(kind);
        QTest::addRow("%s with length", k) << int(kind) << "/fw.bin" << 200 << false << true << QByteArray();
        QTest::addRow("%s without length", k)
            << int(kind) << "/nolength.bin" << 200 << false << false << QByteArray();
        QTest::addRow("%s slow trickle", k)
            << int(kind) << "/slow.bin" << 200 << false << true << QByteArray();
        // The head arrives, so the status is 200 and the length is known, but the body stops short
        // and the client runs into its limit.
        QTest::addRow("%s stall", k) << int(kind) << "/stall.bin" << 200 << true << true << QByteArray();
        QTest::addRow("%s 301", k) << int(kind) << "/old.bin" << 301 << false << true
                                   << QByteArray("/fw.bin");
        // The reply must be the redirect itself, with its Location unchanged. A client that
        // followed it would report something other than 302.
        QTest::addRow("%s 302", k) << int(kind) << "/temp.bin" << 302 << false << true
                                   << QByteArray("http://127.0.0.1:1/fw.bin");
        QTest::addRow("%s empty body", k)
            << int(kind) << "/empty.bin" << 200 << false << true << QByteArray();
        QTest::addRow("%s missing", k) << int(kind) << "/missing.bin" << 404 << false << true << QByteArray();
    }
}

void TstCamsimDoubles::fileServer()
{
    QFETCH(int, client);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, timedOut);
    QFETCH(bool, hasLength);
    QFETCH(QByteArray, location);

    const QByteArray content = testBytes(4000, 3);
    FileServerDouble files;
    files.addFile(QStringLiteral("/fw.bin"), content);
    FileDelivery noLength;
    noLength.contentLength = false;
    files.addFile(QStringLiteral("/nolength.bin"), content, noLength);
    FileDelivery slow;
    // 4000 bytes in pieces of 1000 make four pieces with three pauses of 30 ms between them, about
    // 90 ms in total.
    slow.trickleBytes = 1000;
    slow.trickleIntervalMs = 30;
    files.addFile(QStringLiteral("/slow.bin"), content, slow);
    FileDelivery stall;
    stall.stallAfterBytes = 1500;
    files.addFile(QStringLiteral("/stall.bin"), content, stall);
    files.addFile(QStringLiteral("/empty.bin"), QByteArray());
    files.addRedirect(QStringLiteral("/old.bin"), 301, QStringLiteral("/fw.bin"));
    files.addRedirect(QStringLiteral("/temp.bin"), 302, QStringLiteral("http://127.0.0.1:1/fw.bin"));
    QVERIFY(files.listen(QHostAddress::LocalHost, 0));

    ClientRequest request;
    request.url = files.baseUrl() + path;
    // A stalled file still sends its status line first: room for a slow start of curl.
    request.timeoutMs = timedOut ? 2000 : 10000;
    const ClientReply reply = this->client.send(ClientKind(client), request);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.timedOut, timedOut);
    QCOMPARE(reply.hasHeader("Content-Length"), hasLength);
    if (!location.isEmpty())
        QCOMPARE(reply.header("Location"), location);
    // The content is compared only for complete downloads; the bodies of redirects and 404 replies
    // are left open.
    if (status == 200 && !timedOut)
        QCOMPARE(reply.body, path == QLatin1String("/empty.bin") ? QByteArray() : content);
    // What came before the stall must be an unchanged beginning of the file, at most 1500 of its
    // 4000 bytes. An empty body is accepted too.
    if (timedOut)
        QVERIFY(reply.body.size() <= 1500 && content.startsWith(reply.body));
    // Three pauses make 90 ms; 10 ms are allowed for timer inaccuracy, so the limit is 80 ms.
    // There is no upper limit here, which keeps a loaded machine from failing the test.
    if (path == QLatin1String("/slow.bin"))
        QVERIFY(reply.elapsedMs >= 3 * 30 - 10);
}

void TstCamsimDoubles::fileServerRootFolder()
{
    QTemporaryDir top;
    QVERIFY(QDir(top.path()).mkpath(QStringLiteral("root/sub")));
    QFile inside(top.filePath(QStringLiteral("root/sub/a.txt")));
    QVERIFY(inside.open(QIODevice::WriteOnly));
    inside.write("inside");
    // Closing flushes the text to disk, so the server can read it.
    inside.close();
    // This file lies next to the served folder, one level above its top, so no request may reach
    // it.
    QFile outside(top.filePath(QStringLiteral("secret.txt")));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.write("outside");
    outside.close();

    FileServerDouble files;
    files.setRootDirectory(top.filePath(QStringLiteral("root")));
    QVERIFY(files.listen(QHostAddress::LocalHost, 0));
    ClientRequest request;
    request.url = files.baseUrl() + QStringLiteral("/sub/a.txt");
    ClientReply reply = client.sendCurl(request);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArray("inside"));
    // The first two paths climb out of the root directly and by way of a subfolder. In the third,
    // %2E is an encoded dot, so the path climbs only after decoding. The last one names an
    // existing folder, which must not be served as a file.
    for (const QString &escape : {QStringLiteral("/../secret.txt"), QStringLiteral("/sub/../../secret.txt"),
                                  QStringLiteral("/%2E%2E/secret.txt"), QStringLiteral("/sub")}) {
        request.url = files.baseUrl() + escape;
        reply = client.sendCurl(request);
        QCOMPARE(reply.status, 404);
        QVERIFY(!reply.body.contains("outside"));
    }
}

// Creates a QCoreApplication, which the event-driven network classes need, but no GUI, so the
// tests run without a display.
QTEST_GUILESS_MAIN(TstCamsimDoubles)
#include "tst_camsim_doubles.moc"
