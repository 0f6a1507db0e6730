/*
 * Follows whether a widget can be seen by filtering the events of the widget and of its top-level
 * window. These events only queue a recheck, which compares seenNow with the last answer and emits
 * seenChanged when they differ. A new parent first moves the window's filter to the new window.
 */
#include "WindowSeenWatcher.h"

#include <QEvent>
#include <QWidget>

WindowSeenWatcher::WindowSeenWatcher(QWidget *watched) : QObject(watched), widget(watched)
{
    widget->installEventFilter(this);
    watchWindow();
    seen = seenNow(widget);
}

bool WindowSeenWatcher::seenNow(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWidget *top = widget->window();
    return top && top->isVisible() && !top->isMinimized();
}

void WindowSeenWatcher::watchWindow()
{
    QWidget *top = widget ? widget->window() : nullptr;
    if (top == window)
        return;
    // A widget that is its own window has just the constructor's filter; removing that here would
    // end the watching.
    if (window && window != widget)
        window->removeEventFilter(this);
    window = top;
    if (window && window != widget)
        window->installEventFilter(this);
}

bool WindowSeenWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == widget)
            watchWindow();
        recheckLater();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        recheckLater();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowSeenWatcher::recheckLater()
{
    if (recheckQueued)
        return;
    recheckQueued = true;
    QMetaObject::invokeMethod(this, &WindowSeenWatcher::recheck, Qt::QueuedConnection);
}

void WindowSeenWatcher::recheck()
{
    // Cleared before the signal goes out, so an event caused by a seenChanged handler can queue
    // another recheck.
    recheckQueued = false;
    const bool now = seenNow(widget);
    if (now == seen)
        return;
    seen = now;
    emit seenChanged(seen);
}
