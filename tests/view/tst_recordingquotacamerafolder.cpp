// The recording quota and the folder it deletes in, where another user may
// add entries without renaming the operator's: a sticky root of the
// operator's open to all (1777), a sticky pool. Whoever may write a folder
// of the operator's may move it from a folder he may change (here "shared",
// open to the operator's group) to a free name there: to the camera
// folder's name before the program made it, or to the root's name while the
// root is gone. When that folder is sticky he may not remove the
// recordings in it himself (rm says "Operation not permitted"); no quota
// pass may remove them for him: one there deletes nothing (recordings go
// on) and the operator is told once, naming the folder, with a log line. So
// also for such a folder an ACL lets him write (its mode showing a group of
// the operator's own), and for a sticky camera folder the group may write
// in a root only the operator may write, where others may add recordings of
// theirs that a pass would count. A camera folder the program made in a
// sticky root (under the umask 002 of a desktop) is made so that nobody
// else may write it and keeps its quota, in the operator's root as in a pool
// of root's, also beside a camera folder refused there (a second camera's
// folder, which the program makes, in every row); one open to the group in
// a root only the operator may write keeps it as before. The operator runs the
// real handler as a uid of its own, the other user (a member of the
// operator's group) moves folders as another (this program again, in child
// modes), so the test needs the machine's root; the account tables it sees
// give the operator a group of his own besides the one he shares.
#include "AccountTables.h"
#include "AclKit.h"
#include "OperatorRecordingKit.h"
#include "RecordingHandlerRig.h"
#include "TestLogCapture.h"
#include "TwoUsersKit.h"

#include <QScopeGuard>

#include <iostream>
#include <string>

using namespace OperatorRecordingKit;
using namespace RecordingRig;
using namespace TwoUsersKit;

namespace {
const QString CameraName = QStringLiteral("Lobby");
const QString CameraIp = QStringLiteral("127.0.0.82");
// A second camera, whose folder the program makes.
const QString SecondName = QStringLiteral("Gate");
const QString SecondIp = QStringLiteral("127.0.0.84");
// A group that has the operator as its only member (his account's group);
// the group of his own uid's number he shares with the other user.
constexpr uint OwnGroup = 43242;
bool accountsAdded = false;

QString cameraFolder()
{
    return CameraName + QLatin1Char('_') + CameraIp;
}

// Child mode of the operator: the camera and the second one in a fresh
// database of its HOME, each with a quota of 1 GB, the root `arguments[0]`.
// Says "ready", waits for "go", opens the handler (its storage check and
// first quota pass), says "waiting", waits for "again", then checks the
// storage and runs a quota pass as the storage timer does. Says "events
// <storage events>", "told <the quota message>", "folder <the camera's
// folder, or ->" and every log line of the handler and the quota passes.
int runAsOperator(const QStringList &arguments)
{
    setRootPath(arguments.value(0));
    TestLogCapture log;
    Rig rig;
    const PTZDevice device = rig.addDevice(CameraName, CameraIp);
    rig.storeRow(device.did, 1, 1);
    const PTZDevice second = rig.addDevice(SecondName, SecondIp);
    rig.storeRow(second.did, 1, 1);
    const auto waitFor = [](const char *said, const std::string &word) {
        std::cout << said << std::endl;
        std::string line;
        return std::getline(std::cin, line) && line == word;
    };
    if (!waitFor("ready", "go"))
        return 2;
    RecordingFileHandler *handler = rig.openHandler([](const QString &) { return figuresGB(100, 50); });
    if (!rig.waitForQuotaPasses())
        return 3;
    // The second camera's folder as a recording of it begins (a pass makes
    // it too, where the root lets one run).
    handler->getDeviceFolderPath(second.did);
    if (!waitFor("waiting", "again"))
        return 2;
    handler->checkStorage();
    handler->startRecordingFileCheck();
    if (!rig.waitForQuotaPasses())
        return 3;
    QStringList events;
    for (const int event : qAsConst(handler->eventList))
        events << QString::number(event);
    const QString folder = handler->getDeviceFolderPath(device.did);
    std::cout << "events " << qPrintable(events.join(QLatin1Char(','))) << "\n"
              << "told " << qPrintable(handler->quotaNotKeptText()) << "\n"
              << "folder " << qPrintable(folder.isEmpty() ? QStringLiteral("-") : folder) << "\n";
    for (const TestLogCapture::Line &line : log.lines()) {
        if (line.text.contains(QLatin1String("RecordingFileHandler::")) ||
            line.text.contains(QLatin1String("RecordingFileObj::checkAndHandleFile")))
            std::cout << "log " << line.level << ' ' << qPrintable(line.text) << "\n";
    }
    std::cout << std::flush;
    return 0;
}
} // namespace

