/*
 * Paints a check box into one header section and handles its input itself, since no real child
 * widget sits there. Mouse and Space both end in toggle(), which flips the state, repaints the
 * section and emits the signal, while setChecked() only repaints. The hit area in checkboxRect()
 * and the drawing in paintSection() compute the same geometry separately, so a change to one must
 * be made in the other.
 */
#include "CheckboxHeader.h"

#include "WidgetUtil.h"

#include <AppGlobals.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

CheckboxHeader::CheckboxHeader(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    // Tab reaches the box; a click on a section leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

int CheckboxHeader::boxSize()
{
    return appResolution == 720 ? 10 : 16;
}

QRect CheckboxHeader::checkboxRect() const
{
    const int b = boxSize();
    const int left = orientation() == Qt::Horizontal ? sectionViewportPosition(checkSection) : 0;
    // With a box of 16, a header 30 high and the section at 0, this gives x 15, y 7.
    return QRect(left + b - 1, (height() - b) / 2, b, b);
}

void CheckboxHeader::setCheckable(bool on)
{
    checkable = on;
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
    updateSection(checkSection);
}

void CheckboxHeader::setChecked(bool on)
{
    checked = on;
    updateSection(checkSection);
}

void CheckboxHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may leave pen, font or clipping changed; restoring keeps that out of the box
    // drawn below.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != checkSection)
        return;
    const int b = boxSize();
    QStyleOptionButton option;
    option.rect = QRect(rect.x() + b - 1, rect.y() + (rect.height() - b) / 2, b, b);
    option.state = checked ? QStyle::State_On : QStyle::State_Off;
    if (checkable)
        option.state |= QStyle::State_Enabled;
    // A styled check box lends the indicator the program's check-box sheet.
    QCheckBox box;
    WidgetUtil::setCheckboxStyle(&box);
    // The box is never shown, so it is polished by hand before its style is used.
    box.ensurePolished();
    box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, &box);
}

void CheckboxHeader::mousePressEvent(QMouseEvent *event)
{
    if (logicalIndexAt(event->pos()) == checkSection && checkboxRect().contains(event->pos())) {
        // While the box is disabled, a click on it ends here and does not reach the base class as
        // a click on the section.
        if (!checkable)
            return;
        toggle();
    }
    QHeaderView::mousePressEvent(event);
}

void CheckboxHeader::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QHeaderView::keyPressEvent(event);
        return;
    }
    event->accept();
    // Repeats of a held Space are accepted but ignored, so one press flips the box once.
    if (checkable && !event->isAutoRepeat())
        toggle();
}

void CheckboxHeader::toggle()
{
    checked = !checked;
    updateSection(checkSection);
    emit checkStausChange(checked);
}
