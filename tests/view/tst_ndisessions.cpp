// Sessions of one user on one machine (a local and a remote desktop), each with
// its own runtime folder, in one PID namespace: Vantiro-like clients
// (ndi_session_client) each start the real lumavex, and none stops another's,
// at start, in the watchdog's rounds or at the close; a Lumavex left by a
// crashed client of the same runtime folder is still stopped and replaced.
#include <NdiLinkEndpoint.h>
#include <ProcessCheck.h>
#include <PidFile.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "TreePaths.h"

namespace {
QString pidFileIn(const QString &runtime)
{
    return NdiLinkEndpoint::pidFilePath(runtime + QLatin1Char('/') + NdiLinkEndpoint::serverName());
}

// One Vantiro-like client with its own runtime folder.
class SessionClient
{
public:
    struct Status
    {
        int checks = -1;
        qint64 started = 0; // the lumavex it started and that still runs
        int connections = 0;
    };

    explicit SessionClient(QString runtimeFolder) : runtime(std::move(runtimeFolder)) {}
    ~SessionClient()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(NDI_SESSION_CLIENT, {LUMAVEX_PROGRAM_DIR});
        return process.waitForStarted(10000) && !readLine("ready").isEmpty();
    }
    Status status()
    {
        Status s;
        process.write("status\n");
        const QList<QByteArray> f = readLine("status ").split(' ');
        if (f.size() == 4) {
            s.checks = f.at(1).toInt();
            s.started = f.at(2).toLongLong();
            s.connections = f.at(3).toInt();
        }
        return s;
    }
    // The Lumavex serving this session: started by it, registered beside its
    // socket and connected to it.
    qint64 servingLumavex()
    {
        const Status s = status();
        return s.started > 0 && s.connections >= 1 && PidFile::read(pidFileIn(runtime)) == s.started
                   ? s.started
                   : 0;
    }
    // Waits for `rounds` more checks that Lumavex runs.
    bool waitRounds(int rounds)
    {
        const int target = status().checks + rounds;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (status().checks >= target)
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    bool quit()
    {
        process.write("quit\n");
        return !readLine("bye").isEmpty() && process.waitForFinished(20000) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    void crash()
    {
        process.kill();
        process.waitForFinished(10000);
    }

    const QString runtime;

private:
    QByteArray readLine(const QByteArray &prefix)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith(prefix.trimmed()))
                    return line;
            }
            if (process.state() == QProcess::NotRunning)
                return QByteArray();
            process.waitForReadyRead(100);
        }
        return QByteArray();
    }

    QProcess process;
};
} // namespace

class TstNdiSessions : public QObject
{
    Q_OBJECT

    QTemporaryDir folderA;
    QTemporaryDir folderB;
    // A third session, running all along beside what each test does.
    QTemporaryDir folderC;
    std::unique_ptr<SessionClient> other;
    qint64 otherLumavex = 0;

