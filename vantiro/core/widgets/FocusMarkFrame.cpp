/*
 * Lays a child widget over a control and draws an outline just inside its own edge. The
 * constructor and the event filter both take the geometry from area(), which measures check boxes
 * and radio buttons through the control's style and gives other controls their full rectangle. The
 * frame sits in no layout, so the filter on the control is what keeps it in place.
 */
#include "FocusMarkFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

FocusMarkFrame::FocusMarkFrame(QWidget *control) : QWidget(control)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(area(control));
    control->installEventFilter(this);
    raise();
    // A child made after its parent is on screen stays hidden until shown.
    show();
}

QRect FocusMarkFrame::area(const QWidget *control)
{
    const bool radio = qobject_cast<const QRadioButton *>(control) != nullptr;
    const auto *check = radio ? nullptr : qobject_cast<const QCheckBox *>(control);
    if (!radio && !check)
        return control->rect();
    const auto *button = static_cast<const QAbstractButton *>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QStyle *style = button->style();
    const QRect box =
        style->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    const int room = lineWidth() + 2;
    const QRect bounds = control->rect();
    if (option.text.isEmpty())
        return box.adjusted(-room, -room, room, room).intersected(bounds);
    const QRect contents =
        style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    const QRect words = style->itemTextRect(button->fontMetrics(), contents,
                                            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                            button->isEnabled(), option.text);
    // Clear of the box and the letters, within the control.
    const QRect both = (box | words).adjusted(-room, -room, room, room).intersected(bounds);
    const int line = lineWidth();
    // The box has to lie wholly inside the line. With the box starting at x = 4, the left edge is
    // 0, the line ends at 2 and the box fits; with the box at x = 0 the clipped edge is still 0,
    // so the line would run over it.
    if (both.adjusted(line, line, -line, -line).contains(box))
        return both;
    // A box flush with the control's edge leaves the line no room round it:
    // the mark goes round the text alone, beside the box, never over it.
    QRect aside = words.adjusted(-room, -room, room, room).intersected(bounds);
    if (aside.intersects(box)) {
        // Trims the side facing the box, whichever side that is. QRect's right() is the last
        // column inside the box, hence the step of one.
        if (box.center().x() < words.center().x())
            aside.setLeft(box.right() + 1);
        else
            aside.setRight(box.left() - 1);
    }
    return aside;
}

QColor FocusMarkFrame::colour()
{
    return QColor(Qt::white);
}

int FocusMarkFrame::lineWidth()
{
    return 2;
}

bool FocusMarkFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
            setGeometry(area(parentWidget()));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMarkFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path: at width 2 the path is inset by 1, so the stroke fills the
    // outer two pixels instead of losing half to clipping.
    const qreal width = lineWidth();
    painter.setPen(QPen(colour(), width));
    painter.setBrush(Qt::NoBrush);
    // The line's outer edge on the button's edge; corners rounded a little,
    // as the program's buttons are.
    const QRectF edge = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(edge, width, width);
}
