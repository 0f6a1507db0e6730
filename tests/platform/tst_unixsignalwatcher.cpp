/*
 * Checks that a UnixSignalWatcher reports process signals through signalReceived, that a second
 * watcher stays inactive beside the first, and that destruction restores the default action. The
 * tests signal their own process, and signal actions are process-wide, so each watcher must be
 * gone before the next test.
 */
#include "UnixSignalWatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TstUnixSignalWatcher : public QObject
{
    Q_OBJECT

private slots:
    void deliversSignalsOnEventLoop()
    {
        UnixSignalWatcher watcher({SIGTERM, SIGUSR1});
        QVERIFY(watcher.isActive());
        QSignalSpy spy(&watcher, &UnixSignalWatcher::signalReceived);
        ::kill(::getpid(), SIGUSR1);
        ::kill(::getpid(), SIGTERM);
        // Runs the event loop until both notices are in.
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGUSR1));
        QCOMPARE(spy.at(1).at(0).toInt(), int(SIGTERM));
    }

    void onlyOneWatcherAtATime()
    {
        UnixSignalWatcher first({SIGUSR2});
        UnixSignalWatcher second({SIGUSR2});
        QVERIFY(first.isActive());
        QVERIFY(!second.isActive());
    }

    void destructorRestoresDefaultAction()
    {
        {
            UnixSignalWatcher watcher({SIGUSR1});
        }
        // sigaction() with a null new action only reads the current one.
        struct sigaction current = {};
        ::sigaction(SIGUSR1, nullptr, &current);
        QVERIFY(current.sa_handler == SIG_DFL);
        // A new watcher can be made after the old one is gone.
        UnixSignalWatcher again({SIGUSR1});
        QVERIFY(again.isActive());
    }
};

QTEST_GUILESS_MAIN(TstUnixSignalWatcher)
#include "tst_unixsignalwatcher.moc"
