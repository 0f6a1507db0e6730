#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QString>

// The two real HTTP clients the simulator tests drive it with.
enum class ClientKind
{
    Qnam,
    Curl
};

const char *clientName(ClientKind kind);

struct ClientRequest
{
    QByteArray method = "GET";
    QString url;       // sent as written (curl) / parsed tolerantly (Qt)
    bool auth = false; // send Basic credentials
    QString user;
    QString password;
    QByteArray body; // sent when not empty, or when forceBody
    bool forceBody = false;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool onePartUpload = false; // body goes as multipart/form-data, one part without headers
    int timeoutMs = 5000;
    // >0: also give up once the transfer has stalled for this long, so a slow
    // start on a loaded machine does not count against the limit; reported as
    // timedOut like the overall limit. Qt: nothing sent or received for that
    // long. curl (whole seconds): below 1000 bytes/s, which curl averages over
    // its last five seconds, so use it for small transfers only.
    int idleTimeoutMs = 0;
    QSslCertificate caCertificate; // trust this certificate for https

    // A GET with Basic credentials.
    static ClientRequest authorized(const QString &url, const QString &user, const QString &password);
};

struct ClientReply
{
    int status = 0; // 0: no HTTP status
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int error = 0; // Qt: QNetworkReply::NetworkError; curl: exit code
    QString errorText;
    bool timedOut = false;
    qint64 elapsedMs = 0;
    qint64 bytesSent = 0; // Qt uploads: last upload progress
    qint64 bytesTotal = 0;

    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// Sends requests with Qt's network access manager (one manager, so keep-alive
// connections are reused) or with /usr/bin/curl.
class HttpTestClient
{
public:
    ClientReply send(ClientKind kind, const ClientRequest &request);
    ClientReply sendQt(const ClientRequest &request);
    ClientReply sendCurl(const ClientRequest &request);
    // One curl process fetching several URLs (it keeps its connection alive).
    int curlMany(const QStringList &urls, const QString &user, const QString &password, QByteArray *output);

    static QByteArray basicHeader(const QString &user, const QString &password);

private:
    QNetworkAccessManager manager;
};

// A one-part multipart/form-data body without part headers, as the program
// builds it, for clients that send raw bodies.
QByteArray onePartMultipart(const QByteArray &data, const QByteArray &boundary);
// Deterministic bytes for upload tests.
QByteArray testBytes(int size, quint32 seed);
