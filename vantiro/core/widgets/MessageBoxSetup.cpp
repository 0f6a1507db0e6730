#include "MessageBoxSetup.h"

#include "KeyboardRules.h"

#include <Util.h>
#include <WindowTitle.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QRect>
#include <QScreen>

namespace {
constexpr double TextPoints = 14;
constexpr double ButtonPoints = 12;

// Once per button: the set-up runs again whenever a box gets its message.
void addFocusMark(QWidget *button)
{
    const QString rule = QLatin1String(MessageBoxSetup::focusMarkRule());
    if (!button->styleSheet().contains(rule))
        button->setStyleSheet(button->styleSheet() + rule);
}
} // namespace

const char *MessageBoxSetup::focusMarkRule()
{
    return "QToolButton{border:2px solid transparent;}QToolButton:focus{border-color:#0599ff;}";
}

void MessageBoxSetup::setupWindow(QDialog *box, const Util &util, QLabel *title, QLabel *message,
                                  QWidget *const *buttons, int buttonCount)
{
    // The box's own heading is in the box; the title bar names the program.
    WindowTitle::set(box, QString());
    box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                        Qt::WindowCloseButtonHint);
    // A box may be the only window on screen for a moment (a hidden window's
    // detour); closing it must not count as closing the program's last window.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    const double scale = Util::getAppScale();
    // A message may carry a name another party chose (a folder, a camera, a
    // user, a line of an imported file): the boxes show their texts as the
    // characters they are, never as markup.
    if (title)
        title->setTextFormat(Qt::PlainText);
    if (message) {
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        message->setAlignment(Qt::AlignCenter);
        util.setLanguageFont(message, TextPoints * scale);
    }
    if (title)
        util.setLanguageFont(title, TextPoints * scale);
    for (int i = 0; i < buttonCount; ++i) {
        util.setLanguageFont(buttons[i], ButtonPoints * scale);
        addFocusMark(buttons[i]);
    }
    // Tab and Shift+Tab stop only on the buttons, which show the focus. The
    // scroll areas around the texts would be stops without a mark; a click
    // (or a box that opens with no button chosen) still gives them the focus.
    for (QAbstractScrollArea *area : box->findChildren<QAbstractScrollArea *>())
        area->setFocusPolicy(Qt::ClickFocus);
}

bool MessageBoxSetup::pressOnEnter(QDialog *box, QKeyEvent *event, QAbstractButton *defaultButton)
{
    if (!KeyboardRules::isPlainEnter(event))
        return false;
    auto *button = qobject_cast<QAbstractButton *>(box->focusWidget());
    if (!button || button->window() != box || !button->isVisible())
        button = defaultButton;
    if (button && button->isVisible() && button->isEnabled())
        button->click();
    return true;
}

void MessageBoxSetup::keepCentre(QDialog *box, const QRect &before)
{
    if (!box || !box->isWindow() || box->frameGeometry().size() == before.size())
        return;
    QRect frame = box->frameGeometry();
    frame.moveCenter(before.center());
    if (const QScreen *shown = box->screen()) {
        const QRect area = shown->availableGeometry();
        frame.moveLeft(qMax(area.left(), qMin(frame.left(), area.right() - frame.width() + 1)));
        frame.moveTop(qMax(area.top(), qMin(frame.top(), area.bottom() - frame.height() + 1)));
    }
    box->move(frame.topLeft());
    // As QDialog's own placing: no position the operator chose, so the next
    // show places the box in the middle again.
    box->setAttribute(Qt::WA_Moved, false);
}
