// The recording handler: rows reconciled with the devices, the storage check
// and its events, camera folders below the root whatever the camera is called,
// frame-rate queries to simulated cameras through the real CGI front end and
// the start / restart / stop rule, device-list changes, and its orderly end.
#include "FileModes.h"
#include "OwnMediaFolder.h"
#include "RecordingHandlerRig.h"
#include "TestLogCapture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace RecordingRig;

namespace {
using Action = QPair<int, int>; // did, action

// Flattens the captured signals into (did, action) pairs in the order they were emitted. Comparing
// the whole list makes a test fail on a missing, an extra or a misordered action alike.
QList<Action> actionsOf(const QSignalSpy &spy)
{
    QList<Action> actions;
    for (const QList<QVariant> &args : spy)
        actions << Action(args.at(0).toInt(), args.at(1).toInt());
    return actions;
}
} // namespace

// Qt Test calls init() and cleanup() around each data row, so a row gets its own rig and handler.
// The temporary root is shared by the whole run, which is why the tests that make folders below it
// also remove them.
class TestRecordingHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAreReconciledByDevice();
    void storageCheck_data();
    void storageCheck();
    void emptyRootChecksNothing();
    void deviceFolders_data();
    void deviceFolders();
    void earlierFolderIsTakenOver_data();
    void earlierFolderIsTakenOver();
    void missingRootIsNotMade();
    void cameraFolderModeFollowsTheRoot_data();
    void cameraFolderModeFollowsTheRoot();
    void frameRateReplies_data();
    void frameRateReplies();
    void frameRateRule_data();
    void frameRateRule();
    void silentAndUnauthorizedCameras();
    void deviceListChanges();
    void timersRepeatTheChecks();
    void lateWorkerThreadIsLeftToFinish();

private:
    std::unique_ptr<Rig> rig;
    // Lives as long as the test object, unlike the rig. A camera folder left here would be found
    // by a later row that expects to see it made.
    QTemporaryDir root;
};

void TestRecordingHandler::initTestCase()
{
    initApplication();
    qRegisterMetaType<PTZDevice>("PTZDevice");
    QVERIFY(root.isValid());
}

void TestRecordingHandler::init()
{
    // Set again for each row because some tests point the root elsewhere or empty it and do not
    // put it back.
    setRootPath(root.path());
    rig = std::make_unique<Rig>();
    mainPageActive = true;
}

void TestRecordingHandler::cleanup()
{
    mainPageActive = false;
    rig.reset();
    // The handler is reached through a single shared instance. If it outlived the rig, the next
    // row would start with the old handler's rows and state.
    QVERIFY(!TemplateUtil<RecordingFileHandler>::exists());
}

// Four stored rows meet three devices. The extra row of a and the row of the missing device go, b
// gets a fresh row, and c keeps its own, so three rows remain, listed in the order the devices
// were added.
void TestRecordingHandler::rowsAreReconciledByDevice()
{
    const PTZDevice a = rig->addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    const PTZDevice b = rig->addDevice(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    const PTZDevice c = rig->addDevice(QStringLiteral("c"), QStringLiteral("127.0.0.4"));
    // The arguments after the did are the quota (allocate) and the on/off flag (enable). The uid
    // is kept to tell this row from the duplicate below.
    const RecordingFileInfo kept = rig->storeRow(a.did, 5, 1);
    // Differs from the first row in both values, so the checks for 5 and 1 show that the first row
    // won and that the two were not merged.
    rig->storeRow(a.did, 9, 0);      // a second row of one device
    rig->storeRow(c.did + 50, 3, 1); // a device that is gone
    rig->storeRow(c.did, 2, 0);

    // The rows have to be stored before this call, because the handler reconciles them with the
    // devices while it opens.
    rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    const QList<RecordingFileInfo> rows = rig->handler->getRecordingInfoList();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).did, a.did);
    QCOMPARE(rows.at(0).uid, kept.uid);
    QCOMPARE(rows.at(0).allocate, 5);
    QCOMPARE(rows.at(0).enable, 1);
    QCOMPARE(rows.at(1).did, b.did);
    QCOMPARE(rows.at(1).allocate, 0);
    QCOMPARE(rows.at(1).enable, 0);
    // A rate of -1 means that no camera has reported one yet.
    QCOMPARE(rows.at(1).frameRate, -1);
    QCOMPARE(rows.at(2).did, c.did);
    QCOMPARE(rows.at(2).allocate, 2);
    // The table holds exactly one row per device.
    QList<int> dids;
    for (const RecordingFileInfo &row : rig->tableRows())
        dids << row.did;
    // The order of the table's rows does not matter here, so the ids are sorted. The comparison
    // then relies on ids growing in the order the devices were added.
    std::sort(dids.begin(), dids.end());
    QCOMPARE(dids, (QList<int>{a.did, b.did, c.did}));
    QCOMPARE(rig->handler->isRecordingEnabled(a.did), 1);
    QCOMPARE(rig->handler->isRecordingEnabled(b.did), 0);
    // An id without a row counts as off; it is not an error.
    QCOMPARE(rig->handler->isRecordingEnabled(c.did + 50), 0);
}

