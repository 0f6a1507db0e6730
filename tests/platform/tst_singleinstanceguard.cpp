#include "SingleInstanceGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QtConcurrent>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using State = SingleInstanceGuard::State;

// For answers that must come; only a failing case waits this long.
constexpr int WaitMs = 10000;

class TstSingleInstanceGuard : public QObject
{
    Q_OBJECT

private:
    QStringList usedKeys;

    QString uniqueKey()
    {
        usedKeys << QStringLiteral("BraxelTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        return usedKeys.last();
    }

    // Starts the holder and waits for its "ready" line.
    static bool startHolder(QProcess &holder, const QStringList &args)
    {
        holder.setProgram(QStringLiteral(GUARD_HOLDER));
        holder.setArguments(args);
        holder.start();
        if (!holder.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!holder.canReadLine()) {
            if (deadline.hasExpired() || !holder.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        const QByteArray line = holder.readLine().trimmed();
        if (line != "ready")
            qWarning() << "holder:" << line;
        return line == "ready";
    }

    static void killHard(QProcess &holder)
    {
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(5000));
        QCOMPARE(holder.exitStatus(), QProcess::CrashExit);
    }

private slots:
    // A killed holder leaves its segment in the kernel: take and release it so
    // the tests leave nothing behind.
    void cleanup()
    {
        for (const QString &key : qAsConst(usedKeys)) {
            SingleInstanceGuard reaper(key);
            reaper.setTimeout(200);
            reaper.setExecutableName(QStringLiteral("no-such-program-here"));
            reaper.acquire();
        }
        usedKeys.clear();
    }

    void firstStartAcquires()
    {
        SingleInstanceGuard guard(uniqueKey());
        QCOMPARE(guard.acquire(), State::Acquired);
        QVERIFY(guard.listen());
        QVERIFY(guard.isListening());
        // Key file and socket live in the private runtime folder of the test.
        const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        QVERIFY(guard.serverPath().startsWith(runtime));
        QVERIFY(guard.segmentKey().startsWith(runtime));
    }

    void releasedGuardCanBeTakenAgain()
    {
        const QString key = uniqueKey();
        {
            SingleInstanceGuard guard(key);
            QCOMPARE(guard.acquire(), State::Acquired);
            QVERIFY(guard.listen());
        }
        SingleInstanceGuard again(key);
        QCOMPARE(again.acquire(), State::Acquired);
        QVERIFY(again.listen());
    }

    void secondGuardSeesRunningCopyAndRaisesIt()
    {
        const QString key = uniqueKey();
        SingleInstanceGuard first(key);
        QCOMPARE(first.acquire(), State::Acquired);
        QVERIFY(first.listen());
        QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);

        SingleInstanceGuard second(key);
        second.setExecutableName(QStringLiteral("no-such-program-here"));
        second.setTimeout(WaitMs); // the answer may be slow on a loaded machine
        QCOMPARE(second.acquire(), State::OtherInstance);
        QCOMPARE(second.runningInstancePid(), 0); // found through the socket, not by name
        QVERIFY(!second.listen());                // a second copy never takes the socket over

        // The request blocks; the first copy answers from this thread's event loop.
        QFuture<bool> answer = QtConcurrent::run([&second] { return second.requestRaise(); });
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), WaitMs);
        QVERIFY(answer.result());
        QVERIFY(first.isListening());
    }

    void otherProcessFoundByNameAndRaised()
    {
        const QString key = uniqueKey();
        QProcess holder;
        QVERIFY(startHolder(holder, {key}));

        SingleInstanceGuard second(key);
        second.setExecutableName(QFileInfo(QStringLiteral(GUARD_HOLDER)).fileName());
        second.setTimeout(WaitMs);
        QCOMPARE(second.acquire(), State::OtherInstance);
        QCOMPARE(second.runningInstancePid(), holder.processId());
        QVERIFY(second.requestRaise());
        QTRY_VERIFY_WITH_TIMEOUT(holder.canReadLine(), WaitMs);
        QCOMPARE(holder.readLine().trimmed(), QByteArray("raise request"));
        killHard(holder);
    }

    void crashedCopyDoesNotBlockLaterStarts()
    {
        const QString key = uniqueKey();
        QProcess holder;
        QVERIFY(startHolder(holder, {key}));
        const QString socketPath = SingleInstanceGuard(key).serverPath();
        killHard(holder);
        // The segment and the socket file outlive the killed process.
        QVERIFY(QFileInfo::exists(socketPath));
        QSharedMemory leftOver;
        leftOver.setNativeKey(SingleInstanceGuard(key).segmentKey());
        QVERIFY(!leftOver.create(SingleInstanceGuard::SegmentSize));
        QCOMPARE(leftOver.error(), QSharedMemory::AlreadyExists);

        SingleInstanceGuard next(key);
        next.setExecutableName(QFileInfo(QStringLiteral(GUARD_HOLDER)).fileName());
        QCOMPARE(next.acquire(), State::Acquired);
        QVERIFY(next.listen());
        QCOMPARE(next.runningInstancePid(), 0);
    }

    // Without a folder of this user's own there is no key and no socket at
    // all: a name in the shared temp folder could be taken or swapped by
    // another user. No other copy is found, so this one runs unguarded.
    void noPrivateFolderMeansNoSharedNames()
    {
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        QTemporaryDir scratch;
        QFile tempName(QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid()));
        QVERIFY(!tempName.exists());
        QVERIFY(tempName.open(QIODevice::WriteOnly));
        QFile cacheFile(scratch.filePath(QStringLiteral("cache")));
        QVERIFY(cacheFile.open(QIODevice::WriteOnly));
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile.fileName()));
        const QStringList before = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        SingleInstanceGuard guard(uniqueKey());
        guard.setExecutableName(QStringLiteral("no-such-program-here"));
        const State state = guard.acquire();
        const bool listening = guard.listen();
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);
        tempName.remove();
        QCOMPARE(state, State::Unguarded);
        QVERIFY(!listening);
        QCOMPARE(guard.segmentKey(), QString());
        QCOMPARE(guard.serverPath(), QString());
        QVERIFY(!guard.requestRaise());
        // Nothing was made in the shared temp folder.
        QStringList after = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        after.removeAll(QFileInfo(tempName.fileName()).fileName());
        QStringList expected = before;
        expected.removeAll(QFileInfo(tempName.fileName()).fileName());
        QCOMPARE(after, expected);
    }

    void raiseRequestToDeadSocketFails()
    {
        const QString key = uniqueKey();
        QProcess holder;
        QVERIFY(startHolder(holder, {key}));
        killHard(holder);
        SingleInstanceGuard second(key);
        second.setTimeout(300);
        QVERIFY(!second.requestRaise());
    }

    void segmentHeldByStrangerRunsUnguarded()
    {
        const QString key = uniqueKey();
        QProcess holder;
        QVERIFY(startHolder(holder, {key, QStringLiteral("attach")}));
        SingleInstanceGuard guard(key);
        guard.setTimeout(300);
        guard.setExecutableName(QStringLiteral("no-such-program-here"));
        QCOMPARE(guard.acquire(), State::Unguarded);
        // It still answers raise requests of later starts.
        QVERIFY(guard.listen());
        holder.kill();
        QVERIFY(holder.waitForFinished(5000));
    }

    void foreignDataOnSocketIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("other word") << QByteArray("hello\n");
        QTest::newRow("no line end") << QByteArray("raise");
        QTest::newRow("overlong") << QByteArray(200, 'x');
        QTest::newRow("raise with trailer") << QByteArray("raise now\n");
    }
    void foreignDataOnSocketIsIgnored()
    {
        QFETCH(QByteArray, payload);
        SingleInstanceGuard first(uniqueKey());
        first.setTimeout(500);
        QCOMPARE(first.acquire(), State::Acquired);
        QVERIFY(first.listen());
        QSignalSpy raised(&first, &SingleInstanceGuard::raiseRequested);
        QLocalSocket client;
        client.connectToServer(first.serverPath());
        QVERIFY(client.waitForConnected(2000));
        client.write(payload);
        client.flush();
        // The server drops the client (at the latest after its time-out).
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(raised.count(), 0);
        QVERIFY(!client.readAll().contains("ok"));
    }
};

QTEST_GUILESS_MAIN(TstSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
