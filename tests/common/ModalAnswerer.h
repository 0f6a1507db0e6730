#pragma once

// Answers the program's message boxes, yes/no questions and Qt warnings that
// open while it lives. They run modally, so they are answered from a timer,
// and what each said is kept for the checks.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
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
    };

    explicit ModalAnswerer(bool answerYes = true) : answerYes(answerYes)
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer.start();
    }
    ~ModalAnswerer() override { timer.stop(); }

    void setAnswerYes(bool yes) { answerYes = yes; }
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

private:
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
            box = {QStringLiteral("message"), labelText("labelTitleText"), labelText("labelMessageText")};
        } else if (modal->inherits("DialogShowYesNoMessage")) {
            box = {QStringLiteral("question"), labelText("labelTitleText"), labelText("labelMessageText")};
        } else if (auto *warning = qobject_cast<QMessageBox *>(modal)) {
            box = {QStringLiteral("warning"), warning->windowTitle(), warning->text()};
        } else {
            return;
        }
        seen.append(box);
        if (onShown)
            onShown(box);
        if (box.kind == QLatin1String("message"))
            QMetaObject::invokeMethod(modal, "pressOK");
        else if (box.kind == QLatin1String("question"))
            QMetaObject::invokeMethod(modal, answerYes ? "pressOK" : "pressCancel");
        else
            static_cast<QMessageBox *>(modal)->button(QMessageBox::Ok)->click();
    }

    QTimer timer;
    bool answerYes = true;
};
