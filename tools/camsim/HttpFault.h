#pragma once

#include "HttpRequest.h"

#include <QJsonObject>
#include <QString>

struct HttpResponse;

// A scripted misbehaviour of a double for the requests that match a path.
//
// The match text is the decoded path, or path plus "?" and decoded query when
// the fault's path holds a '?'. With prefix set, the decoded target only has to
// start with it. The first matching fault of a server's list applies.
struct HttpFault
{
    enum Action
    {
        Reply,           // answer (possibly changed by the fields below)
        NoAnswer,        // read the request, never answer, keep the connection
        Drop,            // read the request, close the connection without a reply
        StopMidUpload,   // stop reading the body after stopAfterBytes; never answer
        SilentAfterBody, // read the whole body, never answer
        Hold,            // answer (as Reply would) only once HttpDouble::releaseHeld() is called
    };

    QByteArray method; // empty: any method
    QString path;      // what requests it applies to (see above)
    bool prefix = false;
    int times = -1; // how many more requests it applies to; -1: every one

    Action action = Reply;
    int delayMs = 0;          // before the answer (or the drop)
    int status = 0;           // >0: answer with this status instead of the real reply
    QByteArray location;      // Location header (301/302)
    QByteArray reason;        // non-empty: the status line's reason phrase, as given (in code only)
    bool garbageBody = false; // replace the body with unreadable bytes
    QByteArray contentType;   // non-empty: send this Content-Type instead
    bool omitContentLength = false;
    int trickleBytes = 0; // >0 with trickleIntervalMs: pace the body
    int trickleIntervalMs = 0;
    qint64 stallAfterBytes = -1; // >=0: send this many body bytes, then stall
    qint64 stopAfterBytes = 0;   // StopMidUpload: body bytes read before stopping

    bool matches(const HttpRequest &request) const;
    // Whether the real handler still runs (delay and reply shaping only).
    bool runsHandler() const { return (action == Reply || action == Hold) && status <= 0; }
    // Applies the reply-shaping fields to a response.
    void shape(HttpResponse &response) const;
    QString describe() const;

    static HttpFault fromJson(const QJsonObject &object, QString *error);
    QJsonObject toJson() const;

    // Short constructors for tests and the API.
    static HttpFault at(const QString &path); // a plain reply: add fields to it
    static HttpFault delay(const QString &path, int ms);
    static HttpFault noAnswer(const QString &path);
    // In code only (not in configuration files): the release is a call.
    static HttpFault hold(const QString &path);
    static HttpFault drop(const QString &path);
    static HttpFault withStatus(const QString &path, int status);
    static HttpFault redirect(const QString &path, int status, const QByteArray &location);
    static HttpFault garbage(const QString &path);
    static HttpFault wrongContentType(const QString &path, const QByteArray &contentType);
    static HttpFault noContentLength(const QString &path);
    static HttpFault trickle(const QString &path, int bytes, int intervalMs);
    static HttpFault stall(const QString &path, qint64 afterBytes);
    static HttpFault stopMidUpload(const QString &path, qint64 afterBytes);
    static HttpFault silentAfterBody(const QString &path);
};
