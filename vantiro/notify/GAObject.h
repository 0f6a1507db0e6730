#pragma once

#include "GAUploadTask.h"

// Upload task of one GA4 event (JSON body).
class GAObject : public GAUploadTask
{
    Q_OBJECT

public:
    GAObject(int id, QString body, GAIdentity ids);
    // The collection URL with its query (measurement id and secret).
    static QUrl uploadUrl(const GAIdentity &ids);

protected:
    QUrl uploadUrl() const override { return uploadUrl(ids); }
    QString logName() const override { return QStringLiteral("GAObject::run"); }
};
