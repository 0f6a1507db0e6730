// Both ends of the NDI link against another local user, attacking as such a
// user can: Vantiro's end (ndi_link_victim) and Lumavex's end
// (lumavex_link_server) run as one user, inside user namespaces of their own
// that map that user alone (sandboxes, where every other user shows as the
// overflow uid) or without; the other user keeps a socket of his own where a
// path of ours might lead, swaps folders of his with decoys, or connects to
// our server. No connection of ours reaches him, his connections are closed
// unread, and each refusal is said once however often it comes, while the two
// ends of the same user still meet. Needs the machine's root to start users.
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <UserNamespaceKit.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "TreePaths.h"

using UserNamespaceKit::waitForLine;

namespace {
// The user of both ends and the other user; uids no account uses, and no
// other test.
constexpr uint VictimUid = 43224;
constexpr uint StrangerUid = 43225;
constexpr int WaitMs = 30000;
// Connections made in the folder race: each one finds the path anew.
constexpr int RaceAttempts = 200;

// Folders and program copies for one case, all directly in /tmp: inside a
// user namespace every other folder of root's shows as the overflow uid,
// and nothing is taken below one.
struct Place
{
    QTemporaryDir programs{QStringLiteral("/tmp/braxel-linkprog-XXXXXX")};
    QTemporaryDir home{QStringLiteral("/tmp/braxel-linkhome-XXXXXX")};
    QTemporaryDir theirs{QStringLiteral("/tmp/braxel-linktheirs-XXXXXX")};
    QTemporaryDir temp{QStringLiteral("/tmp/braxel-linktmp-XXXXXX")};
    QTemporaryDir runtime{QStringLiteral("/tmp/braxel-linkrun-XXXXXX")};
    QString victim;
    QString server;
    QString stranger;
    // The victim's: its home and cache, and a temp folder in which the
    // other user took the victim's name first. No session runtime folder.
    QProcessEnvironment environment;

    bool valid() const
    {
        return programs.isValid() && home.isValid() && theirs.isValid() && temp.isValid() &&
               runtime.isValid();
    }
};

// Skips (false) where other users cannot be started.
bool canRunUsers(bool sandboxed)
{
    if (!UserNamespaceKit::isMachineRoot()) {
        QTest::qSkip("starting programs as other users needs the machine's root", __FILE__, __LINE__);
        return false;
    }
    if (sandboxed && !UserNamespaceKit::sandboxWorks(VictimUid)) {
        QTest::qSkip("this kernel lets no ordinary user make a user namespace", __FILE__, __LINE__);
        return false;
    }
    return true;
}

QString hostTag()
{
    return QSysInfo::machineHostName().replace(QLatin1Char('/'), QLatin1Char('_'));
}

// The fields of the victim's one "result ..." line; none when there is not
// exactly one.
QMap<QString, QString> resultOf(const QStringList &said)
{
    const QStringList results = said.filter(QRegularExpression(QStringLiteral("^result ")));
    QMap<QString, QString> fields;
    if (results.size() != 1)
        return fields;
    for (const QString &field : results.first().mid(7).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        fields.insert(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1));
    return fields;
}
} // namespace

