/*
 * Answers POSTed JSON objects as the current mode says and keeps each of them. handle() lets
 * routeRequest() go first, then checks method and body, so a request turned away at one of these
 * steps is not stored. Mode, reply body and stored mails share mailMutex.
 */
#include "MailRelayDouble.h"

#include <QJsonDocument>
#include <QJsonParseError>

MailRelayDouble::MailRelayDouble(QObject *parent) : HttpDouble(QStringLiteral("mail-relay"), parent) {}

MailRelayDouble::~MailRelayDouble()
{
    // handle() uses members that are gone by the time the base destructor runs, so closing cannot
    // be left to it.
    close();
}

void MailRelayDouble::setMode(Mode mode)
{
    QMutexLocker lock(&mailMutex);
    relayMode = mode;
}

MailRelayDouble::Mode MailRelayDouble::mode() const
{
    QMutexLocker lock(&mailMutex);
    return relayMode;
}

// Names match exactly, case included; with an unknown name *mode keeps its value.
bool MailRelayDouble::modeFromName(const QString &name, Mode *mode)
{
    if (name == QLatin1String("ok"))
        *mode = Accept;
    else if (name == QLatin1String("fail"))
        *mode = Fail;
    else if (name == QLatin1String("silent"))
        *mode = Silent;
    else
        return false;
    return true;
}

void MailRelayDouble::setReplyBody(const QByteArray &json)
{
    QMutexLocker lock(&mailMutex);
    replyBody = json;
}

QList<QJsonObject> MailRelayDouble::mails() const
{
    QMutexLocker lock(&mailMutex);
    return received;
}

// Counts stored mails, so a POST refused with 400 brings the total no closer.
bool MailRelayDouble::waitForMails(int count, int timeoutMs)
{
    // Every mail is a recorded POST, so waiting on the requests covers it.
    return waitForRequest([this, count](const HttpRequest &) { return mails().size() >= count; }, timeoutMs);
}

HttpResponse MailRelayDouble::handle(const HttpRequest &request)
{
    HttpResponse routed;
    if (routeRequest(request, &routed))
        return routed;
    if (request.method != "POST")
        return HttpResponse::text("the mail relay takes POST only\r\n", 405);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return HttpResponse::json("{\"status\":\"error\",\"reason\":\"body is not a JSON object\"}", 400);
    // Held until the return, so setMode() cannot come between storing a mail and choosing its
    // answer.
    QMutexLocker lock(&mailMutex);
    received.append(doc.object());
    switch (relayMode) {
    case Accept:
        return HttpResponse::json(replyBody);
    case Fail:
        return HttpResponse::json("{\"status\":\"error\"}", 500);
    case Silent:
        return HttpResponse::none();
    }
    return HttpResponse::none();
}
