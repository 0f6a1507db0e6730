/*
 * Performs one HTTP request through Qt's network access manager or a curl process and reduces
 * either outcome to the same ClientReply, so a test can run unchanged against both. Both paths
 * block the caller: the Qt one spins a local event loop until the reply ends or a timer fires, the
 * curl one waits for the process and reads the reply back from files in a temporary directory.
 * Status, body, headers and timedOut are comparable between the two; error is not, since its
 * numbers come from different sources.
 */
#include "HttpTestClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

const char *clientName(ClientKind kind)
{
    return kind == ClientKind::Qnam ? "qnam" : "curl";
}

ClientRequest ClientRequest::authorized(const QString &url, const QString &user, const QString &password)
{
    ClientRequest r;
    r.url = url;
    r.auth = true;
    r.user = user;
    r.password = password;
    return r;
}

// The first match wins. A missing header and one with an empty value both give an empty array, so
// use hasHeader() to tell them apart.
QByteArray ClientReply::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool ClientReply::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// User and password are joined with a colon and encoded as UTF-8 before Base64: user a with
// password b gives "Basic YTpi".
QByteArray HttpTestClient::basicHeader(const QString &user, const QString &password)
{
    return "Basic " + QStringLiteral("%1:%2").arg(user, password).toUtf8().toBase64();
}

ClientReply HttpTestClient::send(ClientKind kind, const ClientRequest &request)
{
    return kind == ClientKind::Qnam ? sendQt(request) : sendCurl(request);
}

ClientReply HttpTestClient::sendQt(const ClientRequest &request)
{
    ClientReply result;
    QNetworkRequest r(QUrl(request.url, QUrl::TolerantMode));
    // Sent up front rather than after a 401 challenge, so the server sees a single request. An
    // Authorization entry in request.headers replaces it, as setRawHeader() overwrites.
    if (request.auth)
        r.setRawHeader("Authorization", basicHeader(request.user, request.password));
    for (const auto &h : request.headers)
        r.setRawHeader(h.first, h.second);
    if (!request.contentType.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (!request.caCertificate.isNull()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the CA list instead of adding to it, so for this request the given certificate
        // is the only trust anchor.
        ssl.setCaCertificates({request.caCertificate});
        r.setSslConfiguration(ssl);
    }
    // Redirects are the caller's business, as in the program.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = nullptr;
    if (request.onePartUpload) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setBody(request.body);
        multi->append(part);
        reply = manager.sendCustomRequest(r, request.method, multi);
        // The manager reads the parts while it sends, so they must live as long as the reply; as
        // its child they are deleted with it.
        multi->setParent(reply);
    } else if (!request.body.isEmpty() || request.forceBody) {
        reply = manager.sendCustomRequest(r, request.method, request.body);
    } else {
        reply = manager.sendCustomRequest(r, request.method);
    }
    QElapsedTimer clock;
    clock.start();
    // The loop is also the context of the lambda connections below: they end with it, so a late
    // signal from the reply, which outlives this call, cannot touch locals captured by reference.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Qt reports a last progress of 0 of 0 when a reply ends or is aborted:
    // keep the last real one.
    const auto progress =
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&result](qint64 sent, qint64 total) {
            if (total <= 0)
                return;
            result.bytesSent = sent;
            result.bytesTotal = total;
        });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        loop.quit();
    });
    timer.start(request.timeoutMs);
    QTimer idle;
    idle.setSingleShot(true);
    if (request.idleTimeoutMs > 0) {
        const auto moved = [&idle, &request] { idle.start(request.idleTimeoutMs); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, moved);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, moved);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, moved);
        QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
            result.timedOut = true;
            loop.quit();
        });
        // Arms the timer before anything has moved, so a connection that stays silent from the
        // start also times out.
        moved();
    }
    loop.exec();
    result.elapsedMs = clock.elapsed();
    QObject::disconnect(progress);
    if (result.timedOut) {
        result.body = reply->readAll(); // what came before the time-out
        // abort() closes the reply, so the body had to be read first; afterwards error() reports a
        // cancelled operation.
        reply->abort();
    } else {
        result.body = reply->readAll();
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.errorText = reply->errorString();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    reply->deleteLater();
    return result;
}

