#include "KeyboardRules.h"

#include "RadioGroupKeys.h"
#include "TableFocusFollower.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {
QPointer<KeyboardRules> installed;

// A field that types the key: Space into any text, Return only into text of
// several lines. A web page keeps its own keys.
bool typesKey(const QWidget *widget, bool lineBreak)
{
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (up->inherits("QWebEngineView"))
            return true;
        if (up->isWindow())
            break;
    }
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->isReadOnly();
    if (lineBreak)
        return false;
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly();
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget))
        return !box->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}
} // namespace

KeyboardRules::KeyboardRules(QObject *parent) : QObject(parent) {}

void KeyboardRules::install()
{
    if (installed || !qApp)
        return;
    installed = new KeyboardRules(qApp);
    qApp->installEventFilter(installed);
    RadioGroupKeys::install();
}

void KeyboardRules::serveForm(QWidget *form)
{
    install();
    if (!form)
        return;
    for (QScrollArea *area : form->findChildren<QScrollArea *>())
        if (area->focusPolicy() == Qt::StrongFocus)
            area->setFocusPolicy(Qt::NoFocus);
    // Those the loading has polished already; tables made later are served
    // as they are polished.
    for (QTableView *table : form->findChildren<QTableView *>())
        TableFocusFollower::attach(table);
}

bool KeyboardRules::isInstalled()
{
    return !installed.isNull();
}

bool KeyboardRules::isPlainEnter(const QKeyEvent *key)
{
    const bool plain = key->modifiers() == Qt::NoModifier ||
                       (key->modifiers() == Qt::KeypadModifier && key->key() == Qt::Key_Enter);
    return plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

bool KeyboardRules::isRepeat(const QKeyEvent *key) const
{
    if (key->isAutoRepeat())
        return true;
    return key->type() != QEvent::KeyRelease && key->nativeScanCode() != 0 &&
           key->nativeScanCode() == releasedScanCode && key->timestamp() >= releasedAt &&
           key->timestamp() - releasedAt <= SameRepeatMs;
}

bool KeyboardRules::isRepeatedAction(QObject *receiver, const QKeyEvent *key) const
{
    if (!isRepeat(key))
        return false;
    const int code = key->key();
    const bool lineBreak = code == Qt::Key_Return || code == Qt::Key_Enter;
    if (!lineBreak && code != Qt::Key_Space && code != Qt::Key_Escape && code != Qt::Key_Select)
        return false;
    // The key reaches its window first, then the widget with the focus, where
    // it is judged.
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    if (!widget)
        return false;
    return code == Qt::Key_Escape || code == Qt::Key_Select || !typesKey(widget, lineBreak);
}

bool KeyboardRules::pressToolButton(QObject *receiver, const QKeyEvent *key) const
{
    if (isRepeat(key) || !isPlainEnter(key))
        return false;
    auto *button = qobject_cast<QToolButton *>(receiver);
    if (!button || button != button->window()->focusWidget())
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return true;
    if (button->menu() && button->popupMode() == QToolButton::InstantPopup) {
        // Its menu is all the button does, as a click shows it.
        button->showMenu();
        return true;
    }
    button->click();
    return true;
}

bool KeyboardRules::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken: no shortcut acts on a repeat either; the key itself comes next.
        if (isRepeatedAction(watched, static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isRepeatedAction(watched, key)) {
            event->accept();
            return true;
        }
        if (pressToolButton(watched, key)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->nativeScanCode() != 0) {
            releasedScanCode = key->nativeScanCode();
            releasedAt = key->timestamp();
        }
        break;
    }
    case QEvent::Polish:
        if (auto *table = qobject_cast<QTableView *>(watched))
            TableFocusFollower::attach(table);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
