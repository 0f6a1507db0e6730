/*
 * Posts one body from a pool thread and blocks that thread until the reply finishes, the deadline
 * passes or the manager cancels. Subclasses supply the address and the log name. The outcome goes
 * to GAReachability, if set, and then out through emitResult.
 */
#include "GAUploadTask.h"

#include "GAReachability.h"
#include "GAUploadCancel.h"
#include "NotifyTls.h"

#include <AppLog.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

GAUploadTask::GAUploadTask(int id, QString body, GAIdentity ids)
    : id(id), ids(std::move(ids)), body(std::move(body))
{
    // The pool deletes the task after run(), so whoever started it must not touch it afterwards.
    setAutoDelete(true);
}

void GAUploadTask::run()
{
    // Everything lives on this pool thread: its own manager and event loop.
    QNetworkAccessManager manager;
    QNetworkRequest request(uploadUrl());
    // Qt adds Host and Content-Length (in bytes) itself.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    request.setSslConfiguration(NotifyTls::configuration());
    // Redirects are not followed: the body goes to the configured address only.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.post(request, body.toUtf8());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&deadline, &QTimer::timeout, reply, [reply, &timedOut] {
        // Set before abort(), which finishes the reply with a cancel error; logFailure() needs the
        // flag to tell a time-out from a close.
        timedOut = true;
        reply->abort();
    });
    if (cancel)
        connect(cancel.get(), &GAUploadCancel::cancelled, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    // Catches a cancel() that came before the connection above, whose signal this task missed.
    if (cancel && cancel->isCancelled())
        reply->abort();
    // An abort above has already finished the reply. Its quit() came before exec() and had no
    // effect, so entering the loop now would wait for a signal that is past.
    if (!reply->isFinished()) {
        deadline.start(qMax(1, timeoutMs));
        loop.exec();
    }
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok)
        logFailure(*reply, timedOut);
    else if (reachability)
        reachability->answered(request.url());
    delete reply;
    // Emitted on the pool thread; a directly connected slot runs there too.
    emit emitResult(ok, QString::number(id));
}

bool GAUploadTask::isNoAnswer(QNetworkReply::NetworkError error)
{
    // A failed TLS handshake is not listed, so it is logged each time. Nor is the cancel error: a
    // time-out is known by its flag.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

void GAUploadTask::logFailure(const QNetworkReply &reply, bool timedOut)
{
    // The body is filled in last, so a %1 inside it is not taken for a placeholder.
    const QString line =
        QStringLiteral("%1 ; error: %2 ; cmd: %3").arg(logName()).arg(int(reply.error())).arg(body);
    if (cancel && cancel->isCancelled() && !timedOut) {
        // The program is closing: nothing went wrong.
        appLog(7, line + QStringLiteral(" ; cancelled at close"));
        return;
    }
    const QUrl url = reply.request().url();
    // A server that never answered is the network's matter (a camera network
    // without internet), logged once per outage; one that answered with an
    // error (an HTTP status, a refused TLS handshake) is a fault, every time.
    const bool answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (reachability && !answered && (timedOut || isNoAnswer(reply.error()))) {
        reachability->noAnswer(url, timedOut ? QStringLiteral("no answer within %1 ms").arg(timeoutMs)
                                             : reply.errorString());
        appLog(7, line);
        return;
    }
    // An error status still proves the server reachable: a 404 ends a logged outage and is then
    // logged as a failure itself.
    if (reachability && answered)
        reachability->answered(url);
    appLog(2, line);
}
