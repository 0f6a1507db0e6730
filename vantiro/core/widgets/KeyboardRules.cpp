#include "KeyboardRules.h"

#include "HoldButtonKeys.h"
#include "RadioGroupKeys.h"
#include "TableFocusFollower.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPushButton>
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

// The window whose keys the widget takes: its own, or, for a completion list
// shown under a field, the field's.
QWidget *keyWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    if (window->windowType() == Qt::Popup && window->focusProxy())
        return window->focusProxy()->window();
    return window;
}

// A field whose Return has an action of its own: its returnPressed has a
// receiver (a filter, the log-in, the next field).
class ReturnPeek : public QLineEdit
{
public:
    static bool hasOwnAction(const QLineEdit *edit)
    {
        static const QMetaMethod returnPressed = QMetaMethod::fromSignal(&QLineEdit::returnPressed);
        return (edit->*(&ReturnPeek::isSignalConnected))(returnPressed);
    }
};

// Qt makes a push button that takes the focus in a dialog (or the first one
// after the focus as the dialog shows) its default, which Return in any field
// then presses. The program's buttons never become defaults so: a dialog
// declares its own (setDefault) and Return on a focused button is pressed
// here.
void noAutoDefault(QObject *object)
{
    if (auto *button = qobject_cast<QPushButton *>(object); button && button->autoDefault())
        button->setAutoDefault(false);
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
    // Those polished already; later ones are served as they are polished.
    for (QPushButton *button : form->findChildren<QPushButton *>())
        noAutoDefault(button);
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

void KeyboardRules::notePress(QObject *receiver, const QKeyEvent *key)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || isRepeat(key))
        return;
    heldKey = key->key();
    heldWindow = keyWindow(widget);
}

bool KeyboardRules::isStrayRepeat(QObject *receiver, const QKeyEvent *key) const
{
    if (heldKey == 0 || key->key() != heldKey)
        return false;
    // The release that ends the hold is as stray there as the repeats: the
    // press it would finish never came there.
    if (key->type() != QEvent::KeyRelease && !isRepeat(key))
        return false;
    auto *widget = qobject_cast<QWidget *>(receiver);
    return widget && keyWindow(widget) != heldWindow;
}

bool KeyboardRules::pressFocusedButton(QObject *receiver, const QKeyEvent *key) const
{
    if (isRepeat(key) || !isPlainEnter(key))
        return false;
    auto *button = qobject_cast<QAbstractButton *>(receiver);
    auto *tool = qobject_cast<QToolButton *>(receiver);
    if (!button || (!tool && !qobject_cast<QPushButton *>(receiver)) || button != button->window()->focusWidget())
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return true;
    if (tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup) {
        // Its menu is all the button does, as a click shows it.
        tool->showMenu();
        return true;
    }
    button->click();
    return true;
}

bool KeyboardRules::isFieldsOwnReturn(QObject *receiver, QKeyEvent *key)
{
    if (auto *edit = qobject_cast<QLineEdit *>(receiver)) {
        const bool own = isPlainEnter(key) && !isRepeat(key) && ReturnPeek::hasOwnAction(edit);
        fieldReturn = own ? key : nullptr;
        fieldReturnAt = key->timestamp();
        return false;
    }
    // The field did its action and handed the key on: the dialog's default
    // button is not pressed as well.
    if (fieldReturn && fieldReturn == key && fieldReturnAt == key->timestamp() &&
        qobject_cast<QDialog *>(receiver)) {
        fieldReturn = nullptr;
        return true;
    }
    return false;
}

bool KeyboardRules::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Taken: no shortcut acts on a repeat either; the key itself comes next.
        auto *key = static_cast<QKeyEvent *>(event);
        notePress(watched, key);
        if (isStrayRepeat(watched, key)) {
            event->accept();
            return true;
        }
        // A press-and-hold button tells a held key's repeats itself.
        if (HoldButtonKeys::serves(watched))
            break;
        if (isRepeatedAction(watched, key)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // A key from the window system reaches its window first.
        if (!watched->isWidgetType()) {
            fieldReturn = nullptr;
            break;
        }
        notePress(watched, key);
        if (isStrayRepeat(watched, key)) {
            event->accept();
            return true;
        }
        if (HoldButtonKeys::serves(watched))
            break;
        if (isRepeatedAction(watched, key) || pressFocusedButton(watched, key) || isFieldsOwnReturn(watched, key)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        fieldReturn = nullptr;
        if (key->nativeScanCode() != 0) {
            releasedScanCode = key->nativeScanCode();
            releasedAt = key->timestamp();
        }
        if (isStrayRepeat(watched, key)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::Polish:
        if (auto *table = qobject_cast<QTableView *>(watched))
            TableFocusFollower::attach(table);
        noAutoDefault(watched);
        break;
    case QEvent::FocusIn:
        noAutoDefault(watched);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