    // Waits until the client is served by a Lumavex of its own; its pid.
    static qint64 waitServed(SessionClient &client)
    {
        qint64 pid = 0;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && (pid = client.servingLumavex()) == 0)
            QTest::qWait(50);
        return pid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folderA.isValid() && folderB.isValid() && folderC.isValid());
        // The clients share HOME and its settings, as sessions of one account do.
        QDir().mkpath(QDir::homePath() + QStringLiteral("/.local/share/Vantiro"));
        other = std::make_unique<SessionClient>(folderC.path());
        QVERIFY(other->start());
        otherLumavex = waitServed(*other);
        QVERIFY(otherLumavex > 0);
    }
    void cleanupTestCase()
    {
        if (other)
            QVERIFY(other->quit());
        QVERIFY(waitProcessEnded(otherLumavex, 15000));
    }
    void cleanup()
    {
        // Whatever the test did, the third session kept its Lumavex.
        QVERIFY(other);
        QVERIFY(processAlive(otherLumavex));
        QCOMPARE(other->status().started, otherLumavex);
        QCOMPARE(other->status().connections, 1);
        QFile::remove(pidFileIn(folderA.path()));
        QFile::remove(pidFileIn(folderB.path()));
    }

    void twoSessionsKeepTheirOwnLumavex()
    {
        SessionClient a(folderA.path());
        QVERIFY(a.start());
        const qint64 lumavexA = waitServed(a);
        QVERIFY(lumavexA > 0);

        // The second session's start neither stops the first one's Lumavex
        // nor takes it for its own.
        SessionClient b(folderB.path());
        QVERIFY(b.start());
        const qint64 lumavexB = waitServed(b);
        QVERIFY(lumavexB > 0);
        QVERIFY(lumavexB != lumavexA);

        // Rounds of both watchdogs leave both alone.
        QVERIFY(a.waitRounds(3));
        QVERIFY(b.waitRounds(3));
        QVERIFY(processAlive(lumavexA));
        QVERIFY(processAlive(lumavexB));
        QCOMPARE(a.status().started, lumavexA);
        QCOMPARE(b.status().started, lumavexB);
        QCOMPARE(a.status().connections, 1);
        QCOMPARE(b.status().connections, 1);

        // The close of one session ends its own Lumavex only, and its next
        // start leaves the other one's running.
        QVERIFY(b.quit());
        QVERIFY(waitProcessEnded(lumavexB, 15000));
        QVERIFY(processAlive(lumavexA));
        SessionClient b2(folderB.path());
        QVERIFY(b2.start());
        const qint64 lumavexB2 = waitServed(b2);
        QVERIFY(lumavexB2 > 0 && lumavexB2 != lumavexA);
        QVERIFY(a.waitRounds(2));
        QVERIFY(processAlive(lumavexA));
        QCOMPARE(a.status().connections, 1);

        QVERIFY(a.quit());
        QVERIFY(waitProcessEnded(lumavexA, 15000));
        QVERIFY(processAlive(lumavexB2));
        QVERIFY(b2.quit());
        QVERIFY(waitProcessEnded(lumavexB2, 15000));
    }

    // A client that crashed leaves its Lumavex; the next start in the same
    // runtime folder stops it (found by its pid file, or by the socket it
    // holds when the file is gone) and starts a fresh one; the other
    // sessions' Lumavex run on (checked after every test).
    void staleLumavexOfTheSessionIsStopped_data()
    {
        QTest::addColumn<bool>("pidFileGone");
        QTest::newRow("registered beside the socket") << false;
        QTest::newRow("holding the socket only") << true;
    }
    void staleLumavexOfTheSessionIsStopped()
    {
        QFETCH(bool, pidFileGone);

        qint64 stale = 0;
        {
            SessionClient crashed(folderA.path());
            QVERIFY(crashed.start());
            stale = waitServed(crashed);
            QVERIFY(stale > 0);
            crashed.crash();
        }
        QVERIFY(processAlive(stale));
        if (pidFileGone)
            QVERIFY(QFile::remove(pidFileIn(folderA.path())));

        SessionClient again(folderA.path());
        QVERIFY(again.start());
        QVERIFY(waitProcessEnded(stale, 15000));
        const qint64 fresh = waitServed(again);
        QVERIFY(fresh > 0 && fresh != stale);
        QVERIFY(again.quit());
    }

    // A pid file naming anything but a lumavex of ours is not obeyed: the
    // process it names is left alone and the client starts its own Lumavex.
    void pidFileNamingAnotherProgram_data()
    {
        QTest::addColumn<bool>("nameTheProgram");
        QTest::newRow("another program of ours") << true;
        QTest::newRow("no number") << false;
    }
    void pidFileNamingAnotherProgram()
    {
        QFETCH(bool, nameTheProgram);
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(sleeper.waitForStarted(10000));
        const QString file = pidFileIn(folderA.path());
        if (nameTheProgram) {
            QVERIFY(PidFile::write(file, sleeper.processId()));
        } else {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray::number(sleeper.processId()) + " lumavex\n");
        }

        SessionClient a(folderA.path());
        QVERIFY(a.start());
        const qint64 lumavex = waitServed(a);
        QVERIFY(lumavex > 0 && lumavex != sleeper.processId());
        QVERIFY(a.waitRounds(2));
        QCOMPARE(sleeper.state(), QProcess::Running);
        QVERIFY(a.quit());
        QCOMPARE(sleeper.state(), QProcess::Running);
        sleeper.kill();
        sleeper.waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TstNdiSessions)
#include "tst_ndisessions.moc"
