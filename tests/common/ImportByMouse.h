#pragma once

// Answers the windows of one device-list import as the operator does, by
// mouse: the program's file chooser gets the file's path typed into its name
// field and is accepted (a second chooser, which shows when the import could
// not run, is cancelled); on the confirmation "Delete All and Import" is
// clicked where the box takes clicks (unless told to keep what is stored),
// then OK; a conflict question gets Replace and "Do this for all" clicked,
// then OK; the question before deleting everything and every message box get
// a click on OK. Each message box is kept as "title|what its message shows
// the operator", the confirmation as what it shows.
#include "ShownWords.h"

#include <DialogImport.h>
#include <DialogImportConfiguration.h>
#include <DialogShowMessage.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>

class ImportByMouse : public QObject
{
public:
    enum Stored
    {
        DeleteAll,
        KeepStored
    };

    explicit ImportByMouse(QString path, Stored stored = DeleteAll) : path(std::move(path)), stored(stored)
    {
        connect(&timer, &QTimer::timeout, this, [this] { tick(); });
        timer.start(5);
    }

    QStringList boxes;
    // What each confirmation showed of the file and of what is stored.
    QStringList confirmationTexts;
    int choosers = 0;
    int confirmations = 0;
    int conflicts = 0;

    // What a label shows: its text as it stands, or, where the label takes
    // it for markup, the words the markup leaves.
    static QString shownText(const QLabel *label)
    {
        const QString text = label->text();
        const bool markup = label->textFormat() == Qt::RichText ||
                            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        return shownWords(markup ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
    }

    static void clickButton(QAbstractButton *button)
    {
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // Where a radio button takes clicks (its indicator and text).
    static void clickRadioButton(QRadioButton *button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect clickable =
            button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, button);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, clickable.center());
    }

    // Where a check box takes clicks (its indicator and text).
    static void clickCheckBox(QCheckBox *box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect clickable = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, clickable.center());
    }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answeredByMouse").toBool())
            return;
        modal->setProperty("answeredByMouse", true);
        const QPointer<QWidget> guard(modal);
        // Answered later, so that a window the answer opens finds this timer free.
        if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            const bool first = ++choosers == 1;
            auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QTimer::singleShot(0, this, [this, guard, name, first] {
                auto *dialog = qobject_cast<QFileDialog *>(guard.data());
                if (!dialog)
                    return;
                if (!first || !name) {
                    dialog->reject();
                    return;
                }
                name->setText(path);
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            });
        } else if (auto *confirmation = qobject_cast<DialogImport *>(modal)) {
            ++confirmations;
            confirmationTexts << shownText(confirmation->importDataLabel());
            QTimer::singleShot(0, this, [this, guard] {
                auto *dialog = qobject_cast<DialogImport *>(guard.data());
                if (!dialog)
                    return;
                if (stored == DeleteAll)
                    clickCheckBox(dialog->deleteAllBox());
                clickButton(dialog->importButton());
            });
        } else if (qobject_cast<DialogImportConfiguration *>(modal)) {
            ++conflicts;
            QTimer::singleShot(0, this, [guard] {
                auto *question = qobject_cast<DialogImportConfiguration *>(guard.data());
                if (!question)
                    return;
                clickRadioButton(question->replaceButton());
                if (!question->doThisAllBox()->isChecked())
                    clickCheckBox(question->doThisAllBox());
                clickButton(question->okButton());
            });
        } else if (qobject_cast<DialogShowMessage *>(modal)) {
            auto *title = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"));
            auto *text = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            boxes << QStringLiteral("%1|%2").arg(title ? title->text() : QString(),
                                                 text ? shownText(text) : QString());
            QTimer::singleShot(0, this, [guard] {
                if (guard)
                    clickButton(guard->findChild<QToolButton *>(QStringLiteral("toolButtonOK")));
            });
        }
    }

    QString path;
    Stored stored = DeleteAll;
    QTimer timer;
};
