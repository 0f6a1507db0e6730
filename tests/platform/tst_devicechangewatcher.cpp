/*
 * Drives a DeviceChangeWatcher with a device list held in a local string: a test edits the string,
 * has the watcher poll, and counts devicesChanged signals with a QSignalSpy. The polling tests
 * share one set of seams that turns udev off, so they run the same with or without it. The last
 * two tests use the real system and accept whatever devices and mode it has.
 */
#include "DeviceChangeWatcher.h"

#include <QSignalSpy>
#include <QtTest>

// The device-change watcher's poll through its seams (a test cannot plug a
// serial port or a sound card), and the system's own list.
class TstDeviceChangeWatcher : public QObject
{
    Q_OBJECT

    static DeviceChangeWatcher::Seams pollingSeams(QString *devices, int intervalMs = 60000)
    {
        DeviceChangeWatcher::Seams s;
        s.allowUdev = false;
        // Reads the caller's string through the pointer at each call, so the string must outlive
        // the watcher; the tests declare it first.
        s.snapshot = [devices] { return *devices; };
        // The default of 60000 ms keeps the timer out of tests that call poll() by hand.
        s.pollIntervalMs = intervalMs;
        s.settleMs = 0;
        return s;
    }

private slots:
    void pollReportsEachChangeOnce()
    {
        QString devices = QStringLiteral("tty:ttyS0");
        DeviceChangeWatcher watcher(pollingSeams(&devices));
        QCOMPARE(watcher.mode(), DeviceChangeWatcher::Polling);
        QSignalSpy spy(&watcher, &DeviceChangeWatcher::devicesChanged);
        watcher.poll();
        // Runs the event loop, so a notice delivered late would still be counted.
        QTest::qWait(20);
        QCOMPARE(spy.count(), 0);

        devices += QStringLiteral("\ntty:ttyUSB0");
        watcher.poll();
        QTRY_COMPARE(spy.count(), 1);
        watcher.poll();
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);

        // A removal counts as a change too; the spy's count is cumulative, hence 2.
        devices = QStringLiteral("tty:ttyS0");
        watcher.poll();
        QTRY_COMPARE(spy.count(), 2);
    }

    void burstGivesOneNotice()
    {
        QString devices = QStringLiteral("sound:card0");
        DeviceChangeWatcher::Seams s = pollingSeams(&devices);
        // Long enough for both polls below to fall within one settling time.
        s.settleMs = 200;
        DeviceChangeWatcher watcher(s);
        QSignalSpy spy(&watcher, &DeviceChangeWatcher::devicesChanged);
        devices = QStringLiteral("sound:card0\nsound:card1");
        watcher.poll();
        devices = QStringLiteral("sound:card0\nsound:card1\nsound:controlC1");
        watcher.poll();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
        // Twice the settling time, so a second notice would show.
        QTest::qWait(400);
        QCOMPARE(spy.count(), 1);
    }

    void timerPolls()
    {
        QString devices = QStringLiteral("a");
        DeviceChangeWatcher watcher(pollingSeams(&devices, 20));
        QSignalSpy spy(&watcher, &DeviceChangeWatcher::devicesChanged);
        // Changed before the event loop runs, so the timer's first poll already sees "b".
        devices = QStringLiteral("b");
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    }

    void systemListIsStable()
    {
        // Nothing is plugged in while the test runs: two reads agree, and each
        // entry names its subsystem.
        const QString first = DeviceChangeWatcher::systemSnapshot();
        QCOMPARE(DeviceChangeWatcher::systemSnapshot(), first);
        // With no devices the list is empty and the loop checks nothing.
        for (const QString &entry : first.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(entry.startsWith(QLatin1String("tty:")) || entry.startsWith(QLatin1String("sound:")),
                     qPrintable(entry));
    }

    void defaultModeFollowsTheSystem()
    {
        DeviceChangeWatcher watcher;
        if (watcher.mode() == DeviceChangeWatcher::Udev) {
            QVERIFY(DeviceChangeWatcher::builtWithUdev());
            QVERIFY(watcher.udevUnavailableReason().isEmpty());
        } else {
            // Polling always says why udev is not used.
            QVERIFY(!watcher.udevUnavailableReason().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TstDeviceChangeWatcher)
#include "tst_devicechangewatcher.moc"
