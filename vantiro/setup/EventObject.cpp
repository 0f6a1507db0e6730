/*
 * Turns mouse button and Up/Down key events of the watched objects into signals, then hands each
 * event on to QObject::eventFilter(), whose false result lets normal delivery go on. Nothing is
 * relayed until setWatchedObjects() has filled the list.
 */
#include "EventObject.h"

#include <QEvent>
#include <QKeyEvent>

EventObject::EventObject(QObject *parent) : QObject(parent) {}

bool EventObject::eventFilter(QObject *object, QEvent *event)
{
    if (!watched.contains(object))
        return QObject::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The table itself also sees the press its viewport got; count it once.
        if (object != parent())
            emit emitMouseButtonPressEvent();
        break;
    case QEvent::MouseButtonRelease:
        if (object != parent())
            emit emitMouseButtonReleaseEvent();
        break;
    // Auto-repeat is not told apart from a first press, so a key held down can emit the press
    // signal many times.
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up)
            emit emitKeyPressUpEvent();
        else if (key == Qt::Key_Down)
            emit emitKeyPressDownEvent();
        break;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up)
            emit emitKeyReleaseUpEvent();
        else if (key == Qt::Key_Down)
            emit emitKeyReleaseDownEvent();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}
