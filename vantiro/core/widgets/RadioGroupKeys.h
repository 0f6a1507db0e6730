#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;

// Arrow keys in a group of radio buttons, in every window: Down and Right
// choose the next button of the group in reading order and Up and Left the
// one before, round the group, whichever way its buttons are laid out (Qt
// moves only towards a button that lies in the key's direction, so Down did
// nothing in a row of two). The group is the button group's buttons, or the
// auto-exclusive buttons beside the one with the focus; hidden and disabled
// ones are passed. Tab and Shift+Tab enter a group on its checked button
// (Qt enters it on the button that last had the focus, or on the first of a
// group never focused). An application-wide event filter, installed with the
// keyboard rules.
class RadioGroupKeys : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();
    // The button an arrow key moves to from button, or null when the key is
    // no plain arrow or the button has no group of two.
    static QAbstractButton *target(QAbstractButton *button, const QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit RadioGroupKeys(QObject *parent);
};
