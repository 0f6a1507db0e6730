// vantiro-devicedb, the program, on the test's database: a camera added
// without --model is stored without one, and the main page learns the model
// from the camera in whatever dialect it speaks. The cameras are the
// simulator program (HTTP CGI and VISCA) in a network namespace of its own,
// joined by a veth pair, since VISCA talks only through interfaces other than
// loopback:
//
//   test namespace              camera namespace
//   10.84.1.1/24 vdb0 --------- vdb1 10.84.1.2 (webui) .3 (cgi-bin) .4 (storks)
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <NetworkInterfaceMonitor.h>
#include <UtilitySearch.h>

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
// One hour: a timer given this interval does not come due within a test.
constexpr int Long = 3600 * 1000;
const QString Local = QStringLiteral("10.84.1.1");
struct Camera
{
    const char *address;
    const char *model;
    const char *mac;
};
// The order matters. The first address is the one addLink() puts on vdb1, and the others are added
// to it afterwards; the tests also pick cameras by index.
const Camera cameras[] = {{"10.84.1.2", "BX-O300", "02:00:00:84:01:02"},
                          {"10.84.1.3", "BX-H400", "02:00:00:84:01:03"},
                          {"10.84.1.4", "BX-K100", "02:00:00:84:01:04"}};

// Runs vantiro-devicedb; its exit code (-1 when it did not end) and output.
int deviceDb(const QStringList &arguments, QString *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(DEVICEDB_PROGRAM, arguments);
    // A tool that fails to start skips the second wait. The output is read in either case, so a
    // failing test can print it.
    const bool ended = tool.waitForStarted(10000) && tool.waitForFinished(30000);
    *output = QString::fromUtf8(tool.readAll());
    // A crash counts as -1 too, because exitCode() has a meaning only after a normal exit.
    return ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// "added did N ..." -> N, or -1.
int addedDid(const QString &output)
{
    // "added did 7 ..." splits into "added", "did", "7", so the number is word 2. Text that is not
    // a number gives 0, which is why the callers check for did > 0.
    const QStringList words = output.split(QLatin1Char(' '));
    return words.size() > 2 && words.at(0) == QLatin1String("added") ? words.at(2).toInt() : -1;
}
} // namespace

