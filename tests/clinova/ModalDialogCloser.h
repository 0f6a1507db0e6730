#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Ends every modal dialog that comes up while it runs, as an operator would:
// clicks the button of the given object name when the dialog has one, else
// closes the window. Records the class and the label texts of each dialog.
// Used by the in-process tests and the dlopen host alike.
class ModalDialogCloser : public QObject
{
    Q_OBJECT

public:
    explicit ModalDialogCloser(QObject *parent = nullptr);

    // buttonName: object name of the button to click (e.g. "toolButtonOK");
    // empty closes the window instead.
    void start(const QString &buttonName = QString(), int intervalMs = 50);
    void stop();

    struct Seen
    {
        QString className;
        QStringList labelTexts;
        // Whether every label shows its text as plain text (no markup).
        bool plainTextOnly = true;
    };
    QList<Seen> seen;

private:
    void check();

    QTimer timer;
    QString button;
};
