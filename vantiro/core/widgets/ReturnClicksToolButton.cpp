/*
 * Makes an unmodified Return or Enter click the tool button it reaches. One filter, owned by the
 * form, watches the tool buttons that exist when install runs.
 */
#include "ReturnClicksToolButton.h"

#include <QKeyEvent>
#include <QToolButton>

ReturnClicksToolButton::ReturnClicksToolButton(QWidget *form) : QObject(form) {}

void ReturnClicksToolButton::install(QWidget *form)
{
    // A second call finds the first filter and stops, so buttons created since then stay
    // unwatched.
    if (!form || form->findChild<ReturnClicksToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new ReturnClicksToolButton(form);
    const QList<QToolButton *> buttons = form->findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        button->installEventFilter(filter);
}

bool ReturnClicksToolButton::isPlainEnter(const QKeyEvent *key)
{
    // Keypad Enter carries KeypadModifier, so that one modifier is allowed; Shift+Return is not
    // plain.
    const bool plain = key->modifiers() == Qt::NoModifier ||
                       (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

bool ReturnClicksToolButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isPlainEnter(key))
        return QObject::eventFilter(watched, event);
    auto *button = qobject_cast<QToolButton *>(watched);
    // Only an instant-popup menu opts out; a button with another popup mode is still clicked.
    if (!button || (button->menu() && button->popupMode() == QToolButton::InstantPopup))
        return QObject::eventFilter(watched, event);
    // A held key presses once; its repeats go nowhere else either.
    if (!key->isAutoRepeat() && button->isEnabled() && button->isVisible())
        button->click();
    // Taken even when nothing was clicked, so the key cannot travel on to a dialog's default
    // button.
    return true;
}