// The expected state is 0 for no problem, 1 for storage that cannot be used and 2 for nearly full,
// and the event carries the same number. With no camera on, bad storage still gives state 0 and no
// event, but no update either.
void TestRecordingHandler::storageCheck_data()
{
    QTest::addColumn<int>("totalGB");
    QTest::addColumn<int>("freeGB");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("anyOn");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("event"); // 0: none
    QTest::addColumn<bool>("update");

    // This row and the next fix the edge for 100 GB: 6 GB free is still usable, 5 GB is not, so
    // the limit itself already counts as nearly full.
    QTest::newRow("100 GB, 6 free: usable") << 100 << 6 << true << true << false << true << 0 << 0 << true;
    QTest::newRow("100 GB, 5 free: nearly full")
        << 100 << 5 << true << true << false << true << 2 << 2 << false;
    QTest::newRow("nearly full, nothing on") << 100 << 5 << true << true << false << false << 0 << 0 << false;
    // On a small disk a percentage limit in whole GB can round down to 0. For instance 5 % of 19
    // is 0.95, so a strict "less than" would let a completely full disk pass.
    QTest::newRow("19 GB, 0 free") << 19 << 0 << true << true << false << true << 2 << 2 << false;
    QTest::newRow("not valid") << 100 << 50 << false << true << false << true << 1 << 1 << false;
    QTest::newRow("not ready") << 100 << 50 << true << false << false << true << 1 << 1 << false;
    QTest::newRow("read-only") << 100 << 50 << true << true << true << true << 1 << 1 << false;
    QTest::newRow("not valid, nothing on") << 100 << 50 << false << true << false << false << 0 << 0 << false;
}

void TestRecordingHandler::storageCheck()
{
    QFETCH(int, totalGB);
    QFETCH(int, freeGB);
    QFETCH(bool, valid);
    QFETCH(bool, ready);
    QFETCH(bool, readOnly);
    QFETCH(bool, anyOn);
    QFETCH(int, state);
    QFETCH(int, event);
    QFETCH(bool, update);

    const PTZDevice a = rig->addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    const PTZDevice b = rig->addDevice(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    rig->storeRow(a.did, 1, anyOn ? 1 : 0);
    // Camera b is off in each row, yet it must get a stop as well when the storage fails.
    rig->storeRow(b.did, 1, 0);
    // Usable at start; the figures change before the check under test.
    RecordingFileHandler::StorageFigures figures = figuresGB(100, 50);
    QStringList asked;
    // The callback captures figures by reference, so a later assignment changes what the next
    // check sees without reopening the handler.
    RecordingFileHandler *handler = rig->openHandler([&](const QString &path) {
        asked << path;
        return figures;
    });
    QCOMPARE(handler->storageState(), 0);
    // Opening the handler already runs exactly one check, and it asks for the configured root.
    QCOMPARE(asked, QStringList{root.path()});
    figures = figuresGB(totalGB, freeGB, valid, ready, readOnly);

    // The spies are attached after opening, so they count only what the explicit check below
    // emits.
    QSignalSpy updates(handler, &RecordingFileHandler::emitUpdateStorageInfo);
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    QSignalSpy events(handler, &RecordingFileHandler::emitEvent);
    handler->checkStorage();

    QCOMPARE(handler->storageState(), state);
    if (update) {
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).at(0).toInt(), totalGB);
        QCOMPARE(updates.at(0).at(1).toInt(), freeGB);
        // The third argument is the space in use: 100 GB in total with 6 free gives 94.
        QCOMPARE(updates.at(0).at(2).toInt(), totalGB - freeGB);
        QVERIFY(actions.isEmpty());
        // The one row that expects an update has camera a switched on, so the fixed 1 is right
        // here. A good check must leave the flag alone.
        QCOMPARE(handler->isRecordingEnabled(a.did), 1);
    } else {
        QVERIFY(updates.isEmpty());
        // Every camera is told to stop and stays off (stored).
        QCOMPARE(actionsOf(actions), (QList<Action>{{a.did, 0}, {b.did, 0}}));
        QCOMPARE(handler->isRecordingEnabled(a.did), 0);
        for (const RecordingFileInfo &row : rig->tableRows())
            QCOMPARE(row.enable, 0);
    }
    if (event) {
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).at(0).toInt(), event);
        // The event is also kept in eventList, once and under the same number as the signal.
        QCOMPARE(handler->eventList, QList<int>{event});
    } else {
        QVERIFY(events.isEmpty());
        QVERIFY(handler->eventList.isEmpty());
    }
}

