#include "RadioGroupKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>

namespace {
QPointer<RadioGroupKeys> installed;

// Tab or Shift+Tab as Qt takes it to move the focus.
bool isTabKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Every button of the radio button's group, itself included.
QList<QAbstractButton *> wholeGroupOf(QAbstractButton *button)
{
    QList<QAbstractButton *> members;
    if (QButtonGroup *group = button->group()) {
        if (!group->exclusive())
            return {};
        members = group->buttons();
    } else if (button->autoExclusive() && button->parentWidget()) {
        const QList<QAbstractButton *> siblings =
            button->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
        for (QAbstractButton *sibling : siblings)
            if (sibling->autoExclusive() && sibling->isCheckable() && !sibling->group())
                members << sibling;
    }
    return members;
}

// The usable buttons of the radio button's group, in reading order.
QList<QAbstractButton *> groupOf(QAbstractButton *button)
{
    QList<QAbstractButton *> members = wholeGroupOf(button);
    QWidget *window = button->window();
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [button, window](QAbstractButton *member) {
                                     return member != button &&
                                            (member->window() != window || !member->isVisible() ||
                                             !member->isEnabled());
                                 }),
                  members.end());
    std::stable_sort(members.begin(), members.end(), [window](QAbstractButton *a, QAbstractButton *b) {
        const QPoint pa = a->mapTo(window, QPoint());
        const QPoint pb = b->mapTo(window, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return members;
}

// Makes the checked button of every group in the window its only Tab stop,
// so that Tab enters a group on the chosen button (Qt keeps the stop on the
// button that last had the focus, and on every button of a group that never
// had it, so Tab came in on the first one and Space there changed the choice).
// A group whose checked button cannot take the focus, or with none checked,
// is left as Qt keeps it.
void tabStopsOnChecked(QWidget *window)
{
    const QList<QRadioButton *> radios = window->findChildren<QRadioButton *>();
    for (QRadioButton *checked : radios) {
        if (!checked->isChecked() || !checked->isVisibleTo(window) || !checked->isEnabled() ||
            !(checked->focusPolicy() & Qt::ClickFocus))
            continue;
        for (QAbstractButton *member : wholeGroupOf(checked)) {
            const Qt::FocusPolicy policy = member->focusPolicy();
            if (member == checked)
                member->setFocusPolicy(Qt::FocusPolicy(policy | Qt::TabFocus));
            else if (member->isCheckable() && (policy & Qt::TabFocus))
                member->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
        }
    }
}
} // namespace

RadioGroupKeys::RadioGroupKeys(QObject *parent) : QObject(parent) {}

void RadioGroupKeys::install()
{
    if (installed || !qApp)
        return;
    installed = new RadioGroupKeys(qApp);
    qApp->installEventFilter(installed);
}

QAbstractButton *RadioGroupKeys::target(QAbstractButton *button, const QKeyEvent *key)
{
    if (!qobject_cast<QRadioButton *>(button))
        return nullptr;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return nullptr;
    const bool reversed = button->layoutDirection() == Qt::RightToLeft;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Right:
        step = reversed ? -1 : 1;
        break;
    case Qt::Key_Left:
        step = reversed ? 1 : -1;
        break;
    default:
        return nullptr;
    }
    const QList<QAbstractButton *> members = groupOf(button);
    const int at = members.indexOf(button);
    if (members.size() < 2 || at < 0)
        return nullptr;
    return members.at((at + step + members.size()) % members.size());
}

bool RadioGroupKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: the filter also sees objects still being
    // built, which must not be touched.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Show)
        return QObject::eventFilter(watched, event);
    // Before Qt picks the next stop: on Tab, and as a window shows (it gives
    // the focus to its first stop).
    if (watched->isWidgetType() &&
        (type == QEvent::Show ? static_cast<QWidget *>(watched)->isWindow()
                              : isTabKey(static_cast<QKeyEvent *>(event))))
        tabStopsOnChecked(static_cast<QWidget *>(watched)->window());
    if (type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // Judged where the key lands: the button with the focus.
    if (!button || !button->hasFocus())
        return QObject::eventFilter(watched, event);
    QAbstractButton *next = target(button, static_cast<QKeyEvent *>(event));
    if (!next)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    next->setFocus(key == Qt::Key_Up || key == Qt::Key_Left ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // The key chooses, as a click would (the button's own signals follow).
    if (next->isCheckable() && !next->isChecked())
        next->click();
    event->accept();
    return true;
}