// The cameras run from initTestCase() to cleanupTestCase(), while each test opens the rig for
// itself and cleanup() closes it.
class TstDeviceDb : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Members are destroyed in reverse order: the simulator goes before the network it runs in,
    // and the folder with the holder's script goes last.
    NetnsCamera network;
    QProcess simulator;
    PageRig rig;

    // True once every camera accepts a TCP connection on port 80. VISCA is not probed here.
    bool startCameras()
    {
        // The namespace's holder: reports its pid and waits for "quit".
        const QString host = dir.filePath(QStringLiteral("holder.sh"));
        QFile script(host);
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\necho \"ready $$\"\nread line\n");
        // Closing writes out the buffered text and drops the write handle; Linux refuses to
        // execute a file that is still open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        if (!network.start(host) ||
            !network.addLink(QStringLiteral("vdb0"), QStringLiteral("vdb1"), Local + QStringLiteral("/24"),
                             QString::fromLatin1(cameras[0].address) + QStringLiteral("/24")))
            return false;
        // nsenter joins just the network namespace of the holder, so the holder must be running by
        // now. Options after the program's name go to the simulator.
        QStringList arguments{QStringLiteral("-t"), QString::number(network.pid()), QStringLiteral("-n"),
                              CAMSIM_PROGRAM, QStringLiteral("-q")};
        for (const Camera &camera : cameras) {
            // The first address is already on vdb1, and adding it again would fail. Comparing
            // pointers is enough, since the loop walks the same array by reference.
            if (camera.address != cameras[0].address &&
                !network.ipInChild({QStringLiteral("addr"), QStringLiteral("add"),
                                    QString::fromLatin1(camera.address) + QStringLiteral("/24"),
                                    QStringLiteral("dev"), QStringLiteral("vdb1")}))
                return false;
            arguments << QStringLiteral("--camera")
                      << QStringLiteral("address=%1,model=%2,mac=%3,modules=http+visca")
                             .arg(QLatin1String(camera.address), QLatin1String(camera.model),
                                  QLatin1String(camera.mac));
        }
        simulator.setProcessChannelMode(QProcess::ForwardedChannels);
        simulator.start(QStringLiteral("nsenter"), arguments);
        if (!simulator.waitForStarted(10000))
            return false;
        // A started process is not yet a listening one, so each camera gets up to 30 seconds. The
        // loop ends early when the simulator exits.
        for (const Camera &camera : cameras) {
            QDeadlineTimer deadline(30000);
            bool answers = false;
            while (!answers && !deadline.hasExpired() && simulator.state() == QProcess::Running) {
                QTcpSocket probe;
                probe.connectToHost(QString::fromLatin1(camera.address), 80);
                answers = probe.waitForConnected(1000);
                // A refused connection fails at once; the pause keeps the loop from spinning.
                if (!answers)
                    QTest::qWait(100);
            }
            if (!answers)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        // Host names are never resolved here.
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY(dir.isValid());
        QVERIFY2(startCameras(), qPrintable(network.error()));
    }
    void cleanupTestCase()
    {
        // The simulator is stopped before the namespace it lives in.
        simulator.terminate();
        simulator.waitForFinished(10000);
        network.stop();
        // The intervals are static and outlast the rig, so default ones are put back.
        DeviceMonitor::setIntervals({});
    }
    // Qt Test calls this after each test function and data row, failed ones included, so the next
    // openModel() starts from a closed rig.
    void cleanup() { rig.close(); }

    void addWithoutModelStoresNone()
    {
        QVERIFY(rig.openModel(0));
        QString output;
        QCOMPARE(deviceDb({QStringLiteral("add"), QStringLiteral("Hall"), QLatin1String(cameras[0].address)},
                          &output),
                 0);
        const int did = addedDid(output);
        QVERIFY2(did > 0, qPrintable(output));
        QCOMPARE(deviceDb({QStringLiteral("add"), QStringLiteral("Stage"), QLatin1String(cameras[1].address),
                           QStringLiteral("--model"), QStringLiteral("BX-H400")},
                          &output),
                 0);
        QCOMPARE(deviceDb({QStringLiteral("list")}, &output), 0);
        QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Group lines are dropped so that the count below covers the two cameras alone.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &line) { return line.startsWith(QLatin1String("group ")); }),
                    lines.end());
        QCOMPARE(lines.size(), 2);
        // Splitting keeps empty columns, so an empty model does not shift the others. The second
        // camera shows that column 3 is the one with the model.
        QCOMPARE(lines.at(0).split(QLatin1Char('\t')).value(3), QString());
        QCOMPARE(lines.at(1).split(QLatin1Char('\t')).value(3), QStringLiteral("BX-H400"));
        // The tool wrote from another process, so the model has to read the list again. The
        // account is "admin" although none was given to the tool.
        rig.model().model()->loadDeviceList();
        QCOMPARE(stored(rig.model().model(), did).cameraModel, QString());
        QCOMPARE(stored(rig.model().model(), did).loginAccount, QStringLiteral("admin"));
    }

    // Turned on (VISCA), the camera is asked for its information in each
    // dialect; its answer gives the model, the MAC and the dialect.
    void programLearnsTheModel_data()
    {
        QTest::addColumn<int>("camera");
        // The value isCheckedModel must end up with. It is not the camera's index: camera 0
        // expects 1 and camera 2 expects 0.
        QTest::addColumn<int>("dialect");
        QTest::newRow("webui") << 0 << 1;
        QTest::newRow("cgi-bin") << 1 << 2;
        QTest::newRow("storks") << 2 << 0;
    }
    void programLearnsTheModel()
    {
        QFETCH(int, camera);
        QFETCH(int, dialect);
        const Camera &cam = cameras[camera];
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        QString output;
        QCOMPARE(deviceDb({QStringLiteral("add"), QStringLiteral("Cam"), QLatin1String(cam.address)}, &output), 0);
        const int did = addedDid(output);
        QVERIFY2(did > 0, qPrintable(output));
        DataHandler *model = rig.model().model();
        // As the program, started after the tool, reads it.
        model->loadDeviceList();
        // With no model stored before the page opens, the one found later must have been learned
        // while it ran.
        QCOMPARE(stored(model, did).cameraModel, QString());

        DeviceMonitor::Intervals intervals;
        // Checks and refreshes come every few hundred milliseconds to keep the wait short, while
        // the host lookup is put off beyond the test. All are set before the page opens.
        intervals.onlineCheckMs = 150;
        intervals.refreshMs = 300;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        // The device-information round follows the discovery cycle.
        UtilitySearch::setSendInterval(300);
        QVERIFY(rig.openPage(1080));
        // Polls with the event loop running, since the answers arrive through it.
        QTRY_COMPARE_WITH_TIMEOUT(stored(model, did).cameraModel, QString::fromLatin1(cam.model), 30000);
        // One copy is taken as soon as the model shows up, and the next three values are compared
        // without waiting. They must therefore be stored no later than the model.
        const PTZDevice learned = stored(model, did);
        QCOMPARE(learned.status, 1);
        // The stored MAC is expected in capitals, which matters once an address here has the
        // letters a to f.
        QCOMPARE(learned.cameraMAC, QString::fromLatin1(cam.mac).toUpper());
        QCOMPARE(learned.isCheckedModel, dialect);
        // The login result may come after the model, so it gets a wait of its own and a fresh look
        // at the store.
        QTRY_COMPARE_WITH_TIMEOUT(stored(model, did).getAuthStatus(), int(DEVICE_AUTH_SUCCESS), 30000);
    }
};

// The test opens a page, so it needs the GUI application this macro creates.
QTEST_MAIN(TstDeviceDb)
#include "tst_devicedb.moc"
