// Snapshots of the per-camera CGI session against simulated cameras: the
// picture saved under the next free "SnapshotNN.jpg", the three-step webui
// sequence on the camera's own port, time-outs, failed saves, and the live
// picture chain.

#include "SessionTestRig.h"

#include "FileModes.h"
#include "TestLogCapture.h"

#include "DataHandler.h"
#include "PTZAccount.h"
#include "TemplateUtil.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

using namespace SessionTest;

namespace {

const QString errorTitle = QStringLiteral("Snapshot Error");
const QString errorText = QStringLiteral("Failed to take or save the snapshot.");

QStringList snapshotFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Snapshot*")}, QDir::Files | QDir::System, QDir::Name);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Limits the size of files this process may write, for a "disk full" write.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

class TstCgiCmdSessionSnapshot : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    int nextCamera = 50;

    QString freshFolder()
    {
        static int n = 0;
        const QString folder = dir.filePath(QStringLiteral("pictures%1").arg(++n));
        QDir().mkpath(folder);
        return folder;
    }

    // The program's own picture folder, empty, as an older version made it
    // (by the umask).
    static QString ownFolder()
    {
        const QString folder = QDir::cleanPath(PTZAccount::defaultSnapshotFolder());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A user with a group of its own: new files are open to the group
        // and readable by everyone unless made otherwise.
        FileModes::useGroupUmask();
    }