void TestRecordingHandler::emptyRootChecksNothing()
{
    setRootPath(QString());
    const PTZDevice a = rig->addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    rig->storeRow(a.did, 1, 1);
    int asked = 0;
    RecordingFileHandler *handler = rig->openHandler([&](const QString &) {
        ++asked;
        // These figures would count as nearly full. If the check did run, it would stop the camera
        // and raise an event, so the empty spies below prove that it was skipped.
        return figuresGB(100, 1);
    });
    QSignalSpy events(handler, &RecordingFileHandler::emitEvent);
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    handler->checkStorage();
    // The file check must return early too: with no root it may not leave a worker behind.
    handler->startRecordingFileCheck();
    QCOMPARE(asked, 0);
    QCOMPARE(handler->liveWorkerCount(), 0);
    QVERIFY(events.isEmpty());
    QVERIFY(actions.isEmpty());
    QCOMPARE(handler->isRecordingEnabled(a.did), 1);
    QVERIFY(handler->rootPath().isEmpty());
    // Without a root there is no folder (never one at the file system's root).
    QVERIFY(handler->getDeviceFolderPath(a.did).isEmpty());
}

void TestRecordingHandler::deviceFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("folder"); // below the root

    QTest::newRow("plain") << "Hall"
                           << "127.0.0.2"
                           << "Hall_127.0.0.2";
    QTest::newRow("parent reference") << "../x"
                                      << "127.0.0.2"
                                      << "_x_127.0.0.2";
    QTest::newRow("slash") << "a/b"
                           << "127.0.0.2"
                           << "a_b_127.0.0.2";
    QTest::newRow("backslash") << "a\\b"
                               << "127.0.0.2"
                               << "a_b_127.0.0.2";
    QTest::newRow("new line") << "\n"
                              << "127.0.0.2"
                              << "__127.0.0.2";
    // The length 5 is needed because the text holds a NUL; without it the conversion would stop
    // after the "a".
    QTest::newRow("nul and tab") << QString::fromUtf8("a\0b\tc", 5) << "127.0.0.2"
                                 << "a_b_c_127.0.0.2";
    QTest::newRow("hidden") << ".hidden"
                            << "127.0.0.2"
                            << "hidden_127.0.0.2";
    // Both parts lose their dots and become empty, so only the joining underscore is left. The
    // result is neither empty nor a reference to a parent folder.
    QTest::newRow("dots only") << ".."
                               << ".."
                               << "_";
    // The address becomes ".._.._etc" and loses its leading dots, leaving "_.._etc". Joined to
    // "cam" this gives "cam__.._etc"; the inner dots may stay because no separator is next to
    // them.
    QTest::newRow("hostile address") << "cam"
                                     << "../../etc"
                                     << "cam__.._etc";
    QTest::newRow("unicode kept") << QString::fromUtf8("Säal 1") << "127.0.0.2"
                                  << QString::fromUtf8("Säal 1_127.0.0.2");
    // What a reader does not see goes as the control characters go; a
    // letter beyond the first plane stays whole.
    QTest::newRow("line separator") << QString::fromUtf8("Hall\u2028FATAL") << "127.0.0.2"
                                    << "Hall_FATAL_127.0.0.2";
    QTest::newRow("paragraph separator") << QString::fromUtf8("Hall\u2029x") << "127.0.0.2"
                                         << "Hall_x_127.0.0.2";
    QTest::newRow("right-to-left override") << QString::fromUtf8("cam\u202Egpj.exe") << "127.0.0.2"
                                            << "cam_gpj.exe_127.0.0.2";
    // This mark takes two UTF-16 units but must give one underscore. Cleaning unit by unit would
    // give two, or miss the mark.
    QTest::newRow("a format mark beyond the first plane, one character")
        << QString::fromUcs4(U"tag\U000E0041x") << "127.0.0.2"
        << "tag_x_127.0.0.2";
    // The counterpart of the row above: a visible character made of two units must pass through
    // unbroken.
    QTest::newRow("a picture beyond the first plane kept")
        << QString::fromUcs4(U"Cam \U0001F3A5") << "127.0.0.2"
        << QString::fromUcs4(U"Cam \U0001F3A5_127.0.0.2");
}

