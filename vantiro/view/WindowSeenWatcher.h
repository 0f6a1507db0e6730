#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Tells whether a widget can be seen: shown, in a window that is neither
// hidden nor minimised. Watches the widget and its window (show, hide, window
// state, a new parent) and reports each change once. GUI thread.
class WindowSeenWatcher : public QObject
{
    Q_OBJECT

public:
    explicit WindowSeenWatcher(QWidget *widget);

    bool isSeen() const { return seen; }
    // The same judgement on any widget, now.
    static bool seenNow(const QWidget *widget);

signals:
    void seenChanged(bool seen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();
    // The state settles after the event that announced it: judged afterwards.
    void recheckLater();
    void recheck();

    QPointer<QWidget> widget;
    QPointer<QWidget> window;
    bool seen = false;
    bool recheckQueued = false;
};
