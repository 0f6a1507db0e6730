#pragma once

class QAbstractButton;
class QDialog;
class QKeyEvent;
class QLabel;
class QWidget;
class Util;

// The window set-up the two message boxes share: a dialog window with a title
// bar holding only a close button, and the box fonts in the layout's scale.
// Closing a box never ends the program, whatever window it stands for.
class MessageBoxSetup
{
public:
    static void setupWindow(QDialog *box, const Util &util, QLabel *title, QLabel *message,
                            QWidget *const *buttons, int buttonCount);
    // Return or Enter presses the box's button that has the focus, else its
    // default button; true when the key was taken.
    static bool pressOnEnter(QDialog *box, QKeyEvent *event, QAbstractButton *defaultButton);
};
