#pragma once

#include "HttpRequest.h"

// Reads HTTP/1.x requests from the bytes of one connection, one after the other
// (keep-alive and pipelining), with Content-Length or chunked bodies.
class HttpRequestParser
{
public:
    enum Status
    {
        NeedMore,     // wait for more bytes
        HeadersReady, // the head of a request was just read; its body follows
        Complete,     // a whole request is ready: takeRequest()
        Failed        // malformed or too large: errorStatus()/errorText()
    };

    void feed(const QByteArray &data) { buffer.append(data); }
    // Parses as far as the bytes allow. HeadersReady is returned once per
    // request, before its body; call again to go on.
    Status advance();
    // The request being read (valid from HeadersReady on).
    const HttpRequest &current() const { return request; }
    qint64 bodyReceived() const { return request.body.size(); }
    // Hands over the complete request and gets ready for the next one.
    HttpRequest takeRequest();
    bool expectsContinue() const;
    // Whether the connection stays open after this request (HTTP/1.1 default).
    bool keepAlive() const;

    int errorStatus() const { return failStatus; }
    QByteArray errorText() const { return failText; }

    void setMaxBodySize(qint64 bytes) { maxBody = bytes; }

    // Splits a multipart/form-data body into its parts. False with a reason when
    // the content type has no boundary or the framing is broken.
    static bool decodeMultipart(const QByteArray &contentType, const QByteArray &body, QList<HttpPart> *parts,
                                QString *error);

private:
    enum State
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkDataEnd,
        Trailer,
        Done,
        Error
    };

    Status fail(int status, const QByteArray &text);
    Status parseHead(int headEnd);
    Status finishBody();
    // Moves buffered bytes into the body; true once `remaining` is read.
    bool takeBodyBytes();

    QByteArray buffer;
    HttpRequest request;
    State state = Head;
    qint64 remaining = 0;
    qint64 maxBody = 512ll * 1024 * 1024;
    int failStatus = 0;
    QByteArray failText;
};
