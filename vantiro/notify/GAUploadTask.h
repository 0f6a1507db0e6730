#pragma once

#include "GAIdentity.h"

#include <QObject>
#include <QRunnable>
#include <QUrl>

#include <memory>

class GAUploadCancel;

// One statistics upload run in the manager's pool: a POST of its body with a
// transfer time-out and cancellation, reported by emitResult(ok, id).
class GAUploadTask : public QObject, public QRunnable
{
    Q_OBJECT

public:
    GAUploadTask(int id, QString body, GAIdentity ids);
    void setTimeoutMs(int ms) { timeoutMs = ms; }
    void setCancel(std::shared_ptr<GAUploadCancel> token) { cancel = std::move(token); }
    void run() override;

signals:
    void emitResult(bool result, QString msg);

protected:
    virtual QUrl uploadUrl() const = 0;
    // "GAObject::run" or "GAObject_U::run", for the log.
    virtual QString logName() const = 0;

    const int id;
    const GAIdentity ids;
    const QString body;

private:
    int timeoutMs = 30000;
    std::shared_ptr<GAUploadCancel> cancel;
};
