/*
 * Checks how a SystemClockWatcher turns two kinds of evidence into clockChanged notices: a
 * cancelled timer read, reported as ClockSet, and a gap between wall and monotonic time found by
 * checkDrift(), reported as ClockDrift. Most tests build the watcher on seamsFor(), whose clocks
 * and read result live in locals of the test. A test changes those locals and then calls the
 * handler or the check directly, with a QSignalSpy counting the notices.
 */
#include "SystemClockWatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

// The clock-set watcher through its seams: no test sets the machine's clock.
// The read handler is fed ECANCELED (what a set makes the timerfd answer), and
// the wall clock is moved against the monotonic clock between two checks.
class TstSystemClockWatcher : public QObject
{
    Q_OBJECT

    struct Clocks
    {
        // The tests only add steps to these values, so what matters is how far the two move apart:
        // wall +63000 with mono +60000 is a drift of 3000 ms.
        qint64 wall = 1700000000000;
        qint64 mono = 5000;
    };

    // Seams with clocks the test moves and a reader that answers `readErrno`
    // (0: the real read on the real timerfd).
    SystemClockWatcher::Seams seamsFor(Clocks *clocks, int *readErrno)
    {
        // Seams not replaced here, such as openTimer, stay the real ones.
        SystemClockWatcher::Seams s = SystemClockWatcher::systemSeams();
        // The lambdas keep the pointers, so the test must declare its clocks and errno before the
        // watcher, to have them destroyed after it.
        s.wallClockMs = [clocks] { return clocks->wall; };
        s.monotonicMs = [clocks] { return clocks->mono; };
        // Copied before the seam is replaced, or the new reader would call itself.
        const auto realRead = s.readTimer;
        s.readTimer = [readErrno, realRead](int fd, void *buffer, unsigned long size) -> long {
            if (*readErrno == 0)
                return realRead(fd, buffer, size);
            // Same contract as read(2): -1 with the reason in errno, which is what the handler
            // tells the cases apart by.
            errno = *readErrno;
            return -1;
        };
        return s;
    }

private slots:
    void armsTheTimerAtStart()
    {
        SystemClockWatcher watcher;
        QVERIFY2(watcher.hasTimerFd(), qPrintable(watcher.timerError()));
        QCOMPARE(watcher.armCount(), 1);
        QVERIFY(watcher.isTimerArmed());
        QCOMPARE(watcher.driftCheckInterval(), 60000);
    }

