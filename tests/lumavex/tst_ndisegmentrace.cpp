// The frame segments against other local users. One takes every key of the
// victim's segments it sees in the machine's segment list, and the next ones,
// the moment they are free, while the victim starts a receiver again and
// again. Another plants segments and
// semaphores under the names Qt would derive in the shared temporary folder,
// swaps those names between two files of their own all the time, and takes
// the victim's fallback runtime folder name first. Where the victim's runtime
// folder lies in a folder of the attacker's (the session's runtime folder
// made there, or the cache folder a link to it), the attacker also swaps the
// victim's folder with a decoy of its own that holds the victim's key and
// lock file names, segments under their keys. The victim (the link's writer
// and reader, as Lumavex and Vantiro use them) runs as an ordinary uid; the
// attacker runs as "nobody". Needs the machine's root to start both.
#include <PrivateRuntimeDir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "TreePaths.h"

namespace {
// A uid and gid no account uses, for the victim.
constexpr uint VictimUid = 43210;
constexpr uint Nobody = 65534;
constexpr int FirstDid = 700;
constexpr int Devices = 2;

bool isMachineRoot()
{
    if (::geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return map.open(QIODevice::ReadOnly) && map.readAll().simplified() == "0 0 4294967295";
}

// Starts program as uid (and its group) with no other groups; its errors go
// to the test's.
bool startAs(QProcess &process, const QProcessEnvironment &environment, uint uid, const QString &program,
             const QStringList &arguments)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                              QStringLiteral("--clear-groups"), program} +
                      arguments);
    return process.waitForStarted(10000);
}

// The next line a program writes; empty when it ended first (or wrote
// nothing for half a minute).
QByteArray nextLine(QProcess &program)
{
    const QDeadlineTimer limit(30000);
    while (!program.canReadLine()) {
        if (program.state() == QProcess::NotRunning || limit.hasExpired())
            return QByteArray();
        program.waitForReadyRead(int(qBound<qint64>(1, limit.remainingTime(), 1000)));
    }
    return program.readLine().trimmed();
}

// Copies a program of the build where both users can run it.
bool placeProgram(const QString &from, const QString &to)
{
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), 0755) == 0;
}
} // namespace

class TstNdiSegmentRace : public QObject
{
    Q_OBJECT

private slots:
    void aSniperOfEveryKeyItSeesRefusesNoStart();
    void swappedKeyFilesAndPlantedObjectsAreNeverUsed_data();
    void swappedKeyFilesAndPlantedObjectsAreNeverUsed();
};

// The victim's runtime folder is on tmpfs, where a new file's inode (and so
// a key made from it) is the next one or close to it. Between a start's
// frames and the next start the sniper sweeps twice: while the segment is
// there and once it has gone. Every start is served and the sniper never
// sees a key of the victim's to take, though it sees every segment.
void TstNdiSegmentRace::aSniperOfEveryKeyItSeesRefusesNoStart()
{
    if (!isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    constexpr int Starts = 15;
    constexpr int Span = 64;
    QTemporaryDir place(QStringLiteral("/tmp/braxel-snipe-XXXXXX"));
    QVERIFY(place.isValid());
    QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0755) == 0);
    const QString starter = place.filePath(QStringLiteral("starts"));
    const QString sniper = place.filePath(QStringLiteral("sniper"));
    QVERIFY(placeProgram(SEGMENT_STARTS, starter));
    QVERIFY(placeProgram(SEGMENT_SNIPER, sniper));
    QTemporaryDir memory(QStringLiteral("/dev/shm/braxel-snipe-XXXXXX"));
    QVERIFY(memory.isValid());
    QVERIFY(::chmod(QFile::encodeName(memory.path()).constData(), 0755) == 0);
    const QString home = place.filePath(QStringLiteral("victim-home"));
    const QString runtime = memory.filePath(QStringLiteral("victim-run"));
    for (const QString &dir : {home, runtime}) {
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(::chown(QFile::encodeName(dir).constData(), VictimUid, VictimUid) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0700) == 0);
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);

    QProcess snipe;
    QVERIFY(startAs(snipe, environment, Nobody, sniper, {QString::number(VictimUid), QString::number(Span)}));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess victim;
    QVERIFY(startAs(victim, environment, VictimUid, starter,
                    {QString::number(FirstDid), QString::number(Starts)}));

    QByteArray swept;
    const auto sweep = [&] {
        snipe.write("sweep\n");
        swept = nextLine(snipe);
        return swept.startsWith("swept ");
    };
    for (int start = 0; start < Starts; ++start) {
        QCOMPARE(nextLine(victim), QByteArray("up ") + QByteArray::number(start));
        QVERIFY(sweep());
        victim.write("\n");
        QCOMPARE(nextLine(victim), QByteArray("down ") + QByteArray::number(start));
        QVERIFY(sweep());
        victim.write("\n");
    }
    const QByteArray result = nextLine(victim);
    QVERIFY(victim.waitForFinished(20000));
    QCOMPARE(victim.exitCode(), 0);
    snipe.closeWriteChannel();
    QVERIFY(snipe.waitForFinished(20000));
    QCOMPARE(snipe.exitCode(), 0);

    QVERIFY2(result.startsWith(QByteArray("result served=") + QByteArray::number(Starts) + " refused=0 "),
             result.constData());
    // It saw the segment of every start, and not one key to take.
    QCOMPARE(swept, QByteArray("swept seen=") + QByteArray::number(Starts) + " keys=0 taken=0");
}

