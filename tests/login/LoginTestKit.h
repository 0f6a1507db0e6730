#pragma once

// Helpers of the log-in tests: a watcher that answers the program's modal boxes
// and runs scripted steps inside modal dialogs, and database helpers.
#include <AccountPassword.h>
#include <AppLog.h>
#include <DBManager.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <StartLayout.h>
#include <Util.h>
#include <Vantiro.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <ShownWords.h>

class ModalWatcher : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        // Class name of the window the box belongs to, empty without one.
        QString parent = QString();
        // The message on the label page needs no scrolling.
        bool whole = true;
    };
    // How message boxes are closed, as an operator would.
    enum class Close
    {
        OkButton,
        EscapeKey,
        ReturnKey
    };

    // Answer of the yes/no box: 90 (OK), 91 (Cancel) or 0 (closed).
    int yesNoAnswer = 91;
    Close boxClose = Close::OkButton;
    // While set, a message box is noted once and left open (for keys held on
    // it); it is closed as boxClose says once this is cleared.
    bool holdBoxes = false;
    QList<Box> boxes;
    QList<Box> questions;
    // Steps run one per tick; a step returning false is tried again next tick.
    std::deque<std::function<bool()>> steps;
    // When set, run on a shown yes/no box every tick in place of the answer
    // (it closes the box itself, e.g. by keys); the box is read once.
    std::function<void(DialogShowYesNoMessage *)> onQuestion;

    ModalWatcher()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, &ModalWatcher::tick);
        timer.start();
    }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box &box : boxes)
            texts << box.text;
        return texts;
    }
    void clear()
    {
        boxes.clear();
        questions.clear();
        steps.clear();
        stepRunning = false;
    }

    template<typename T> static T *visible()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *match = qobject_cast<T *>(widget); match && match->isVisible())
                return match;
        }
        return nullptr;
    }

private:
    static Box read(QWidget *box)
    {
        auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        QWidget *parent = box->parentWidget();
        bool whole = true;
        auto *area = box->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
        if (text && text->isVisible() && area) {
            // The sizes the box has once its layouts ran.
            if (box->layout())
                box->layout()->activate();
            whole = text->heightForWidth(area->viewport()->width()) <= area->viewport()->height();
        }
        return Box{title ? title->text() : QString(), text ? shownWords(text->text()) : QString(),
                   parent ? QString::fromLatin1(parent->metaObject()->className()) : QString(), whole};
    }
    // A key typed into the box: to the widget with its focus, from where it
    // travels up to the box as a keyboard's would.
    static void typeKey(QWidget *box, Qt::Key key)
    {
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    void tick()
    {
        if (auto *box = visible<DialogShowMessage>()) {
            if (box != heldBox)
                boxes << read(box);
            if (holdBoxes) {
                heldBox = box;
                return;
            }
            heldBox = nullptr;
            if (boxClose == Close::EscapeKey)
                typeKey(box, Qt::Key_Escape);
            else if (boxClose == Close::ReturnKey)
                typeKey(box, Qt::Key_Return);
            else
                box->pressOK();
            return;
        }
        if (auto *question = visible<DialogShowYesNoMessage>()) {
            if (!onQuestion) {
                questions << read(question);
                question->done(yesNoAnswer);
                return;
            }
            if (question != lastQuestion) {
                questions << read(question);
                lastQuestion = question;
            }
            onQuestion(question);
            return;
        }
        if (steps.empty() || stepRunning)
            return;
        // Run from a timer of its own: a step may open a modal box, and this
        // timer must keep ticking inside that box's event loop.
        stepRunning = true;
        QTimer::singleShot(0, this, [this] {
            const auto step = steps.front();
            const bool done = step();
            if (done && !steps.empty())
                steps.pop_front();
            stepRunning = false;
        });
    }

    QTimer timer;
    bool stepRunning = false;
    QPointer<DialogShowYesNoMessage> lastQuestion;
    QPointer<DialogShowMessage> heldBox;
};

// Gives the window the activation a window manager gives it, then types the
// text as a keyboard does: to whatever widget has the window's focus. False
// when the window did not become active.
inline bool typeAsKeyboard(QWidget *window, const QString &text)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
    return true;
}

inline void pressReturn(QWidget *window)
{
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
}

class LoginDb
{
public:
    static QString path() { return DBManager::databaseFilePath(); }
    // A connection of the test's own to the program's database file.
    static QSqlDatabase open()
    {
        const QString name = QStringLiteral("login-test");
        QSqlDatabase db = QSqlDatabase::contains(name)
                              ? QSqlDatabase::database(name)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path());
        db.open();
        return db;
    }
    static void close()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("login-test"), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("login-test"));
    }
    static bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlDatabase db = open();
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        const bool ok = query.exec();
        if (!ok)
            qWarning() << sql << query.lastError().text();
        return ok;
    }
    static QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlDatabase db = open();
        QSqlQuery query(db);
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        if (!query.exec() || !query.next())
            return QVariant();
        return query.value(0);
    }
    static QString storedPassword(const QString &user)
    {
        return value(QStringLiteral("SELECT password FROM Account WHERE userName = ?"), {user}).toString();
    }
    // Adds an account with a hashed password; type 0 administrator, 1 user.
    static bool addAccount(const QString &user, const QString &password, const QString &email, int type)
    {
        return exec(
            QStringLiteral("INSERT INTO Account (userName, password, email, type, ownGroup, ownCamera, "
                           "lastLogin, snapshotFolder) VALUES (?, ?, ?, ?, '', '', '', '')"),
            {user, AccountPassword::hash(password), email, type});
    }
    // Removes the database file and makes a new one with its tables and the
    // default account (no window may be open).
    static void reset()
    {
        close();
        QFile::remove(path());
        QString connection;
        {
            DBManager manager;
            connection = manager.connectionName();
        }
        QSqlDatabase::removeDatabase(connection);
    }
};

// Short waits and cheap hashes for every log-in test; the layout a start
// chooses without a stored one is the 1080 layout of a full HD screen (the
// offscreen screen is only 800 x 600).
inline void prepareLoginTests()
{
    StartLayout::setAvailableAreaOverride(QSize(1920, 1040));
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    AccountPassword::setIterations(1000);
    Vantiro::Timeouts waits;
    waits.systemQueryMs = 10000; // a bound only: a loaded machine may start the queries slowly
    waits.gaCloseStepMs = 10;
    waits.gaCloseSteps = 50;
    waits.streamFreeStepMs = 10;
    waits.streamFreeSteps = 5;
    Vantiro::setTimeouts(waits);
}
