#pragma once

#include "HttpFault.h"
#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QThread>

#include <functional>

class HttpServerWorker;
class HttpConnection;

// A small HTTP/1.1 server that stands in for a real peer in tests and demos.
//
// It serves on a thread of its own, so a test may block (a curl process, a
// synchronous wait) without stalling it. Every request is recorded; faults
// scripted per path change or withhold the replies. Subclasses answer in
// handle(), or callers add routes. handle() and route handlers run on the
// server thread: whatever they touch must be thread-safe. A subclass must call
// close() in its own destructor, before its members go away.
class HttpDouble : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    using RequestMatch = std::function<bool(const HttpRequest &)>;

    explicit HttpDouble(const QString &name = QStringLiteral("http"), QObject *parent = nullptr);
    ~HttpDouble() override;

    // Starts serving on address:port (port 0: a free port). False with a reason
    // when the address cannot be bound or the thread does not start.
    bool listen(const QHostAddress &address, quint16 port, QString *error = nullptr);
    // Stops serving and closes every connection; recorded requests stay.
    void close();
    bool isListening() const;
    QHostAddress address() const;
    quint16 port() const;
    // "http://127.0.0.2:80" (https when TLS is on).
    QString baseUrl() const;
    QString name() const;

    // Serve TLS with this certificate and private key (PEM files). Call before listen().
    bool setTls(const QString &certificateFile, const QString &keyFile, QString *error = nullptr);
    bool isTls() const;

    // A route answers one method (empty: any) on one path; a path ending in '*'
    // is a prefix. Routes are tried in the order added, before handle()'s 404.
    void addRoute(const QByteArray &method, const QString &path, Handler handler);

    void addFault(const HttpFault &fault);
    // Answers every request held by a HttpFault::hold fault so far.
    void releaseHeld();
    void setFaults(const QList<HttpFault> &faults);
    void clearFaults();
    QList<HttpFault> faults() const;

    // Recorded requests, oldest first (thread-safe copies).
    QList<HttpRequest> requests() const;
    int requestCount() const;
    HttpRequest lastRequest() const;
    void clearRequests();
    // One line per finished exchange (the program prints them too).
    QStringList requestLog() const;

    // Waits until a recorded request satisfies match (a request already there
    // counts), running the calling thread's event loop meanwhile. Also wakes
    // when a recorded request gets its outcome, so match may test replyStatus.
    bool waitForRequest(const RequestMatch &match, int timeoutMs, HttpRequest *found = nullptr);
    bool waitForRequestCount(int count, int timeoutMs);

    void setMaxBodySize(qint64 bytes);
    // Keep at most this many requests and log lines (oldest go first); 0: all.
    void setMaxRecorded(int count);

signals:
    // Emitted on the server thread; connect with a receiver on your thread.
    void requestRecorded(int id);
    void requestFinished(int id, const QString &logLine);
    // From releaseHeld(); the held connections answer on the server thread.
    void heldReleased();

protected:
    // Answers one request (server thread). The default tries the routes, then 404.
    virtual HttpResponse handle(const HttpRequest &request);
    // Runs the route that matches, if any.
    bool routeRequest(const HttpRequest &request, HttpResponse *response) const;

private:
    friend class HttpConnection;
    friend class HttpServerWorker;

    struct Route
    {
        QByteArray method;
        QString path;
        bool prefix;
        Handler handler;
    };

    // Used by the connections on the server thread.
    bool takeFault(const HttpRequest &request, HttpFault *fault);
    int record(HttpRequest &request);
    void finish(int id, int status, const QString &outcome);
    void noteBodySent(int id, qint64 bytes);
    HttpResponse dispatch(const HttpRequest &request);
    qint64 elapsedMs() const;
    qint64 maxBodySize() const;
    bool waitUntil(const std::function<bool(const QList<HttpRequest> &)> &condition, int timeoutMs);

    const QString serverName;
    QThread thread;
    HttpServerWorker *worker = nullptr;
    QHostAddress boundAddress;
    quint16 boundPort = 0;
    QElapsedTimer clock;

    mutable QMutex mutex; // guards everything below
    bool tls = false;
    QSslCertificate certificate;
    QSslKey privateKey;
    QList<Route> routes;
    QList<HttpFault> faultList;
    QList<HttpRequest> recorded;
    QStringList logLines;
    int nextId = 1;
    qint64 bodyLimit = 512ll * 1024 * 1024;
    int recordLimit = 0;
};