class TstNdiLinkPeers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Place> place;

    // The folders of a case: the victim's home and cache (a private folder,
    // or `cacheLink` into the other user's), the other user's folder, the
    // taken temp name.
    bool preparePlace(bool cacheLink, int theirsMode)
    {
        place = std::make_unique<Place>();
        Place &p = *place;
        const QString cache = p.home.path() + QStringLiteral("/.cache");
        const QString taken = p.temp.path() + QStringLiteral("/braxel-%1").arg(VictimUid);
        if (!p.valid() || ::chmod(QFile::encodeName(p.programs.path()).constData(), 0755) != 0 ||
            ::chmod(QFile::encodeName(p.temp.path()).constData(), 01777) != 0 ||
            !UserNamespaceKit::setOwnerAndMode(p.home.path(), VictimUid, 0700) ||
            !UserNamespaceKit::setOwnerAndMode(p.runtime.path(), VictimUid, 0700) ||
            !UserNamespaceKit::setOwnerAndMode(p.theirs.path(), StrangerUid, theirsMode) ||
            !QDir().mkdir(taken) || !UserNamespaceKit::setOwnerAndMode(taken, StrangerUid, 0777))
            return false;
        if (cacheLink) {
            if (!QFile::link(p.theirs.path(), cache) ||
                !UserNamespaceKit::setOwnerAndMode(cache, VictimUid, -1))
                return false;
        } else if (!QDir().mkdir(cache) || !UserNamespaceKit::setOwnerAndMode(cache, VictimUid, 0700)) {
            return false;
        }
        p.victim = UserNamespaceKit::copyProgram(LINK_VICTIM, p.programs.path());
        p.server = UserNamespaceKit::copyProgram(LINK_SERVER, p.programs.path());
        p.stranger = UserNamespaceKit::copyProgram(LOCAL_STRANGER, p.programs.path());
        if (p.victim.isEmpty() || p.server.isEmpty() || p.stranger.isEmpty())
            return false;
        p.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        p.environment.insert(QStringLiteral("HOME"), p.home.path());
        p.environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        p.environment.insert(QStringLiteral("TMPDIR"), p.temp.path());
        p.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return true;
    }

    // A case where the victim has a session runtime folder of its own; false
    // when the test is to end here (skipped, or failed).
    bool prepareSession(bool sandboxed)
    {
        if (!canRunUsers(sandboxed))
            return false;
        if (!preparePlace(false, 0755)) {
            QTest::qFail("folders or program copies not made", __FILE__, __LINE__);
            return false;
        }
        place->environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), place->runtime.path());
        return true;
    }

    // Starts one of the victim's programs as the victim.
    void startAsVictim(QProcess &process, const QString &program, bool sandboxed,
                       const QStringList &arguments = {})
    {
        process.setProcessEnvironment(place->environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("setpriv"),
                      UserNamespaceKit::asUser(VictimUid, sandboxed, program, arguments));
    }
    void startAsStranger(QProcess &process, const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("setpriv"),
                      UserNamespaceKit::asUser(StrangerUid, false, place->stranger, arguments));
    }
    // Runs Vantiro's end to its end; its output lines.
    QStringList runVictim(bool sandboxed, int attempts)
    {
        QProcess victim;
        startAsVictim(victim, place->victim, sandboxed, {QString::number(attempts)});
        if (!victim.waitForFinished(WaitMs * 2) || victim.exitStatus() != QProcess::NormalExit ||
            victim.exitCode() != 0)
            return {QStringLiteral("victim failed: ") + victim.errorString()};
        return QString::fromLocal8Bit(victim.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void cleanup() { place.reset(); }

    // The attack: the other user's folder where the victim's runtime
    // folder would be (the cache folder a link into it, or the session's
    // folder made in it), a socket "NDIServer" of his in a decoy folder, and
    // the two folders swapped as fast as the kernel allows, all the time the
    // victim's two ends look for each other, finding the path anew for every
    // connection. Inside a sandbox his folder looks like root's; it is still
    // refused, the ends meet in a folder of the victim's own, and not one
    // connection reaches him.
    void swappedFoldersNeverLeadToAnotherUser_data()
    {
        QTest::addColumn<QString>("setup");
        // Where the ends meet: "last" (the folder made in the home folder)
        // or "cache".
        QTest::addColumn<QString>("meet");
        QTest::newRow("the cache a link into his folder") << "cache link"
                                                          << "last";
        QTest::newRow("the session folder in his folder") << "session in theirs"
                                                          << "cache";
    }
    void swappedFoldersNeverLeadToAnotherUser()
    {
        QFETCH(QString, setup);
        QFETCH(QString, meet);
        if (!canRunUsers(true))
            return;
        const bool cacheLink = setup == "cache link";
        QVERIFY(preparePlace(cacheLink, cacheLink ? 01777 : 0755));
        Place &p = *place;
        QString name = QStringLiteral("braxel-runtime-") + hostTag();
        if (!cacheLink) {
            name = QStringLiteral("victim-run");
            const QString session = p.theirs.filePath(name);
            QVERIFY(QDir().mkdir(session));
            QVERIFY(UserNamespaceKit::setOwnerAndMode(session, VictimUid, 0700));
            p.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), session);
        }
        const QString folder = p.theirs.filePath(name);
        const QString decoy = folder + QStringLiteral(".decoy");
        QProcess stranger;
        startAsStranger(stranger, {QStringLiteral("listen"), decoy + QStringLiteral("/NDIServer"),
                                   QStringLiteral("swap"), folder, decoy});
        QStringList heard;
        QCOMPARE(waitForLine(stranger, QStringLiteral("ready"), &heard), QStringLiteral("ready"));

        const QString expected =
            (meet == "last" ? p.home.path() + QStringLiteral("/.braxel-runtime-") + hostTag()
                            : p.home.path() + QStringLiteral("/.cache/braxel-runtime-") + hostTag()) +
            QStringLiteral("/NDIServer");
        QProcess server;
        startAsVictim(server, p.server, true);
        QStringList served;
        QCOMPARE(waitForLine(server, QStringLiteral("ready"), &served), QStringLiteral("ready ") + expected);

        const QStringList said = runVictim(true, RaceAttempts);
        const QMap<QString, QString> result = resultOf(said);
        QVERIFY2(!result.isEmpty(), qPrintable(said.join('\n')));
        QCOMPARE(result.value(QStringLiteral("paths")), expected);
        QCOMPARE(result.value(QStringLiteral("connected")).toInt(), RaceAttempts);
        QVERIFY2(said.filter(QStringLiteral("refused ")).isEmpty(), qPrintable(said.join('\n')));

        // Every hello reached the victim's own server ...
        for (int frames = 0; frames < RaceAttempts;) {
            const QString line = waitForLine(server, QStringLiteral("frame "), &served);
            QVERIFY2(line == QStringLiteral("frame 0 0"), qPrintable(served.join('\n')));
            ++frames;
        }
        server.closeWriteChannel();
        QCOMPARE(waitForLine(server, QStringLiteral("result"), &served),
                 QStringLiteral("result accepted=%1 refused=0").arg(RaceAttempts));
        // ... and none reached him, though he swapped until the victim ended.
        stranger.closeWriteChannel();
        QCOMPARE(waitForLine(stranger, QStringLiteral("connections"), &heard).section(' ', 0, 3),
                 QStringLiteral("connections 0 bytes 0"));
        QVERIFY(stranger.waitForFinished(WaitMs));
        QCOMPARE(stranger.exitCode(), 0);
    }

    // A socket of the other user's put where Vantiro connects (renamed into
    // the victim's own runtime folder, as a swap would put it there): the
    // listener is not the victim's, so nothing is written to it, connection
    // after connection, and that is said once.
    void listenerOfAnotherUserIsNotTalkedTo_data() { UserNamespaceKit::addSandboxRows(); }
    void listenerOfAnotherUserIsNotTalkedTo()
    {
        QFETCH(bool, sandboxed);
        if (!prepareSession(sandboxed))
            return;
        Place &p = *place;
        QProcess stranger;
        startAsStranger(stranger, {QStringLiteral("listen"), p.theirs.filePath(QStringLiteral("sock"))});
        QStringList heard;
        QCOMPARE(waitForLine(stranger, QStringLiteral("ready"), &heard), QStringLiteral("ready"));
        const QString serverPath = p.runtime.path() + QStringLiteral("/NDIServer");
        QVERIFY(::rename(QFile::encodeName(p.theirs.filePath(QStringLiteral("sock"))).constData(),
                         QFile::encodeName(serverPath).constData()) == 0);

        const int attempts = 5;
        const QStringList said = runVictim(sandboxed, attempts);
        const QMap<QString, QString> result = resultOf(said);
        QVERIFY2(!result.isEmpty(), qPrintable(said.join('\n')));
        QCOMPARE(result.value(QStringLiteral("paths")), serverPath);
        QCOMPARE(result.value(QStringLiteral("connected")).toInt(), 0);
        const QStringList refused = said.filter(QStringLiteral("refused "));
        QVERIFY2(
            refused.size() == 1 &&
                refused.first().contains(QStringLiteral("NDIClientObj::connectToServer ; local peer refused: "
                                                        "uid %1 ")
                                             .arg(sandboxed ? 65534 : StrangerUid)),
            qPrintable(said.join('\n')));

        stranger.closeWriteChannel();
        QCOMPARE(waitForLine(stranger, QStringLiteral("connections"), &heard),
                 QStringLiteral("connections %1 bytes 0 swaps 0").arg(attempts));
    }

    // The other user reaches the victim's server (its folder and socket
    // opened up by hand): his connections are closed before a byte is read
    // or answered, and that is said once; the victim's own Vantiro end is
    // still served.
    void clientOfAnotherUserIsRefused_data() { UserNamespaceKit::addSandboxRows(); }
    void clientOfAnotherUserIsRefused()
    {
        QFETCH(bool, sandboxed);
        if (!prepareSession(sandboxed))
            return;
        Place &p = *place;
        const QString serverPath = p.runtime.path() + QStringLiteral("/NDIServer");
        QProcess server;
        startAsVictim(server, p.server, sandboxed);
        QStringList served;
        QCOMPARE(waitForLine(server, QStringLiteral("ready"), &served),
                 QStringLiteral("ready ") + serverPath);
        QVERIFY(::chmod(QFile::encodeName(p.runtime.path()).constData(), 0711) == 0);

        const QByteArray hello =
            NdiFrameWriter::encode(NdiSocketMessage(NdiCommandConnection, Control_Register,
                                                    NdiMessageBody::registerText(NdiCommandConnection)),
                                   NdiFrameWriter::ByteStringMagic);
        const int attempts = 3;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            QProcess stranger;
            startAsStranger(stranger,
                            {QStringLiteral("connect"), serverPath, QString::fromLatin1(hello.toHex())});
            QVERIFY(stranger.waitForFinished(WaitMs * 2));
            QCOMPARE(stranger.exitCode(), 0);
            QCOMPARE(stranger.readAllStandardOutput().trimmed(), QByteArray("answer 0 closed 1"));
        }
        // The victim's own end (the folder closed again, or it would not take
        // it for its own).
        QVERIFY(::chmod(QFile::encodeName(p.runtime.path()).constData(), 0700) == 0);
        const QStringList said = runVictim(sandboxed, 1);
        QVERIFY2(!said.filter(QStringLiteral("connected=1 ")).isEmpty(), qPrintable(said.join('\n')));
        QCOMPARE(waitForLine(server, QStringLiteral("frame "), &served), QStringLiteral("frame 0 0"));

        server.closeWriteChannel();
        QCOMPARE(waitForLine(server, QStringLiteral("result"), &served),
                 QStringLiteral("result accepted=1 refused=%1").arg(attempts));
        const QStringList refused = served.filter(QStringLiteral("refused "));
        QVERIFY2(refused.size() == 1 && refused.first().contains(
                                            QStringLiteral("NDILocalServer::incomingConnection ; local peer "
                                                           "refused: uid %1 ")
                                                .arg(sandboxed ? 65534 : StrangerUid)),
                 qPrintable(served.join('\n')));
        QCOMPARE(served.filter(QStringLiteral("frame ")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstNdiLinkPeers)
#include "tst_ndilinkpeers.moc"
