// An NDI source added and selected on the main page beside a camera: the NDI
// source has no CGI and no VISCA, so nothing is sent to its address, while the
// camera added and selected the same way gets its HTTP and VISCA requests.
// Both addresses are served by the camera simulator program in a network
// namespace of its own, joined by a veth pair; at the NDI source's address it
// only counts what arrives (every HTTP request and VISCA datagram is a line).
//
//   test namespace             simulator namespace
//   10.87.1.1/24 vq1a -------- vq1b 10.87.1.2   the camera
//                                   10.87.1.3   the NDI source's address
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <CameraItem.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <MsgStruct.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Camera = QStringLiteral("10.87.1.2");
const QString NdiAddress = QStringLiteral("10.87.1.3");
const QString Local = QStringLiteral("10.87.1.1");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;
// The zoom position inquiry (81 09 04 47 ff) as the simulator logs it.
const QString ZoomInquiry = QStringLiteral("81 09 04 47 ff");

bool reachable(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(1000);
}
} // namespace

class TstMainPageNdiSourceQuiet : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    std::unique_ptr<NetnsCamera> net;
    QProcess camsim;
    QTemporaryDir configDir;
    // The simulator's lines: "<time> <address>:<port> <- <client> GET ..." or "... VISCA <hex>".
    QStringList lines;

    bool startSimulator()
    {
        net = std::make_unique<NetnsCamera>();
        if (!net->start() ||
            !net->addLink(QStringLiteral("vq1a"), QStringLiteral("vq1b"), Local + QStringLiteral("/24"),
                          Camera + QStringLiteral("/24")) ||
            !net->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), NdiAddress + QStringLiteral("/24"),
                             QStringLiteral("dev"), QStringLiteral("vq1b")}))
            return false;
        const QJsonArray modules{QStringLiteral("http"), QStringLiteral("visca")};
        QJsonObject camera{{QStringLiteral("name"), QStringLiteral("Hall")},
                           {QStringLiteral("address"), Camera},
                           {QStringLiteral("model"), QStringLiteral("BX-K100")},
                           {QStringLiteral("mac"), QStringLiteral("02:00:00:00:87:02")},
                           {QStringLiteral("modules"), modules}};
        QJsonObject listener{{QStringLiteral("name"), QStringLiteral("Listener")},
                             {QStringLiteral("address"), NdiAddress},
                             {QStringLiteral("model"), QStringLiteral("BX-H400")},
                             {QStringLiteral("mac"), QStringLiteral("02:00:00:00:87:03")},
                             {QStringLiteral("modules"), modules}};
        QFile config(configDir.filePath(QStringLiteral("cameras.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(
            QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera, listener}}}).toJson());
        config.close();
        camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&camsim, &QProcess::readyReadStandardOutput, this, [this] {
            while (camsim.canReadLine())
                lines << QString::fromUtf8(camsim.readLine()).trimmed();
        });
        camsim.start(QStringLiteral("nsenter"),
                     {QStringLiteral("-t"), QString::number(net->pid()), QStringLiteral("-n"), CAMSIM_PROGRAM,
                      QStringLiteral("--config"), config.fileName()});
        if (!camsim.waitForStarted(WaitMs))
            return false;
        const QDeadlineTimer deadline(WaitMs);
        while (!(reachable(Camera, 80) && reachable(NdiAddress, 80))) {
            if (deadline.hasExpired() || camsim.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // The requests and datagrams that reached an address since the last clear.
    QStringList arrivedAt(const QString &address) const
    {
        QStringList out;
        const QString to = QLatin1Char(' ') + address + QLatin1Char(':');
        for (const QString &line : lines) {
            if (line.contains(to) && line.contains(QStringLiteral(" <- ")))
                out << line;
        }
        return out;
    }
    QStringList httpAt(const QString &address) const
    {
        QStringList out;
        for (const QString &line : arrivedAt(address)) {
            if (!line.contains(QStringLiteral(" VISCA ")))
                out << line;
        }
        return out;
    }
    QStringList viscaAt(const QString &address) const
    {
        QStringList out;
        for (const QString &line : arrivedAt(address)) {
            if (line.contains(QStringLiteral(" VISCA ")))
                out << line;
        }
        return out;
    }

    // Adds a device as the Add dialog does; its did, or -1.
    int addAsTheAddDialog(PTZDevice added)
    {
        added.hostNameType = USE_IP_MODE;
        added.loginAccount = QStringLiteral("admin");
        added.password = QStringLiteral("admin");
        MsgStruct request;
        request.wndUid = MsgPoster::ModifyDeviceDialog;
        request.msgType = MsgKind::DeviceEdit;
        request.subMsgType = EditAdd;
        request.data = &added;
        emit rig.setup()->requestDataChange(request);
        int did = -1;
        waitFor([&] {
            for (const PTZDevice &d : rig.model().model()->getPTZDeviceList()) {
                if (d.cameraName == added.cameraName)
                    did = d.did;
            }
            return did > 0;
        });
        return did;
    }

    // The view's item of did, as a click on its tile hands it to the page.
    CameraItem *itemOf(int did) const
    {
        for (CameraItem *item : rig.view()->cameraItems()) {
            if (item->device.did == did)
                return item;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(configDir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(startSimulator(), qPrintable(net ? net->error() : QString()));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        camsim.kill();
        camsim.waitForFinished(5000);
        net.reset();
    }

    // The NDI source is added first and selected first: whatever would be
    // sent to it goes before the camera's requests, which mark when to look.
    void ndiSourceIsSentNothing()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = CycleMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        DialogMainPage *page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        lines.clear();

        // 1. Added: the NDI source, then the camera; the camera is found on
        // (VISCA) and authorised (HTTP).
        PTZDevice source;
        source.cameraName = QStringLiteral("KELMARI (PTZ-ONE)");
        source.cameraIP = NdiAddress;
        source.cameraModel = QLatin1String(PTZDevice::NdiModel);
        const int ndiDid = addAsTheAddDialog(source);
        QVERIFY(ndiDid > 0);
        PTZDevice camera;
        camera.cameraName = QStringLiteral("Hall");
        camera.cameraIP = Camera;
        camera.cameraModel = QStringLiteral("BX-K100");
        const int cameraDid = addAsTheAddDialog(camera);
        QVERIFY(cameraDid > 0);
        QVERIFY2(waitFor([&] { return stored(rig.model().model(), cameraDid).isAuthSuccess(); }, WaitMs),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!httpAt(Camera).isEmpty());
        QVERIFY(!viscaAt(Camera).isEmpty());

        // 2. Selected: the NDI source, then the camera, whose zoom position is
        // asked 100 ms after its selection.
        CameraItem *ndiItem = itemOf(ndiDid);
        CameraItem *cameraItem = itemOf(cameraDid);
        QVERIFY(ndiItem && cameraItem);
        page->handleDeviceClicked(ndiDid, true, ndiItem);
        page->handleDeviceClicked(cameraDid, true, cameraItem);
        QVERIFY2(waitFor(
                     [&] {
                         for (const QString &line : viscaAt(Camera)) {
                             if (line.endsWith(ZoomInquiry))
                                 return true;
                         }
                         return false;
                     },
                     WaitMs),
                 qPrintable(viscaAt(Camera).join(QLatin1Char('\n'))));

        // 3. Nothing ever reached the NDI source's address.
        QVERIFY2(httpAt(NdiAddress).isEmpty(), qPrintable(httpAt(NdiAddress).join(QLatin1Char('\n'))));
        QVERIFY2(viscaAt(NdiAddress).isEmpty(), qPrintable(viscaAt(NdiAddress).join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageNdiSourceQuiet test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagendisourcequiet.moc"
