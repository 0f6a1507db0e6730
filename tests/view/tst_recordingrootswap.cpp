// The recording root "<pool>/rec" the operator chose on a shared disk, its
// pool folder open to the operator's group (02775): another user of that
// group renames the root away and puts something else at its name, before
// the program starts or after it has recorded there: a link to the
// operator's private picture folder holding a camera folder with older
// recordings, a folder of their own, or another folder of the operator's
// from the pool holding older recordings of the same camera. Afterwards no
// recording lands there and no quota pass deletes there: the root is
// refused with a log line and the storage event, and the camera records
// nowhere. In a root on the pool, whose folder the group may change, no quota
// pass deletes at all: recordings go on there, and the operator is told once
// that the quota is not kept. A root that is the program's own folder,
// reached through the operator's own link, gets private files (0600) in a
// private camera folder (0700); one on the pool, the umask's. The operator runs the real handler
// and an RTSP session against the simulator's camera, the other user swaps;
// both run as uids of their own (this program again, in child modes), so the
// test needs the machine's root to start them.
#include "FileModes.h"
#include "OperatorRecordingKit.h"
#include "RecordingFileName.h"
#include "RecordingHandlerRig.h"
#include "RecordingTestKit.h"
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
constexpr uint OperatorUid = 43240;
constexpr uint OtherUid = 43241;
const QString CameraName = QStringLiteral("Lobby");
const QString CameraIp = QStringLiteral("127.0.0.81");

// The camera's folder name in whatever folder is the root.
QString cameraFolder()
{
    return CameraName + QLatin1Char('_') + CameraIp;
}

// Child mode of the operator: the camera in a fresh database of its HOME,
// recording on with a quota of 1 GB, the root `root`. Says "ready", waits for
// "go", opens the handler (its storage check and first quota pass) and
// records a while through a recording-only session, says "round <files
// begun> <creation failures>", waits for "again", checks the storage and
// runs a quota pass as the storage timer does, records again and says the
// same, then "events <storage events>" and every log line of the handler,
// the quota pass and the session's recording starts.
int runAsOperator(const QString &root)
{
    // A desktop that gives each user a group of its own.
    ::umask(002);
    initApplication();
    setRootPath(root);
    TestLogCapture log;
    Rig rig;
    const PTZDevice device = rig.addDevice(CameraName, CameraIp);
    rig.storeRow(device.did, 1, 1);
    // Says `said`, then waits for `word` on the input.
    const auto waitFor = [](const char *said, const std::string &word) {
        printf("%s\n", said);
        fflush(stdout);
        std::string line;
        return std::getline(std::cin, line) && line == word;
    };
    if (!waitFor("ready", "go"))
        return 2;

    mainPageActive = true;
    RecordingFileHandler *handler = rig.openHandler([](const QString &) { return figuresGB(100, 50); });
    if (!rig.waitForQuotaPasses())
        return 3;
    const auto round = [&rig, &device] {
        rig.model->setRecordingFileFrameRate(device.did, 30);
        std::vector<CameraRun> cameras(1);
        cameras.front().device = device;
        recordRound(cameras, Password, 10);
        printf("round %d %d\n", cameras.front().begun, cameras.front().createFailures);
    };
    round();
    if (!waitFor("waiting", "again"))
        return 2;
    // As the storage timer does.
    handler->checkStorage();
    handler->startRecordingFileCheck();
    if (!rig.waitForQuotaPasses())
        return 4;
    round();
    QStringList events;
    for (const int event : qAsConst(handler->eventList))
        events << QString::number(event);
    printf("events %s\n", qPrintable(events.join(QLatin1Char(','))));
    for (const TestLogCapture::Line &line : log.lines()) {
        if (line.text.contains(QLatin1String("RecordingFileHandler::")) ||
            line.text.contains(QLatin1String("RtspClientSession::startRecording")) ||
            line.text.contains(QLatin1String("RecordingFileObj::checkAndHandleFile")))
            printf("log %d %s\n", line.level, qPrintable(line.text));
    }
    fflush(stdout);
    return 0;
}

