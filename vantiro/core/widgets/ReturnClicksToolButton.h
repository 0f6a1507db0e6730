#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Makes Return and Enter press a form's tool buttons as they press a push
// button: the program's action buttons are tool buttons, which Tab reaches
// but which take only Space, so Tab onto "Save" and Return did nothing (or
// pressed the dialog's default push button instead). Buttons with a menu
// that opens at once keep their own keys. A child of the form it serves.
class ReturnClicksToolButton : public QObject
{
    Q_OBJECT

public:
    // Serves every tool button in form at the time of the call, once.
    static void install(QWidget *form);
    // Return, or Enter (on the keypad too), with no other modifier held.
    static bool isPlainEnter(const QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReturnClicksToolButton(QWidget *form);
};
