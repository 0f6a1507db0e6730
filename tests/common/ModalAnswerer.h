#pragma once

// Answers the program's message boxes, yes/no questions and Qt warnings that
// open while it lives. They run modally, so they are answered from a timer,
// and what each said is kept for the checks. Questions are answered through
// their slots, or (setReply) as the operator answers them: a click on OK or
// Cancel, or Return or Space where the box's focus is.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include "ShownWords.h"

class ModalAnswerer : public QObject
{
public:
    struct Seen
    {
        QString kind; // "message", "question" or "warning"
        QString title;
        QString text;
        // The object name of the box's focus widget as it showed
        // ("toolButtonCancel"); for Return and Space, whether the box was
        // still open after the key (it is then cancelled with a click).
        QString focus;
        bool openAfterKey = false;
    };
    // How a question is answered.
    enum class Reply
    {
        Slot,
        Click,
        Return,
        Space
    };

    explicit ModalAnswerer(bool answerYes = true) : answerYes(answerYes)
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer.start();
    }
    ~ModalAnswerer() override { timer.stop(); }

    void setAnswerYes(bool yes) { answerYes = yes; }
    void setReply(Reply way) { reply = way; }
    // "title|text" of every box answered so far, in order.
    QStringList texts() const
    {
        QStringList result;
        for (const Seen &box : seen)
            result << box.title + QLatin1Char('|') + box.text;
        return result;
    }
    QList<Seen> seen;
    // Runs when a box shows, before it is answered.
    std::function<void(const Seen &)> onShown;
    // Answers a yes/no question with a click on the middle of its OK or
    // Cancel button.
    static void clickAnswer(QWidget *modal, bool ok)
    {
        auto *button = modal->findChild<QAbstractButton *>(ok ? QStringLiteral("toolButtonOK")
                                                              : QStringLiteral("toolButtonCancel"));
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        else
            QMetaObject::invokeMethod(modal, ok ? "pressOK" : "pressCancel");
    }

private:
    static Seen seenOf(const QString &kind, const QString &title, const QString &text)
    {
        Seen box;
        box.kind = kind;
        box.title = title;
        box.text = text;
        return box;
    }
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        auto labelText = [modal](const char *name) {
            auto *label = modal->findChild<QLabel *>(QLatin1String(name));
            return label ? shownWords(label->text()) : QString();
        };
        Seen box;
        if (modal->inherits("DialogShowMessage")) {
            box =
                seenOf(QStringLiteral("message"), labelText("labelTitleText"), labelText("labelMessageText"));
        } else if (modal->inherits("DialogShowYesNoMessage")) {
            box = seenOf(QStringLiteral("question"), labelText("labelTitleText"),
                         labelText("labelMessageText"));
        } else if (auto *warning = qobject_cast<QMessageBox *>(modal)) {
            box = seenOf(QStringLiteral("warning"), warning->windowTitle(), warning->text());
        } else {
            return;
        }
        QWidget *focus = modal->focusWidget();
        box.focus = focus ? focus->objectName() : QString();
        seen.append(box);
        if (onShown)
            onShown(box);
        if (box.kind == QLatin1String("message"))
            QMetaObject::invokeMethod(modal, "pressOK");
        else if (box.kind == QLatin1String("question"))
            answerQuestion(modal, focus);
        else
            static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
    }
    void answerQuestion(QWidget *modal, QWidget *focus)
    {
        switch (reply) {
        case Reply::Slot:
            QMetaObject::invokeMethod(modal, answerYes ? "pressOK" : "pressCancel");
            return;
        case Reply::Click:
            clickAnswer(modal, answerYes);
            return;
        case Reply::Return:
        case Reply::Space: {
            const QPointer<QWidget> box(modal);
            QTest::keyClick(focus ? focus : modal, reply == Reply::Return ? Qt::Key_Return : Qt::Key_Space);
            if (box && box->isVisible()) {
                seen.last().openAfterKey = true;
                clickAnswer(box, false);
            }
            return;
        }
        }
    }

    QTimer timer;
    bool answerYes = true;
    Reply reply = Reply::Slot;
};
