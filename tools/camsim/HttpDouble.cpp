/*
 * Runs an HTTP server on its own thread and keeps the shared record of what it received and
 * answered. For a request, a connection calls takeFault(), then record(), then dispatch() unless
 * the fault replaces the answer, and last finish(), which completes the record by its id. Callers
 * on other threads read copies of that record or block in waitUntil(), which the two signals wake.
 * The mutex guards settings and records, and is released before handlers run or signals go out, so
 * these may call back into the object.
 */
#include "HttpDouble.h"

#include "HttpServerWorker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QSslSocket>
#include <QTimer>

HttpDouble::HttpDouble(const QString &name, QObject *parent) : QObject(parent), serverName(name)
{
    qRegisterMetaType<HttpRequest>();
    // Started once here, so elapsedMs() counts from construction and runs on across a new
    // listen().
    clock.start();
}

HttpDouble::~HttpDouble()
{
    close();
}

bool HttpDouble::listen(const QHostAddress &address, quint16 port, QString *error)
{
    // A second call replaces the running server: the old thread must be finished before it is
    // started again below.
    close();
    thread.setObjectName(serverName);
    worker = new HttpServerWorker(this);
    {
        QMutexLocker lock(&mutex);
        if (tls)
            worker->setTls(certificate, privateKey);
    }
    worker->moveToThread(&thread);
    thread.start();

    bool ok = false;
    QString why;
    quint16 bound = 0;
    // The lambda runs on the server thread but writes to locals of this frame, so the call has to
    // block until it is done. Calling listen() from the server thread itself would deadlock here.
    QMetaObject::invokeMethod(
        worker,
        [&] {
            ok = worker->listen(address, port);
            why = worker->errorString();
            // With port 0 the system picks the port, so the real number is read back.
            bound = worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        // Also ends the thread and deletes the worker; the reason was already copied into why.
        close();
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(why);
        return false;
    }
    boundAddress = address;
    boundPort = bound;
    if (error)
        error->clear();
    return true;
}

void HttpDouble::close()
{
    // Makes repeated calls harmless, as when a subclass destructor has closed before the base one
    // does.
    if (!worker)
        return;
    if (thread.isRunning()) {
        // Sockets must be closed on the thread they live on, and before quit() ends the event loop
        // that runs this call.
        QMetaObject::invokeMethod(
            worker, [this] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    // The thread has ended, so nothing of the worker runs any more.
    delete worker;
    worker = nullptr;
    boundPort = 0;
}

bool HttpDouble::isListening() const
{
    return worker != nullptr && boundPort != 0;
}

QHostAddress HttpDouble::address() const
{
    return boundAddress;
}

quint16 HttpDouble::port() const
{
    return boundPort;
}

QString HttpDouble::baseUrl() const
{
    return QStringLiteral("%1://%2:%3")
        .arg(isTls() ? QStringLiteral("https") : QStringLiteral("http"), boundAddress.toString())
        .arg(boundPort);
}

QString HttpDouble::name() const
{
    return serverName;
}

bool HttpDouble::setTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QSslSocket::supportsSsl())
        return fail(QStringLiteral("this Qt has no TLS support (OpenSSL not loaded)"));
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (certs.isEmpty())
        return fail(QStringLiteral("no PEM certificate in %1").arg(certificateFile));
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the key file %1").arg(keyFile));
    const QByteArray pem = file.readAll();
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return fail(QStringLiteral("no usable RSA or EC private key in %1").arg(keyFile));
    // Stored only once both files have loaded, so a failed call leaves the earlier TLS settings as
    // they were.
    QMutexLocker lock(&mutex);
    tls = true;
    certificate = certs.first();
    privateKey = key;
    return true;
}

bool HttpDouble::isTls() const
{
    QMutexLocker lock(&mutex);
    return tls;
}

void HttpDouble::addRoute(const QByteArray &method, const QString &path, Handler handler)
{
    Route route;
    // Methods are compared exactly in routeRequest(), so a route added as "get" still matches GET.
    route.method = method.toUpper();
    route.prefix = path.endsWith(QLatin1Char('*'));
    route.path = route.prefix ? path.left(path.size() - 1) : path;
    route.handler = std::move(handler);
    QMutexLocker lock(&mutex);
    routes.append(route);
}

void HttpDouble::addFault(const HttpFault &fault)
{
    QMutexLocker lock(&mutex);
    faultList.append(fault);
}

void HttpDouble::setFaults(const QList<HttpFault> &faults)
{
    QMutexLocker lock(&mutex);
    faultList = faults;
}

void HttpDouble::releaseHeld()
{
    // Reaches the connections holding a request at this moment; one held later waits for the next
    // release.
    emit heldReleased();
}

void HttpDouble::clearFaults()
{
    QMutexLocker lock(&mutex);
    faultList.clear();
}

QList<HttpFault> HttpDouble::faults() const
{
    QMutexLocker lock(&mutex);
    return faultList;
}

QList<HttpRequest> HttpDouble::requests() const
{
    QMutexLocker lock(&mutex);
    return recorded;
}

int HttpDouble::requestCount() const
{
    QMutexLocker lock(&mutex);
    return recorded.size();
}

HttpRequest HttpDouble::lastRequest() const
{
    QMutexLocker lock(&mutex);
    return recorded.isEmpty() ? HttpRequest() : recorded.last();
}

void HttpDouble::clearRequests()
{
    QMutexLocker lock(&mutex);
    // nextId is not reset, so an exchange still running cannot be mistaken for a new one: its
    // finish() finds no entry and logs nothing.
    recorded.clear();
    logLines.clear();
}

QStringList HttpDouble::requestLog() const
{
    QMutexLocker lock(&mutex);
    return logLines;
}

bool HttpDouble::waitForRequest(const RequestMatch &match, int timeoutMs, HttpRequest *found)
{
    return waitUntil(
        [&](const QList<HttpRequest> &list) {
            // Oldest first, so found receives the earliest match.
            for (const HttpRequest &r : list) {
                if (match(r)) {
                    if (found)
                        *found = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool HttpDouble::waitForRequestCount(int count, int timeoutMs)
{
    // Counts what is still in the list: with a record limit of 10, waiting for 11 can only time
    // out.
    return waitUntil([count](const QList<HttpRequest> &list) { return list.size() >= count; }, timeoutMs);
}

bool HttpDouble::waitUntil(const std::function<bool(const QList<HttpRequest> &)> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The signals come from the server thread, so they reach the loop queued:
    // one emitted between the check and exec() is not lost.
    connect(this, &HttpDouble::requestRecorded, &loop, &QEventLoop::quit);
    connect(this, &HttpDouble::requestFinished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            // The condition runs with the mutex held, so a caller's match must not call requests()
            // or other locking methods; the mutex is not recursive.
            if (condition(recorded))
                return true;
        }
        // Tested after the condition, so a timeout of 0 still checks once.
        if (deadline.hasExpired())
            return false;
        // At least 1 ms, since the remaining time can round down to 0. For a timeout of -1, which
        // never expires, it is -1 and this becomes a 1 ms poll.
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
}

void HttpDouble::setMaxRecorded(int count)
{
    QMutexLocker lock(&mutex);
    // Nothing is trimmed here; the new limit takes effect at the next record().
    recordLimit = count;
}

void HttpDouble::setMaxBodySize(qint64 bytes)
{
    QMutexLocker lock(&mutex);
    // A connection reads the limit when it is created, so those already open keep the old one.
    bodyLimit = bytes;
}

HttpResponse HttpDouble::handle(const HttpRequest &request)
{
    HttpResponse response;
    if (routeRequest(request, &response))
        return response;
    return HttpResponse::notFound();
}

bool HttpDouble::routeRequest(const HttpRequest &request, HttpResponse *response) const
{
    // Copied out so that it runs without the lock: a slow handler blocks no reader, and it may use
    // the public methods.
    Handler handler;
    {
        QMutexLocker lock(&mutex);
        for (const Route &route : routes) {
            if (!route.method.isEmpty() && route.method != request.method)
                continue;
            if (route.prefix ? request.path.startsWith(route.path) : request.path == route.path) {
                handler = route.handler;
                break;
            }
        }
    }
    // Also the result when the matching route was added with an empty handler.
    if (!handler)
        return false;
    *response = handler(request);
    return true;
}

bool HttpDouble::takeFault(const HttpRequest &request, HttpFault *fault)
{
    QMutexLocker lock(&mutex);
    for (HttpFault &f : faultList) {
        if (f.matches(request)) {
            // Only a positive count is used up. The copy handed out carries the reduced value:
            // from times = 2, the first request gets 1.
            if (f.times > 0)
                --f.times;
            *fault = f;
            return true;
        }
    }
    return false;
}

int HttpDouble::record(HttpRequest &request)
{
    int id = 0;
    {
        QMutexLocker lock(&mutex);
        id = nextId++;
        // Set before the append, so the caller's request and the recorded copy share the id.
        request.id = id;
        recorded.append(request);
        if (recordLimit > 0) {
            while (recorded.size() > recordLimit)
                recorded.removeFirst();
            while (logLines.size() > recordLimit)
                logLines.removeFirst();
        }
    }
    emit requestRecorded(id);
    return id;
}

void HttpDouble::finish(int id, int status, const QString &outcome)
{
    QString line;
    {
        QMutexLocker lock(&mutex);
        // Searched from the newest entry back. A request already trimmed or cleared is not found,
        // which leaves line empty: no log line and no signal.
        for (int i = recorded.size() - 1; i >= 0; --i) {
            if (recorded[i].id == id) {
                recorded[i].replyStatus = status;
                recorded[i].outcome = outcome;
                line = recorded[i].logLine();
                break;
            }
        }
        // Log lines therefore stand in the order exchanges end, not the order requests arrived.
        if (!line.isEmpty())
            logLines.append(line);
    }
    if (!line.isEmpty())
        emit requestFinished(id, line);
}

void HttpDouble::noteBodySent(int id, qint64 bytes)
{
    QMutexLocker lock(&mutex);
    for (int i = recorded.size() - 1; i >= 0; --i) {
        if (recorded[i].id == id) {
            // Adds up the pieces of a paced body: 100, 100 and 50 give 250. It counts bytes handed
            // to the socket, not bytes the client has received.
            recorded[i].bodyBytesSent += bytes;
            return;
        }
    }
}

HttpResponse HttpDouble::dispatch(const HttpRequest &request)
{
    return handle(request);
}

qint64 HttpDouble::elapsedMs() const
{
    return clock.elapsed();
}

qint64 HttpDouble::maxBodySize() const
{
    QMutexLocker lock(&mutex);
    return bodyLimit;
}
