#pragma once

class QAbstractButton;
class QDialog;
class QKeyEvent;
class QLabel;
class QRect;
class QWidget;
class Util;

// The window set-up the two message boxes share: a dialog window with a title
// bar holding only a close button, title and message shown as plain text
// (never markup), the box fonts in the layout's scale, and a
// mark on the button that has the keyboard focus (the buttons are the only
// keyboard stops). Closing a box never ends the
// program, whatever window it stands for.
class MessageBoxSetup
{
public:
    static void setupWindow(QDialog *box, const Util &util, QLabel *title, QLabel *message,
                            QWidget *const *buttons, int buttonCount);
    // Return or Enter presses the box's button that has the focus, else its
    // default button (none: the key does nothing); true when the key was taken.
    static bool pressOnEnter(QDialog *box, QKeyEvent *event, QAbstractButton *defaultButton);
    // The rule appended to a box button's style sheet: a blue frame while the
    // button has the focus (Tab moves it), of the same width as the invisible
    // frame it has otherwise, so that nothing moves.
    static const char *focusMarkRule();
    // After a shown box changed its size (widened for a path, grown for its
    // message): its middle where the middle of before was, within the screen,
    // as QDialog places a box on its parent or the screen.
    static void keepCentre(QDialog *box, const QRect &before);
};
