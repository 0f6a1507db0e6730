// The shared-memory segments between Vantiro and the real lumavex (with the
// NDI runtime stand-in), when SysV ids come round and when the system gives
// no more segments: a stale key file of one camera that names another
// camera's live segment (its id came round, here by setting the next id of
// the test's own IPC namespace) never makes the two cameras share a segment,
// and each tile's reader reads only its own camera's frames; another local
// user who fills the segment table has Lumavex tell Vantiro, whose tile says
// why, and video comes once there is room again; a key file goes when its
// receiver stops and when Lumavex quits. The test runs in an IPC namespace of
// its own (made in main), so its limits and ids are nobody else's.
#include "FullSegmentTable.h"
#include "NdiHandlerRig.h"
#include "StreamViewKit.h"
#include "TreePaths.h"
#include "ViewTestKit.h"

#include <CameraLabel.h>
#include <NDIHandler.h>
#include <NDIObj.h>
#include <NdiFrameItem.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiSegmentFolder.h>
#include <NdiSegmentGuard.h>
#include <TestLogCapture.h>
#include <UserNamespaceKit.h>
#include <Util.h>
#include <ViewSessionKeeper.h>

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

using namespace ViewTestKit;
using namespace StreamViewKit;

namespace {
constexpr int WaitMs = 20000;
// Set by main when the test runs in an IPC namespace of its own.
bool ownIpcNamespace = false;

QJsonObject source(const char *name, const char *url, int width, int height)
{
    return QJsonObject{{"name", name}, {"url", url}, {"width", width}, {"height", height}};
}

// The id a device's key file names, whether or not that segment still exists.
int namedId(int did)
{
    const QString keyFile = NdiSegmentGuard::keyFileOf(did);
    const NdiSegmentFolder folder(QFileInfo(keyFile).path());
    const NdiSegmentFolder::KeyFile file = folder.readKeyFile(QFileInfo(keyFile).fileName());
    return file.state == NdiSegmentFolder::KeyFile::Ours ? file.segmentId : -1;
}

bool segmentExists(int id)
{
    shmid_ds info{};
    return id >= 0 && ::shmctl(id, IPC_STAT, &info) == 0;
}
} // namespace

class TstNdiSegmentOwners : public QObject, public StreamViewFixture
{
    Q_OBJECT

    TestLogCapture capture;
    QTemporaryDir scenarioDir;

    bool writeScenario(const QJsonArray &sources)
    {
        const QString scenario = scenarioDir.filePath(QStringLiteral("scenario.json"));
        QFile file(scenario);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(QJsonDocument(QJsonObject{{"sources", sources}}).toJson());
        qputenv("BRAXEL_NDI_SCENARIO", QFile::encodeName(scenario));
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        return true;
    }

    // The process-wide handler against the real lumavex.
    void startHandler()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.setValue("Setting/LogLevel", 7);
        settings.sync();
        NDIHandler::Config config;
        config.programFolder = LUMAVEX_PROGRAM_DIR;
        config.queryPeriodMs = 500;
        config.reconnectSteps = 4;
        config.restartDelayMs = 800;
        config.watchdogMs = 1000;
        ndiHandler = new NDIHandler(nullptr, config);
    }

    void stopHandler()
    {
        if (!ndiHandler)
            return;
        ndiHandler->readyToClose();
        delete ndiHandler;
        ndiHandler = nullptr;
    }

    bool listed(int count)
    {
        return QTest::qWaitFor(
            [count] { return ndiHandler->getNDIDeviceMap().value(QStringLiteral("BRAXEL")).size() == count; },
            WaitMs);
    }

    // Starts the receiver of did for the source at ip, as the view does.
    void request(int did, const QString &ip)
    {
        NdiMessageBody::StartReceive body;
        body.ipAddress = ip;
        body.deviceName = QStringLiteral("tile");
        body.bandwidth = 100;
        ndiHandler->initNDIRequest(
            NdiSocketMessage(did, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body)));
    }

    // Sizes of the frames each did's receiver hands the view, fetched as the
    // view fetches them, until every did has `count` (or a few more).
    QMap<int, QList<QSize>> fetchFrames(const QList<int> &dids, int count)
    {
        QMap<int, QList<QSize>> sizes;
        QList<QMetaObject::Connection> fetches;
        for (const int did : dids) {
            NDIObj *obj = ndiHandler->getNDIObj(did);
            if (!obj)
                return sizes;
            fetches << connect(obj, &NDIObj::getImageNotify, this, [&sizes](int notified) {
                NdiFrameItem item;
                while (ndiHandler->getFrameData(notified, item))
                    sizes[notified] << item.image.size();
            });
        }
        QTest::qWaitFor(
            [&] {
                for (const int did : dids)
                    if (sizes.value(did).size() < count)
                        return false;
                return true;
            },
            WaitMs);
        for (const QMetaObject::Connection &fetch : qAsConst(fetches))
            disconnect(fetch);
        return sizes;
    }

