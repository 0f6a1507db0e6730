/*
 * Checks ProcessFinder against small /proc trees built in temporary folders and against real
 * processes. In the fake trees every process comes from an entry string, and the finder is told
 * that its own pid is 150, so the expected answer follows from the table row. The real cases start
 * socat or a copy of sleep and compare the answer with the pid that QProcess reports. Where a
 * lookup returns a pid, 0 means nobody was found.
 */
#include "ProcessFinder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

class TstProcessFinder : public QObject
{
    Q_OBJECT

private:
    // One fake /proc entry: "pid|exe link target|comm|cmdline|state"; an empty
    // exe or cmdline field leaves that file out or empty.
    static bool addEntry(const QString &root, const QString &spec)
    {
        // Empty fields are kept by split(), so "300||vantiro|vantiro|S" still gives five parts,
        // with f[1] empty. A '|' inside a field would give six and be rejected.
        const QStringList f = spec.split('|');
        if (f.size() != 5)
            return false;
        const QString dir = root + '/' + f[0];
        if (!QDir().mkpath(dir))
            return false;
        // A symlink may dangle, so a target such as /opt/a/vantiro need not exist on the test
        // machine.
        if (!f[1].isEmpty() && !QFile::link(f[1], dir + "/exe"))
            return false;
        // An empty cmdline passes the size check too: 0 bytes written equals size 0, and the file
        // exists but is empty.
        auto write = [&](const QString &name, const QByteArray &data) {
            QFile file(dir + '/' + name);
            return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
        };
        // The stat line has the kernel's layout, pid, name in parentheses, state, numbers: the
        // zombie entry becomes "202 (lumavex) Z 1 1 1".
        return write("comm", f[2].toUtf8() + '\n') && write("cmdline", f[3].toUtf8()) &&
               write("stat", f[0].toUtf8() + " (" + f[2].toUtf8() + ") " + f[4].toUtf8() + " 1 1 1");
    }

private slots:
    void otherProcessNamedInFakeProc_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("expected");
        QTest::newRow("lumavex") << qint64(200) << true;
        QTest::newRow("another program") << qint64(201) << false;
        // Same link and comm as pid 200; only the state Z makes the answer false.
        QTest::newRow("zombie") << qint64(202) << false;
        QTest::newRow("gone") << qint64(203) << false;
        // The tree holds a matching live entry for 150, so only the own pid passed to the finder
        // rules it out.
        QTest::newRow("ourselves") << qint64(150) << false;
        QTest::newRow("no pid") << qint64(0) << false;
    }
    void otherProcessNamedInFakeProc()
    {
        QFETCH(qint64, pid);
        QFETCH(bool, expected);
        QTemporaryDir root;
        for (const char *entry : {"200|/a/lumavex|lumavex|x|S", "201|/bin/sleep|sleep|x|S",
                                     "202|/a/lumavex|lumavex|x|Z", "150|/a/lumavex|lumavex|x|S"})
            QVERIFY(addEntry(root.path(), entry));
        ProcessFinder finder(root.path(), 150);
        QCOMPARE(finder.isOtherProcessNamed(pid, QStringLiteral("lumavex")), expected);
    }

    // The listener of a local socket, also while it accepts nothing (socat
    // stopped), and nobody for a socket file left behind or another path.
    void findsTheListenerOfASocket()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("NDIServer"));
        QCOMPARE(ProcessFinder::listeningProcess(path), qint64(0));
        QProcess listener;
        listener.start(QStringLiteral("socat"),
                       {QStringLiteral("UNIX-LISTEN:") + path + QStringLiteral(",fork"), QStringLiteral("/dev/null")});
        QVERIFY(listener.waitForStarted(5000));
        // A started socat has not necessarily bound its socket yet, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessFinder::listeningProcess(path), listener.processId(), 10000);
        ::kill(pid_t(listener.processId()), SIGSTOP);
        // The stopped socat cannot run any code here, so the answer has to come without its help.
        QCOMPARE(ProcessFinder::listeningProcess(path), listener.processId());
        ::kill(pid_t(listener.processId()), SIGCONT);
        ProcessFinder finder;
        QVERIFY(finder.isOtherProcessNamed(listener.processId(), QStringLiteral("socat")));
        QVERIFY(!finder.isOtherProcessNamed(listener.processId(), QStringLiteral("lumavex")));
        QCOMPARE(ProcessFinder::listeningProcess(path + QStringLiteral("2")), qint64(0));
        QCOMPARE(ProcessFinder::listeningProcess(dir.path()), qint64(0));
        QCOMPARE(ProcessFinder::listeningProcess(QString()), qint64(0));
        // A Unix socket address holds 108 bytes on Linux, so a file name of 120 characters can
        // never fit, whatever the folder.
        QCOMPARE(ProcessFinder::listeningProcess(dir.path() + '/' + QString(120, 'x')), qint64(0));
        // SIGKILL leaves socat no chance to remove its socket file, so the path still exists when
        // 0 is expected below.
        listener.kill();
        QVERIFY(listener.waitForFinished(5000));
        // The children it forked for the connections above may hold the socket a moment longer.
        QTRY_COMPARE_WITH_TIMEOUT(ProcessFinder::listeningProcess(path), qint64(0), 10000);
    }

    void findsInFakeProc_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<qint64>("expected");
        const QString v = QStringLiteral("vantiro");
        QTest::newRow("exe link") << QStringList{"100|/usr/bin/other|other|x|S",
                                                 "200|/opt/a/vantiro|vantiro|x|S"}
                                  << v << qint64(200);
        QTest::newRow("own pid skipped") << QStringList{"150|/opt/a/vantiro|vantiro|x|S"} << v << qint64(0);
        // The higher pid is listed and created first, so taking entries in creation order would
        // give 900.
        QTest::newRow("lowest pid first")
            << QStringList{"900|/a/vantiro|vantiro|x|S", "30|/b/vantiro|vantiro|x|S"} << v << qint64(30);
        QTest::newRow("comm when exe unreadable")
            << QStringList{"300||vantiro|vantiro|S"} << v << qint64(300);
        // Both zombies have lower pids than 300 and would win if their state were ignored, one by
        // its comm, the other by its exe link.
        QTest::newRow("zombie skipped")
            << QStringList{"50||vantiro|v|Z", "51|/a/vantiro|vantiro|v|Z", "300||vantiro|v|S"} << v
            << qint64(300);
        // Differs from the row with the unreadable exe only in its empty cmdline, which is what
        // marks a kernel thread.
        QTest::newRow("kernel thread skipped") << QStringList{"60||vantiro||S"} << v << qint64(0);
        // Linux appends " (deleted)" to the link once the running file was removed or replaced, as
        // an update does.
        QTest::newRow("replaced executable")
            << QStringList{"70|/a/vantiro (deleted)|vantiro|x|S"} << v << qint64(70);
        QTest::newRow("case differs") << QStringList{"80|/a/Vantiro|Vantiro|x|S"} << v << qint64(0);
        QTest::newRow("longer name") << QStringList{"81|/a/vantiro2|vantiro2|x|S"} << v << qint64(0);
        // A process can change its own comm, so a readable exe link that disagrees wins.
        QTest::newRow("exe decides over comm") << QStringList{"82|/a/other|vantiro|x|S"} << v << qint64(0);
        // The kernel cuts comm to 15 bytes, here "averyverylongpr", so the full name has to be cut
        // the same way before comparing.
        QTest::newRow("long name, cut comm")
            << QStringList{"90||averyverylongpr|x|S"} << QStringLiteral("averyverylongprogram") << qint64(90);
        QTest::newRow("not a pid folder") << QStringList{"self|/a/vantiro|vantiro|x|S"} << v << qint64(0);
        QTest::newRow("empty name") << QStringList{"91|/a/vantiro|vantiro|x|S"} << QString() << qint64(0);
    }
    void findsInFakeProc()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, exeName);
        QFETCH(qint64, expected);
        QTemporaryDir root;
        for (const QString &entry : entries)
            QVERIFY2(addEntry(root.path(), entry), qPrintable(entry));
        ProcessFinder finder(root.path(), 150);
        QCOMPARE(finder.findOtherProcessId(exeName), expected);
    }

    void findsRealChildProcess()
    {
        // A copy of sleep under a name nobody else on the machine runs.
        QTemporaryDir dir;
        const QString name = QStringLiteral("brx%1").arg(::getpid());
        const QString program = dir.path() + '/' + name;
        // A real copy is needed: /proc resolves symlinks, so a link would show up under the name
        // of its target.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));

        ProcessFinder finder;
        QCOMPARE(finder.findOtherProcessId(name), qint64(0));
        QProcess child;
        child.start(program, {QStringLiteral("30")});
        QVERIFY(child.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(finder.findOtherProcessId(name), child.processId(), 5000);
        QCOMPARE(finder.executableName(child.processId()), name);
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // waitForFinished() has reaped the child, so not even a zombie entry is left.
        QCOMPARE(finder.findOtherProcessId(name), qint64(0));
    }

    void neverReturnsOwnProcess()
    {
        ProcessFinder finder;
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Only the search leaves out the own process; asking for its name by pid still works.
        QCOMPARE(finder.executableName(::getpid()), own);
        // Compared with the own pid and not with 0, as another copy of this test may be running.
        QVERIFY(finder.findOtherProcessId(own) != ::getpid());
    }
};

QTEST_GUILESS_MAIN(TstProcessFinder)
#include "tst_processfinder.moc"
