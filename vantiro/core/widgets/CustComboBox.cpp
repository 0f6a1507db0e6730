/*
 * Lets the base class open the pop-up and then shifts its frame to the wanted side, emitting a
 * signal after showing and after hiding. Position and visibility flags are only stored by their
 * setters: showPopup() reads the position each time, but the flags take effect only when
 * setComboStyleSheet() is called after them.
 */
#include "CustComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>

namespace {
constexpr int MinPopupWidth = 100;
}

CustComboBox::CustComboBox(QWidget *parent) : QComboBox(parent)
{
    // This switches the animation off for every combo box of the application, not only this one.
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    setMaxVisibleItems(8);
}

void CustComboBox::setComboStyleSheet(const QString &sheet)
{
    QString rules;
    if (!showText)
        rules += QStringLiteral("color:rgba(0, 0, 0, 0%);selection-color:rgba(0, 0, 0, 0%);");
    if (!showSelection)
        rules += QStringLiteral(
            "selection-background-color: rgba(255 , 0 , 0 , 0%);background-color:rgba(255 , 0 , 0 , 0%);");
    // The extra rules stand last, so they win over equally specific ones in the sheet.
    setStyleSheet(rules.isEmpty() ? sheet
                                  : sheet + QStringLiteral(" QComboBox {") + rules + QLatin1Char('}'));
}

void CustComboBox::showPopup()
{
    view()->setMinimumWidth(view()->sizeHintForColumn(0));
    QComboBox::showPopup();
    // The pop-up's container is a direct child frame that Qt creates on demand, so it is looked up
    // after the base call.
    auto *frame = findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
    if (frame) {
        if (frame->width() < MinPopupWidth)
            frame->resize(MinPopupWidth, frame->height());
        switch (popupPosition) {
        case PopupAbove:
            // The offsets assume the frame opened just below the box. For a box 30 high at y 400
            // and a frame 200 high, it moves from 430 to 200 and ends at the box's top edge.
            frame->move(frame->x(), frame->y() - height() - frame->height());
            break;
        case PopupLeft:
            frame->move(frame->x() - width() - frame->width(), frame->y() - height());
            break;
        case PopupRight:
            frame->move(frame->x() + width(), frame->y() - height());
            break;
        default:
            break;
        }
    }
    emit isShowPopup();
}

void CustComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit isHidePopup();
}

void CustComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
}
