/*
 * A repeating timer scans the top-level windows, records the first visible message box it finds
 * and presses its OK. The timer fires in whatever event loop is running, so a box that blocks its
 * caller in a modal loop still gets its answer. Waiting for a count pumps events in the same way
 * until enough records exist or the deadline passes.
 */
#include "ModalBoxWatcher.h"

#include <DialogShowMessage.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <ShownWords.h>

ModalBoxWatcher::ModalBoxWatcher()
{
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalBoxWatcher::tick);
    timer.start();
}

QStringList ModalBoxWatcher::summaries() const
{
    QStringList list;
    for (const Box &box : seen)
        list << box.title + QLatin1Char('|') + box.text;
    return list;
}

bool ModalBoxWatcher::waitForBoxes(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (seen.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return seen.size() >= count;
}

void ModalBoxWatcher::tick()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<DialogShowMessage *>(widget);
        if (!box || !box->isVisible())
            continue;
        auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        Box entry;
        entry.title = title ? title->text() : QString();
        entry.text = text ? shownWords(text->text()) : QString();
        entry.parent = box->parentWidget();
        // The QPointer turns null once the parent is deleted, so this flag keeps the fact that
        // there was one.
        entry.hadParent = box->parentWidget() != nullptr;
        seen << entry;
        box->pressOK();
        return;
    }
}
