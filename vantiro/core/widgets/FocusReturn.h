#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives the focus back to the control that opened a dialog once the dialog
// closes: the control last pressed in the window (by the mouse or a key) as
// a modal dialog blocked it. Without it the window, on its next activation,
// gives the focus to what had it before, or to the first control of its chain
// (the window's buttons take the focus by Tab only, so a clicked one never
// had it). A field being typed in keeps the focus: a button clicked beside it
// acts on it. A child of the window it serves.
class FocusReturn : public QObject
{
    Q_OBJECT

public:
    // Serves window from now on, once.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusReturn(QWidget *window);

    QWidget *const window;
    // The control last pressed in the window, and the one that opened the
    // dialog blocking it now.
    QPointer<QWidget> pressed;
    QPointer<QWidget> opener;
};