class TestRecordingQuotaCameraFolder : public QObject
{
    Q_OBJECT

private slots:
    void quotaDeletesOnlyWhereNobodyElseCouldHaveMovedTheFolderIn_data();
    void quotaDeletesOnlyWhereNobodyElseCouldHaveMovedTheFolderIn();
};

void TestRecordingQuotaCameraFolder::quotaDeletesOnlyWhereNobodyElseCouldHaveMovedTheFolderIn_data()
{
    QTest::addColumn<QStringList>("folders"); // "<path> <mode, octal>[ root| own]", made in order: the
                                              // operator's (the group of his uid's number), root's, or
                                              // the operator's with his own group
    QTest::addColumn<QString>("acl");         // "<path> <entry>" setfacl adds ("{other}": the other
                                              // user's uid), else none
    QTest::addColumn<QString>("olderIn");     // the folder of three older recordings of 600 MB (quota
                                              // 1 GB); "" the camera folder the program made, after its
                                              // first pass
    QTest::addColumn<QStringList>("moves");   // what the other user renames before the start, from, to
    QTest::addColumn<QString>("root");        // the recording root
    QTest::addColumn<int>("olderLeft");       // of the three older recordings
    QTest::addColumn<int>("secondLeft");      // of three older recordings put in the second camera's
                                              // folder after the program made it
    QTest::addColumn<QString>("told");        // "" not told; "put": another user could put another
                                              // folder in its place; "add": others may add files there
    QTest::addColumn<QString>("toldOf");      // the folder named ("{s}": the scene)
    QTest::addColumn<QString>("why");         // the reason given
    QTest::addColumn<QString>("cameraMode");  // of the camera folder at the end, octal
    QTest::addColumn<bool>("theirsToRemove"); // the other user may remove the older recordings himself

    const QString hall = QStringLiteral("pool/shared/Hall_127.0.0.83");
    const QString camera = QStringLiteral("pool/rec/") + cameraFolder();
    const QString groupOpen = QStringLiteral("{s}/%1 may be changed by the members of group %2 (mode %3)");
    const QString inSticky = QStringLiteral(", in {s}/%1, which others may add to");

    QTest::newRow("the operator's sticky folder open to the group, moved to the camera folder's name in his "
                  "sticky root")
        << QStringList{"pool 755", "pool/rec 1777", "pool/shared 2775", hall + " 3775"} << QString() << hall
        << QStringList{hall, camera} << "pool/rec" << 3 << 1 << "put"
        << "{s}/" + camera << groupOpen.arg(camera).arg(OperatorUid).arg("3775") + inSticky.arg("pool/rec")
        << "3775" << false;
    QTest::newRow("a sticky folder of the operator's an ACL lets the other user write, moved by him to the "
                  "camera folder's name in the operator's sticky root")
        << QStringList{"pool 755", "pool/rec 1777", "pool/shared 2775", hall + " 1755 own"}
        << hall + " u:{other}:rwx" << hall << QStringList{hall, camera} << "pool/rec" << 3 << 1 << "put"
        << "{s}/" + camera
        << QStringLiteral("{s}/%1 may be changed by user %2 through its ACL").arg(camera).arg(AttackerUid) +
               inSticky.arg("pool/rec")
        << "1775" << false;
    QTest::newRow("the operator's sticky folder open to the group, moved to the root's name in his sticky "
                  "pool")
        << QStringList{"pool 1777", "pool/shared 2775", "pool/shared/archive 3775",
                       "pool/shared/archive/" + cameraFolder() + " 755"}
        << QString() << "pool/shared/archive/" + cameraFolder()
        << QStringList{"pool/shared/archive", "pool/rec"} << "pool/rec" << 3 << 3 << "put"
        << "{s}/pool/rec" << groupOpen.arg("pool/rec").arg(OperatorUid).arg("3775") + inSticky.arg("pool")
        << "755" << false;
    QTest::newRow("a sticky camera folder open to the group in a root only the operator may write")
        << QStringList{"pool 755", "pool/rec 755", camera + " 3775"} << QString() << camera << QStringList{}
        << "pool/rec" << 3 << 1 << "add"
        << "{s}/" + camera << groupOpen.arg(camera).arg(OperatorUid).arg("3775") << "3775" << false;
    QTest::newRow("a camera folder the program made in the operator's sticky root")
        << QStringList{"pool 755", "pool/rec 1777"} << QString() << QString() << QStringList{} << "pool/rec"
        << 1 << 1 << QString() << QString() << QString() << "755" << false;
    QTest::newRow("a camera folder the program made in a pool of root's open to all and sticky, the root "
                  "itself")
        << QStringList{"pool 1777 root"} << QString() << QString() << QStringList{} << "pool" << 1 << 1
        << QString() << QString() << QString() << "755" << false;
    QTest::newRow("a camera folder open to the group in a root only the operator may write")
        << QStringList{"pool 755", "pool/rec 755", camera + " 775"} << QString() << camera << QStringList{}
        << "pool/rec" << 1 << 1 << QString() << QString() << QString() << "775" << true;
}

