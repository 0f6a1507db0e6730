#pragma once

// Shared by the tests of the view's dialogs: a main that sets up the
// application as the program does, answering the program's message boxes and
// other modal dialogs from a timer while a slot or exec() waits on them, and
// the usage statistics manager (real, not started) whose event bodies are read
// back from its trace lines.
#include "DialogShowMessage.h"
#include "DialogShowYesNoMessage.h"
#include "GoogleAnalyticsManager.h"
#include "TestLogCapture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <functional>

// A test main for dialog tests: the form loader loads Qt's Designer plug-ins,
// among them the web view's, which wants shared OpenGL contexts set before the
// application object.
#define VIEW_DIALOG_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

namespace ViewDialogKit {

// Runs action on the next visible modal dialog (of that class, when given) as
// soon as it shows: for code that calls exec().
inline void whenModal(std::function<void(QWidget *)> action, const char *className = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, className] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (className && !modal->inherits(className)))
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// Answers every message box and yes/no question the code under test shows while
// it lives, and keeps what they said.
class MessageBoxes : public QObject
{
public:
    struct Shown
    {
        QString kind; // "message" or "question"
        QString title;
        QString text;
    };

    explicit MessageBoxes(bool answerYes = true) : yes(answerYes)
    {
        connect(&timer, &QTimer::timeout, this, &MessageBoxes::poll);
        timer.start(5);
    }

    QList<Shown> shown;
    void setAnswer(bool answerYes) { yes = answerYes; }
    QStringList texts() const
    {
        QStringList result;
        for (const Shown &s : shown)
            result << s.text;
        return result;
    }
    bool waitForCount(int count, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this, count] { return shown.size() >= count; }, timeoutMs);
    }

private:
    static QString labelText(QWidget *box, const char *name)
    {
        auto *label = box->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == answered)
            return;
        if (auto *message = qobject_cast<DialogShowMessage *>(modal)) {
            answered = modal;
            shown.append({QStringLiteral("message"), labelText(modal, "labelTitleText"),
                          labelText(modal, "labelMessageText")});
            message->pressOK();
        } else if (auto *question = qobject_cast<DialogShowYesNoMessage *>(modal)) {
            answered = modal;
            shown.append({QStringLiteral("question"), labelText(modal, "labelTitleText"),
                          labelText(modal, "labelMessageText")});
            if (yes)
                question->pressOK();
            else
                question->pressCancel();
        }
    }

    QTimer timer;
    QPointer<QWidget> answered;
    bool yes = true;
};

// The process's statistics manager with the user's consent given, not started,
// so that events stay in its queue.
class StatsRig
{
public:
    StatsRig()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Braxel"),
                  QStringLiteral("Vantiro"))
            .setValue(QStringLiteral("UserDataCollectAgree"), 1);
        gaManager = new GoogleAnalyticsManager();
    }
    ~StatsRig()
    {
        delete gaManager;
        gaManager = nullptr;
    }
    StatsRig(const StatsRig &) = delete;
    StatsRig &operator=(const StatsRig &) = delete;
};

// One usage event as the statistics manager built it.
struct UsageEvent
{
    QString name;
    QJsonObject params;
};

// Events whose bodies were built since the capture was last cleared, in order.
inline QList<UsageEvent> usageEvents(const TestLogCapture &capture)
{
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QList<UsageEvent> events;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject event = body.value(QStringLiteral("events")).toArray().at(0).toObject();
        events.append({event.value(QStringLiteral("name")).toString(),
                       event.value(QStringLiteral("params")).toObject()});
    }
    return events;
}

// The button names of the "Button_Clicked" events among them, with their
// "Status" parameter when they have one ("name|status").
inline QStringList clickedButtons(const TestLogCapture &capture)
{
    QStringList names;
    for (const UsageEvent &event : usageEvents(capture)) {
        if (event.name != QLatin1String("Button_Clicked"))
            continue;
        QString entry = event.params.value(QStringLiteral("ButtonName")).toString();
        if (event.params.contains(QStringLiteral("Status")))
            entry += QLatin1Char('|') + event.params.value(QStringLiteral("Status")).toString();
        names << entry;
    }
    return names;
}

} // namespace ViewDialogKit
