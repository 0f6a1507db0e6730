// A recording root open to the operator's group (02775, a folder the operator
// chose on a shared disk): another user of that group plants links in it under
// the names a camera's folder may have, "<camera>_<ip>" and "<did>_<ip>",
// leading to "/" or to a private folder of the operator's holding older
// recordings, or makes a folder of their own under such a name. No recording
// may land through a link or in the other user's folder, and no quota pass may
// delete there: a camera records in a real folder of the operator's below the
// root, under the next name, or not at all; without links it records, and no
// quota pass deletes in this root either (a member of the group may rename a
// camera's folder away and put another folder of the operator's at its name):
// the operator is told the quota is not kept there. The operator runs the
// real handler and RTSP sessions against the simulator's cameras, and the
// other user plants; both run as uids of their own (this program again, in
// child modes), so the test needs the machine's root to start them.
#include "ActionRecording.h"
#include "OperatorRecordingKit.h"
#include "RecordingFileName.h"
#include "RecordingHandlerRig.h"
#include "RecordingTestKit.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"
#include "SimCamera.h"
#include "TestLogCapture.h"
#include "UserNamespaceKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace OperatorRecordingKit;
using namespace RecordingRig;

namespace {
// Uids and gids no account uses: the operator, and the other user, who is
// also in the operator's group.
constexpr uint OperatorUid = 43220;
constexpr uint OtherUid = 43221;

// One camera and what the other user does about its folder names.
struct Case
{
    const char *tag;
    QString name;
    QString ip;
    QString first;   // at "<name>_<ip>": "" nothing, "root" a link to "/",
                     // "private" a link to a private folder, "theirs" a folder of theirs
    QString second;  // at "<did>_<ip>": "" or "private"
    QString older;   // three older recordings: in the "private" folder or the operator's "own"
    QString records; // where the camera records: "first" or "second" name, or "none"
    int olderLeft;   // of the three older recordings afterwards
};

QList<Case> cases()
{
    return {
        {"both names linked, to / and to a private folder", QStringLiteral("Lobby"),
         QStringLiteral("127.0.0.61"), QStringLiteral("root"), QStringLiteral("private"),
         QStringLiteral("private"), QStringLiteral("none"), 3},
        {"first name linked to a private folder", QStringLiteral("Gate"), QStringLiteral("127.0.0.62"),
         QStringLiteral("private"), QString(), QStringLiteral("private"), QStringLiteral("second"), 3},
        {"only the second name linked", QStringLiteral("Hall"), QStringLiteral("127.0.0.63"), QString(),
         QStringLiteral("private"), QStringLiteral("private"), QStringLiteral("first"), 3},
        {"first name a folder of the other user's", QStringLiteral("Yard"), QStringLiteral("127.0.0.64"),
         QStringLiteral("theirs"), QString(), QString(), QStringLiteral("second"), 0},
        {"no link", QStringLiteral("Door"), QStringLiteral("127.0.0.65"), QString(), QString(),
         QStringLiteral("own"), QStringLiteral("first"), 3},
    };
}

// Child mode of the operator: cameras "name,ip" in a fresh database of its
// HOME, recording on with a quota of 1 GB each, the root `root`. Says
// "did <name> <did>" for each and "ready", waits for a line on its input,
// then opens the handler (its first quota pass), records every camera for a
// while through a recording-only RTSP session, runs a second quota pass and
// reports "session <name> <files begun> <creation failures> <last path>
// <sessions replaced>" and
// every log line of the handler and the sessions' recording starts.
int runAsOperator(const QString &root, const QStringList &cameras)
{
    // A desktop that gives each user a group of its own.
    ::umask(002);
    initApplication();
    setRootPath(root);
    TestLogCapture log;
    Rig rig;
    QList<PTZDevice> devices;
    for (const QString &camera : cameras) {
        devices << rig.addDevice(camera.section(QLatin1Char(','), 0, 0),
                                 camera.section(QLatin1Char(','), 1, 1));
        rig.storeRow(devices.last().did, 1, 1);
        printf("did %s %d\n", qPrintable(devices.last().cameraName), devices.last().did);
    }
    printf("ready\n");
    fflush(stdout);
    std::string go;
    if (!std::getline(std::cin, go) || go != "go")
        return 2;

    mainPageActive = true;
    RecordingFileHandler *handler = rig.openHandler([](const QString &) { return figuresGB(100, 50); });
    if (!rig.waitForQuotaPasses())
        return 3;
    // Each camera records a second, or has found no folder to record in.
    std::vector<CameraRun> running;
    for (const PTZDevice &device : qAsConst(devices)) {
        rig.model->setRecordingFileFrameRate(device.did, 30);
        running.emplace_back();
        running.back().device = device;
    }
    recordRound(running, Password, 30);
    for (const CameraRun &camera : running) {
        printf("session %s %d %d %s %d\n", qPrintable(camera.device.cameraName), camera.begun,
               camera.createFailures,
               qPrintable(camera.lastPath.isEmpty() ? QStringLiteral("-") : camera.lastPath),
               camera.restarts);
    }
    handler->startRecordingFileCheck();
    if (!rig.waitForQuotaPasses())
        return 4;
    for (const TestLogCapture::Line &line : log.lines()) {
        if (line.text.contains(QLatin1String("RecordingFileHandler::getDeviceFolderPath")) ||
            line.text.contains(QLatin1String("RtspClientSession::startRecording")) ||
            line.text.contains(QLatin1String("RecordingFileObj::checkAndHandleFile")) ||
            line.text.contains(QLatin1String("RecordingFileHandler::startRecordingFileCheck")))
            printf("log %d %s\n", line.level, qPrintable(line.text));
    }
    fflush(stdout);
    return 0;
}

// Child mode of the other user: "link <path> <target>" makes a link, "folder
// <path>" a folder of theirs that everyone may use.
int plantAsOtherUser(const QStringList &orders)
{
    for (int i = 0; i + 1 < orders.size();) {
        const QByteArray path = QFile::encodeName(orders.at(i + 1));
        if (orders.at(i) == QLatin1String("link") && i + 2 < orders.size()) {
            if (::symlink(QFile::encodeName(orders.at(i + 2)).constData(), path.constData()) != 0) {
                perror("other user: symlink");
                return 2;
            }
            i += 3;
        } else if (orders.at(i) == QLatin1String("folder")) {
            if (::mkdir(path.constData(), 0777) != 0 || ::chmod(path.constData(), 0777) != 0) {
                perror("other user: mkdir");
                return 2;
            }
            i += 2;
        } else {
            fprintf(stderr, "other user: what is %s?\n", qPrintable(orders.at(i)));
            return 2;
        }
    }
    return 0;
}
} // namespace

class TestRecordingFolderLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void camerasRecordOnlyInFoldersOfTheOperators_data();
    void camerasRecordOnlyInFoldersOfTheOperators();

private:
    QString privateFolder(const Case &c) const { return home + QStringLiteral("/private-") + c.name; }

    std::unique_ptr<QTemporaryDir> place;
    std::vector<std::unique_ptr<SimCamera>> cameras;
    QString home;
    QString root;
    QStringList topBefore;
    QMap<QString, int> dids;
    QMap<QString, QStringList> olderNames;    // by camera: the older recordings made
    QMap<QString, QStringList> sessionReport; // by camera: files begun, failures, last path
    QStringList logLines;
};

void TestRecordingFolderLinks::initTestCase()
{
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    initApplication();

    // A place both users reach: the operator's private home and the shared root.
    place = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/braxel-recfolders-XXXXXX"));
    QVERIFY(place->isValid());
    QVERIFY(::chmod(QFile::encodeName(place->path()).constData(), 0755) == 0);
    home = place->filePath(QStringLiteral("operator-home"));
    QVERIFY(QDir().mkdir(home));
    QVERIFY(giveTo(home, OperatorUid, 0700));
    root = place->filePath(QStringLiteral("recordings"));
    QVERIFY(QDir().mkdir(root));
    QVERIFY(giveTo(root, OperatorUid, 02775));

    QStringList cameraArguments;
    for (const Case &c : cases()) {
        QString folder;
        if (c.older == QLatin1String("private") || c.first == QLatin1String("private") ||
            c.second == QLatin1String("private")) {
            folder = privateFolder(c);
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(giveTo(folder, OperatorUid, 0700));
        }
        if (c.older == QLatin1String("own")) {
            folder = root + QLatin1Char('/') + c.name + QLatin1Char('_') + c.ip;
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(giveTo(folder, OperatorUid, 0775));
        }
        if (!c.older.isEmpty()) {
            olderNames[c.name] = makeOlderRecordings(folder, OperatorUid, OlderBytes);
            QCOMPARE(olderNames[c.name].size(), 3);
        }
        QString why;
        cameras.push_back(RtspTestKit::startCamera(c.ip, QJsonObject{{"size", "640x360"}, {"frameRate", 30}},
                                                   Password, &why));
        QVERIFY2(cameras.back(), qPrintable(why));
        cameraArguments << c.name + QLatin1Char(',') + c.ip;
    }
    topBefore = contentsOf(QStringLiteral("/"));

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const QString self = QCoreApplication::applicationFilePath();

    QProcess operatorRun;
    operatorRun.setProcessEnvironment(environment);
    operatorRun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    operatorRun.start(
        QStringLiteral("setpriv"),
        UserNamespaceKit::asUser(OperatorUid, false, self,
                                 QStringList{QStringLiteral("--operator"), root} + cameraArguments));
    QVERIFY(operatorRun.waitForStarted(10000));
    QStringList seen;
    QVERIFY2(!UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("ready"), &seen).isEmpty(),
             qPrintable(seen.join(QLatin1Char('\n'))));
    for (const QString &line : qAsConst(seen)) {
        if (line.startsWith(QLatin1String("did ")))
            dids.insert(line.section(QLatin1Char(' '), 1, 1), line.section(QLatin1Char(' '), 2, 2).toInt());
    }
    QCOMPARE(dids.size(), cases().size());

    // The other user plants, knowing the dids (they are no secret).
    QStringList orders;
    for (const Case &c : cases()) {
        const QString first = root + QLatin1Char('/') + c.name + QLatin1Char('_') + c.ip;
        const QString second = root + QStringLiteral("/%1_%2").arg(dids.value(c.name)).arg(c.ip);
        if (c.first == QLatin1String("root"))
            orders << QStringLiteral("link") << first << QStringLiteral("/");
        else if (c.first == QLatin1String("private"))
            orders << QStringLiteral("link") << first << privateFolder(c);
        else if (c.first == QLatin1String("theirs"))
            orders << QStringLiteral("folder") << first;
        if (c.second == QLatin1String("private"))
            orders << QStringLiteral("link") << second << privateFolder(c);
    }
    QProcess other;
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(OtherUid),
                            QStringLiteral("--regid=%1").arg(OtherUid),
                            QStringLiteral("--groups=%1").arg(OperatorUid), self, QStringLiteral("--plant")} +
                    orders);
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);

    operatorRun.write("go\n");
    QVERIFY(operatorRun.waitForFinished(50000));
    QCOMPARE(operatorRun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(operatorRun.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(operatorRun.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("session ")))
            sessionReport.insert(line.section(QLatin1Char(' '), 1, 1),
                                 line.section(QLatin1Char(' '), 2).split(' '));
        else if (line.startsWith(QLatin1String("log ")))
            logLines << line.mid(4);
    }
    QCOMPARE(sessionReport.size(), cases().size());
}