void TestRecordingHandler::deviceFolders()
{
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, folder);
    const PTZDevice device = rig->addDevice(name, ip);
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    TestLogCapture log;
    const QString path = handler->getDeviceFolderPath(device.did);
    QCOMPARE(path, root.path() + QLatin1Char('/') + folder);
    QVERIFY(QFileInfo(path).isDir());
    // Canonical paths are compared because the temporary directory may itself be reached through a
    // link. The folder's real parent has to be the root, so a name cannot lead above it or add a
    // level.
    QCOMPARE(QFileInfo(QFileInfo(path).canonicalFilePath()).path(),
             QFileInfo(root.path()).canonicalFilePath());
    QCOMPARE(log.levelOf(QStringLiteral("folderPath = ") + path), 4);
    QVERIFY(QDir(path).removeRecursively());
}

// The earlier name keeps the invisible character as it was, while the current one has an
// underscore in its place. The last row has both folders present, so the rename has no free
// target.
void TestRecordingHandler::earlierFolderIsTakenOver_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("earlier"); // the folder an earlier version made
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("currentThere");
    QTest::newRow("line separator") << QStringLiteral("Hall\u2028FATAL")
                                    << QStringLiteral("Hall\u2028FATAL_127.0.0.2") << "Hall_FATAL_127.0.0.2"
                                    << false;
    QTest::newRow("right-to-left override")
        << QStringLiteral("cam\u202Egpj.exe") << QStringLiteral("cam\u202Egpj.exe_127.0.0.2")
        << "cam_gpj.exe_127.0.0.2" << false;
    QTest::newRow("current name already there: both kept")
        << QStringLiteral("Hall\u2029x") << QStringLiteral("Hall\u2029x_127.0.0.2") << "Hall_x_127.0.0.2"
        << true;
}