void TestRecordingQuotaCameraFolder::quotaDeletesOnlyWhereNobodyElseCouldHaveMovedTheFolderIn()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, acl);
    QFETCH(QString, olderIn);
    QFETCH(QStringList, moves);
    QFETCH(QString, root);
    QFETCH(int, olderLeft);
    QFETCH(int, secondLeft);
    QFETCH(QString, told);
    QFETCH(QString, toldOf);
    QFETCH(QString, why);
    QFETCH(QString, cameraMode);
    QFETCH(bool, theirsToRemove);
    TWO_USERS_SCENE(scene);
    QVERIFY2(accountsAdded, "the account tables with the operator's own group could not be bound");
    const QString base = QFileInfo(scene.home()).path() + QLatin1Char('/');
    const auto placed = [&base](QString text) {
        return text.replace(QLatin1String("{s}/"), base)
            .replace(QLatin1String("{other}"), QString::number(AttackerUid));
    };

    for (const QString &folder : qAsConst(folders)) {
        const QStringList parts = folder.split(QLatin1Char(' '));
        const mode_t mode = parts.at(1).toUInt(nullptr, 8);
        const QString owner = parts.value(2);
        QVERIFY(scene.makeFolder(parts.at(0), owner == QLatin1String("root") ? 0 : OperatorUid, mode));
        if (owner == QLatin1String("own")) {
            const QByteArray native = QFile::encodeName(scene.path(parts.at(0)));
            QVERIFY(::chown(native.constData(), OperatorUid, OwnGroup) == 0);
            QVERIFY(::chmod(native.constData(), mode) == 0);
        }
    }
    if (!acl.isEmpty()) {
        const QString path = scene.path(acl.section(QLatin1Char(' '), 0, 0));
        const QString why =
            AclKit::setAcl({QStringLiteral("-m"), placed(acl.section(QLatin1Char(' '), 1)), path});
        if (!AclKit::cannotRun(why, path).isEmpty())
            QSKIP(qPrintable(AclKit::cannotRun(why, path)));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    QStringList olderNames;
    if (!olderIn.isEmpty()) {
        olderNames = makeOlderRecordings(scene.path(olderIn), OperatorUid, OlderBytes);
        QCOMPARE(olderNames.size(), 3);
    }
    QStringList orders;
    for (int i = 0; i + 1 < moves.size(); i += 2)
        orders << QStringLiteral("rename") << scene.path(moves.at(i)) << scene.path(moves.at(i + 1));
    if (!orders.isEmpty())
        QVERIFY2(scene.plant(orders), "the other user could not move the folder");

    const QString rootPath = scene.path(root);
    const QString cameraPath = rootPath + QLatin1Char('/') + cameraFolder();
    // Whether the other user may remove the operator's oldest recording
    // himself, where it lies now.
    if (!olderIn.isEmpty()) {
        const QString oldest = cameraPath + QLatin1Char('/') + olderNames.first();
        const QStringList said = UserNamespaceKit::runToEnd(
            UserNamespaceKit::asGroupMember(AttackerUid, OperatorUid, QStringLiteral("rm"),
                                            {QStringLiteral("-f"), oldest}),
            scene.environment());
        QCOMPARE(said.value(0) != QLatin1String("(failed)"), theirsToRemove);
        if (theirsToRemove)
            QVERIFY(makeOlderRecordings(cameraPath, OperatorUid, OlderBytes) == olderNames);
        QVERIFY(QFileInfo::exists(oldest));
    }

    QProcess operatorRun;
    UserNamespaceKit::start(operatorRun,
                            UserNamespaceKit::asUser(OperatorUid, false,
                                                     QCoreApplication::applicationFilePath(),
                                                     {QStringLiteral("--operator"), rootPath}),
                            scene.environment());
    QVERIFY(operatorRun.waitForStarted(10000));
    QStringList seen;
    const auto explain = qScopeGuard([&seen] {
        if (QTest::currentTestFailed()) {
            for (const QString &line : qAsConst(seen))
                qInfo("operator: %s", qPrintable(line));
        }
    });
    QVERIFY(!UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("ready"), &seen).isEmpty());
    operatorRun.write("go\n");
    QVERIFY(!UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("waiting"), &seen).isEmpty());
    if (olderIn.isEmpty()) {
        // The camera folder the program made holds the older recordings now.
        QVERIFY2(QFileInfo(cameraPath).isDir(), qPrintable(cameraPath));
        olderNames = makeOlderRecordings(cameraPath, OperatorUid, OlderBytes);
        QCOMPARE(olderNames.size(), 3);
    }
    const QString secondPath = rootPath + QLatin1Char('/') + SecondName + QLatin1Char('_') + SecondIp;
    QVERIFY2(QFileInfo(secondPath).isDir(), qPrintable(secondPath));
    const QStringList secondNames = makeOlderRecordings(secondPath, OperatorUid, OlderBytes);
    QCOMPARE(secondNames.size(), 3);
    operatorRun.write("again\n");
    QVERIFY(operatorRun.waitForFinished(40000));
    QCOMPARE(operatorRun.exitStatus(), QProcess::NormalExit);
    seen << QString::fromLocal8Bit(operatorRun.readAllStandardOutput())
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(operatorRun.exitCode(), 0);
    const auto said = [&seen](const QString &prefix) {
        for (const QString &line : qAsConst(seen)) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    };
    const auto logged = [&seen](const QString &part) {
        return int(std::count_if(seen.cbegin(), seen.cend(), [&part](const QString &line) {
            return line.startsWith(QLatin1String("log ")) && line.contains(part);
        }));
    };

    // The newest of the older recordings always stays; the others go only
    // where nobody else could have moved the folder in.
    QCOMPARE(contentsOf(cameraPath), listedAs(olderNames.mid(3 - olderLeft), OlderBytes));
    QCOMPARE(contentsOf(secondPath), listedAs(secondNames.mid(3 - secondLeft), OlderBytes));
    QCOMPARE(logged(QStringLiteral("; remove ")), 6 - olderLeft - secondLeft);
    QCOMPARE(said(QStringLiteral("folder ")), cameraPath);
    if (!cameraMode.isEmpty())
        QCOMPARE(QString::number(Scene::modeOf(cameraPath), 8), cameraMode);

    // Told once, on the screen and in the log, however many passes came.
    if (told.isEmpty()) {
        QCOMPARE(said(QStringLiteral("events ")), QString());
        QCOMPARE(said(QStringLiteral("told ")), QString());
        QCOMPARE(logged(QStringLiteral("the quota is not kept")), 0);
        return;
    }
    QCOMPARE(said(QStringLiteral("events ")), QString::number(RecordingFileHandler::EventQuotaNotKept));
    const QString folder = placed(toldOf);
    const QString reason = placed(why);
    const QString text =
        told == QLatin1String("add")
            ? QStringLiteral("The recording quota cannot be kept in %1: other users may add files there that "
                             "it would count (%2). Recordings go on there, but none is deleted.")
            : QStringLiteral(
                  "The recording quota cannot be kept in %1: another user could put another folder "
                  "in its place (%2). Recordings go on there, but none is deleted.");
    QCOMPARE(said(QStringLiteral("told ")), text.arg(folder, reason));
    QCOMPARE(
        logged(
            QStringLiteral("2 RecordingFileHandler::startRecordingFileCheck %1 %2: %3 ; the quota is not "
                           "kept there, nothing is deleted")
                .arg(folder == rootPath ? QStringLiteral("recording root") : QStringLiteral("camera folder"),
                     folder, reason)),
        1);
    QCOMPARE(logged(QStringLiteral("the quota is not kept")), 1);
}

