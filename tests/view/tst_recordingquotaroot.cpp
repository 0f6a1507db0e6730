// The recording quota in a root on a shared disk. The pool folder holds the
// operator's root "rec" and his older root "archive" (both 0755), whose
// recordings the group may not delete; where the pool is open to the
// operator's group (02775), a member of that group moves "rec" aside and
// "archive" to its name: before the program starts (a new process knows no
// earlier folder), or between two quota passes, after which the operator
// saves the recording dialog unchanged. Where the root itself is open to the
// group (the levels above it closed), he moves the camera's folder aside and
// another folder of the operator's in the root ("Hall_...", 0755) to its name.
// Where the pool shows 0770 with a group of the operator's own because an
// ACL names the other user with write, the other user (not in that group)
// swaps the roots. No quota pass may delete there: in a root whose way,
// the root itself included, another user can change, nothing is deleted
// (recordings go on) and the operator is told once which level is open, with
// a log line; an unchanged save keeps the folder first reached, so the
// swapped one stays refused. Where nobody else may change the way (a pool
// only the operator may write, a sticky one, a root-owned one open to all
// and sticky as the root itself, a root open only to a group of the
// operator's own) the quota deletes the oldest recordings as always, also
// through the operator's own link. The operator runs the real handler and
// dialog as a uid of its own, the other user swaps as another (this program
// again, in child modes), so the test needs the machine's root; the account
// tables it sees give the operator a group of his own besides the group he
// shares with the other user.
#include "AccountTables.h"
#include "AclKit.h"
#include "OperatorRecordingKit.h"
#include "RecordingHandlerRig.h"
#include "TestLogCapture.h"
#include "TwoUsersKit.h"
#include <DialogTestKit.h>

#include "DialogRecordingFile.h"

#include <QPushButton>
#include <QScopeGuard>

#include <cstdio>
#include <iostream>
#include <string>

using namespace OperatorRecordingKit;
using namespace RecordingRig;
using namespace TwoUsersKit;

