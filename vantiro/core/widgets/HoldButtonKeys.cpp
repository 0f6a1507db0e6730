#include "HoldButtonKeys.h"

#include "KeyboardRules.h"

#include <QAbstractButton>
#include <QKeyEvent>

HoldButtonKeys::HoldButtonKeys(QAbstractButton *button) : QObject(button), button(button)
{
    releaseTimer.setSingleShot(true);
    releaseTimer.setInterval(RepeatGapMs);
    connect(&releaseTimer, &QTimer::timeout, this, &HoldButtonKeys::release);
    button->installEventFilter(this);
}

void HoldButtonKeys::attach(QAbstractButton *button)
{
    if (button && !serves(button))
        new HoldButtonKeys(button);
}

bool HoldButtonKeys::serves(const QObject *receiver)
{
    return qobject_cast<const QAbstractButton *>(receiver) &&
           receiver->findChild<HoldButtonKeys *>(QString(), Qt::FindDirectChildrenOnly);
}

void HoldButtonKeys::letGo(QAbstractButton *button)
{
    if (!button)
        return;
    if (auto *keys = button->findChild<HoldButtonKeys *>(QString(), Qt::FindDirectChildrenOnly))
        keys->forget();
}

bool HoldButtonKeys::isHoldKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) ? key->modifiers() == Qt::NoModifier
                                                                        : KeyboardRules::isPlainEnter(key);
}

bool HoldButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != button)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The button takes the key itself: no shortcut acts on it.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isHoldKey(key))
            return false;
        key->accept();
        return true;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isHoldKey(key))
            return false;
        // While a key holds the button every press is a repeat (a release
        // waiting to be acted on was one too); a marked repeat never starts a
        // hold, its press went elsewhere.
        if (heldKey != 0)
            releaseTimer.stop();
        else if (!key->isAutoRepeat())
            press(key->key());
        return true;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!isHoldKey(key))
            return false;
        if (key->key() == heldKey && !key->isAutoRepeat())
            releaseTimer.start();
        return true;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // The button lets itself go as it loses the focus or is greyed (a
        // held key's stop is sent now); a key held on may not press it again.
        forget();
        return false;
    default:
        return false;
    }
}

void HoldButtonKeys::press(int key)
{
    heldKey = key;
    button->setDown(true);
    emit button->pressed();
}

void HoldButtonKeys::release()
{
    const bool down = heldKey != 0 && button->isDown();
    heldKey = 0;
    if (!down)
        return;
    button->setDown(false);
    emit button->released();
    emit button->clicked(button->isChecked());
}

void HoldButtonKeys::forget()
{
    const bool down = heldKey != 0 && button->isDown();
    heldKey = 0;
    releaseTimer.stop();
    // Its key's release goes to whatever has the focus now: the button lets
    // go here, or a camera would go on turning. Released, not clicked.
    if (down) {
        button->setDown(false);
        emit button->released();
    }
}