int main(int argc, char **argv)
{
    // The operator's account, its group his alone, and the other user's; the
    // group of the operator's uid's number has both (the child modes see the
    // tables bound here).
    if (!isPlantMode(argc, argv) && !(argc >= 2 && qstrcmp(argv[1], "--operator") == 0) &&
        UserNamespaceKit::isMachineRoot()) {
        const QByteArray operatorName = "braxel-operator";
        const QByteArray otherName = "braxel-other";
        accountsAdded = AccountTables::add(
            operatorName + ":x:" + QByteArray::number(OperatorUid) + ':' + QByteArray::number(OwnGroup) +
                "::/nonexistent:/usr/sbin/nologin\n" + otherName + ":x:" + QByteArray::number(AttackerUid) +
                ':' + QByteArray::number(AttackerUid) + "::/nonexistent:/usr/sbin/nologin\n",
            "braxel-desk:x:" + QByteArray::number(OperatorUid) + ':' + operatorName + ',' + otherName +
                "\nbraxel-own:x:" + QByteArray::number(OwnGroup) +
                ":\nbraxel-other:x:" + QByteArray::number(AttackerUid) + ":\n");
    }
    return testMain<TestRecordingQuotaCameraFolder>(argc, argv, runAsOperator);
}

#include "tst_recordingquotacamerafolder.moc"
