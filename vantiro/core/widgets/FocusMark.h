#pragma once

#include <QObject>
#include <QPointer>

class FocusMarkFrame;
class QWidget;

// Shows which control of a form has the keyboard focus, so that Return, Space
// or an arrow key is not pressed on a control nobody sees: a frame
// (FocusMarkFrame) over the focused button, check box or radio button (whose
// own focus look under the program's style sheets is a faint tint), drop-list,
// slider, table or list, or read-only text, gone as the focus leaves it. A
// field that takes typing shows its caret instead. Controls made after the
// form was loaded (a table row's menu button or drop-list) are served too. A
// control whose style sheets give it a look of its own while it has the focus
// keeps that look alone. A frame the focus left is hidden at once and
// deleted later, never inside the focus change. A child of the form it serves.
class FocusMark : public QObject
{
    Q_OBJECT

public:
    // Serves form from now on, once.
    static void install(QWidget *form);
    // Whether a style sheet of the widget, of a widget around it or of the
    // application has a rule for it (by class or name) with ":focus".
    static bool showsOwnFocus(const QWidget *widget);
    // Whether the widget, once it has the focus, gets the frame: a control
    // that neither shows a caret nor its own focus look.
    static bool wantsMark(const QWidget *widget);

private:
    explicit FocusMark(QWidget *form);
    void follow(QWidget *now);
    // The form nearest around the widget that has a mark is this one's.
    bool serves(const QWidget *widget) const;

    QWidget *const form;
    QPointer<FocusMarkFrame> frame;
};