// Child mode of the other user: the root `<pool>/rec` renamed to
// `<pool>/rec.away`, and in its place a link to `target` ("link"), a folder
// of theirs that everyone may use ("theirs"), or the folder `<pool>/archive`
// ("archive").
int swapAsOtherUser(const QString &kind, const QString &pool, const QString &target)
{
    const QByteArray root = QFile::encodeName(pool + QStringLiteral("/rec"));
    if (::rename(root.constData(), QFile::encodeName(pool + QStringLiteral("/rec.away")).constData()) != 0) {
        perror("other user: rename the root away");
        return 2;
    }
    int done = -1;
    if (kind == QLatin1String("link"))
        done = ::symlink(QFile::encodeName(target).constData(), root.constData());
    else if (kind == QLatin1String("theirs"))
        done = ::mkdir(root.constData(), 0777) == 0 ? ::chmod(root.constData(), 0777) : -1;
    else if (kind == QLatin1String("archive"))
        done = ::rename(QFile::encodeName(pool + QStringLiteral("/archive")).constData(), root.constData());
    if (done != 0) {
        perror("other user: put something at the root's name");
        return 2;
    }
    return 0;
}
} // namespace

class TestRecordingRootSwap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void swappedRootTakesNoRecording_data();
    void swappedRootTakesNoRecording();

private:
    std::unique_ptr<SimCamera> camera;
};

void TestRecordingRootSwap::initTestCase()
{
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    initApplication();
    QString why;
    camera = RtspTestKit::startCamera(CameraIp, QJsonObject{{"size", "640x360"}, {"frameRate", 30}}, Password,
                                      &why);
    QVERIFY2(camera, qPrintable(why));
}

void TestRecordingRootSwap::cleanupTestCase()
{
    camera.reset();
}

void TestRecordingRootSwap::swappedRootTakesNoRecording_data()
{
    QTest::addColumn<QString>("root");     // "pool": <pool>/rec; "own link": the operator's link to
                                           // Documents/Braxel/Vantiro/Picture in its home
    QTest::addColumn<QString>("swap");     // "", "link", "theirs" or "archive" (swapAsOtherUser)
    QTest::addColumn<bool>("beforeStart"); // the swap before the program starts, else between the rounds
    QTest::addColumn<QString>("older");    // where three older recordings of the camera lie:
                                           // "private" (the picture folder's camera folder, 0700) or
                                           // "archive" (<pool>/archive's camera folder)
    QTest::addColumn<int>("firstRound");   // whether each round records: 1 yes, 0 no
    QTest::addColumn<int>("secondRound");
    QTest::addColumn<QString>("refusal");  // the log line's reason, "" for none
    QTest::addColumn<QString>("events");   // the storage events raised, in order
    QTest::addColumn<QString>("fileMode"); // of the recordings made, and of their camera folder
    QTest::addColumn<QString>("folderMode");
    const QString link = QStringLiteral("leads through a link another user could have put there");
    const QString another = QStringLiteral("is no longer the folder first reached there");
    // Below a folder of ours another user's folder is never taken.
    const QString theirs = QStringLiteral("leads through a folder of another user's");
    const QString umaskFile = QStringLiteral("664");
    // A camera folder in the pool takes its set-group-id bit.
    const QString umaskFolder = QStringLiteral("2775");
    // A root on the pool: the quota not kept (told when the first pass would
    // run), then refused.
    const QString notKept = QString::number(RecordingFileHandler::EventQuotaNotKept);
    const QString notUsable = QString::number(RecordingFileHandler::EventFolderNotUsable);
    const QString notKeptThenRefused = notKept + QLatin1Char(',') + notUsable;
    QTest::newRow("a link to the private picture folder, before the start")
        << "pool"
        << "link" << true << "private" << 0 << 0 << link << notUsable << umaskFile << umaskFolder;
    QTest::newRow("a link to the private picture folder, after recording")
        << "pool"
        << "link" << false << "private" << 1 << 0 << link << notKeptThenRefused << umaskFile << umaskFolder;
    QTest::newRow("a folder of the other user's, after recording")
        << "pool"
        << "theirs" << false << "" << 1 << 0 << theirs << notKeptThenRefused << umaskFile << umaskFolder;
    QTest::newRow("another folder of the operator's, after recording")
        << "pool"
        << "archive" << false << "archive" << 1 << 0 << another << notKeptThenRefused << umaskFile
        << umaskFolder;
    QTest::newRow("the own folder through the operator's own link") << "own link"
                                                                    << "" << false << "" << 1 << 1 << ""
                                                                    << ""
                                                                    << "600"
                                                                    << "700";
    QTest::newRow("a root on the pool, nothing swapped")
        << "pool"
        << "" << false << "" << 1 << 1 << "" << notKept << umaskFile << umaskFolder;
}

