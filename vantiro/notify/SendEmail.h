#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
class QUrl;

// Client of the maker's mail-relay web service: one object posts one mail
// (a notice or a new password) for one recipient and reports the outcome.
class SendEmail : public QObject
{
    Q_OBJECT

public:
    // Function types of notice mails.
    enum FunctionType
    {
        FunctionPassword = 0,
        FunctionConnectionLost = 1,
        FunctionNewFirmware = 2
    };

    SendEmail(QString recipient, QString content);
    ~SendEmail() override;

    void sendMail(int functionType);
    void sendPasswordMail();
    bool isSending() const;

    // The whole value the relay expects in the Content-Type header.
    static QByteArray contentTypeValue();
    static QString relayPath();
    // Settings group and key of the relay's base URL ("https://host[:port]").
    static QString relayUrlGroup();
    static QString relayUrlKey();
    // The relay URL from the settings; invalid when it is not set or not https.
    static QUrl relayUrl(QString *why = nullptr);
    // Whether the settings hold any text for the relay URL.
    static bool relayUrlSet();
    // Why no mail can go out, naming the setting and the settings file, for
    // the operator; empty when a usable relay URL is set.
    static QString relayProblemText();
    // A failure message for the operator, followed on a line of its own by
    // the relay problem when there is one.
    static QString withRelayProblem(const QString &failure);

    // Time a request may take before it counts as failed (default 30 s).
    static void setDefaultTransferTimeoutMs(int ms);
    static int defaultTransferTimeoutMs();
    void setTransferTimeoutMs(int ms);
    int transferTimeoutMs() const { return timeoutMs; }

    // The JSON bodies as they go on the wire.
    static QByteArray notificationBody(const QString &recipient, int functionType, const QString &content);
    static QByteArray passwordBody(const QString &recipient, const QString &password);

signals:
    void sendSuccess();
    void sendFail();
    void sendFailString(QString info);

private slots:
    void requestFinished(QNetworkReply *reply);
    void handleTimeout();

private:
    void post(const QByteArray &body);
    void reportResult(int status);
    QString failureText() const;

    QString recipient;
    QString content;
    QNetworkAccessManager *manager = nullptr;
    bool sending = false;
    int functionType = 0;
    int timeoutMs;
    QTimer *deadline = nullptr;
    QNetworkReply *activeReply = nullptr;
    bool timedOut = false;
};
