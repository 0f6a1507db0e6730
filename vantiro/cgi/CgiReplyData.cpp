#include "CgiReplyData.h"

#include <QNetworkReply>

CgiReplyData CgiReplyData::fromReply(QNetworkReply *reply, qint64 maxBodyBytes)
{
    CgiReplyData data;
    data.reply = reply;
    if (!reply)
        return data;
    data.httpStatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    data.httpReason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    data.networkError = int(reply->error());
    data.errorString = reply->errorString();
    data.host = reply->url().host();
    data.path = reply->url().path();
    // An aborted reply is closed and has nothing to read.
    if (!reply->isOpen())
        return data;
    if (maxBodyBytes >= 0 && reply->bytesAvailable() > maxBodyBytes) {
        // Not read at all: the request ends as if it had been cut off.
        data.networkError = int(QNetworkReply::OperationCanceledError);
        data.errorString = QStringLiteral("Reply larger than %1 bytes").arg(maxBodyBytes);
        return data;
    }
    data.body = reply->readAll();
    return data;
}