void TestRecordingRootSwap::swappedRootTakesNoRecording()
{
    QFETCH(QString, root);
    QFETCH(QString, swap);
    QFETCH(bool, beforeStart);
    QFETCH(QString, older);
    QFETCH(int, firstRound);
    QFETCH(int, secondRound);
    QFETCH(QString, refusal);
    QFETCH(QString, events);
    QFETCH(QString, fileMode);
    QFETCH(QString, folderMode);

    // The operator's private home with the program's picture folder, and the
    // pool on a shared disk holding the root and another folder of the
    // operator's.
    QTemporaryDir place(QStringLiteral("/tmp/braxel-rootswap-XXXXXX"));
    QVERIFY(place.isValid());
    QVERIFY(::chmod(QFile::encodeName(place.path()).constData(), 0755) == 0);
    const QString home = place.filePath(QStringLiteral("home"));
    const QString picture = home + QStringLiteral("/Documents/Braxel/Vantiro/Picture");
    QVERIFY(QDir().mkpath(picture));
    for (QString level = picture; level != place.path(); level = QFileInfo(level).path())
        QVERIFY(giveTo(level, OperatorUid, 0700));
    const QString pool = place.filePath(QStringLiteral("pool"));
    const QString archive = pool + QStringLiteral("/archive");
    for (const QString &folder : {pool, pool + QStringLiteral("/rec"), archive}) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(giveTo(folder, OperatorUid, 02775));
    }
    const QString olderFolder =
        older == QLatin1String("private")   ? picture + QLatin1Char('/') + cameraFolder()
        : older == QLatin1String("archive") ? archive + QLatin1Char('/') + cameraFolder()
                                            : QString();
    QStringList olderNames;
    if (!olderFolder.isEmpty()) {
        QVERIFY(QDir().mkdir(olderFolder));
        QVERIFY(giveTo(olderFolder, OperatorUid, older == QLatin1String("private") ? 0700 : 0775));
        olderNames = makeOlderRecordings(olderFolder, OperatorUid, OlderBytes);
        QCOMPARE(olderNames.size(), 3);
    }
    QString rootPath = pool + QStringLiteral("/rec");
    if (root == QLatin1String("own link")) {
        rootPath = home + QStringLiteral("/Recordings");
        QVERIFY(QFile::link(picture, rootPath));
        QVERIFY(giveTo(rootPath, OperatorUid, 0700));
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const QString self = QCoreApplication::applicationFilePath();
    const auto swapNow = [&] {
        QProcess other;
        other.setProcessEnvironment(environment);
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=%1").arg(OtherUid), QStringLiteral("--regid=%1").arg(OtherUid),
                     QStringLiteral("--groups=%1").arg(OperatorUid), self, QStringLiteral("--swap"), swap,
                     pool, picture});
        return other.waitForFinished(20000) && other.exitStatus() == QProcess::NormalExit &&
               other.exitCode() == 0;
    };

    QProcess operatorRun;
    operatorRun.setProcessEnvironment(environment);
    operatorRun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    operatorRun.start(
        QStringLiteral("setpriv"),
        UserNamespaceKit::asUser(OperatorUid, false, self, {QStringLiteral("--operator"), rootPath}));
    QVERIFY(operatorRun.waitForStarted(10000));
    QStringList seen;
    const auto explain = qScopeGuard([&seen] {
        if (QTest::currentTestFailed()) {
            for (const QString &line : qAsConst(seen))
                qInfo("operator: %s", qPrintable(line));
        }
    });
    QVERIFY(!UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("ready"), &seen).isEmpty());
    if (!swap.isEmpty() && beforeStart)
        QVERIFY(swapNow());
    operatorRun.write("go\n");
    const QString first = UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("round "), &seen, 45000);
    QVERIFY(!first.isEmpty());
    QVERIFY(!UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("waiting"), &seen).isEmpty());
    if (!swap.isEmpty() && !beforeStart)
        QVERIFY(swapNow());
    operatorRun.write("again\n");
    const QString second = UserNamespaceKit::waitForLine(operatorRun, QStringLiteral("round "), &seen, 45000);
    QVERIFY(!second.isEmpty());
    QVERIFY(operatorRun.waitForFinished(20000));
    QCOMPARE(operatorRun.exitStatus(), QProcess::NormalExit);
    QCOMPARE(operatorRun.exitCode(), 0);
    seen << QString::fromLocal8Bit(operatorRun.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    const auto logged = [&seen](const QString &part) {
        return std::any_of(seen.cbegin(), seen.cend(), [&part](const QString &line) {
            return line.startsWith(QLatin1String("log ")) && line.contains(part);
        });
    };
    const auto saidLine = [&seen](const QString &prefix) {
        for (const QString &line : qAsConst(seen)) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QString();
    };

    // The older recordings, wherever their folder went: all three, whole, and
    // nothing else (a root that is the picture folder itself would take them
    // as the camera's; no row has that).
    const QString olderNow = older == QLatin1String("archive") && swap == QLatin1String("archive")
                                 ? pool + QStringLiteral("/rec/") + cameraFolder()
                                 : olderFolder;
    if (!olderNow.isEmpty()) {
        QCOMPARE(contentsOf(olderNow), listedAs(olderNames, OlderBytes));
        QVERIFY(!logged(QStringLiteral("; remove ")));
    }
    // A folder of the other user's got nothing.
    if (swap == QLatin1String("theirs"))
        QCOMPARE(contentsOf(pool + QStringLiteral("/rec")), QStringList());

    // Each round recorded, or found no folder and made no file.
    int begun = 0;
    for (const auto &[said, records] :
         {std::make_pair(first, firstRound), std::make_pair(second, secondRound)}) {
        const int files = said.section(QLatin1Char(' '), 1, 1).toInt();
        const int failures = said.section(QLatin1Char(' '), 2, 2).toInt();
        if (records) {
            QVERIFY2(files >= 1, qPrintable(said));
            QCOMPARE(failures, 0);
        } else {
            QCOMPARE(files, 0);
            QVERIFY2(failures >= 1, qPrintable(said));
        }
        begun += files;
    }

    // The recordings made: all in the camera's folder in the root the
    // operator chose (moved aside by the swap), the operator's, with the
    // modes of that root.
    const QString realRoot = root == QLatin1String("own link") ? picture
                             : swap.isEmpty()                  ? pool + QStringLiteral("/rec")
                                                               : pool + QStringLiteral("/rec.away");
    const QString recorded = realRoot + QLatin1Char('/') + cameraFolder();
    const QStringList made = QDir(recorded).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    QCOMPARE(made.size(), begun);
    for (const QString &name : made) {
        const QString file = recorded + QLatin1Char('/') + name;
        QVERIFY2(RecordingFileName::isRecordingFileName(name), qPrintable(file));
        QCOMPARE(FileModes::octal(file) + QLatin1Char(' ') + name, fileMode + QLatin1Char(' ') + name);
        QVERIFY(RecordingTestKit::readFile(file).video().packets >= 10);
    }
    if (begun > 0)
        QCOMPARE(FileModes::octal(recorded), folderMode);

    // Refused with a log line, and the operator told the folder cannot be used.
    if (refusal.isEmpty())
        QVERIFY(!logged(QStringLiteral("RecordingFileHandler::openRoot")));
    else
        QVERIFY(logged(QStringLiteral("2 RecordingFileHandler::openRoot recording root %1 %2")
                           .arg(pool + QStringLiteral("/rec"), refusal)));
    QCOMPARE(saidLine(QStringLiteral("events ")), events);
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--operator") == 0) {
        QCoreApplication app(argc, argv);
        return runAsOperator(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 5 && qstrcmp(argv[1], "--swap") == 0)
        return swapAsOtherUser(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                               QString::fromLocal8Bit(argv[4]));
    QCoreApplication app(argc, argv);
    TestRecordingRootSwap test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingrootswap.moc"
