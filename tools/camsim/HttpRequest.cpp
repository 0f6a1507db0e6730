/*
 * Answers questions about a stored request: header lookup, Basic credentials, and the target as
 * text for matching or logging. logLine() draws on the others and takes its target from
 * redactedTarget(), which in turn edits the result of decodedTarget(). Nothing here changes the
 * request.
 */
#include "HttpRequest.h"

#include <QRegularExpression>

// An empty result can mean an absent header or an empty value; hasHeader() tells them apart.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

bool HttpRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HttpRequest::basicCredentials(QString *user, QString *password) const
{
    const QByteArray value = header("Authorization").trimmed();
    if (!value.startsWith("Basic ") && !value.startsWith("basic "))
        return false;
    const QByteArray decoded = QByteArray::fromBase64(value.mid(6).trimmed());
    // The first colon divides the pair, so a password may hold colons: "bob:a:b" gives "bob" and
    // "a:b". Without a colon both outputs stay untouched.
    const int colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    if (user)
        *user = QString::fromUtf8(decoded.left(colon));
    if (password)
        *password = QString::fromUtf8(decoded.mid(colon + 1));
    return true;
}

QString HttpRequest::decodedTarget() const
{
    // Looking at rawTarget keeps a bare '?': "/a?" has an empty query but is not the same target
    // as "/a".
    return rawQuery.isEmpty() && !rawTarget.contains('?') ? path : path + QLatin1Char('?') + query;
}

QString HttpRequest::redactedTarget() const
{
    // Passwords travel in some queries (the webui log-in probe); never print them.
    static const QRegularExpression secret(QStringLiteral("((?:Authenticate|password|pass|pwd)=)[^&]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString target = decodedTarget();
    target.replace(secret, QStringLiteral("\\1***"));
    return target;
}

QString HttpRequest::logLine() const
{
    QString user;
    const bool hasAuth = basicCredentials(&user, nullptr);
    // Method and target go in last, in one call, so a '%' in the decoded target is not taken for a
    // place marker.
    QString line = QStringLiteral("%1 %2:%3 <- %4:%5 %6 %7")
                       .arg(time.toString(QStringLiteral("hh:mm:ss.zzz")), localAddress.toString())
                       .arg(localPort)
                       .arg(peerAddress.toString())
                       .arg(peerPort)
                       .arg(QString::fromLatin1(method), redactedTarget());
    line += hasAuth ? QStringLiteral(" auth=%1").arg(user) : QStringLiteral(" no-auth");
    // A body cut off before its first byte still shows, as "body=0(partial)".
    if (!body.isEmpty() || !bodyComplete)
        line += QStringLiteral(" body=%1%2").arg(body.size()).arg(bodyComplete ? "" : "(partial)");
    if (isMultipart)
        line += QStringLiteral(" parts=%1").arg(parts.size());
    line += QStringLiteral(" -> %1").arg(outcome.isEmpty() ? QStringLiteral("pending") : outcome);
    return line;
}
