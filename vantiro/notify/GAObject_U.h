#pragma once

#include "GAUploadTask.h"

// Upload task of one legacy hit (form body).
class GAObject_U : public GAUploadTask
{
    Q_OBJECT

public:
    GAObject_U(int id, QString body, GAIdentity ids);
    static QUrl uploadUrl(const GAIdentity &ids);

protected:
    QUrl uploadUrl() const override { return uploadUrl(ids); }
    QString logName() const override { return QStringLiteral("GAObject_U::run"); }
};
