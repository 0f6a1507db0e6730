/*
 * Builds the address a GA4 event is posted to; GAUploadTask does the sending.
 */
#include "GAObject.h"

GAObject::GAObject(int id, QString body, GAIdentity ids) : GAUploadTask(id, std::move(body), std::move(ids))
{
}

QUrl GAObject::uploadUrl(const GAIdentity &ids)
{
    QUrl url(ids.collectUrl);
    url.setPath(QStringLiteral("/mp/collect"));
    // One arg call fills both: an encoded %2B would otherwise pass for placeholder %2.
    url.setQuery(QStringLiteral("measurement_id=%1&api_secret=%2")
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(ids.measureId)),
                          QString::fromLatin1(QUrl::toPercentEncoding(ids.apiSecret))));
    return url;
}