// Recordings in a folder an earlier version named with a separator or a
// format mark stay with the camera: the folder takes the current name once.
void TestRecordingHandler::earlierFolderIsTakenOver()
{
    QFETCH(QString, name);
    QFETCH(QString, earlier);
    QFETCH(QString, current);
    QFETCH(bool, currentThere);
    const QString earlierPath = root.path() + QLatin1Char('/') + earlier;
    const QString currentPath = root.path() + QLatin1Char('/') + current;
    // A failed QVERIFY or QCOMPARE returns from the test at once, and the last row returns early
    // as well. The guard clears both folders on each of these ways out.
    const auto removeBoth = qScopeGuard([&] {
        QDir(earlierPath).removeRecursively();
        QDir(currentPath).removeRecursively();
    });
    QVERIFY(QDir().mkpath(earlierPath + QStringLiteral("/2024-03-07")));
    const QByteArray recording(64 * 1024, 'r');
    QFile old(earlierPath + QStringLiteral("/2024-03-07/090000.mp4"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(recording) == recording.size());
    // Closed before the handler looks, so the content is written out and no open handle is in the
    // way of the rename.
    old.close();
    if (currentThere)
        QVERIFY(QDir().mkpath(currentPath));
    const PTZDevice device = rig->addDevice(name, QStringLiteral("127.0.0.2"));
    TestLogCapture log;
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });

    QCOMPARE(handler->getDeviceFolderPath(device.did), currentPath);
    const QString moved = currentPath + QStringLiteral("/2024-03-07/090000.mp4");
    // With the current name taken, the handler uses the current folder but neither merges nor
    // overwrites: the recording stays in the earlier folder and the log says why.
    if (currentThere) {
        QVERIFY(QFileInfo(earlierPath + QStringLiteral("/2024-03-07/090000.mp4")).isFile());
        QVERIFY(!QFileInfo::exists(moved));
        QCOMPARE(log.matching(QStringLiteral("that name is taken")).size(), 1);
        return;
    }
    QVERIFY(!QFileInfo::exists(earlierPath));
    QFile taken(moved);
    QVERIFY(taken.open(QIODevice::ReadOnly));
    // Comparing the full 64 KB shows that the old content moved along and that no new file was put
    // in its place.
    QCOMPARE(taken.readAll(), recording);
    QCOMPARE(log.matching(QStringLiteral("renamed to ") + current).size(), 1);
    // Once: the next look finds nothing to take over.
    QCOMPARE(handler->getDeviceFolderPath(device.did), currentPath);
    // The count covers both calls of getDeviceFolderPath, so a single match means that the second
    // call did no takeover work.
    QCOMPARE(log.matching(QStringLiteral("takeOverEarlierFolder")).size(), 1);
}

void TestRecordingHandler::missingRootIsNotMade()
{
    QTemporaryDir elsewhere;
    // Two levels are missing. Creating the camera folder with its parents would make both and put
    // recordings on the wrong disk while the real one is not mounted.
    const QString missing = elsewhere.filePath(QStringLiteral("unplugged/recordings"));
    setRootPath(missing);
    const PTZDevice device = rig->addDevice(QStringLiteral("cam"), QStringLiteral("127.0.0.2"));
    // A link in the root that leads outside is not followed.
    const QString outside = elsewhere.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    // The link has exactly the name that the second camera's folder would get, and it points
    // outside the root.
    QVERIFY(QFile::link(outside, root.filePath(QStringLiteral("linked_127.0.0.3"))));
    const PTZDevice linked = rig->addDevice(QStringLiteral("linked"), QStringLiteral("127.0.0.3"));

    RecordingFileHandler *handler =
        rig->openHandler([](const QString &) { return RecordingFileHandler::StorageFigures(); });
    QCOMPARE(handler->storageState(), 0); // nothing was on
    TestLogCapture log;
    const QString path = handler->getDeviceFolderPath(device.did);
    // The path is still returned, although the folder was not made. A caller cannot take a
    // non-empty path as proof that the folder exists.
    QCOMPARE(path, missing + QStringLiteral("/cam_127.0.0.2"));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(log.levelOf(QStringLiteral("make folderPath fail")), 4);

    setRootPath(root.path());
    handler->checkStorage();
    const QString linkedPath = handler->getDeviceFolderPath(linked.did);
    QCOMPARE(linkedPath, root.filePath(QStringLiteral("%1_127.0.0.3").arg(linked.did)));
    QVERIFY(QFileInfo(linkedPath).isDir());
    QVERIFY(QDir(outside).isEmpty());
    // Removing the link leaves its target alone; the target goes with the second temporary
    // directory.
    QFile::remove(root.filePath(QStringLiteral("linked_127.0.0.3")));
    QDir(linkedPath).removeRecursively();
}

void TestRecordingHandler::cameraFolderModeFollowsTheRoot_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("older");
    QTest::addColumn<QString>("mode");
    QTest::newRow("the program's picture folder") << "own" << false << "700";
    QTest::newRow("left open by an older version") << "own" << true << "700";
    QTest::newRow("the program's folder itself") << "own root" << false << "700";
    QTest::newRow("a root the operator chose") << "chosen" << false << FileModes::umaskFolder();
    QTest::newRow("chosen, made by an older version") << "chosen" << true << FileModes::umaskFolder();
}

