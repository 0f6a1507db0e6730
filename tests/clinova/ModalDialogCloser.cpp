/*
 * A repeating timer looks for the active modal dialog; a tick that finds a visible one adds its
 * class and label texts to seen, then ends it. The timer keeps firing inside a dialog's nested
 * event loop, so start has to run before the call that opens the dialog and blocks.
 */
#include "ModalDialogCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QWidget>

ModalDialogCloser::ModalDialogCloser(QObject *parent) : QObject(parent)
{
    connect(&timer, &QTimer::timeout, this, &ModalDialogCloser::check);
}

void ModalDialogCloser::start(const QString &buttonName, int intervalMs)
{
    button = buttonName;
    timer.start(intervalMs);
}

void ModalDialogCloser::stop()
{
    timer.stop();
}

void ModalDialogCloser::check()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    Seen entry;
    entry.className = QString::fromLatin1(dialog->metaObject()->className());
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        entry.labelTexts << label->text();
        // One label of another text format turns this false for good; a dialog without labels
        // leaves it true.
        entry.plainTextOnly = entry.plainTextOnly && label->textFormat() == Qt::PlainText;
    }
    seen << entry;
    auto *target = button.isEmpty() ? nullptr : dialog->findChild<QAbstractButton *>(button);
    if (target)
        target->click();
    else
        dialog->close();
}
