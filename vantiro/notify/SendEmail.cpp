/*
 * Posts one mail as JSON to the relay address kept in the settings and reports the outcome through
 * signals. A send method builds the body, then post() checks the address and starts the request
 * together with a single-shot deadline. Answers, network errors, timeouts and an unusable address
 * all end in reportResult(), which needs only a status number. The active reply, the timeout flag
 * and the function type describe one request at a time, so a further send belongs after the
 * previous one has reported.
 */
#include "SendEmail.h"

#include "NotifyTls.h"

#include <AppLog.h>
#include <HeldFolder.h>
#include <Util.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace {
std::atomic<int> defaultTimeoutMs{30000};
} // namespace

// The manager has no parent and is deleted in the destructor, while the timer is a child of this
// object. The default timeout is copied here, so changing it later leaves existing objects alone.
SendEmail::SendEmail(QString recipient, QString content)
    : recipient(std::move(recipient)), content(std::move(content)), manager(new QNetworkAccessManager),
      timeoutMs(defaultTimeoutMs.load()), deadline(new QTimer(this))
{
    deadline->setSingleShot(true);
    connect(manager, &QNetworkAccessManager::finished, this, &SendEmail::requestFinished);
    connect(deadline, &QTimer::timeout, this, &SendEmail::handleTimeout);
}

SendEmail::~SendEmail()
{
    // An open request goes with the manager, without a signal.
    disconnect(manager, &QNetworkAccessManager::finished, this, &SendEmail::requestFinished);
    delete manager;
    appLog(4, QStringLiteral("SendEmail::~SendEmail"));
}

QByteArray SendEmail::contentTypeValue()
{
    // The relay reads the header value with its name repeated in front.
    return QByteArrayLiteral("Content-Type: application/json; charset=utf-8");
}

QString SendEmail::relayPath()
{
    return QStringLiteral("/VantiroMailService/1/SendMail");
}

QString SendEmail::relayUrlGroup()
{
    return QStringLiteral("SystemNotification");
}

QString SendEmail::relayUrlKey()
{
    return QStringLiteral("MailRelayUrl");
}

// Tests presence only: an http address counts as set although relayUrl() rejects it, which lets
// relayProblemText() tell a wrong entry from a missing one.
bool SendEmail::relayUrlSet()
{
    return !Util::readSettingString(relayUrlGroup(), relayUrlKey(), QString()).trimmed().isEmpty();
}

QString SendEmail::relayProblemText()
{
    if (relayUrl().isValid())
        return QString();
    const QString file = Util::getSystemSettingPath();
    // The file is edited while Vantiro is not running: it writes the file itself as it runs.
    return relayUrlSet()
               ? tr("MailRelayUrl in the [SystemNotification] section of %1 is not a valid https "
                    "address. Correct it while Vantiro is not running.")
                     .arg(file)
               : tr("No mail relay is set. While Vantiro is not running, enter its https address as "
                    "MailRelayUrl in the [SystemNotification] section of %1.")
                     .arg(file);
}

QString SendEmail::withRelayProblem(const QString &failure)
{
    // Without a usable relay nothing was sent: the setting is the cause.
    const QString problem = relayProblemText();
    return problem.isEmpty() ? failure : failure + QLatin1Char('\n') + problem;
}

// Returns an empty URL on failure, with the reason in why if given. A configured https host with
// port 8443, path /x and query a=1 keeps its host and port but gets relayPath() and no query.
QUrl SendEmail::relayUrl(QString *why)
{
    const QString text = Util::readSettingString(relayUrlGroup(), relayUrlKey(), QString()).trimmed();
    QString reason;
    QUrl url;
    if (text.isEmpty()) {
        reason = QStringLiteral("mail relay URL is not set (%1/%2)").arg(relayUrlGroup(), relayUrlKey());
    } else {
        // Strict parsing rejects malformed text that tolerant mode would repair. The host needs
        // its own test because a bare word such as "relay" parses as a valid relative URL.
        url = QUrl(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty()) {
            reason =
                QStringLiteral("mail relay URL is not valid (%1/%2)").arg(relayUrlGroup(), relayUrlKey());
            url = QUrl();
        } else if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            // Passwords travel in these mails: never in clear.
            reason = QStringLiteral("mail relay URL is not https: %1")
                         .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
            url = QUrl();
        } else {
            url.setPath(relayPath());
            url.setQuery(QString());
            url.setFragment(QString());
        }
    }
    if (why)
        *why = reason;
    return url;
}

