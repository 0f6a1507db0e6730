#include "ViewOperationRecorder.h"

#include <StackedWidgetView.h>

#include <QCoreApplication>
#include <QEvent>

ViewOperationRecorder::ViewOperationRecorder(StackedWidgetView *view)
{
    if (view)
        follow(view);
}

void ViewOperationRecorder::follow(StackedWidgetView *view)
{
    if (view == followed)
        return;
    disconnect(connection);
    calls.clear();
    followed = view;
    if (view)
        connection = connect(view, &StackedWidgetView::operationCalled, this,
                             [this](const QString &call) { calls << call; });
}

void ViewOperationRecorder::followNewViews()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ViewOperationRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // A view builds its pages in its constructor, before the first operation
    // can reach it: its first child is the moment to join it. qobject_cast
    // already sees the view there, its own constructor running.
    if (event->type() == QEvent::ChildAdded) {
        if (auto *view = qobject_cast<StackedWidgetView *>(watched))
            follow(view);
    }
    return QObject::eventFilter(watched, event);
}
