#include "GAUploadTask.h"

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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.post(request, body.toUtf8());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    if (cancel)
        connect(cancel.get(), &GAUploadCancel::cancelled, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    if (cancel && cancel->isCancelled())
        reply->abort();
    if (!reply->isFinished()) {
        deadline.start(qMax(1, timeoutMs));
        loop.exec();
    }
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok)
        appLog(2,
               QStringLiteral("%1 ; error: %2 ; cmd: %3").arg(logName()).arg(int(reply->error())).arg(body));
    delete reply;
    emit emitResult(ok, QString::number(id));
}
