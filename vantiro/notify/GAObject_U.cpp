/*
 * Builds the address of a legacy hit, whose fields all travel in the posted body.
 */
#include "GAObject_U.h"

GAObject_U::GAObject_U(int id, QString body, GAIdentity ids)
    : GAUploadTask(id, std::move(body), std::move(ids))
{
}

QUrl GAObject_U::uploadUrl(const GAIdentity &ids)
{
    QUrl url(ids.collectUrl_U);
    url.setPath(QStringLiteral("/collect"));
    url.setQuery(QString());
    return url;
}
