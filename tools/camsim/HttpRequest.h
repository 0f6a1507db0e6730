#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body: its own headers (often none) and bytes.
struct HttpPart
{
    HttpHeaderList headers;
    QByteArray body;
};

// One HTTP request as a double received it, kept for assertions and the log.
struct HttpRequest
{
    int id = 0;               // 1, 2, ... per server, in arrival order
    QByteArray method;        // "GET", "POST", ...
    QByteArray rawTarget;     // the request target exactly as sent
    QByteArray version;       // "HTTP/1.1"
    QString path;             // target path with %-escapes decoded
    QByteArray rawQuery;      // text after the first '?', as sent
    QString query;            // rawQuery with %-escapes decoded ('+' kept)
    HttpHeaderList headers;   // in arrival order, names as sent
    QByteArray body;          // decoded from chunked transfer when chunked
    bool bodyComplete = true; // false when reading stopped mid-body (fault)
    bool isMultipart = false;
    QList<HttpPart> parts;  // decoded multipart parts
    QString multipartError; // why a multipart body could not be decoded
    QDateTime time;         // wall clock, for the log
    qint64 elapsedMs = 0;   // monotonic, since the server started
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    QHostAddress localAddress;
    quint16 localPort = 0;
    bool tls = false;
    int replyStatus = -1;     // status sent back; -1 while none was sent
    qint64 bodyBytesSent = 0; // reply body bytes written to the connection so far
    QString outcome;          // "200", "no answer (fault)", "dropped (fault)", ...

    // Header value by case-insensitive name (first occurrence); empty if absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // User and password of a Basic Authorization header; false when there is none.
    bool basicCredentials(QString *user, QString *password) const;
    // Decoded path plus "?" and decoded query when there is a query.
    QString decodedTarget() const;
    // Target for logs: secret query values (Authenticate=, password=) shown as "***".
    QString redactedTarget() const;
    // One line for the request log.
    QString logLine() const;
};

Q_DECLARE_METATYPE(HttpRequest)
