#include "DownloadServerReply.h"

#include <QRegularExpression>

QString DownloadServerReply::userManualFileName(const QByteArray &contentDisposition)
{
    const QString header = QString::fromLatin1(contentDisposition);
    // The plain parameter only (filename*= carries an encoded name we do not take).
    static const QRegularExpression parameter(QStringLiteral("[;\\s]filename=([^;]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = parameter.match(header);
    if (!match.hasMatch())
        return QString();
    QString name = match.captured(1).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    name.remove(QLatin1Char('"'));
    // The base name only: no folder of the server's choosing.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+\\.pdf$"));
    if (!allowed.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
        return QString();
    return name;
}