// Under the umask of a user with a group of its own (002): in the program's
// own folder a camera folder is the user's alone, also one an older version
// made; under a root the operator chose (a shared disk, say), the umask's.
void TestRecordingHandler::cameraFolderModeFollowsTheRoot()
{
    QFETCH(QString, place);
    QFETCH(bool, older);
    QFETCH(QString, mode);
    // The umask counts at the moment a folder is created, so it has to be set before the first
    // mkpath below.
    FileModes::useGroupUmask();
    const QString recordingRoot = place == QLatin1String("own")        ? OwnMediaFolder::root() + "/Picture"
                                  : place == QLatin1String("own root") ? OwnMediaFolder::root()
                                                                       : root.path();
    QVERIFY(QDir().mkpath(recordingRoot));
    setRootPath(recordingRoot);
    const PTZDevice device = rig->addDevice(QStringLiteral("Lobby"), QStringLiteral("127.0.0.2"));
    const QString expected = recordingRoot + QStringLiteral("/Lobby_127.0.0.2");
    // Made here by plain mkpath, the folder gets the umask's mode, 775 under 002. The row with 700
    // therefore shows that the handler also tightens a folder it finds.
    if (older)
        QVERIFY(QDir().mkpath(expected));
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    QCOMPARE(handler->getDeviceFolderPath(device.did), expected);
    QCOMPARE(FileModes::octal(expected), mode);
    QVERIFY(QDir(expected).removeRecursively());
}

// The actions are 0 for stop, 1 for start and 2 for restart. A restart needs a camera that is on
// and a known rate that differs, as with 30 and then 25. An unchanged rate is still answered with
// a start, and a camera that is off gets a stop whatever it reports.
void TestRecordingHandler::frameRateReplies_data()
{
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("knownRate"); // the row's rate before the query; -1 unknown
    QTest::addColumn<int>("cameraRate");
    QTest::addColumn<int>("action");

    QTest::newRow("on, first report") << 1 << -1 << 30 << 1;
    QTest::newRow("on, same rate") << 1 << 30 << 30 << 1;
    QTest::newRow("on, rate changed") << 1 << 30 << 25 << 2;
    QTest::newRow("off") << 0 << 30 << 25 << 0;
    QTest::newRow("off, first report") << 0 << -1 << 60 << 0;
}

void TestRecordingHandler::frameRateReplies()
{
    QFETCH(int, enable);
    QFETCH(int, knownRate);
    QFETCH(int, cameraRate);
    QFETCH(int, action);

    auto camera = startCamera(1, cameraRate);
    QVERIFY(camera);
    const PTZDevice device = rig->addDevice(QStringLiteral("cam"), camera->http()->address().toString());
    rig->storeRow(device.did, 0, enable);
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    // The rate is not stored with the row, so it is set in the model once the handler is open.
    rig->model->setRecordingFileFrameRate(device.did, knownRate);

    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    handler->queryFrameRateInfo();
    // The reply comes over the network through the event loop. wait() returns at the first action
    // or gives up after 10 seconds.
    QVERIFY(actions.wait(10000));
    QCOMPARE(actionsOf(actions), (QList<Action>{{device.did, action}}));
    // The reported rate is kept in memory only.
    RecordingFileInfo row;
    QVERIFY(handler->getRecordingInfo(device.did, row));
    // The new rate is taken over even when the camera is off, so a later comparison starts from
    // the latest report.
    QCOMPARE(row.frameRate, cameraRate);
    QCOMPARE(camera->http()->requests().size(), 1);
    QVERIFY(camera->http()->requests().at(0).rawTarget.contains("vdo_net_stm_fr"));
}

// These are the cases that are easier to feed in directly than to get from a camera. A known rate
// of 0 counts as unknown, like -1, so a report of 25 means start and not restart.
void TestRecordingHandler::frameRateRule_data()
{
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("knownRate");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("action");

    QTest::newRow("rate 0 stops") << true << 1 << 30 << 0 << 0;
    QTest::newRow("rate below 0 stops") << true << 1 << -1 << -1 << 0;
    QTest::newRow("known 0, reported 25: start") << true << 1 << 0 << 25 << 1;
    QTest::newRow("device without row") << false << 1 << -1 << 30 << 0;
}