    void savedWithNameAndBytes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("webuiSnapshot");
        QTest::addColumn<int>("port");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("storks") << "BX-K100"
                                << "" << 80 << QStringList{"/snapshot"};
        QTest::newRow("cgi-bin") << "BX-H400"
                                 << "" << 80 << QStringList{"/snapshot"};
        QTest::newRow("no family") << "BX-Z990"
                                   << "" << 80 << QStringList{"/snapshot"};
        QTest::newRow("cgi-bin other port") << "BX-S800"
                                            << "" << 8081 << QStringList{"/snapshot"};
        const QStringList v1{"/webui?StartStreaming=ActionPTZ", "/webui?SaveImage=Mod_cram_ptz1.jpg",
                             "/Mod_cram_ptz1.jpg"};
        const QStringList v2{"/webui?StartStreaming=ActionPTZ", "/jpegFiles/kavo-MJPEG-01.jpg"};
        QTest::newRow("webui v1") << "BX-O300"
                                  << "v1" << 80 << v1;
        QTest::newRow("webui v1 other port") << "BX-O310"
                                             << "v1" << 8081 << v1;
        QTest::newRow("webui v2") << "BX-O300"
                                  << "v2" << 80 << v2;
        QTest::newRow("webui v2 other port") << "BX-O320"
                                             << "v2" << 8082 << v2;
    }
    void savedWithNameAndBytes()
    {
        QFETCH(QString, model);
        QFETCH(QString, webuiSnapshot);
        QFETCH(int, port);
        QFETCH(QStringList, steps);
        auto cam = startCamera(model, nextCamera++, [&](CameraConfig &c) {
            c.port = port;
            c.fallbackPort = false;
            if (!webuiSnapshot.isEmpty())
                c.webuiSnapshot = webuiSnapshot;
        });
        QVERIFY(cam);
        const QString folder = freshFolder();
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        QSignalSpy pictures(item.get(), &CameraItem::snapshotReady);
        TestLogCapture capture;

        item->getCgiCmdSession()->sendCmd(0, true);
        QVERIFY(item->getCgiCmdSession()->isSnapshotPending());
        QTRY_COMPARE(message.count(), 1);
        capture.detach();
        QCOMPARE(capture.levelOf(QStringLiteral("Send Snapshot Once Cmd")), 4);
        QCOMPARE(capture.levelOf(QStringLiteral("saveSnapshot success.")), 4);
        // The webui steps after the first are logged with their paths.
        const QStringList stepNames{QStringLiteral("Second"), QStringLiteral("Third")};
        for (int i = 1; i < steps.size(); ++i)
            QCOMPARE(capture.levelOf(QStringLiteral("CgiCmdSession::sendSnapshotRequest%1 %2")
                                         .arg(stepNames.at(i - 1), steps.at(i).mid(1))),
                     4);
        QCOMPARE(message.first().at(0).toString(), QStringLiteral("Snapshot Success"));
        const QString path = folder + QStringLiteral("/Snapshot01.jpg");
        QCOMPARE(message.first().at(1).toString(), CgiCmdSession::snapshotSavedMessage(path));
        QVERIFY(message.first().at(1).toString().startsWith(
            QStringLiteral("Snapshot taken and saved successfully. Location:<style>")));
        QCOMPARE(snapshotFiles(folder), QStringList{"Snapshot01.jpg"});
        QCOMPARE(contentOf(path), cam->snapshotJpeg());
        QVERIFY(!item->getCgiCmdSession()->isSnapshotPending());
        QCOMPARE(pictures.count(), 0);
        QCOMPARE(targetsOf(cam->http()), steps);
        for (const HttpRequest &r : cam->http()->requests())
            QCOMPARE(int(r.localPort), port);
    }

    // A snapshot in the program's own picture folder is the user's alone; in
    // a folder the account chose (a shared disk, say) it follows the umask.
    void modeFollowsTheFolder_data()
    {
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("mode");
        QTest::newRow("the program's picture folder") << true << "600";
        QTest::newRow("a folder the account chose") << false << FileModes::umaskFile();
    }
    void modeFollowsTheFolder()
    {
        QFETCH(bool, own);
        QFETCH(QString, mode);
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        const QString folder = own ? ownFolder() : freshFolder();
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), QStringLiteral("Snapshot Success"));
        const QString path = folder + QStringLiteral("/Snapshot01.jpg");
        QCOMPARE(FileModes::octal(path), mode);
        QCOMPARE(contentOf(path), cam->snapshotJpeg());
    }

    void nextFreeNumberIsTaken_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty folder") << 0 << "Snapshot01.jpg";
        QTest::newRow("two there") << 2 << "Snapshot03.jpg";
        QTest::newRow("ninety-nine there") << 99 << "Snapshot100.jpg";
    }
    void nextFreeNumberIsTaken()
    {
        QFETCH(int, existing);
        QFETCH(QString, expected);
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        const QString folder = freshFolder() + QLatin1Char('/'); // a folder given with its slash
        for (int i = 1; i <= existing; ++i) {
            QFile old(folder + QStringLiteral("Snapshot%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), QStringLiteral("Snapshot Success"));
        QCOMPARE(contentOf(folder + expected), cam->snapshotJpeg());
        QCOMPARE(contentOf(folder + QStringLiteral("Snapshot01.jpg")).size() == 3, existing > 0);
        QCOMPARE(message.first().at(1).toString(), CgiCmdSession::snapshotSavedMessage(folder + expected));
    }

    // A name that is taken by a link is skipped: the link is never followed.
    void linkInTheWayIsNotFollowed()
    {
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        const QString folder = freshFolder();
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.jpg"));
        QVERIFY(QFile::link(elsewhere, folder + QStringLiteral("/Snapshot01.jpg")));
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), QStringLiteral("Snapshot Success"));
        QVERIFY(!QFile::exists(elsewhere));
        QCOMPARE(contentOf(folder + QStringLiteral("/Snapshot02.jpg")), cam->snapshotJpeg());
    }

    void pathIsEscapedInTheMessage()
    {
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        const QString folder = dir.filePath(QStringLiteral("a<b>&\"c'd"));
        QVERIFY(QDir().mkpath(folder));
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        const QString text = message.first().at(1).toString();
        const QString escaped = (folder + QStringLiteral("/Snapshot01.jpg")).toHtmlEscaped();
        QVERIFY(escaped.contains(QStringLiteral("a&lt;b&gt;&amp;&quot;c'd")));
        QCOMPARE(text.count(escaped), 2);
        QVERIFY(!text.contains(QStringLiteral("<b>")));
        QVERIFY(text.contains(QStringLiteral("<a href=\"") + escaped + QStringLiteral("\">") + escaped +
                              QStringLiteral("</a>")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/Snapshot01.jpg")));
    }

    void failedSaveIsReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no folder set") << "empty";
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("disk full") << "full";
        QTest::newRow("disk full, the program's picture folder") << "full own";
    }
    void failedSaveIsReported()
    {
        QFETCH(QString, kind);
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        QVERIFY(cam->snapshotJpeg().size() > 200);
        QString folder = kind == QLatin1String("full own") ? ownFolder() : freshFolder();
        const QString checked = folder;
        if (kind == "empty") {
            folder.clear();
        } else if (kind == "missing") {
            folder += QStringLiteral("/not/there");
        } else if (kind == "file") {
            folder += QStringLiteral("/plain.txt");
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        auto item = itemFor(cam.get(), folder);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        TestLogCapture capture;
        std::unique_ptr<FileSizeLimit> limit;
        if (kind.startsWith(QLatin1String("full")))
            limit = std::make_unique<FileSizeLimit>(100);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        limit.reset();
        capture.detach();
        QCOMPARE(capture.matching(QStringLiteral("saveSnapshot success.")).size(), 0);
        QCOMPARE(capture.levelOf(QStringLiteral("saveSnapshot failed.")), 4);
        QCOMPARE(message.first().at(0).toString(), errorTitle);
        QCOMPARE(message.first().at(1).toString(), errorText);
        QVERIFY(snapshotFiles(checked).isEmpty());
        QVERIFY(!item->getCgiCmdSession()->isSnapshotPending());
        QVERIFY(!QDir(checked + QStringLiteral("/not")).exists());
        // Nothing more comes: no time-out message after the reported failure.
        QTest::qWait(item->getCgiCmdSession()->timing().saveTimeoutMs + 100);
        QCOMPARE(message.count(), 1);
    }

    void timeoutReportsErrorAndFreesTheNextSave_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("silentPath");
        QTest::newRow("cgi-bin") << "BX-H400"
                                 << "/snapshot";
        QTest::newRow("webui") << "BX-O300"
                               << "/Mod_cram_ptz1.jpg";
    }
    void timeoutReportsErrorAndFreesTheNextSave()
    {
        QFETCH(QString, model);
        QFETCH(QString, silentPath);
        auto cam = startCamera(model, nextCamera++);
        QVERIFY(cam);
        cam->http()->addFault(HttpFault::noAnswer(silentPath));
        const QString folder = freshFolder();
        auto item = itemFor(cam.get(), folder);
        CgiCmdSession *session = item->getCgiCmdSession();
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);

        session->sendCmd(0, true);
        const int inFlight = repliesOf(session);
        QCOMPARE(inFlight, 1);
        session->sendCmd(0, true); // pending: nothing is sent
        session->sendCmd(0, false);
        QCOMPARE(repliesOf(session), inFlight);

        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), errorTitle);
        QCOMPARE(message.first().at(1).toString(), errorText);
        QVERIFY(!session->isSnapshotPending());
        QVERIFY(snapshotFiles(folder).isEmpty());

        cam->http()->clearFaults();
        session->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 2);
        QCOMPARE(message.last().at(0).toString(), QStringLiteral("Snapshot Success"));
        QCOMPARE(snapshotFiles(folder), QStringList{"Snapshot01.jpg"});
    }

    // A picture that comes after its save timed out goes to the tile and
    // starts nothing while the view asked for no live pictures.
    void latePictureStartsNoLoop()
    {
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        cam->http()->addFault(HttpFault::delay(QStringLiteral("/snapshot"), 1500));
        const QString folder = freshFolder();
        auto item = itemFor(cam.get(), folder);
        CgiCmdSession::Timing t = shortTiming();
        t.saveTimeoutMs = 200;
        item->getCgiCmdSession()->setTiming(t);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        QSignalSpy pictures(item.get(), &CameraItem::snapshotReady);
        item->getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), errorTitle);
        QTRY_COMPARE(pictures.count(), 1);
        QCOMPARE(pictures.first().first().toByteArray(), cam->snapshotJpeg());
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        QTest::qWait(3 * t.livePictureIntervalMs);
        QCOMPARE(cam->http()->requestCount(), 1);
        QCOMPARE(pictures.count(), 1);
        QVERIFY(snapshotFiles(folder).isEmpty());
    }

    void livePicturesFlowOnlyWhileWanted()
    {
        auto cam = startCamera(QStringLiteral("BX-K100"), nextCamera++);
        QVERIFY(cam);
        const QString folder = freshFolder();
        auto item = itemFor(cam.get(), folder);
        CgiCmdSession *session = item->getCgiCmdSession();
        QSignalSpy pictures(item.get(), &CameraItem::snapshotReady);
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);

        session->setLivePictures(true);
        session->sendCmd(0, false);
        QTRY_VERIFY(pictures.count() >= 3);
        for (const QList<QVariant> &picture : pictures)
            QCOMPARE(picture.first().toByteArray(), cam->snapshotJpeg());

        // A save while pictures flow takes the next one.
        session->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.first().at(0).toString(), QStringLiteral("Snapshot Success"));
        QCOMPARE(snapshotFiles(folder), QStringList{"Snapshot01.jpg"});

        // The saved picture ended the chain; a new one starts it again.
        session->sendCmd(0, false);
        const int before = pictures.count();
        QTRY_VERIFY(pictures.count() >= before + 2);
        session->setLivePictures(false);
        QTRY_COMPARE(repliesOf(session), 0);
        const int requests = cam->http()->requestCount();
        QTest::qWait(5 * session->timing().livePictureIntervalMs);
        QCOMPARE(cam->http()->requestCount(), requests);
        QCOMPARE(repliesOf(session), 0);
    }

    // Without a folder of its own the session saves in the logged-in
    // account's folder of the data model; with nobody logged in, nowhere.
    void dataModelFolderByDefault()
    {
        auto cam = startCamera(QStringLiteral("BX-H400"), nextCamera++);
        QVERIFY(cam);
        const QString folder = freshFolder();
        DataHandler *data = TemplateUtil<DataHandler>::acquireInstantiate();
        CameraItem item;
        item.device.cameraModel = cam->config().model;
        item.device.cameraIP = cam->http()->address().toString();
        item.device.port = QString::number(cam->http()->port());
        item.device.loginAccount = cam->config().account;
        item.device.password = cam->config().password;
        item.updateModelFlags();
        item.createCgiCmdSession(&item);
        QSignalSpy message(&item, &CameraItem::showSnapshotMessage);

        data->setCurrentAccount(PTZAccount()); // nobody logged in
        item.getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 1);
        QCOMPARE(message.last().at(0).toString(), errorTitle);

        PTZAccount account;
        account.aid = 3;
        account.userName = QStringLiteral("operator");
        account.snapshotFolder = folder;
        data->setCurrentAccount(account);
        item.getCgiCmdSession()->sendCmd(0, true);
        QTRY_COMPARE(message.count(), 2);
        QCOMPARE(message.last().at(0).toString(), QStringLiteral("Snapshot Success"));
        QCOMPARE(contentOf(folder + QStringLiteral("/Snapshot01.jpg")), cam->snapshotJpeg());
        item.releaseCgiSession();
        TemplateUtil<DataHandler>::release(data);
    }

    void releasedSessionSendsNothingMore()
    {
        auto cam = startCamera(QStringLiteral("BX-O300"), nextCamera++);
        QVERIFY(cam);
        auto item = itemFor(cam.get(), freshFolder());
        QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
        item->getCgiCmdSession()->sendCmd(0, true);
        QVERIFY(cam->http()->waitForRequest(
            [](const HttpRequest &r) { return r.path == QLatin1String("/webui") && r.replyStatus == 200; },
            5000));
        item->releaseCgiSession();
        QVERIFY(!item->getCgiCmdSession());
        QTest::qWait(shortTiming().saveTimeoutWebuiMs + 200);
        QCOMPARE(message.count(), 0);
        QVERIFY(cam->http()->requestCount() <= 2);
    }
};

QTEST_GUILESS_MAIN(TstCgiCmdSessionSnapshot)
#include "tst_cgicmdsession_snapshot.moc"