void TstNdiSegmentRace::swappedKeyFilesAndPlantedObjectsAreNeverUsed_data()
{
    // "none": no session runtime folder, so the victim falls back past the
    // folder name the attacker took; "session": a session runtime folder of
    // the victim's own; "session in theirs": a session runtime folder of the
    // victim's inside a folder of the attacker's (closed to others); "cache
    // link": no session runtime folder and the cache folder a link to a
    // folder of the attacker's (open to all).
    QTest::addColumn<QString>("setup");
    // Where the key files must be: "session", "cache", or "last" (the folder
    // made in the home folder when every other one is refused).
    QTest::addColumn<QString>("keys");
    QTest::newRow("no session runtime folder") << "none" << "cache";
    QTest::newRow("session runtime folder") << "session" << "session";
    QTest::newRow("session runtime folder in the other user's folder") << "session in theirs" << "cache";
    QTest::newRow("cache folder a link to the other user's folder") << "cache link"
                                                                    << "last";
}

void TstNdiSegmentRace::swappedKeyFilesAndPlantedObjectsAreNeverUsed()
{
    QFETCH(QString, setup);
    QFETCH(QString, keys);
    if (!isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    const int starts = qEnvironmentVariableIsSet("SEGMENT_RACE_STARTS")
                           ? qEnvironmentVariableIntValue("SEGMENT_RACE_STARTS")
                           : 150;

    // A place both users can reach: the programs (the build folder may be
    // closed to them), the shared temporary folder (sticky, like /tmp) and
    // the victim's home.
    QTemporaryDir place(QStringLiteral("/tmp/braxel-race-XXXXXX"));
    QVERIFY(place.isValid());
    QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0755) == 0);
    const QString victimProgram = place.filePath(QStringLiteral("victim"));
    const QString attackerProgram = place.filePath(QStringLiteral("attacker"));
    QVERIFY(placeProgram(SEGMENT_VICTIM, victimProgram));
    QVERIFY(placeProgram(SEGMENT_ATTACKER, attackerProgram));
    const QString shared = place.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    // The attacker's own folder: closed to others where the victim's
    // session folder is made in it, open to all where the victim is to make
    // its cache folder's content there.
    const QString theirs = place.filePath(QStringLiteral("theirs"));
    QVERIFY(QDir().mkdir(theirs));
    QVERIFY(::chown(QFile::encodeName(theirs).constData(), Nobody, Nobody) == 0);
    QVERIFY(::chmod(QFile::encodeName(theirs).constData(), setup == "cache link" ? 0777 : 0755) == 0);
    const QString home = place.filePath(QStringLiteral("victim-home"));
    const QString runtime = setup == "session in theirs" ? theirs + QStringLiteral("/victim-run")
                                                         : place.filePath(QStringLiteral("victim-run"));
    // The victim's home with its cache folder as a desktop session makes them,
    // the victim's alone whatever umask the test runs under.
    QStringList victimFolders{home, runtime};
    if (setup != "cache link")
        victimFolders << home + QStringLiteral("/.cache");
    for (const QString &dir : qAsConst(victimFolders)) {
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(::chown(QFile::encodeName(dir).constData(), VictimUid, VictimUid) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0700) == 0);
    }
    // The name the victim's cache fallback gets.
    const QString fallbackName = QFileInfo(PrivateRuntimeDir::homeFallback()).fileName();
    QStringList swapped;
    if (setup == "session in theirs")
        swapped = QStringList{theirs, QStringLiteral("victim-run")};
    if (setup == "cache link") {
        QVERIFY(QFile::link(theirs, home + QStringLiteral("/.cache")));
        QVERIFY(::lchown(QFile::encodeName(home + QStringLiteral("/.cache")).constData(), VictimUid, VictimUid) == 0);
        swapped = QStringList{theirs, fallbackName};
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("TMPDIR"), shared);
    environment.insert(QStringLiteral("HOME"), home);

    QProcess attacker;
    QVERIFY(
        startAs(attacker, environment, Nobody, attackerProgram,
                QStringList{QString::number(VictimUid), QString::number(FirstDid), QString::number(Devices)} +
                    swapped));
    QTRY_VERIFY_WITH_TIMEOUT(attacker.canReadLine() || attacker.state() == QProcess::NotRunning, 20000);
    QCOMPARE(attacker.readLine().trimmed(), QByteArray("ready"));

    if (setup.startsWith(QLatin1String("session")))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess victim;
    QVERIFY(startAs(victim, environment, VictimUid, victimProgram,
                    {QString::number(FirstDid), QString::number(Devices), QString::number(starts)}));
    // SEGMENT_RACE_STARTS makes a long run by hand: a few thousand starts a minute.
    QVERIFY(victim.waitForFinished(qMax(50000, starts * 100)));
    QCOMPARE(victim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(victim.exitCode(), 0);
    const QString result = QString::fromLocal8Bit(victim.readAllStandardOutput()).trimmed();

    attacker.closeWriteChannel();
    QVERIFY(attacker.waitForFinished(20000));
    QCOMPARE(attacker.exitCode(), 0);
    const QStringList report = QString::fromLocal8Bit(attacker.readAllStandardOutput()).trimmed().split('\n');

    // Every frame written was read back as written, and nothing else.
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^result frames=(\\d+) foreign=(\\d+) mismatched=(\\d+) "
                                          "refused=(\\d+) keyfile=(.*) reason=(.*)$"))
            .match(result);
    QVERIFY2(counts.hasMatch(), qPrintable(result));
    const int frames = starts * Devices * 3;
    QCOMPARE(counts.captured(2).toInt(), 0);
    QCOMPARE(counts.captured(3).toInt(), 0);
    const QString keyFile = counts.captured(5);
    QCOMPARE(counts.captured(1).toInt(), frames);
    QCOMPARE(counts.captured(4).toInt(), 0);
    // The keys are in a folder of the victim's own: the session's, or one in
    // its home when the temporary folder's name was taken (in its cache
    // folder, or directly in the home when that is refused too).
    const QString folder = keys == "session" ? runtime + QLatin1Char('/')
                           : keys == "cache"
                               ? home + QStringLiteral("/.cache/") + fallbackName + QLatin1Char('/')
                               : home + QStringLiteral("/.") + fallbackName + QLatin1Char('/');
    QVERIFY2(keyFile.startsWith(folder), qPrintable(keyFile));

    // Not one byte went into the attacker's segments, their semaphores were
    // never touched, and the names were swapped all along: from before the
    // victim started ("ready") until it ended.
    QCOMPARE(report.size(), Devices);
    const QString decoy = swapped.isEmpty() ? QStringLiteral("none") : QStringLiteral("untouched");
    for (const QString &line : report) {
        QVERIFY2(QRegularExpression(QStringLiteral("^device \\d+ segment untouched 0 lock untouched decoy %1 0 "
                                                   "swaps \\d+ folder swaps \\d+$")
                                        .arg(decoy))
                     .match(line)
                     .hasMatch(),
                 qPrintable(line));
        QVERIFY2(line.section(' ', -4, -4).toLong() > 0, qPrintable(line));
        // The victim's session folder was swapped with the decoy all along.
        if (setup == "session in theirs")
            QVERIFY2(line.section(' ', -1).toLong() > 0, qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TstNdiSegmentRace)
#include "tst_ndisegmentrace.moc"
