#include "FocusReturn.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
bool takesTyping(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget))
        return !box->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    return false;
}
} // namespace

FocusReturn::FocusReturn(QWidget *window) : QObject(window), window(window)
{
    qApp->installEventFilter(this);
}

void FocusReturn::install(QWidget *window)
{
    if (window && qApp && !window->findChild<FocusReturn *>(QString(), Qt::FindDirectChildrenOnly))
        new FocusReturn(window);
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress: {
        // A key reaches the window before the control with the focus.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != window && widget->window() == window)
            pressed = widget;
        break;
    }
    case QEvent::WindowBlocked:
        // A click on a button beside a field being typed in (Save beside its
        // number) leaves the focus in the field, and it comes back there.
        if (watched == window)
            opener = takesTyping(window->focusWidget()) ? nullptr : pressed.data();
        break;
    case QEvent::WindowUnblocked:
        if (watched != window)
            break;
        // The control a press inside it (a table's cell, a box's text) belongs to.
        while (opener && opener != window && !(opener->focusPolicy() & Qt::TabFocus))
            opener = opener->parentWidget();
        // Given now, the focus is the window's own as it is activated again.
        if (opener && opener != window && opener->isVisible() && opener->isEnabled())
            opener->setFocus(Qt::OtherFocusReason);
        opener.clear();
        break;
    default:
        break;
    }
    return false;
}
