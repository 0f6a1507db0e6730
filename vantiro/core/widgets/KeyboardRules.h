#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

// The program's keyboard rules, kept by one application-wide event filter that
// the form loader installs, so that every window follows them (message boxes
// and dialogs made in code included):
// - one action per key press: an auto-repeated Return, Enter, Space or Escape
//   acts on nothing, whatever has the focus when the repeats come (a box that
//   opened, the window under a dialog that closed); text fields still take
//   repeated spaces, and multi-line ones repeated line breaks;
// - a held key acts in the window where it was pressed only: its repeats
//   never reach another window (one its press opened, the one below a window
//   it closed), so a held Space on a button types nothing into the dialog the
//   button opened; typing held in a field goes on in that field;
// - plain Return or Enter presses the button that has the focus, push or tool
//   button (the program's action buttons are tool buttons, which take only
//   Space), and opens the menu of one whose menu is all it does; a
//   press-and-hold button (HoldButtonKeys) takes its keys and their repeats
//   itself, and a held Return holds it down;
// - no button becomes a dialog's default by having had the focus (Qt's "auto
//   default"): Return in a field presses only the button the dialog declares
//   its default, its own Save or OK, and nothing where it declares none; a
//   field whose Return has an action of its own (a filter, the log-in
//   password) does that alone;
// - tables keep their current row on the control that has the focus
//   (TableFocusFollower);
// - arrow keys move round a group of radio buttons, and Tab enters one on
//   its checked button (RadioGroupKeys);
// - a form's scroll areas, which only frame the form and show no focus, take
//   none: Tab passes them, and a click beside the controls leaves the focus
//   where it was.
class KeyboardRules : public QObject
{
    Q_OBJECT

public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();
    // Installs the filter and serves the form's tables; the form's framing
    // scroll areas take no focus.
    static void serveForm(QWidget *form);
    static bool isInstalled();
    // Return, or Enter (on the keypad too), with no other modifier held.
    static bool isPlainEnter(const QKeyEvent *key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit KeyboardRules(QObject *parent);
    // A press the keyboard's auto-repeat made. The X11 window system sends
    // each repeat as a release and a press with one timestamp, and Qt marks
    // them as repeats only when it has read both together; one it read apart
    // comes unmarked. A press of the key whose release came within
    // SameRepeatMs is one of those, as no hand presses a key again so soon.
    bool isRepeat(const QKeyEvent *key) const;
    // An auto-repeated key that would press, pick, open or close something.
    bool isRepeatedAction(QObject *receiver, const QKeyEvent *key) const;
    // Notes where a key was pressed (not a repeat): the window its repeats
    // belong to.
    void notePress(QObject *receiver, const QKeyEvent *key);
    // A repeat, or the release, of the held key that reaches a window other
    // than the one it was pressed in.
    bool isStrayRepeat(QObject *receiver, const QKeyEvent *key) const;
    // Plain Return or Enter on a focused push or tool button: pressed (or its
    // menu opened).
    bool pressFocusedButton(QObject *receiver, const QKeyEvent *key) const;
    // Plain Return in a field: noted when the field has its own action for
    // it; true where that Return, handed on by the field, reaches a dialog,
    // which then presses no button.
    bool isFieldsOwnReturn(QObject *receiver, QKeyEvent *key);

    static constexpr unsigned long SameRepeatMs = 10;
    // The last release of a key from the window system (events the program
    // makes itself carry no scan code and are not timed).
    quint32 releasedScanCode = 0;
    unsigned long releasedAt = 0;
    // The key held now (its last press that was no repeat) and the window it
    // was pressed in.
    int heldKey = 0;
    QPointer<QWidget> heldWindow;
    // The Return a field with its own action for it is handling.
    const QKeyEvent *fieldReturn = nullptr;
    unsigned long fieldReturnAt = 0;
};
