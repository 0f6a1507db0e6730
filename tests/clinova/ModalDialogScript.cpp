/*
 * Plays a list of steps against whatever modal dialog is active, polled by a repeating timer. Each
 * tick compares the dialog's class with the next step first and with the answered class second,
 * and hands the click or act to a zero-delay timer of its own. The pending flag spans the gap
 * between the two, so one dialog is not acted on twice. The functions at the end are helpers for
 * combo boxes and labels.
 */
#include "ModalDialogScript.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

ModalDialogScript::ModalDialogScript(QObject *parent) : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &ModalDialogScript::tick);
}

void ModalDialogScript::add(const QString &className, const Act &act, const Check &ready)
{
    steps << Step{className, act, ready};
}

void ModalDialogScript::answer(const QString &className, const QString &buttonName)
{
    answerClass = className;
    answerButton = buttonName;
}

void ModalDialogScript::start(int intervalMs, int deadlineMs)
{
    deadline = deadlineMs;
    clock.start();
    timer.start(intervalMs);
}

void ModalDialogScript::stop()
{
    timer.stop();
}

void ModalDialogScript::tick()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // An act or answer not yet run: the dialog it is meant for is still up.
    if (pending || !dialog || !dialog->isVisible())
        return;
    // The clock runs from start over the whole script, not per step. With the default 20000 ms,
    // each later tick closes one active dialog, so nested ones go from the innermost outwards; the
    // warning is printed once.
    if (clock.elapsed() > deadline) {
        if (!overdue)
            qWarning("ModalDialogScript: step %d not reached in time, closing the dialogs", next);
        overdue = true;
        dialog->close();
        return;
    }
    const QString className = QString::fromLatin1(dialog->metaObject()->className());
    if (next < steps.size() && steps.at(next).className == className) {
        const Step step = steps.at(next);
        // Leaves next as it is, so the same step is tried again on the next tick. The answer below
        // is skipped too, even when both name the same class.
        if (step.ready && !step.ready(dialog))
            return;
        // Counted before acting. The act runs from a timer of its own: it may
        // open the next dialog, whose nested loop must see this timer fire
        // again (Qt does not fire a timer whose handler is still running).
        ++next;
        // The dialog may be deleted before the zero-delay timer fires; the pointer is then null
        // and the act is dropped, though the step already counts as done.
        const QPointer<QWidget> target = dialog;
        pending = true;
        QTimer::singleShot(0, this, [this, target, act = step.act] {
            // Cleared before the act runs, since ticks inside a dialog the act opens would
            // otherwise return early.
            pending = false;
            if (target)
                act(target);
        });
        return;
    }
    if (!answerClass.isEmpty() && className == answerClass) {
        answered << ClinovaTestKit::labelTexts(dialog);
        auto *button = dialog->findChild<QAbstractButton *>(answerButton);
        // Without a button of that name the dialog itself is the target and gets closed. The click
        // flag remembers which it was, so the cast back is made on a button only.
        const QPointer<QWidget> target = button ? static_cast<QWidget *>(button) : dialog;
        const bool click = button != nullptr;
        pending = true;
        QTimer::singleShot(0, this, [this, target, click] {
            pending = false;
            if (!target)
                return;
            if (click)
                static_cast<QAbstractButton *>(target.data())->click();
            else
                target->close();
        });
    }
}

namespace ClinovaTestKit {

bool chooseComboItem(QComboBox *combo, const QString &text)
{
    if (!combo || !combo->isEnabled())
        return false;
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // The row found in the combo is turned into an index of its model, under the combo's own
    // column and root, because the view selects by model index. Return then commits that item.
    view->setCurrentIndex(combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    return combo->currentIndex() == index;
}

QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int index = 0; combo && index < combo->count(); ++index)
        texts << combo->itemText(index);
    return texts;
}

QString labelTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}

} // namespace ClinovaTestKit
