#pragma once

class QDialog;
class QLabel;
class QWidget;
class Util;

// The window set-up the two message boxes share: a dialog window with a title
// bar holding only a close button, and the box fonts in the layout's scale.
class MessageBoxSetup
{
public:
    static void setupWindow(QDialog *box, const Util &util, QLabel *title, QLabel *message,
                            QWidget *const *buttons, int buttonCount);
};