void SendEmail::setDefaultTransferTimeoutMs(int ms)
{
    // Clamped to 1 ms, so 0 or a negative value gives a nearly immediate timeout.
    defaultTimeoutMs = qMax(1, ms);
}

int SendEmail::defaultTransferTimeoutMs()
{
    return defaultTimeoutMs;
}

void SendEmail::setTransferTimeoutMs(int ms)
{
    // Applies from the next post(); a deadline already running keeps its interval.
    timeoutMs = qMax(1, ms);
}

QByteArray SendEmail::notificationBody(const QString &recipient, int functionType, const QString &content)
{
    QJsonObject object;
    object.insert(QStringLiteral("recipient"), recipient);
    // Sent as JSON text, not as a number: 2 becomes "2".
    object.insert(QStringLiteral("functionType"), QString::number(functionType));
    object.insert(QStringLiteral("contentString"), content);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray SendEmail::passwordBody(const QString &recipient, const QString &password)
{
    QJsonObject object;
    object.insert(QStringLiteral("recipient"), recipient);
    object.insert(QStringLiteral("randomPass"), password);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

void SendEmail::sendMail(int functionType)
{
    // Kept for failureText(), which runs once the request has failed.
    this->functionType = functionType;
    post(notificationBody(recipient, functionType, content));
}

void SendEmail::sendPasswordMail()
{
    post(passwordBody(recipient, content));
}

bool SendEmail::isSending() const
{
    return sending;
}

void SendEmail::post(const QByteArray &body)
{
    // Set before the address check, so isSending() is also true while a queued failure waits to be
    // delivered.
    sending = true;
    timedOut = false;
    QString why;
    const QUrl url = relayUrl(&why);
    if (!url.isValid()) {
        appLog(2, QStringLiteral("SendEmail::post ; %1").arg(why));
        // Reported from the event loop, so callers may connect, and may delete
        // the object in their slots, as with an answer from the relay.
        QMetaObject::invokeMethod(
            this, [this] { reportResult(-1); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentTypeValue());
    request.setSslConfiguration(NotifyTls::configuration());
    // A redirect is not followed: a 302 arrives as the final status and counts as a failure, and
    // the body is not passed on to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    activeReply = manager->post(request, body);
    // One deadline covers the whole exchange; progress on the transfer does not extend it.
    deadline->start(timeoutMs);
}

void SendEmail::handleTimeout()
{
    if (!activeReply)
        return;
    appLog(2, QStringLiteral("SendEmail::handleTimeout ; no answer from the mail relay within %1 ms [%2]")
                  .arg(timeoutMs)
                  .arg(HeldFolder::printableName(recipient)));
    // Must be set before abort(), which emits finished at once, so requestFinished() runs inside
    // that call and reads the flag.
    timedOut = true;
    activeReply->abort(); // finishes the reply: requestFinished reports the failure
}

void SendEmail::requestFinished(QNetworkReply *reply)
{
    if (reply == activeReply) {
        activeReply = nullptr;
        deadline->stop();
    }
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is missing when no HTTP answer came, for instance after a refused connection;
    // -1 stands for that.
    int status = code.isValid() ? code.toInt() : -1;
    // The headers may have brought a 200 before the rest of the answer stalled; the timeout
    // overrides it so the mail is not reported as sent.
    if (timedOut)
        status = -1;
    // The reply is still emitting its signal here, so its deletion has to wait for the event loop.
    reply->deleteLater();
    reportResult(status);
}

void SendEmail::reportResult(int status)
{
    // Cleared before the signals, so a connected slot already sees isSending() as false.
    sending = false;
    // Only 200 counts as sent; other success codes such as 202 are reported as failures.
    if (status == 200) {
        appLog(4, QStringLiteral("Send Email Success.[%1]").arg(HeldFolder::printableName(recipient)));
        emit sendSuccess();
        return;
    }
    appLog(4, QStringLiteral("Send Email Fail Status Code = [%1]").arg(status));
    emit sendFail();
    emit sendFailString(failureText());
}

// The two known function types give a subject line followed by the recipient; any other type gives
// the recipient alone.
QString SendEmail::failureText() const
{
    QString text;
    if (functionType == FunctionConnectionLost)
        text = QStringLiteral("%1: %2\n").arg(tr("Email subject"), tr("camera lost connection"));
    else if (functionType == FunctionNewFirmware)
        text = QStringLiteral("%1: %2\n").arg(tr("Email subject"), tr("new firmware available"));
    return text + recipient;
}
