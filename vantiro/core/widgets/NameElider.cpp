#include "NameElider.h"

#include "PathToolTip.h"
#include "PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {

// Where the label draws its text: inside its frame, less its margin and
// indent (as QLabel lays out a plain text).
QRect textRoom(const QLabel *label)
{
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    const int indent = label->indent();
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    return room;
}

} // namespace

NameElider::NameElider(QLabel *label) : QObject(label), label(label)
{
    setObjectName(QStringLiteral("NameElider"));
}

void NameElider::attach(QLabel *label)
{
    if (!label || label->findChild<NameElider *>(QStringLiteral("NameElider"), Qt::FindDirectChildrenOnly))
        return;
    // The tool tip takes the label's sheet and its parents' (white letters on
    // a dark ground): the program's tool-tip rule comes after them.
    label->setStyleSheet(label->styleSheet() + PathToolTip::toolTipRule());
    label->installEventFilter(new NameElider(label));
}

QString NameElider::shownText(const QLabel *label)
{
    if (!label)
        return QString();
    const QString text = label->text();
    const int room = textRoom(label).width();
    const QFontMetrics metrics(label->font());
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, qMax(0, room));
}

bool NameElider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != label)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Paint) {
        const QString shown = shownText(label);
        if (shown == label->text())
            return false; // the label draws itself
        // Drawn as QLabel draws a plain text: its frame (or its sheet's box),
        // then the text in the colours its sheet gave it.
        QPainter painter(label);
        QStyleOptionFrame frame;
        frame.initFrom(label);
        frame.rect = label->frameRect();
        frame.frameShape = label->frameShape();
        frame.lineWidth = label->lineWidth();
        frame.midLineWidth = label->midLineWidth();
        if (label->frameShadow() == QFrame::Sunken)
            frame.state |= QStyle::State_Sunken;
        else if (label->frameShadow() == QFrame::Raised)
            frame.state |= QStyle::State_Raised;
        label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, label);
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        label->style()->drawItemText(&painter, textRoom(label), int(align) | Qt::TextSingleLine,
                                     label->palette(), label->isEnabled(), shown, label->foregroundRole());
        return true;
    }
    if (event->type() == QEvent::ToolTip && shownText(label) != label->text()) {
        // Names come from cameras, users and files: shown as typed.
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), plainToolTip(label->text()), label);
        return true;
    }
    // A whole text needs no tip (the label's own tool tip, if any, shows).
    return QObject::eventFilter(watched, event);
}
