/*
 * Filters the edit's events and selects its text once the edit has handled them. Focus gained by
 * mouse only sets selectOnRelease, as the press that follows would drop a selection made now; the
 * matching left release acts on the flag, and losing the focus clears it.
 */
#include "FocusSelectsAll.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>

FocusSelectsAll::FocusSelectsAll(QLineEdit *edit, bool everyClick)
    : QObject(edit), edit(edit), everyClick(everyClick)
{
    edit->installEventFilter(this);
}

bool FocusSelectsAll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The edit's own handling first; the choice of text comes after it.
        static_cast<QObject *>(edit)->event(event);
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::MouseFocusReason:
            selectOnRelease = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            edit->selectAll();
            break;
        }
        // The edit has had the event through the direct call, which passes no event filters;
        // letting it go on would deliver it twice.
        return true;
    }
    case QEvent::FocusOut:
        selectOnRelease = false;
        break;
    case QEvent::MouseButtonPress:
        if (everyClick && edit->hasFocus() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            selectOnRelease = true;
        break;
    case QEvent::MouseButtonRelease: {
        if (!selectOnRelease || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        static_cast<QObject *>(edit)->event(event);
        selectOnRelease = false;
        // A selection already there comes from a drag and is kept.
        if (!edit->hasSelectedText())
            edit->selectAll();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
