#pragma once

// What the dialog tests share (schedules, preset cruises, notifications, the
// view's dialogs): a test main that sets up the application as the program
// does, a second SQLite connection to the model's file, the statistics manager
// with consent given and the usage events it built (read back from its trace
// lines), a runner for the next modal dialog, an answerer of the program's
// message boxes, camera and group records, and the process's time zone.
// Header-only: a test program gets it with the kit of its area.
#include "TestLogCapture.h"
#include "TestRecords.h"

#include <DBManager.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <GoogleAnalyticsManager.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <functional>
#include "ShownWords.h"

// A test main for dialog tests: the program's application attributes (shared
// OpenGL contexts for the web view's Designer plug-in, 96 dpi) before the test
// runs.
#define DIALOG_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                          \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

namespace DialogTestKit {

// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
inline const bool sharedGlContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// A second connection to the model's database file, as another writer would
// have it; opened on first use.
class RawConnection
{
public:
    explicit RawConnection(const QString &connectionName) : name(connectionName) {}

    QSqlDatabase db() const
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(DBManager::databaseFilePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        }
        if (!db.isOpen())
            db.open();
        return db;
    }

    void close() const
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid() && db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Prepares the statement, binds the values in order and runs it.
    static bool run(QSqlQuery &query, const QString &statement, const QVariantList &values)
    {
        if (!query.prepare(statement))
            return false;
        for (const QVariant &v : values)
            query.addBindValue(v);
        return query.exec();
    }

private:
    QString name;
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
    int queued() const { return gaManager ? gaManager->queuedItems() : 0; }
};

// One usage event as the statistics manager built it.
struct UsageEvent
{
    QString name;
    QJsonObject params;
};

// Events whose bodies were built since the capture was last cleared, in order
// (the manager logs each body it queues).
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

// Button-click events since the capture was cleared, in order: "ButtonName"
// or "ButtonName|Status".
inline QStringList buttonEvents(const TestLogCapture &capture)
{
    QStringList result;
    for (const UsageEvent &event : usageEvents(capture)) {
        if (event.name != QLatin1String("Button_Clicked"))
            continue;
        QString text = event.params.value(QStringLiteral("ButtonName")).toString();
        if (event.params.contains(QStringLiteral("Status")))
            text += QLatin1Char('|') + event.params.value(QStringLiteral("Status")).toString();
        result << text;
    }
    return result;
}

// Runs action on the next modal dialog (of that class, when given) as soon as
// it shows (for exec()).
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
        // The text with every path the box shortened in the middle (to fit
        // the screen) whole again, from the label's tool tip: what the box
        // says, whatever the width of the screen and of a random temp name.
        QString whole;
        // The message did not fit: a scroll bar showed beside it.
        bool scrolls = false;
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
        return label ? shownWords(label->text()) : QString();
    }
    // `text` with each "…" that shortened one of the tool tip's whole paths
    // (one a line) given that path back.
    static QString wholeText(QWidget *box, const QString &text)
    {
        auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        QString whole = text;
        const QStringList paths =
            label ? label->toolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
        const QChar ellipsis(0x2026);
        for (const QString &path : paths) {
            for (int at = whole.indexOf(ellipsis); at >= 0; at = whole.indexOf(ellipsis, at + 1)) {
                // The longest start of the path just before the mark, and
                // the longest end of it just after.
                int before = qMin(at, path.size());
                while (before > 0 && whole.midRef(at - before, before) != path.leftRef(before))
                    --before;
                int after = qMin(whole.size() - at - 1, path.size());
                while (after > 0 && whole.midRef(at + 1, after) != path.rightRef(after))
                    --after;
                if (before > 0 && after > 0 && before + after < path.size()) {
                    whole.replace(at - before, before + 1 + after, path);
                    break;
                }
            }
        }
        return whole;
    }
    static bool scrolls(QWidget *box)
    {
        const QList<QScrollBar *> bars = box->findChildren<QScrollBar *>();
        return std::any_of(bars.cbegin(), bars.cend(),
                           [](const QScrollBar *bar) { return bar->isVisible() && bar->maximum() > 0; });
    }
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == answered)
            return;
        if (auto *message = qobject_cast<DialogShowMessage *>(modal)) {
            answered = modal;
            const QString text = labelText(modal, "labelMessageText");
            shown.append({QStringLiteral("message"), labelText(modal, "labelTitleText"), text,
                          wholeText(modal, text), scrolls(modal)});
            message->pressOK();
        } else if (auto *question = qobject_cast<DialogShowYesNoMessage *>(modal)) {
            answered = modal;
            const QString text = labelText(modal, "labelMessageText");
            shown.append({QStringLiteral("question"), labelText(modal, "labelTitleText"), text,
                          wholeText(modal, text)});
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

// A camera record (not stored anywhere).
inline PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac,
                        const QString &model = QStringLiteral("VX-20"))
{
    PTZDevice device = TestRecords::deviceOf(did, name, ip);
    device.cameraMAC = mac;
    device.cameraModel = model;
    return device;
}

// A group record (not stored anywhere).
inline PTZGroup group(int gid, const QString &name)
{
    return TestRecords::groupOf(gid, name);
}

// Moves the process into another time zone (empty: the one it started with).
inline void useTimeZone(const QByteArray &zone)
{
    // Only this function changes TZ, so the first call still sees the start's.
    static const QByteArray startZone = qgetenv("TZ");
    static const bool hadStartZone = qEnvironmentVariableIsSet("TZ");
    if (!zone.isEmpty())
        qputenv("TZ", zone);
    else if (hadStartZone)
        qputenv("TZ", startZone);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace DialogTestKit
