#pragma once

#include "HttpRequest.h"

#include <QByteArray>

// A reply a double sends, with the way it is delivered (headers, length, pacing).
struct HttpResponse
{
    int status = 200;
    QByteArray reason;      // empty: the usual phrase of the status
    QByteArray contentType; // empty: no Content-Type header
    HttpHeaderList headers; // further headers
    QByteArray body;

    // Delivery
    bool omitContentLength = false; // body ends when the connection closes
    bool closeAfter = false;        // close the connection after this reply
    int trickleBytes = 0;           // >0: body goes out in pieces of this size ...
    int trickleIntervalMs = 0;      // ... one piece every this many ms
    qint64 stallAfterBytes = -1;    // >=0: send only this many body bytes, then nothing more
    bool withhold = false;          // send nothing at all; the connection stays open

    static HttpResponse text(const QByteArray &body, int status = 200);
    static HttpResponse html(const QByteArray &body, int status = 200);
    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse jpeg(const QByteArray &body);
    static HttpResponse notFound();
    static HttpResponse badRequest(const QByteArray &why);
    static HttpResponse unauthorized(const QByteArray &realm = "camsim");
    static HttpResponse redirect(int status, const QByteArray &location);
    static HttpResponse none(); // withheld: the peer never gets an answer
    static QByteArray reasonPhrase(int status);

    // Status line and headers, as they go on the wire (keepAlive says which
    // Connection header is sent).
    QByteArray head(bool keepAlive) const;
};