void TestRecordingHandler::frameRateRule()
{
    QFETCH(bool, hasRow);
    QFETCH(int, enable);
    QFETCH(int, knownRate);
    QFETCH(int, reported);
    QFETCH(int, action);

    const PTZDevice device = rig->addDevice(QStringLiteral("cam"), QStringLiteral("127.0.0.2"));
    rig->storeRow(device.did, 0, enable);
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    rig->model->setRecordingFileFrameRate(device.did, knownRate);
    PTZDevice reply = device;
    reply.frameRate = reported;
    // The stored row stays in place; the reply is given an id that has no row.
    if (!hasRow)
        reply.did = device.did + 100;
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    // Called directly, with no request behind it, so the action is already in the spy when the
    // call returns.
    handler->receiveCgiFrameRateInfo(reply);
    // A device without a row is answered for did -1, which is no device.
    QCOMPARE(actionsOf(actions), (QList<Action>{{hasRow ? device.did : -1, action}}));
    RecordingFileInfo row;
    QVERIFY(handler->getRecordingInfo(device.did, row));
    // A reply that matches no row must not change the rate of another device.
    QCOMPARE(row.frameRate, hasRow ? reported : knownRate);
}

void TestRecordingHandler::silentAndUnauthorizedCameras()
{
    auto answering = startCamera(1, 25);
    auto silent = startCamera(2, 25);
    auto unauthorized = startCamera(3, 50);
    QVERIFY(answering && silent && unauthorized);
    silent->http()->addFault(HttpFault::noAnswer(QStringLiteral("/cgi-bin")));
    const PTZDevice a = rig->addDevice(QStringLiteral("a"), answering->http()->address().toString());
    const PTZDevice s = rig->addDevice(QStringLiteral("s"), silent->http()->address().toString());
    // The last argument marks the device as not authorized.
    const PTZDevice u =
        rig->addDevice(QStringLiteral("u"), unauthorized->http()->address().toString(), false);
    for (const PTZDevice &d : {a, s, u})
        rig->storeRow(d.did, 0, 1);
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });

    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    handler->queryFrameRateInfo();
    QVERIFY(actions.wait(10000));
    // The silent camera's request times out (3 s here) without an answer.
    QVERIFY(silent->http()->waitForRequestCount(1, 10000));
    QTest::qWait(3500);
    QCOMPARE(actionsOf(actions), (QList<Action>{{a.did, 1}}));
    // The general query skips the device before sending anything; it does not send a request and
    // drop the answer.
    QVERIFY(unauthorized->http()->requests().isEmpty());
    RecordingFileInfo row;
    QVERIFY(handler->getRecordingInfo(s.did, row));
    QCOMPARE(row.frameRate, -1);

    // Asked by device id, authorization is not looked at.
    actions.clear();
    handler->queryFrameRateInfoByDid(u.did);
    QVERIFY(actions.wait(10000));
    QCOMPARE(actionsOf(actions), (QList<Action>{{u.did, 1}}));
    QVERIFY(handler->getRecordingInfo(u.did, row));
    QCOMPARE(row.frameRate, 50);
}

