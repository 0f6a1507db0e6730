#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;

// Answers the program's message boxes while a test waits or runs a modal
// dialog: every 10 ms a visible DialogShowMessage is read (title, text, parent)
// and closed with OK. Lives for one test case.
class ModalBoxWatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
        QPointer<QWidget> parent;
        bool hadParent = false;
    };

    ModalBoxWatcher();

    QList<Box> boxes() const { return seen; }
    // "title|text" of each box, in order.
    QStringList summaries() const;
    // Waits (processing events) until count boxes were answered.
    bool waitForBoxes(int count, int timeoutMs = 10000);

private:
    void tick();

    QTimer timer;
    QList<Box> seen;
};
