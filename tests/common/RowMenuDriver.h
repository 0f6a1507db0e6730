#pragma once

// Reaches a list row's "•••" menu as the operator does: a press on the row's
// button (a click, or Return or Space on the button that has the keyboard
// focus) opens its menu (which runs modally until it closes), the press's
// release lands on the open menu, and the entry is chosen by its text with
// the arrow keys and Return, or with a click on the entry's place. Whatever
// the entry opens (a question, an editor) runs before choose() returns:
// answer it from a timer (ModalAnswerer, whenModal). A menu deleted while its
// chosen entry still runs (its row's button gone from inside the action) is
// noted: Qt's menu code is still on the stack then, and the outcome fails.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace RowMenuDriver {

enum class Pick
{
    Keys,
    Click
};

// How the menu is opened: a click on the button, or a key pressed while the
// button has the keyboard focus.
enum class Open
{
    Click,
    Return,
    Space
};

inline Qt::Key openingKey(Open how)
{
    return how == Open::Space ? Qt::Key_Space : Qt::Key_Return;
}

// What a run of choose() met.
struct Outcome
{
    bool menuShown = false;
    QStringList entries; // the menu's entries as shown, without their '&'
    bool chosen = false; // the entry was there and was chosen
    // The menu (with its row's button) was deleted while the chosen entry ran.
    bool menuDeletedWhileRunning = false;
    // Chosen, and the menu outlived the entry's run.
    explicit operator bool() const { return chosen && !menuDeletedWhileRunning; }
};

inline QString plainText(const QAction *action)
{
    return QString(action->text()).remove(QLatin1Char('&'));
}

namespace Detail {

inline void chooseInMenu(QToolButton *button, QMenu *menu, const QString &entry, Pick how, Open opened,
                         Outcome &outcome)
{
    outcome.menuShown = true;
    QAction *wanted = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        outcome.entries << plainText(action);
        if (!wanted && plainText(action) == entry && action->isVisible() && action->isEnabled())
            wanted = action;
    }
    const QPointer<QMenu> open(menu);
    // The release of the press that opened the menu reaches the menu, which
    // ignores a release it saw no press for.
    if (opened == Open::Click)
        QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier,
                            menu->mapFromGlobal(button->mapToGlobal(button->rect().center())));
    else
        QTest::keyRelease(menu, openingKey(opened));
    if (!open)
        return;
    if (!wanted) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return;
    }
    outcome.chosen = true;
    bool running = false;
    const QMetaObject::Connection watch = QObject::connect(menu, &QObject::destroyed, [&outcome, &running] {
        if (running)
            outcome.menuDeletedWhileRunning = true;
    });
    if (how == Pick::Click) {
        const QPoint at = menu->actionGeometry(wanted).center();
        QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, at);
        // The release runs the entry; the menu may be gone afterwards.
        running = true;
        if (open)
            QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, at);
        running = false;
        QObject::disconnect(watch);
        return;
    }
    // Down from the top until the entry is the active one, then Return.
    for (int step = 0; open && menu->activeAction() != wanted && step <= menu->actions().size(); ++step)
        QTest::keyClick(menu, Qt::Key_Down);
    if (!open || menu->activeAction() != wanted) {
        QObject::disconnect(watch);
        outcome.chosen = false;
        if (open)
            QTest::keyClick(menu, Qt::Key_Escape);
        return;
    }
    running = true;
    QTest::keyPress(menu, Qt::Key_Return);
    running = false;
    QObject::disconnect(watch);
    if (open)
        QTest::keyRelease(menu, Qt::Key_Return);
}

} // namespace Detail

// Presses button and chooses entry (by its text, '&' aside) in the menu that
// opens; Escape closes the menu when the entry is not there. Opened by a key,
// the key goes to the button's window as a keyboard's does (to its focus
// widget, which the caller has made the button, as the operator does by Tab);
// no menu shown then means the key did not open it.
inline Outcome choose(QToolButton *button, const QString &entry, Pick how = Pick::Keys,
                      Open open = Open::Click)
{
    Outcome outcome;
    if (!button)
        return outcome;
    QTimer poll;
    poll.setInterval(5);
    const QPointer<QToolButton> pressed(button);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        if (pressed)
            Detail::chooseInMenu(pressed, menu, entry, how, open, outcome);
    });
    poll.start();
    // An instant-popup button runs its menu inside the press.
    if (open == Open::Click) {
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    } else if (QWindow *window = button->window()->windowHandle()) {
        QTest::keyPress(window, openingKey(open));
        // Not opened: the release follows the press where it went.
        if (!outcome.menuShown)
            QTest::keyRelease(window, openingKey(open));
    }
    poll.stop();
    return outcome;
}

} // namespace RowMenuDriver
