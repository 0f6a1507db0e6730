#include "FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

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
        if (watched == window)
            opener = pressed;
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
