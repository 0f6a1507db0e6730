#pragma once

#include <QObject>
#include <QTimer>

class QAbstractButton;
class QKeyEvent;

// Space, Return or Enter held on a press-and-hold button (one that acts from
// its press to its release, as a camera's direction does) holds it down as
// the mouse does: one press as the key goes down, one release as it comes up,
// whatever the keyboard's auto-repeat sends meanwhile. A repeat the window
// system sends unmarked, as a release followed at once by a press, is told by
// that press: a release is only acted on once no press of the key followed
// within RepeatGapMs. A child of the button it serves; the keyboard rules
// leave such a button's keys to it.
class HoldButtonKeys : public QObject
{
    Q_OBJECT

public:
    // Serves button from now on, once.
    static void attach(QAbstractButton *button);
    // Whether the receiver of a key event is a button served so.
    static bool serves(const QObject *receiver);
    // A button a key holds down lets go now (released, not clicked), as when
    // it loses the focus; the key's own release then does nothing.
    static void letGo(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HoldButtonKeys(QAbstractButton *button);
    static bool isHoldKey(const QKeyEvent *key);
    void press(int key);
    void release();
    void forget();

    // Longer than the gap between a repeat's release and press, however the
    // window system's events were read; too short for a hand to press again.
    static constexpr int RepeatGapMs = 40;
    QAbstractButton *const button;
    int heldKey = 0;
    QTimer releaseTimer;
};