private slots:
    void initTestCase() { QVERIFY(initCase()); }
    void init() { initTest(capture); }
    void cleanup()
    {
        const bool released = cleanupTest(capture, QTest::currentTestFailed());
        stopHandler();
        qunsetenv("BRAXEL_NDI_SCENARIO");
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
        QVERIFY(released);
    }
    void cleanupTestCase() { cleanupCase(); }

    // Camera A's Lumavex dies; its key file stays, naming A's segment X,
    // which goes with Vantiro's last mapping. The ids come round: camera B's
    // new segment gets X. When A starts again, it makes a segment of its own;
    // B's stays B's alone, and each tile gets only its own camera's frames
    // (A 320 x 180, B 640 x 360).
    void idComeRoundNeverSharesASegment()
    {
        if (!ownIpcNamespace || !QFile::exists(QStringLiteral("/proc/sys/kernel/shm_next_id")))
            QSKIP("no IPC namespace of the test's own, or no next segment id to set in it");
        QVERIFY(writeScenario({source("BRAXEL (LOBBY)", "127.0.0.94:5961", 320, 180),
                               source("BRAXEL (STAGE)", "127.0.0.95:5961", 640, 360)}));
        startHandler();
        QVERIFY(listed(2));
        const int lobby = 41, stage = 42;
        request(lobby, QStringLiteral("127.0.0.94"));
        QVERIFY(fetchFrames({lobby}, 5).value(lobby).size() >= 5);
        const int stale = namedId(lobby);
        QVERIFY(segmentExists(stale));

        // Lumavex killed: the key file stays; the segment goes with the view's mapping.
        QSignalSpy reconnect(ndiHandler, &NDIHandler::emitNDIReconnect);
        ::kill(pid_t(ndiHandler->serviceProcess()->processId()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(ndiHandler->receiverCount(), 0, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!segmentExists(stale), WaitMs);
        QCOMPARE(namedId(lobby), stale);
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 30000);
        QVERIFY(listed(2));

        // The id comes round to the stage camera's new segment.
        QFile nextId(QStringLiteral("/proc/sys/kernel/shm_next_id"));
        QVERIFY2(nextId.open(QIODevice::WriteOnly), qPrintable(nextId.errorString()));
        QVERIFY(nextId.write(QByteArray::number(stale) + '\n') > 0);
        nextId.close();
        request(stage, QStringLiteral("127.0.0.95"));
        QTRY_VERIFY_WITH_TIMEOUT(segmentExists(namedId(stage)), WaitMs);
        QCOMPARE(namedId(stage), stale);
        QVERIFY(segmentExists(stale));

        // The lobby camera again, its stale key file naming the stage camera's segment.
        request(lobby, QStringLiteral("127.0.0.94"));
        const QMap<int, QList<QSize>> sizes = fetchFrames({lobby, stage}, 40);
        QVERIFY2(sizes.value(lobby).size() >= 40 && sizes.value(stage).size() >= 40,
                 qPrintable(QStringLiteral("%1 and %2 frames")
                                .arg(sizes.value(lobby).size())
                                .arg(sizes.value(stage).size())));
        QCOMPARE(sizes.value(lobby).count(QSize(320, 180)), sizes.value(lobby).size());
        QCOMPARE(sizes.value(stage).count(QSize(640, 360)), sizes.value(stage).size());
        QVERIFY(namedId(lobby) != stale);
        QCOMPARE(namedId(stage), stale);
        // Nobody took over the stage camera's segment: its writer and its reader map it.
        QCOMPARE(NdiSegmentGuard::inspect(stale).attachments, 2);
    }

    // The key file of a receiver goes when the receiver stops and when
    // Lumavex quits; the view finds no segment under it afterwards.
    void keyFileGoesWithItsReceiver()
    {
        QVERIFY(writeScenario({source("BRAXEL (LOBBY)", "127.0.0.94:5961", 320, 180)}));
        startHandler();
        QVERIFY(listed(1));
        const int did = 43;
        const QString keyFile = NdiSegmentGuard::keyFileOf(did);
        request(did, QStringLiteral("127.0.0.94"));
        QVERIFY(fetchFrames({did}, 3).value(did).size() >= 3);
        QVERIFY(QFile::exists(keyFile));
        ndiHandler->stopReceive(did);
        QVERIFY(QTest::qWaitFor([&keyFile] { return !QFile::exists(keyFile); }, WaitMs));

        request(did, QStringLiteral("127.0.0.94"));
        QVERIFY(fetchFrames({did}, 3).value(did).size() >= 3);
        QVERIFY(QFile::exists(keyFile));
        const int id = namedId(did);
        // Lumavex quits as Vantiro closes (the handler waits for it to end).
        stopHandler();
        QVERIFY(!capture.contains(QStringLiteral("still runs after")));
        QVERIFY(!QFile::exists(keyFile));
        QVERIFY(!segmentExists(id));
    }

    // Another local user holds every segment the table has room for: the
    // tile says that no shared memory is left, Lumavex says it once per
    // start, and video comes at a retry once the other user lets go.
    void fullSegmentTableSaysWhyOnTheTile()
    {
        if (!ownIpcNamespace)
            QSKIP("no IPC namespace of the test's own to fill");
        if (!UserNamespaceKit::isMachineRoot())
            QSKIP("starting another user needs the machine's root");
        FullSegmentTable table(SEGMENT_FILLER);
        QVERIFY2(table.fill(QStringLiteral("filler")), qPrintable(table.error));
        QVERIFY(table.held() > 0);
        QVERIFY(writeScenario({source("BRAXEL (FULL)", "127.0.0.96:5961", 320, 180)}));
        startHandler();
        const int did = rig->addNdiSource(QStringLiteral("Full"));
        PTZDevice device;
        QVERIFY(did > 0 && rig->model()->getPTZDeviceData(did, device));
        device.cameraIP = QStringLiteral("127.0.0.96");
        QVERIFY(rig->model()->updatePTZDeviceData(device));
        const int gid = rig->addGroup(QStringLiteral("full"), {did});
        QVERIFY(listed(1));
        QVERIFY(openWindow());
        view->sessionKeeping()->setRetryDelay(2000);
        QVERIFY(showGroup(gid, 0));

        QVERIFY(QTest::qWaitFor(
            [this] { return singleTile()->status() == int(StackedWidgetView::StatusNoSharedMemory); },
            WaitMs));
        QCOMPARE(singleState()->text(),
                 QStringLiteral("No shared memory left on this computer for the video"));
        QVERIFY(!singleState()->isHidden());
        const QString notice = QStringLiteral("Get error from Lumavex ; did %1 ; error code 5 ; msg:  "
                                              "NDIErrorCode::Segment_Unavailable")
                                   .arg(did);
        QVERIFY(capture.contains(notice));
        // Started again at the retry, and told again.
        const QString started =
            QStringLiteral("StackedWidgetView::startNDI ; ndi index = %1 ; send ControlInitRequest").arg(did);
        QTRY_VERIFY_WITH_TIMEOUT(capture.count(notice) >= 2, WaitMs);
        // Once per start, not per frame.
        const QString said = QStringLiteral("Unable to create shared memory segment. did = %1 ").arg(did);
        const int lines = NdiHandlerRig::lumavexLog().count(said);
        QVERIFY2(lines >= 2 && lines <= capture.count(started),
                 qPrintable(QStringLiteral("%1 lines, %2 starts").arg(lines).arg(capture.count(started))));
        QVERIFY(
            NdiHandlerRig::lumavexLog().contains(QStringLiteral("No space left on device ; the system gives "
                                                                "no shared memory segment")));

        table.release();
        QTRY_COMPARE_WITH_TIMEOUT(singleTile()->status(), int(StackedWidgetView::StatusVideo), WaitMs);
        QVERIFY(singleState()->isHidden());
    }
};

int main(int argc, char **argv)
{
    // Before any thread exists, so every thread and child shares it.
    ownIpcNamespace = ::unshare(CLONE_NEWIPC) == 0;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstNdiSegmentOwners test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ndisegmentowners.moc"
