#include "PrivateRuntimeDir.h"
#include "SingleInstanceGuard.h"
#include "TreePaths.h"

#include <UserNamespaceKit.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
// The user of the guard and another user, for the tests across users; uids no
// account uses, and no other test.
constexpr uint GuardUser = 43222;
constexpr uint OtherUser = 43223;

using UserNamespaceKit::waitForLine;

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
        holder.setProgram(GUARD_HOLDER);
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
        second.setExecutableName(QFileInfo(GUARD_HOLDER).fileName());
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
        next.setExecutableName(QFileInfo(GUARD_HOLDER).fileName());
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
        QFile lastResort(PrivateRuntimeDir::lastResort());
        QVERIFY(lastResort.open(QIODevice::WriteOnly));
        lastResort.close();
        const auto removeLastResort = qScopeGuard([&lastResort] { lastResort.remove(); });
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

    // The running copy as one user, in a user namespace of its own that maps
    // that user alone (a sandbox), or without; another user reaches its
    // socket, opened up by hand: the other user's request is refused unread
    // and unanswered, said once however often it comes, while a later start
    // of the same user still raises it.
    void anotherUserCannotRaiseTheRunningCopy_data() { UserNamespaceKit::addSandboxRows(); }
    void anotherUserCannotRaiseTheRunningCopy()
    {
        QFETCH(bool, sandboxed);
        Users users;
        if (!users.prepare(sandboxed))
            return;
        const QString key = uniqueKey();
        QProcess holder;
        holder.setProcessEnvironment(users.environment);
        holder.start(QStringLiteral("setpriv"),
                     UserNamespaceKit::asUser(GuardUser, sandboxed, users.holder, {key}));
        QStringList said;
        QCOMPARE(waitForLine(holder, QStringLiteral("ready"), &said), QStringLiteral("ready"));
        const QString socketPath = users.runtime.path() + QLatin1Char('/') + key;
        QVERIFY(::chmod(QFile::encodeName(users.runtime.path()).constData(), 0711) == 0);
        QVERIFY(::chmod(QFile::encodeName(socketPath).constData(), 0777) == 0);

        for (int attempt = 0; attempt < 3; ++attempt) {
            QProcess stranger;
            stranger.start(QStringLiteral("setpriv"),
                           UserNamespaceKit::asUser(OtherUser, false, users.stranger,
                                                    {QStringLiteral("connect"), socketPath,
                                                     QString::fromLatin1(QByteArray("raise\n").toHex())}));
            QVERIFY(stranger.waitForFinished(WaitMs * 3));
            QCOMPARE(stranger.exitCode(), 0);
            QCOMPARE(stranger.readAllStandardOutput().trimmed(), QByteArray("answer 0 closed 1"));
        }
        // The same user is still heard (its folder closed again, or it would
        // not take it for its own).
        QVERIFY(::chmod(QFile::encodeName(users.runtime.path()).constData(), 0700) == 0);
        QProcess again;
        again.setProcessEnvironment(users.environment);
        again.start(QStringLiteral("setpriv"), UserNamespaceKit::asUser(GuardUser, sandboxed, users.holder,
                                                                        {key, QStringLiteral("raise")}));
        QVERIFY(again.waitForFinished(WaitMs * 3));
        QCOMPARE(again.readAllStandardOutput().trimmed(), QByteArray("answered 1"));
        QCOMPARE(waitForLine(holder, QStringLiteral("raise request"), &said),
                 QStringLiteral("raise request"));

        holder.kill();
        QVERIFY(holder.waitForFinished(WaitMs));
        said << QString::fromLocal8Bit(holder.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(said.filter(QStringLiteral("raise request")).size(), 1);
        const QStringList refused = said.filter(QStringLiteral("refused "));
        QVERIFY2(refused.size() == 1, qPrintable(said.join('\n')));
        QVERIFY2(
            refused.first().contains(QStringLiteral("SingleInstanceGuard::handleNewConnection ; local peer "
                                                    "refused: uid %1 ")
                                         .arg(sandboxed ? 65534 : OtherUser)),
            qPrintable(refused.first()));
    }

    // A socket of another user's at the running copy's name (as a folder
    // swap or a rename would put it there): a second start neither tells it
    // anything nor takes its word.
    void listenerOfAnotherUserIsNotAsked_data() { UserNamespaceKit::addSandboxRows(); }
    void listenerOfAnotherUserIsNotAsked()
    {
        QFETCH(bool, sandboxed);
        Users users;
        if (!users.prepare(sandboxed))
            return;
        const QString key = uniqueKey();
        QTemporaryDir theirs(QStringLiteral("/tmp/braxel-guardtheirs-XXXXXX"));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(theirs.path(), OtherUser, 0755));
        QProcess stranger;
        stranger.start(
            QStringLiteral("setpriv"),
            UserNamespaceKit::asUser(OtherUser, false, users.stranger,
                                     {QStringLiteral("listen"), theirs.filePath(QStringLiteral("sock"))}));
        QStringList heard;
        QCOMPARE(waitForLine(stranger, QStringLiteral("ready"), &heard), QStringLiteral("ready"));
        QVERIFY(::rename(QFile::encodeName(theirs.filePath(QStringLiteral("sock"))).constData(),
                         QFile::encodeName(users.runtime.path() + QLatin1Char('/') + key).constData()) == 0);

        QProcess second;
        second.setProcessEnvironment(users.environment);
        second.start(QStringLiteral("setpriv"), UserNamespaceKit::asUser(GuardUser, sandboxed, users.holder,
                                                                         {key, QStringLiteral("raise")}));
        QVERIFY(second.waitForFinished(WaitMs * 3));
        const QStringList said =
            QString::fromLocal8Bit(second.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(said.contains(QStringLiteral("answered 0")), qPrintable(said.join('\n')));
        const QStringList refused = said.filter(QStringLiteral("refused "));
        QVERIFY2(refused.size() == 1 &&
                     refused.first().contains(
                         QStringLiteral("SingleInstanceGuard::requestRaise ; local peer refused: "
                                        "uid %1 ")
                             .arg(sandboxed ? 65534 : OtherUser)),
                 qPrintable(said.join('\n')));

        stranger.closeWriteChannel();
        QCOMPARE(waitForLine(stranger, QStringLiteral("connections"), &heard),
                 QStringLiteral("connections 1 bytes 0 swaps 0"));
    }

private:
    // Folders and program copies for a guard run by GuardUser and a
    // stranger, OtherUser; prepare() skips when they cannot be had.
    struct Users
    {
        QTemporaryDir programs{QStringLiteral("/tmp/braxel-guardprog-XXXXXX")};
        // Directly in /tmp: inside a user namespace every other folder of
        // root's shows as the overflow uid, and no runtime folder is taken
        // below one.
        QTemporaryDir runtime{QStringLiteral("/tmp/braxel-guardrun-XXXXXX")};
        QTemporaryDir home{QStringLiteral("/tmp/braxel-guardhome-XXXXXX")};
        QString holder;
        QString stranger;
        QProcessEnvironment environment;

        bool prepare(bool sandboxed)
        {
            if (!UserNamespaceKit::isMachineRoot()) {
                QTest::qSkip("starting programs as other users needs the machine's root", __FILE__, __LINE__);
                return false;
            }
            if (sandboxed && !UserNamespaceKit::sandboxWorks(GuardUser)) {
                QTest::qSkip("this kernel lets no ordinary user make a user namespace", __FILE__, __LINE__);
                return false;
            }
            if (!programs.isValid() || !runtime.isValid() || !home.isValid() ||
                ::chmod(QFile::encodeName(programs.path()).constData(), 0755) != 0 ||
                !UserNamespaceKit::setOwnerAndMode(runtime.path(), GuardUser, 0700) ||
                !UserNamespaceKit::setOwnerAndMode(home.path(), GuardUser, 0700))
                return fail("folders");
            holder = UserNamespaceKit::copyProgram(GUARD_HOLDER, programs.path());
            stranger = UserNamespaceKit::copyProgram(LOCAL_STRANGER, programs.path());
            if (holder.isEmpty() || stranger.isEmpty())
                return fail("program copies");
            environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            return true;
        }
        static bool fail(const char *what)
        {
            QTest::qFail(what, __FILE__, __LINE__);
            return false;
        }
    };
};

QTEST_GUILESS_MAIN(TstSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
