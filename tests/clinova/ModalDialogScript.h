#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QComboBox;
class QWidget;

// Plays an operator through nested modal dialogs: each step waits until the
// active modal dialog is of its class and ready, then acts on it (a click may
// open the next dialog, whose steps then run inside that nested loop). Boxes
// of the answered class that come up between steps are ended with their
// button and recorded. Works on class and object names only, so the dlopen
// host can drive the library's hidden dialogs too.
class ModalDialogScript : public QObject
{
    Q_OBJECT

public:
    using Check = std::function<bool(QWidget *dialog)>;
    using Act = std::function<void(QWidget *dialog)>;

    explicit ModalDialogScript(QObject *parent = nullptr);

    // A step on a dialog of className; ready defaults to "always".
    void add(const QString &className, const Act &act, const Check &ready = Check());
    // Boxes of className (e.g. "DialogShowMessage") are ended by clicking
    // buttonName whenever no step waits for them.
    void answer(const QString &className, const QString &buttonName);
    // Past deadlineMs every modal dialog is closed, so a script that cannot
    // go on ends its dialogs (and the test fails) instead of hanging.
    void start(int intervalMs = 20, int deadlineMs = 20000);
    void stop();

    bool finished() const { return next == steps.size(); }
    int stepsDone() const { return next; }
    bool timedOut() const { return overdue; }

    // The boxes answered: their label texts, joined by "|".
    QStringList answered;

private:
    struct Step
    {
        QString className;
        Act act;
        Check ready;
    };

    void tick();

    QList<Step> steps;
    int next = 0;
    bool pending = false;
    bool overdue = false;
    int deadline = 0;
    QElapsedTimer clock;
    QString answerClass;
    QString answerButton;
    QTimer timer;
};

namespace ClinovaTestKit {
// Chooses the item of that text as an operator does: opens the pop-up, moves
// to the item and presses Return, so the combo emits activated. False when
// the combo is disabled or has no such item.
bool chooseComboItem(QComboBox *combo, const QString &text);
// The item texts of a combo, in order.
QStringList comboTexts(const QComboBox *combo);
// The texts of a dialog's labels, joined by "|", in child order.
QString labelTexts(const QWidget *dialog);
} // namespace ClinovaTestKit