// The first argument of handleDeviceListChange is the kind of change: 0 added, 1 modified, 2
// deleted. Each step builds on the rows the step before left, so their order matters.
void TestRecordingHandler::deviceListChanges()
{
    const PTZDevice a = rig->addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    rig->storeRow(a.did, 4, 1);
    RecordingFileHandler *handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);

    // Added: one row, off, no quota; a second add changes nothing.
    const PTZDevice b = rig->addDevice(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    handler->handleDeviceListChange(0, b);
    handler->handleDeviceListChange(0, b);
    RecordingFileInfo row;
    QVERIFY(handler->getRecordingInfo(b.did, row));
    QCOMPARE(row.enable, 0);
    QCOMPARE(row.allocate, 0);
    QCOMPARE(rig->tableRows().size(), 2);

    // Modified, still a camera: nothing.
    handler->handleDeviceListChange(1, a);
    QVERIFY(actions.isEmpty());
    QCOMPARE(handler->isRecordingEnabled(a.did), 1);
    // Became an NDI source: recording off (stored) and stopped.
    PTZDevice ndi = a;
    // The id stays the same and only the model changes, so the handler has to find the existing
    // row and switch it off.
    ndi.cameraModel = QStringLiteral("NDI");
    handler->handleDeviceListChange(1, ndi);
    QCOMPARE(actionsOf(actions), (QList<Action>{{a.did, 0}}));
    QCOMPARE(handler->isRecordingEnabled(a.did), 0);
    for (const RecordingFileInfo &stored : rig->tableRows()) {
        if (stored.did == a.did) {
            QCOMPARE(stored.enable, 0);
            // Only the flag is cleared. The quota of 4 survives.
            QCOMPARE(stored.allocate, 4);
        }
    }
    // Deleted: its row goes.
    handler->handleDeviceListChange(2, b);
    QVERIFY(!handler->getRecordingInfo(b.did, row));
    QCOMPARE(rig->tableRows().size(), 1);
}

void TestRecordingHandler::timersRepeatTheChecks()
{
    auto camera = startCamera(1, 30);
    QVERIFY(camera);
    const PTZDevice device = rig->addDevice(QStringLiteral("cam"), camera->http()->address().toString());
    rig->storeRow(device.did, 0, 1);
    int checks = 0;
    RecordingFileHandler::Timing timing;
    timing.storageIntervalMs = 50;
    timing.frameRateIntervalMs = 100;
    RecordingFileHandler *handler = rig->openHandler(
        [&](const QString &) {
            ++checks;
            return figuresGB(100, 50);
        },
        timing);
    QSignalSpy updates(handler, &RecordingFileHandler::emitUpdateStorageInfo);
    QSignalSpy actions(handler, &RecordingFileHandler::emitActionRecordingFile);
    // One check comes from opening the handler, before the spy exists. That is why three checks go
    // with only two updates. Nothing here calls the check by hand, so the others come from the
    // timer.
    QTRY_VERIFY_WITH_TIMEOUT(checks >= 3 && updates.size() >= 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(actions.size() >= 2, 10000);
    // The first reply goes from -1 to 30 and the later ones from 30 to 30. Both cases mean start,
    // so a 0 or 2 among the actions would be wrong.
    for (const Action &action : actionsOf(actions))
        QCOMPARE(action, Action(device.did, 1));
}

// A worker thread that outlasts the destructor's wait is logged and left to
// end on its own, never terminated or deleted while it runs.
void TestRecordingHandler::lateWorkerThreadIsLeftToFinish()
{
    RecordingFileHandler::Timing timing;
    timing.workerStopWaitMs = 10;
    RecordingFileHandler *handler =
        rig->openHandler([](const QString &) { return figuresGB(100, 50); }, timing);
    // The QPointer turns null when the thread object is deleted, so the test can watch its end
    // without owning it.
    QPointer<QThread> thread = handler->workerThread();
    QObject busy;
    busy.moveToThread(thread);
    QAtomicInt started = 0;
    // The queued call runs in the thread that busy now belongs to. The sleep blocks that thread's
    // event loop, so a request to quit cannot take effect until it is over.
    QMetaObject::invokeMethod(
        &busy,
        [&started] {
            started = 1;
            QThread::msleep(800);
        },
        Qt::QueuedConnection);
    // Closing the handler earlier could end the thread before the sleep began, and there would be
    // nothing to outlast the 10 ms wait.
    QTRY_VERIFY_WITH_TIMEOUT(started.loadAcquire() == 1, 10000);
    TestLogCapture log;
    rig->closeHandler();
    QCOMPARE(log.levelOf(QStringLiteral("workThread still running")), 2);
    // The handler is gone by now, but the thread object must still exist, because its sleep of 800
    // ms is far longer than the wait.
    QVERIFY(thread);
    // The thread object has to go by itself once the sleep ends. Waiting for that also keeps busy
    // and started, which live on this stack, valid for as long as the thread can use them.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
}

// No window system is needed, but the application object is, for the timers, queued calls and
// network replies the tests wait for.
QTEST_GUILESS_MAIN(TestRecordingHandler)
#include "tst_recordinghandler.moc"
