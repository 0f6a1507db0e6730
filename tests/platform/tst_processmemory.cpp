/*
 * Checks how ProcessMemory turns the text of a /proc status file into byte counts. Table rows go
 * straight to parseStatus(), while the later tests let read() fetch the file for the test's own
 * process and for pids that have none. A failed reading shows as valid being false, and the
 * failing rows also expect both figures to be 0.
 */
#include "ProcessMemory.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TstProcessMemory : public QObject
{
    Q_OBJECT

private slots:
    void parsesStatusText_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint64>("rss");
        QTest::addColumn<quint64>("privateBytes");
        // Private memory is RssAnon plus VmSwap, 1024 + 10 = 1034 kB; VmData and RssFile do not
        // count.
        QTest::newRow("usual") << QByteArray(
                                      "Name:\tvantiro\nVmData:\t  500 kB\nVmRSS:\t    2048 kB\n"
                                      "RssAnon:\t    1024 kB\nRssFile:\t  1024 kB\nVmSwap:\t      10 kB\n")
                               << true << quint64(2048 * 1024) << quint64(1034 * 1024);
        QTest::newRow("no swap line")
            << QByteArray("VmRSS:\t1 kB\nRssAnon:\t1 kB\n") << true << quint64(1024) << quint64(1024);
        // Kernel threads have no user memory, so their status has no Vm lines at all.
        QTest::newRow("kernel thread")
            << QByteArray("Name:\tkworker\nState:\tI (idle)\n") << false << quint64(0) << quint64(0);
        QTest::newRow("garbage value")
            << QByteArray("VmRSS:\tlots kB\n") << false << quint64(0) << quint64(0);
        QTest::newRow("similar key") << QByteArray("VmRSSX:\t5 kB\n") << false << quint64(0) << quint64(0);
        // About 1e20, more than the 1.8e19 a quint64 can hold: it must fail, not wrap round.
        QTest::newRow("huge value") << QByteArray("VmRSS:\t99999999999999999999 kB\n") << false << quint64(0)
                                    << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << quint64(0) << quint64(0);
    }
    void parsesStatusText()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, valid);
        QFETCH(quint64, rss);
        QFETCH(quint64, privateBytes);
        const ProcessMemory memory = ProcessMemory::parseStatus(status);
        QCOMPARE(memory.valid, valid);
        QCOMPARE(memory.vmRssBytes, rss);
        QCOMPARE(memory.privateBytes(), privateBytes);
    }

    void readsOwnProcess()
    {
        // Touch some private memory so the figure cannot be 0.
        QByteArray block(8 * 1024 * 1024, 'x');
        const ProcessMemory memory = ProcessMemory::read(::getpid());
        QVERIFY(memory.valid);
        QVERIFY(memory.vmRssBytes >= quint64(block.size()));
        QVERIFY(memory.privateBytes() >= quint64(block.size()));
        // RssAnon is a part of VmRSS, and swap is added on both sides.
        QVERIFY(memory.privateBytes() <= memory.vmRssBytes + memory.vmSwapBytes);
    }

    void missingProcessIsInvalid()
    {
        // An empty folder stands in for /proc, so 12345 is missing whatever runs on the machine.
        QTemporaryDir empty;
        QVERIFY(!ProcessMemory::read(12345, empty.path()).valid);
        QVERIFY(!ProcessMemory::read(0).valid);
        QVERIFY(!ProcessMemory::read(-1).valid);
    }
};

QTEST_GUILESS_MAIN(TstProcessMemory)
#include "tst_processmemory.moc"