namespace {
const QString CameraName = QStringLiteral("Lobby");
const QString CameraIp = QStringLiteral("127.0.0.82");
// Another folder of the operator's in the root, of a camera he had once.
const QString OtherFolder = QStringLiteral("Hall_127.0.0.83");
// A group that has the operator as its only member (his account's group);
// the group of his own uid's number he shares with the other user.
constexpr uint OwnGroup = 43242;
bool accountsAdded = false;

QString cameraFolder()
{
    return CameraName + QLatin1Char('_') + CameraIp;
}

// Child mode of the operator: the camera in a fresh database of its HOME with
// a quota of 1 GB, the root `arguments[0]`. Says "ready", waits for "go",
// opens the handler (its storage check and first quota pass), says
// "waiting", waits for "again"; with `arguments[1]` "save" runs the
// recording dialog and saves it as it opened; then checks the storage and
// runs a quota pass as the storage timer does. Says "events <storage
// events>", "told <the quota message>", "folder <the camera's folder, or
// ->" and every log line of the handler and the quota passes.
int runAsOperator(const QStringList &arguments)
{
    const QString root = arguments.value(0);
    setRootPath(root);
    TestLogCapture log;
    Rig rig;
    const PTZDevice device = rig.addDevice(CameraName, CameraIp);
    rig.storeRow(device.did, 1, 1);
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
    if (!waitFor("waiting", "again"))
        return 2;
    if (arguments.value(1) == QLatin1String("save")) {
        bool saved = false;
        DialogTestKit::whenModal(
            [&saved](QWidget *modal) {
                if (auto *save = modal->findChild<QPushButton *>(QStringLiteral("btnSave"))) {
                    save->click();
                    saved = true;
                }
            },
            "DialogRecordingFile");
        handler->showRecordingFileDialog();
        if (!saved)
            return 4;
        if (!rig.waitForQuotaPasses())
            return 3;
    }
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

class TestRecordingQuotaRoot : public QObject
{
    Q_OBJECT

private slots:
    void quotaDeletesOnlyWhereNobodyElseCanRepointTheRoot_data();
    void quotaDeletesOnlyWhereNobodyElseCanRepointTheRoot();
    void quotaDeletesOnlyInACameraFolderNobodyElseCanRepoint_data();
    void quotaDeletesOnlyInACameraFolderNobodyElseCanRepoint();

private:
    static void addColumns();
    // One row of either table.
    void checkRow();
};

void TestRecordingQuotaRoot::addColumns()
{
    QTest::addColumn<QString>("poolMode"); // of <pool>, octal
    QTest::addColumn<bool>("rootsPool");   // <pool> is root's, not the operator's
    QTest::addColumn<QString>("root");     // "pool": <pool>/rec; "link": the operator's link ~/rec to it;
                                           // "pool itself": <pool>
    QTest::addColumn<QString>("recMode");  // of <pool>/rec, octal
    QTest::addColumn<QString>("ownGroup"); // "pool" or "rec" has the operator's own group, else none
    QTest::addColumn<QString>("acl");      // an entry setfacl adds to <pool>'s ACL ("{other}", "{operator}":
                                           // their uids), else none
    QTest::addColumn<QString>("swap");     // "" none, "before" the start, "between" the passes
    QTest::addColumn<QString>("swapped");  // "root": the archive put at the root's name; "camera": the
                                           // operator's other folder put at the camera folder's name
    QTest::addColumn<bool>("save");        // the dialog saved unchanged before the last pass
    QTest::addColumn<int>("olderLeft");    // of three older recordings of 600 MB (quota 1 GB)
    QTest::addColumn<QString>("events");   // the storage events raised, in order (the refused root is
                                           // said when the dialog opens and again when its save turns
                                           // recording on)
    QTest::addColumn<bool>("refused");     // the root refused at the end (no camera folder)
    QTest::addColumn<QString>("level");    // the open level the operator is told of ("{pool}": <pool>)
}

void TestRecordingQuotaRoot::quotaDeletesOnlyWhereNobodyElseCanRepointTheRoot_data()
{
    addColumns();
    const QString told = QString::number(RecordingFileHandler::EventQuotaNotKept);
    const QString refusedEvent = QString::number(RecordingFileHandler::EventFolderNotUsable);
    const QString openPool =
        QStringLiteral("{pool} may be changed by the members of group %1 (mode 2775)").arg(OperatorUid);
    QTest::newRow("the archive put at the root's name before the start")
        << "2775" << false << "pool"
        << "755"
        << ""
        << ""
        << "before"
        << "root" << false << 3 << told << false << openPool;
    QTest::newRow("the archive put at the root's name between the passes, then an unchanged OK")
        << "2775" << false << "pool"
        << "755"
        << ""
        << ""
        << "between"
        << "root" << true << 3 << QStringList{told, refusedEvent, refusedEvent}.join(QLatin1Char(',')) << true
        << openPool;
    QTest::newRow("the operator's own link to a root in the open pool")
        << "2775" << false << "link"
        << "755"
        << ""
        << ""
        << ""
        << "" << false << 3 << told << false << openPool;
    QTest::newRow("a pool only the operator may write") << "755" << false << "pool"
                                                        << "755"
                                                        << ""
                                                        << ""
                                                        << ""
                                                        << "" << false << 1 << "" << false << "";
    QTest::newRow("the operator's own link to a root in a pool only he may write")
        << "755" << false << "link"
        << "755"
        << ""
        << ""
        << ""
        << "" << false << 1 << "" << false << "";
    QTest::newRow("a sticky pool open to the group") << "3775" << false << "pool"
                                                     << "755"
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "" << false << 1 << "" << false << "";
}

void TestRecordingQuotaRoot::quotaDeletesOnlyWhereNobodyElseCanRepointTheRoot()
{
    checkRow();
}

void TestRecordingQuotaRoot::quotaDeletesOnlyInACameraFolderNobodyElseCanRepoint_data()
{
    addColumns();
    const QString told = QString::number(RecordingFileHandler::EventQuotaNotKept);
    // The root itself open: the camera's folder renamed away, another folder
    // of the operator's put at its name.
    QTest::newRow("the operator's other folder put at the camera folder's name in a root open to the group")
        << "755" << false << "pool"
        << "2775"
        << ""
        << ""
        << "before"
        << "camera" << false << 3 << told << false
        << QStringLiteral("{pool}/rec may be changed by the members of group %1 (mode 2775)")
               .arg(OperatorUid);
    // The pool shows 0770 with a group of the operator's own: the mask of an
    // ACL naming the other user with write.
    QTest::newRow("the archive put at the root's name by a user an ACL on the pool names")
        << "700" << false << "pool"
        << "755"
        << "pool"
        << "u:{other}:rwx"
        << "before"
        << "root" << false << 3 << told << false
        << QStringLiteral("{pool} may be changed by user %1 through its ACL").arg(AttackerUid);
    QTest::newRow("a pool of root's open to all and sticky, the root itself")
        << "1777" << true << "pool itself"
        << "755"
        << ""
        << ""
        << ""
        << "" << false << 1 << "" << false << "";
    // As desktops mount a disk: the folder above it root's, 0750, an ACL
    // letting the operator in.
    QTest::newRow("a root on a disk in a folder of root's an ACL lets the operator into")
        << "750" << true << "pool"
        << "755"
        << ""
        << "u:{operator}:rx"
        << ""
        << "" << false << 1 << "" << false << "";
    QTest::newRow("a root open only to a group of the operator's own")
        << "755" << false << "pool"
        << "2775"
        << "rec"
        << ""
        << ""
        << "" << false << 1 << "" << false << "";
}

void TestRecordingQuotaRoot::quotaDeletesOnlyInACameraFolderNobodyElseCanRepoint()
{
    checkRow();
}

void TestRecordingQuotaRoot::checkRow()
{
    QFETCH(QString, poolMode);
    QFETCH(bool, rootsPool);
    QFETCH(QString, root);
    QFETCH(QString, recMode);
    QFETCH(QString, ownGroup);
    QFETCH(QString, acl);
    QFETCH(QString, swap);
    QFETCH(QString, swapped);
    QFETCH(bool, save);
    QFETCH(int, olderLeft);
    QFETCH(QString, events);
    QFETCH(bool, refused);
    QFETCH(QString, level);
    TWO_USERS_SCENE(scene);
    QVERIFY2(accountsAdded, "the account tables with the operator's own group could not be bound");

    // The pool with the operator's root and his older root; the three older
    // recordings lie in the camera's folder of the archive when it is
    // swapped in, in the operator's other folder when that is, else in the
    // root's. The pool itself as the root holds the camera's folder.
    const QString pool = scene.path(QStringLiteral("pool"));
    QVERIFY(scene.makeFolder(QStringLiteral("pool"), OperatorUid, 0755));
    const bool poolIsRoot = root == QLatin1String("pool itself");
    const QString rootIn = poolIsRoot ? QStringLiteral("pool/") : QStringLiteral("pool/rec/");
    if (!poolIsRoot) {
        QVERIFY(scene.makeFolder(QStringLiteral("pool/rec"), OperatorUid, 0755));
        QVERIFY(scene.makeFolder(QStringLiteral("pool/archive"), OperatorUid, 0755));
    }
    QString olderIn = rootIn + cameraFolder();
    if (swapped == QLatin1String("root")) {
        olderIn = QStringLiteral("pool/archive/") + cameraFolder();
    } else if (swapped == QLatin1String("camera")) {
        QVERIFY(scene.makeFolder(rootIn + cameraFolder(), OperatorUid, 0755));
        olderIn = rootIn + OtherFolder;
    }
    QVERIFY(scene.makeFolder(olderIn, OperatorUid, 0755));
    const QStringList olderNames = makeOlderRecordings(scene.path(olderIn), OperatorUid, OlderBytes);
    QCOMPARE(olderNames.size(), 3);
    // The modes last, so that nothing is closed before what goes in it is made.
    if (!poolIsRoot) {
        QVERIFY(UserNamespaceKit::setOwnerAndMode(pool + QStringLiteral("/rec"), OperatorUid,
                                                  int(recMode.toUInt(nullptr, 8))));
    }
    const uint poolOwner = rootsPool ? 0 : OperatorUid;
    QVERIFY(UserNamespaceKit::setOwnerAndMode(pool, poolOwner, int(poolMode.toUInt(nullptr, 8))));
    if (!ownGroup.isEmpty()) {
        const QString owned = ownGroup == QLatin1String("pool") ? pool : pool + QStringLiteral("/rec");
        QVERIFY(::chown(QFile::encodeName(owned).constData(), OperatorUid, OwnGroup) == 0);
        QVERIFY(::chmod(QFile::encodeName(owned).constData(),
                        (ownGroup == QLatin1String("pool") ? poolMode : recMode).toUInt(nullptr, 8)) == 0);
    }
    if (!acl.isEmpty()) {
        acl.replace(QLatin1String("{other}"), QString::number(AttackerUid))
            .replace(QLatin1String("{operator}"), QString::number(OperatorUid));
        const QString why = AclKit::setAcl({QStringLiteral("-m"), acl, pool});
        if (!AclKit::cannotRun(why, pool).isEmpty())
            QSKIP(qPrintable(AclKit::cannotRun(why, pool)));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // What the mode shows: the entry's rights (the ACL's mask) as the
        // group's, here those of a group of the operator's alone.
        const QString rights = acl.section(QLatin1Char(':'), 2);
        const mode_t shown = (rights.contains(QLatin1Char('r')) ? 040 : 0) |
                             (rights.contains(QLatin1Char('w')) ? 020 : 0) |
                             (rights.contains(QLatin1Char('x')) ? 010 : 0);
        QCOMPARE(TwoUsersKit::Scene::modeOf(pool), mode_t((poolMode.toUInt(nullptr, 8) & ~070u) | shown));
    }
    QString rootPath = poolIsRoot ? pool : pool + QStringLiteral("/rec");
    if (root == QLatin1String("link")) {
        rootPath = scene.home() + QStringLiteral("/rec");
        QVERIFY(QFile::link(pool + QStringLiteral("/rec"), rootPath));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(rootPath, OperatorUid, -1));
    }
    const QString inRoot = pool + QLatin1Char('/') + rootIn.mid(5);
    const QStringList swapOrders =
        swapped == QLatin1String("camera")
            ? QStringList{QStringLiteral("rename"), inRoot + cameraFolder(), inRoot + QStringLiteral("away"),
                          QStringLiteral("rename"), inRoot + OtherFolder,    inRoot + cameraFolder()}
            : QStringList{QStringLiteral("rename"),           pool + QStringLiteral("/rec"),
                          pool + QStringLiteral("/rec.away"), QStringLiteral("rename"),
                          pool + QStringLiteral("/archive"),  pool + QStringLiteral("/rec")};
    if (swap == QLatin1String("before"))
        QVERIFY(scene.plant(swapOrders));

    QProcess operatorRun;
    UserNamespaceKit::start(
        operatorRun,
        UserNamespaceKit::asUser(OperatorUid, false, QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--operator"), rootPath,
                                  save ? QStringLiteral("save") : QStringLiteral("timer")}),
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
    if (swap == QLatin1String("between"))
        QVERIFY(scene.plant(swapOrders));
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

    // The newest of the older recordings always stays; the quota deletes the
    // others only where nobody else can re-point the root.
    QCOMPARE(contentsOf(inRoot + cameraFolder()), listedAs(olderNames.mid(3 - olderLeft), OlderBytes));
    QCOMPARE(logged(QStringLiteral("; remove ")), 3 - olderLeft);
    QCOMPARE(said(QStringLiteral("events ")), events);

    // Told once which level is open, on the screen and in the log, however
    // many passes came.
    level.replace(QLatin1String("{pool}"), pool);
    const bool kept = !events.contains(QString::number(RecordingFileHandler::EventQuotaNotKept));
    if (kept) {
        QCOMPARE(said(QStringLiteral("told ")), QString());
        QCOMPARE(logged(QStringLiteral("the quota is not kept")), 0);
    } else {
        QCOMPARE(
            said(QStringLiteral("told ")),
            QStringLiteral("The recording quota cannot be kept in %1: another user could put another folder "
                           "in its place (%2). Recordings go on there, but none is deleted.")
                .arg(rootPath, level));
        QCOMPARE(
            logged(QStringLiteral("2 RecordingFileHandler::startRecordingFileCheck recording root %1: %2 ; "
                                  "the quota is not kept there, nothing is deleted")
                       .arg(rootPath, level)),
            1);
    }

    // An unchanged save left the swapped folder refused; else the camera's
    // folder is in the folder now at the root's name.
    if (refused) {
        QCOMPARE(said(QStringLiteral("folder ")), QStringLiteral("-"));
        QVERIFY(logged(QStringLiteral(
                           "2 RecordingFileHandler::openRoot recording root %1 is no longer the folder "
                           "first reached there")
                           .arg(rootPath)) > 0);
    } else {
        QCOMPARE(said(QStringLiteral("folder ")), rootPath + QLatin1Char('/') + cameraFolder());
        QCOMPARE(logged(QStringLiteral("RecordingFileHandler::openRoot")), 0);
    }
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
    return testMain<TestRecordingQuotaRoot, QApplication>(argc, argv, runAsOperator);
}

#include "tst_recordingquotaroot.moc"
