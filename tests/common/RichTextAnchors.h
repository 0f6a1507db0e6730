#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

// The links of a rich text as a label or text browser reads them.
namespace RichTextAnchors {

// Each anchor's (href, text), in order.
inline QList<QPair<QString, QString>> of(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<QPair<QString, QString>> anchors;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                anchors.append({fragment.charFormat().anchorHref(), fragment.text()});
        }
    }
    return anchors;
}

} // namespace RichTextAnchors
