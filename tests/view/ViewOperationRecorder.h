#pragma once

// Keeps, in order, the operations a live view reports through
// StackedWidgetView::operationCalled ("name(arguments)"), for checks of what
// the main page and the panel called on their view.
#include <QObject>
#include <QPointer>
#include <QStringList>

class StackedWidgetView;

// Records the operations of one view: the one it follows, or the newest view
// made since followNewViews().
class ViewOperationRecorder : public QObject
{
public:
    explicit ViewOperationRecorder(StackedWidgetView *view = nullptr);

    // Records the view's operations from now on, in place of those of the
    // view followed before (whose list is dropped).
    void follow(StackedWidgetView *view);
    // Follows each view made from now on, from its construction (the main
    // page calls some operations on its view while it builds itself).
    void followNewViews();

    QStringList operationCalls() const { return calls; }
    void clearOperationCalls() { calls.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<StackedWidgetView> followed;
    QMetaObject::Connection connection;
    QStringList calls;
};
