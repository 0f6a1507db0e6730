#include "CgiReplyData.h"

#include <QNetworkReply>

CgiReplyData CgiReplyData::fromReply(QNetworkReply *reply)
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
    if (reply->isOpen())
        data.body = reply->readAll();
    return data;
}
