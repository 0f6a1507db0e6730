/*
 * Chooses a link as Tab brings the focus, and turns a plain Return, Enter or Space into one
 * linkActivated: QLabel's own when it follows a chosen link, else one emitted here for the first
 * link in the text.
 */
#include "LinkLabel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // The label moves its chosen link on Tab itself; the first Tab into it
    // chooses one here, so that Tab stops once per link.
    if (event->reason() == Qt::TabFocusReason)
        QLabel::focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(false);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier, so that one is masked out.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    // The chosen link, as the label follows it on Return.
    bool followed = false;
    // Both ends are this object, so the lambda runs inside the keyPressEvent call below, before
    // followed is read. It holds a local by reference and must be disconnected before returning.
    const QMetaObject::Connection noted =
        connect(this, &QLabel::linkActivated, this, [&followed] { followed = true; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QLabel::keyPressEvent(&enter);
    disconnect(noted);
    if (followed)
        return;
    const QString link = firstLink();
    if (!link.isEmpty())
        emit linkActivated(link);
}

QString LinkLabel::firstLink() const
{
    QTextDocument document;
    document.setHtml(text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            // An anchor without a target, such as a named one, is passed over.
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                return format.anchorHref();
        }
    return QString();
}
