#pragma once

#include "HttpDouble.h"

#include <QJsonObject>

// Stands in for the maker's mail relay: takes mails POSTed as JSON on any path
// and answers 200, 500 or nothing, as told. Every JSON body is kept.
class MailRelayDouble : public HttpDouble
{
    Q_OBJECT

public:
    enum Mode
    {
        Accept,
        Fail,
        Silent
    };

    explicit MailRelayDouble(QObject *parent = nullptr);
    ~MailRelayDouble() override;

    void setMode(Mode mode);
    Mode mode() const;
    // "ok", "fail" or "silent".
    static bool modeFromName(const QString &name, Mode *mode);
    void setReplyBody(const QByteArray &json);

    // JSON objects received, oldest first (also those answered with 500 or nothing).
    QList<QJsonObject> mails() const;
    bool waitForMails(int count, int timeoutMs);

protected:
    HttpResponse handle(const HttpRequest &request) override;

private:
    mutable QMutex mailMutex;
    Mode relayMode = Accept;
    QByteArray replyBody = "{\"status\":\"ok\"}";
    QList<QJsonObject> received;
};
