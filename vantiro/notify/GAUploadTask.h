#pragma once

#include "GAIdentity.h"

#include <QNetworkReply>
#include <QObject>
#include <QRunnable>
#include <QUrl>

#include <memory>

class GAReachability;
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
    // Without it every failed upload is an error line of its own.
    void setReachability(std::shared_ptr<GAReachability> state) { reachability = std::move(state); }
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
    // Errors of a server that gave no answer at all (none had an HTTP status).
    static bool isNoAnswer(QNetworkReply::NetworkError error);
    void logFailure(const QNetworkReply &reply, bool timedOut);

    int timeoutMs = 30000;
    std::shared_ptr<GAUploadCancel> cancel;
    std::shared_ptr<GAReachability> reachability;
};