ClientReply HttpTestClient::sendCurl(const ClientRequest &request)
{
    ClientReply result;
    QTemporaryDir dir;
    const QString bodyFile = dir.filePath(QStringLiteral("body"));
    const QString headerFile = dir.filePath(QStringLiteral("headers"));
    QStringList args = {QStringLiteral("-sS"),
                        QStringLiteral("--noproxy"),
                        QStringLiteral("*"),
                        QStringLiteral("-g"), // [ ] and { } are part of some commands
                        QStringLiteral("--path-as-is"),
                        QStringLiteral("--http1.1"),
                        QStringLiteral("-o"),
                        bodyFile,
                        QStringLiteral("-D"),
                        headerFile,
                        QStringLiteral("-w"),
                        QStringLiteral("%{http_code}"),
                        QStringLiteral("--max-time"),
                        QString::number(request.timeoutMs / 1000.0, 'f', 3),
                        QStringLiteral("-X"),
                        QString::fromLatin1(request.method)};
    // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
    if (request.idleTimeoutMs > 0) {
        // Too slow for that many seconds: curl ends with code 28 as at --max-time.
        args << QStringLiteral("--speed-limit") << QStringLiteral("1000") << QStringLiteral("--speed-time")
             << QString::number(qMax(1, (request.idleTimeoutMs + 999) / 1000));
    }
    if (request.auth)
        args << QStringLiteral("-u") << QStringLiteral("%1:%2").arg(request.user, request.password);
    for (const auto &h : request.headers)
        args << QStringLiteral("-H") << QString::fromLatin1(h.first + ": " + h.second);
    QByteArray body = request.body;
    QByteArray contentType = request.contentType;
    if (request.onePartUpload) {
        const QByteArray boundary = "camsimTestBoundary7d3a";
        body = onePartMultipart(request.body, boundary);
        contentType = "multipart/form-data; boundary=" + boundary;
    }
    if (!contentType.isEmpty())
        args << QStringLiteral("-H")
             << QStringLiteral("Content-Type: %1").arg(QString::fromLatin1(contentType));
    // The body goes through a file because an argument cannot hold zero bytes, and --data-binary
    // keeps line ends as they are.
    if (!body.isEmpty() || request.forceBody || request.onePartUpload) {
        QFile file(dir.filePath(QStringLiteral("upload")));
        file.open(QIODevice::WriteOnly);
        file.write(body);
        file.close();
        args << QStringLiteral("--data-binary") << QStringLiteral("@") + file.fileName();
    }
    if (!request.caCertificate.isNull()) {
        QFile ca(dir.filePath(QStringLiteral("ca.pem")));
        ca.open(QIODevice::WriteOnly);
        ca.write(request.caCertificate.toPem());
        ca.close();
        args << QStringLiteral("--cacert") << ca.fileName();
    }
    args << request.url;

    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("/usr/bin/curl"), args);
    // Ten seconds longer than --max-time, so curl normally ends by itself and supplies its exit
    // code. No event loop runs here, so a server living in the calling thread could not answer.
    curl.waitForFinished(request.timeoutMs + 10000);
    result.elapsedMs = clock.elapsed();
    result.error = curl.exitCode();
    result.errorText = QString::fromUtf8(curl.readAllStandardError()).trimmed();
    result.timedOut = result.error == 28;
    // curl prints 000 when no reply came, which becomes 0.
    result.status = curl.readAllStandardOutput().trimmed().toInt();
    if (result.status == 100)
        result.status = 0; // only the interim "100 Continue" came: no final status
    QFile bodyIn(bodyFile);
    if (bodyIn.open(QIODevice::ReadOnly))
        result.body = bodyIn.readAll();
    QFile headersIn(headerFile);
    if (headersIn.open(QIODevice::ReadOnly)) {
        // The last header block is the final reply (a 100 Continue comes first).
        const QList<QByteArray> lines = headersIn.readAll().split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            if (line.startsWith("HTTP/")) {
                result.headers.clear();
                continue;
            }
            // Split at the first colon, so a value such as a URL keeps its own; the blank line
            // that ends a block has none and is skipped.
            const int colon = line.indexOf(':');
            if (colon > 0)
                result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    return result;
}

// Without -o the bodies are written to standard output one after another in URL order, with
// nothing between them. The limit of 10 seconds holds per transfer, the 20 seconds below for the
// whole process.
int HttpTestClient::curlMany(const QStringList &urls, const QString &user, const QString &password,
                             QByteArray *output)
{
    QStringList args = {
        QStringLiteral("-sS"), QStringLiteral("--noproxy"), QStringLiteral("*"),
        QStringLiteral("-g"),  QStringLiteral("--http1.1"), QStringLiteral("--max-time"),
        QStringLiteral("10"),  QStringLiteral("-u"),        QStringLiteral("%1:%2").arg(user, password)};
    args << urls;
    QProcess curl;
    curl.start(QStringLiteral("/usr/bin/curl"), args);
    curl.waitForFinished(20000);
    *output = curl.readAllStandardOutput();
    return curl.exitCode();
}

// The blank line right after the opening boundary is an empty header list. The boundary must not
// occur in the data, or the part would end early.
QByteArray onePartMultipart(const QByteArray &data, const QByteArray &boundary)
{
    return "--" + boundary + "\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
}

QByteArray testBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // The xorshift steps would stay at zero forever from a zero state, so the lowest bit is forced
    // on; seeds 2 and 3 therefore give the same bytes.
    quint32 x = seed | 1u;
    for (char &c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xFF);
    }
    return bytes;
}