    void cancelledReadGivesOneNoticeAndRearms()
    {
        Clocks clocks;
        int readErrno = ECANCELED;
        SystemClockWatcher watcher(seamsFor(&clocks, &readErrno));
        QVERIFY(watcher.hasTimerFd());
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        // Somebody sets the clock an hour ahead; the timerfd reports it.
        clocks.wall += 3600 * 1000;
        // Called directly, so the test needs neither an event loop nor a descriptor that is really
        // readable.
        watcher.handleTimerReadable();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SystemClockWatcher::ClockSet));
        // One arm from construction and one from handling the cancel.
        QCOMPARE(watcher.armCount(), 2);
        QVERIFY(watcher.isTimerArmed());

        // The next check must not report the same set again.
        clocks.wall += 60000;
        // Both clocks advance alike, so the drift since the notice is 0. Were the hour still
        // counted, the check would see 3600000 ms and report again.
        clocks.mono += 60000;
        // checkDrift() reads the timer too, so ECANCELED left in place would count as another set.
        readErrno = EAGAIN;
        watcher.checkDrift();
        QCOMPARE(spy.count(), 1);
    }

    void otherReadAnswersGiveNoNotice_data()
    {
        QTest::addColumn<int>("readErrno");
        QTest::addColumn<bool>("keepsTimerFd");
        QTest::newRow("nothing to read") << int(EAGAIN) << true;
        QTest::newRow("interrupted") << int(EINTR) << true;
        // Any other error would make the notifier fire for ever: the timerfd goes.
        QTest::newRow("bad descriptor") << int(EBADF) << false;
    }

    void otherReadAnswersGiveNoNotice()
    {
        QFETCH(int, readErrno);
        QFETCH(bool, keepsTimerFd);
        Clocks clocks;
        SystemClockWatcher watcher(seamsFor(&clocks, &readErrno));
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        watcher.handleTimerReadable();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(watcher.hasTimerFd(), keepsTimerFd);
        // The error text goes with the descriptor: empty while it is kept, filled once it is given
        // up.
        QCOMPARE(watcher.timerError().isEmpty(), keepsTimerFd);
    }

    void realReadWithoutSetGivesNoNotice()
    {
        SystemClockWatcher watcher;
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        watcher.handleTimerReadable();
        QCOMPARE(spy.count(), 0);
        // Still the arm from construction: a read that reports no set must not arm again.
        QCOMPARE(watcher.armCount(), 1);
    }

    void driftAtTheCheck_data()
    {
        QTest::addColumn<qint64>("wallStep");
        QTest::addColumn<qint64>("monoStep");
        QTest::addColumn<int>("notices");
        QTest::newRow("in step") << qint64(60000) << qint64(60000) << 0;
        // The rows pin the limit from both sides: 2000 ms apart gives no notice, 3000 ms gives
        // one, whichever clock is ahead.
        QTest::newRow("2 s off: within the limit") << qint64(62000) << qint64(60000) << 0;
        QTest::newRow("3 s ahead") << qint64(63000) << qint64(60000) << 1;
        QTest::newRow("3 s back") << qint64(57000) << qint64(60000) << 1;
        // A suspend: the wall clock went on, the monotonic clock stood still.
        QTest::newRow("suspended an hour") << qint64(3600000 + 60000) << qint64(60000) << 1;
    }

    void driftAtTheCheck()
    {
        QFETCH(qint64, wallStep);
        QFETCH(qint64, monoStep);
        QFETCH(int, notices);
        Clocks clocks;
        int readErrno = 0;
        SystemClockWatcher watcher(seamsFor(&clocks, &readErrno));
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        // Moved after construction, so that the step falls between the watcher's starting point
        // and the check.
        clocks.wall += wallStep;
        clocks.mono += monoStep;
        watcher.checkDrift();
        QCOMPARE(spy.count(), notices);
        if (notices)
            QCOMPARE(spy.at(0).at(0).toInt(), int(SystemClockWatcher::ClockDrift));
        // One notice per change: the following check measures from the last one.
        clocks.wall += 60000;
        clocks.mono += 60000;
        watcher.checkDrift();
        QCOMPARE(spy.count(), notices);
    }

    void driftWithAPendingCancelIsOneSetNotice()
    {
        Clocks clocks;
        int readErrno = ECANCELED;
        SystemClockWatcher watcher(seamsFor(&clocks, &readErrno));
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        // 3000 ms apart would be a drift notice by itself; the pending cancel must replace it with
        // ClockSet, not add a second notice.
        clocks.wall += 63000;
        clocks.mono += 60000;
        watcher.checkDrift();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SystemClockWatcher::ClockSet));
        QCOMPARE(watcher.armCount(), 2);
    }

    void driftTimerRunsWithInjectedInterval()
    {
        Clocks clocks;
        int readErrno = 0;
        SystemClockWatcher::Seams s = seamsFor(&clocks, &readErrno);
        // Short enough for the watcher's own timer to run the check while the test waits, instead
        // of after a minute.
        s.driftCheckIntervalMs = 20;
        SystemClockWatcher watcher(s);
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        // The monotonic clock stands still, so the gap is 5000 ms. Later ticks find no further
        // movement, which keeps the count at exactly 1.
        clocks.wall += 5000;
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SystemClockWatcher::ClockDrift));
    }

    void withoutTimerFdOnlyTheDriftCheck()
    {
        Clocks clocks;
        int readErrno = 0;
        SystemClockWatcher::Seams s = seamsFor(&clocks, &readErrno);
        // Fails the way timerfd_create() does, with -1 and errno set.
        s.openTimer = [] {
            errno = EMFILE;
            return -1;
        };
        SystemClockWatcher watcher(s);
        QVERIFY(!watcher.hasTimerFd());
        QVERIFY(watcher.timerError().contains(QStringLiteral("timerfd_create")));
        QSignalSpy spy(&watcher, &SystemClockWatcher::clockChanged);
        // Must do nothing without a descriptor, although readErrno 0 would pass a read on to the
        // real one.
        watcher.handleTimerReadable();
        QCOMPARE(spy.count(), 0);
        clocks.wall += 10000;
        watcher.checkDrift();
        QCOMPARE(spy.count(), 1);
    }
};

// A QCoreApplication is enough: timers and signals need an event loop but no display.
QTEST_GUILESS_MAIN(TstSystemClockWatcher)
#include "tst_systemclockwatcher.moc"