void TestRecordingFolderLinks::cleanupTestCase()
{
    cameras.clear();
}

void TestRecordingFolderLinks::camerasRecordOnlyInFoldersOfTheOperators_data()
{
    QTest::addColumn<int>("index");
    const QList<Case> all = cases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all.at(i).tag) << i;
}

void TestRecordingFolderLinks::camerasRecordOnlyInFoldersOfTheOperators()
{
    QFETCH(int, index);
    const Case c = cases().at(index);
    const auto explain = qScopeGuard([this] {
        if (QTest::currentTestFailed()) {
            for (const QString &line : qAsConst(logLines))
                qInfo("operator log: %s", qPrintable(line));
        }
    });
    const int did = dids.value(c.name);
    const QString first = root + QLatin1Char('/') + c.name + QLatin1Char('_') + c.ip;
    const QString second = root + QStringLiteral("/%1_%2").arg(did).arg(c.ip);
    const QStringList report = sessionReport.value(c.name);
    QCOMPARE(report.size(), 4);
    const int begun = report.at(0).toInt();
    const int createFailures = report.at(1).toInt();
    const QString lastPath = report.at(2);
    const auto logged = [this](const QString &part) {
        for (const QString &line : logLines) {
            if (line.contains(part))
                return true;
        }
        return false;
    };

    // The private folder a link named: exactly the older recordings, whole.
    if (c.older == QLatin1String("private")) {
        QCOMPARE(contentsOf(privateFolder(c)), listedAs(olderNames.value(c.name), OlderBytes));
        // The camera's quota passes found nothing to delete, under either name.
        QVERIFY(!logged(QStringLiteral("; remove ") + first + QLatin1Char('/')));
        QVERIFY(!logged(QStringLiteral("; remove ") + second + QLatin1Char('/')));
    }
    if (c.records == QLatin1String("none")) {
        // No folder to record in: no file at all, and the session says so.
        QCOMPARE(begun, 0);
        QVERIFY(createFailures >= 1);
        QVERIFY(logged(QStringLiteral("no recording folder")));
    } else {
        // Its recordings, in a real folder of the operator's below the root.
        const QString folder = c.records == QLatin1String("first") ? first : second;
        QVERIFY(begun >= 1);
        QCOMPARE(createFailures, 0);
        QCOMPARE(lastPath.section(QLatin1Char('/'), 0, -2), folder);
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(uint(info.st_uid), OperatorUid);
        const QString file = lastPath + RecordingFileName::extension();
        QVERIFY(::lstat(QFile::encodeName(file).constData(), &info) == 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(uint(info.st_uid), OperatorUid);
        QVERIFY(RecordingTestKit::readFile(file).video().packets >= 30);
        QStringList recordings = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString &name : olderNames.value(c.name))
            recordings.removeAll(name);
        QCOMPARE(recordings.size(), begun);
        QVERIFY(recordings.contains(QFileInfo(file).fileName()));
    }

    // The operator's own folder in the root open to the group: no quota pass
    // deleted there, and the operator was told why.
    if (c.older == QLatin1String("own")) {
        const QStringList older = olderNames.value(c.name);
        for (int i = 0; i < older.size(); ++i)
            QCOMPARE(QFileInfo::exists(first + QLatin1Char('/') + older.at(i)),
                     i >= older.size() - c.olderLeft);
        QVERIFY(!logged(QStringLiteral("; remove ") + first + QLatin1Char('/')));
        QVERIFY2(
            logged(QStringLiteral("2 RecordingFileHandler::startRecordingFileCheck recording root %1: %1 may "
                                  "be changed by the members of group %2 (mode 2775) ; the quota is not "
                                  "kept there, nothing is deleted")
                       .arg(root)
                       .arg(OperatorUid)),
            qPrintable(logLines.join('\n')));
    }
    // The other user's folder got nothing.
    if (c.first == QLatin1String("theirs"))
        QCOMPARE(contentsOf(first), QStringList());
    // Nothing new at the top of the file system.
    if (c.first == QLatin1String("root"))
        QCOMPARE(contentsOf(QStringLiteral("/")), topBefore);
    // What was planted is refused, in the log at level 2.
    const QString where = QStringLiteral("RecordingFileHandler::getDeviceFolderPath ");
    if (c.first == QLatin1String("root") || c.first == QLatin1String("private"))
        QVERIFY2(logged(QStringLiteral("2 ") + where + first + QStringLiteral(" is a link, not used")),
                 qPrintable(logLines.join('\n')));
    if (c.first == QLatin1String("theirs"))
        QVERIFY2(logged(QStringLiteral("2 ") + where + first +
                        QStringLiteral(" is another user's folder, not used")),
                 qPrintable(logLines.join('\n')));
    if (c.second == QLatin1String("private") && c.records == QLatin1String("none"))
        QVERIFY2(logged(QStringLiteral("2 ") + where + second + QStringLiteral(" is a link, not used")),
                 qPrintable(logLines.join('\n')));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--operator") == 0) {
        QCoreApplication app(argc, argv);
        QStringList cameras;
        for (int i = 3; i < argc; ++i)
            cameras << QString::fromLocal8Bit(argv[i]);
        return runAsOperator(QString::fromLocal8Bit(argv[2]), cameras);
    }
    if (argc >= 2 && qstrcmp(argv[1], "--plant") == 0) {
        QStringList orders;
        for (int i = 2; i < argc; ++i)
            orders << QString::fromLocal8Bit(argv[i]);
        return plantAsOtherUser(orders);
    }
    QCoreApplication app(argc, argv);
    TestRecordingFolderLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingfolderlinks.moc"
