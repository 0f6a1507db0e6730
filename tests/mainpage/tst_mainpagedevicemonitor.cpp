// The device monitoring on its own, with no main page and no widget: a
// DeviceMonitor over the real data model, its page side played by a plain
// device list behind its hooks, its VISCA online check against simulated
// cameras in network namespaces of their own (the VISCA transport binds the
// non-loopback interfaces):
//
//   test namespace             camera namespaces
//   10.79.5.1/24 vm5a -------- vm5b 10.79.5.2   camera A
//   10.79.6.1/24 vm6a -------- vm6b 10.79.6.2   camera B
//
// The online check runs every 150 ms here (5 s in the program).
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"

#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <NetworkInterfaceMonitor.h>
#include <UtilitySearch.h>
#include <ViscaOipControl.h>

#include <QApplication>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString CamA = QStringLiteral("10.79.5.2");
const QString CamB = QStringLiteral("10.79.6.2");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;

int inquiriesIn(const QList<NetnsCamera::Datagram> &log)
{
    int n = 0;
    for (const NetnsCamera::Datagram &d : log)
        n += d.bytes.toHex().endsWith("81090400ff") ? 1 : 0;
    return n;
}

// The page's side: the cached devices, what the monitor handed back, and
// every call of the other hooks as a short text.
struct PageSide
{
    DeviceList devices;
    QList<DeviceList> applied;
    QStringList calls;

    DeviceMonitor::PageHooks hooks()
    {
        DeviceMonitor::PageHooks h;
        h.deviceList = [this] { return devices; };
        h.device = [this](int did, PTZDevice &out) { return MonitorTestKit::findDevice(devices, did, out); };
        h.applyChanges = [this](const DeviceList &changed) {
            applied << changed;
            for (const PTZDevice &device : changed) {
                for (PTZDevice &cached : devices) {
                    if (cached.did == device.did)
                        cached = device;
                }
            }
        };
        h.isImporting = [] { return false; };
        h.powerReply = [this](const QString &ip, int mode) {
            calls << QStringLiteral("power %1 %2").arg(ip).arg(mode);
        };
        h.showConflicts = [this](QList<QString> &ips) {
            calls << QStringLiteral("conflicts %1").arg(ips.join(QLatin1Char(',')));
        };
        return h;
    }
    int statusOf(int did) const
    {
        for (const PTZDevice &device : devices) {
            if (device.did == did)
                return device.status;
        }
        return -1;
    }
};
} // namespace

class TstMainPageDeviceMonitor : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    PageSide side;
    std::unique_ptr<NetnsCamera> camA;
    std::unique_ptr<NetnsCamera> camB;
    std::unique_ptr<DeviceMonitor> monitor;
    ViscaOipControl *visca = nullptr;

    DataHandler *model() { return rig.model().model(); }

    // A monitor over the model's devices, listening to the VISCA transport,
    // its online check running every CycleMs.
    void startMonitor()
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = CycleMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        side.devices = model()->getPTZDeviceList();
        monitor = std::make_unique<DeviceMonitor>(model(), nullptr, nullptr, side.hooks());
        if (!visca)
            visca = ViscaOipControl::acquire();
        monitor->connectViscaOipControl(visca);
        monitor->startOnlineCheck();
        logs.clear();
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        camA = std::make_unique<NetnsCamera>();
        camB = std::make_unique<NetnsCamera>();
        QVERIFY(camA->start() && camB->start());
        QVERIFY(camA->addLink(QStringLiteral("vm5a"), QStringLiteral("vm5b"), QStringLiteral("10.79.5.1/24"),
                              CamA + QStringLiteral("/24")));
        QVERIFY(camB->addLink(QStringLiteral("vm6a"), QStringLiteral("vm6b"), QStringLiteral("10.79.6.1/24"),
                              CamB + QStringLiteral("/24")));
        QVERIFY(camA->bind(CamA) && camB->bind(CamB));
        QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.79.5.1")));
        QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.79.6.1")));
    }
    void init()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
    }
    void cleanup()
    {
        // Nothing here ever needed a widget.
        QVERIFY(QApplication::allWidgets().isEmpty());
        monitor.reset();
        side = PageSide();
        rig.close();
        DeviceMonitor::setIntervals({});
        for (NetnsCamera *cam : {camA.get(), camB.get()}) {
            cam->set(QStringLiteral("silent"), 0);
            cam->set(QStringLiteral("power"), 2);
            cam->clearLog();
        }
    }
    void cleanupTestCase()
    {
        if (visca)
            ViscaOipControl::release();
        camA.reset();
        camB.reset();
    }

    // A camera that answers "on" or "standby" takes that status in the model,
    // in the page's cache (through the hook) and in one notice on the bus;
    // the serial controller's hook hears every reply.
    void answerSetsTheStatus_data()
    {
        QTest::addColumn<int>("power"); // the simulator's reply: 2 on, 3 standby
        QTest::addColumn<int>("status");
        QTest::newRow("on") << 2 << 1;
        QTest::newRow("standby") << 3 << 2;
    }
    void answerSetsTheStatus()
    {
        QFETCH(int, power);
        QFETCH(int, status);
        DeviceSpec spec;
        spec.ip = CamA;
        spec.status = 0;
        const int did = addDevice(model(), spec);
        QVERIFY(did > 0);
        QVERIFY(camA->set(QStringLiteral("power"), power));
        BusTap tap;
        startMonitor();
        QVERIFY(waitFor([&] { return stored(model(), did).status == status; }));
        QVERIFY(tap.waitForPost(did, DeviceChangeList::ChangeStatus));
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).first().device.status, status);
        QCOMPARE(side.statusOf(did), status);
        QVERIFY(side.calls.contains(QStringLiteral("power %1 %2").arg(CamA).arg(power)));
        QCOMPARE(monitor->watchedAddresses(), QStringList{CamA});
    }

    // A silent camera is marked off after five evaluations without a reply,
    // with one notice; the answering one beside it stays on.
    void silentCameraGoesOff()
    {
        DeviceSpec silent;
        silent.ip = CamB;
        silent.status = 1;
        const int silentDid = addDevice(model(), silent);
        DeviceSpec answering;
        answering.ip = CamA;
        answering.status = 1;
        const int answeringDid = addDevice(model(), answering);
        QVERIFY(silentDid > 0 && answeringDid > 0);
        QVERIFY(camB->set(QStringLiteral("silent"), 1));
        BusTap tap;
        startMonitor();
        QVERIFY(tap.waitForPost(silentDid, DeviceChangeList::ChangeStatus));
        QVERIFY2(inquiriesIn(camB->waitLog(0, 0)) >= 5, "fewer than five inquiries before off");
        QCOMPARE(stored(model(), silentDid).status, 0);
        QCOMPARE(stored(model(), silentDid).isCheckedModel, 3);
        QCOMPARE(side.statusOf(silentDid), 0);
        QVERIFY(logs.contains(
            QStringLiteral("device no response, try fail count over (5) times, did=[%1]").arg(silentDid)));
        QCOMPARE(stored(model(), answeringDid).status, 1);
        QCOMPARE(tap.postsOf(answeringDid, DeviceChangeList::ChangeStatus).size(), 0);
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageDeviceMonitor test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagedevicemonitor.moc"
