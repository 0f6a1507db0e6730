#pragma once

// Shared by the device page's tests: answers the modal windows the page opens.
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <DialogWebEngine.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include <ModalAnswerer.h>
#include <ShownWords.h>

namespace DevicePageKit {

// A click where a row's check box takes clicks (its indicator), as the
// operator gives it.
inline void clickCheckBox(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect clickable = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, clickable.center());
}

// A click on the middle of a button.
inline void clickButton(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Answers every modal window that shows while it lives: message boxes with
// OK, yes/no boxes by `answerYes` with a click on the button, any other dialog
// by `onDialog` (else it is closed as from its title bar). Notes what it saw.
class ModalScript : public QObject
{
public:
    ModalScript()
    {
        connect(&timer, &QTimer::timeout, this, &ModalScript::tick);
        timer.start(10);
    }

    bool answerYes = true;
    // Yes/no boxes get a Return where the keyboard sends it (the box's focus)
    // in place of an answer; `returns` notes "<focus>|<default>|closed" or
    // "...|open" (then the box is cancelled).
    bool returnOnQuestions = false;
    QStringList returns;
    std::function<void(QDialog *)> onDialog;
    QStringList boxes;   // "title|text"
    QStringList dialogs; // class names of other dialogs

private:
    void tick()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The web dialog maximises itself and is not always the active modal window.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!dialog && qobject_cast<DialogWebEngine *>(widget) && widget->isVisible())
                dialog = static_cast<QDialog *>(widget);
        }
        if (!dialog || !dialog->isVisible() || handled.contains(dialog))
            return;
        handled << dialog;
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        if (auto *question = qobject_cast<DialogShowYesNoMessage *>(dialog)) {
            boxes << QStringLiteral("%1|%2").arg(title->text(), shownWords(text->text()));
            if (returnOnQuestions) {
                QWidget *focus = dialog->focusWidget();
                const QString pressed = question->defaultPressedButton()
                                            ? question->defaultPressedButton()->objectName()
                                            : QString();
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
                returns << QStringLiteral("%1|%2|%3")
                               .arg(focus ? focus->objectName() : QString(), pressed,
                                    dialog->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
                if (dialog->isVisible())
                    ModalAnswerer::clickAnswer(dialog, false);
                return;
            }
            ModalAnswerer::clickAnswer(dialog, answerYes);
        } else if (qobject_cast<DialogShowMessage *>(dialog)) {
            boxes << QStringLiteral("%1|%2").arg(title->text(), shownWords(text->text()));
            dialog->done(DialogShowMessage::ResultOk);
        } else {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            if (onDialog)
                onDialog(dialog);
            else
                dialog->done(0);
        }
    }

    QTimer timer;
    QList<QPointer<QDialog>> handled;
};

} // namespace DevicePageKit
