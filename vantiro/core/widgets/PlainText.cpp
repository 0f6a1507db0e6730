#include "PlainText.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Tooltips have no plain-text switch; escaped text in a pre-formatted
    // paragraph keeps the characters and the line feeds.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
