// The main page's reconciliation with LAN discovery, the conflict dialogs that
// follow, and the pause during imports. The simulator's discovery responder
// runs in a network namespace of its own, joined by a veth pair (discovery
// binds the non-loopback interfaces):
//
//   test namespace              responder namespace
//   10.81.1.1/24 vp1a --------- vp1b 10.81.1.2 .3 .4 .5 .6   cameras
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsDiscoveryHost.h"

#include <AppGlobals.h>
#include <ConflictIPHandler.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <DialogShowIPConflictMessage.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>
#include <UtilitySearch.h>

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
constexpr int Long = 3600 * 1000;

// The bits a merge with the discovery list may change.
constexpr int MergeBits = DeviceChangeList::ChangeCameraIP | DeviceChangeList::ChangeCameraMAC |
                          DeviceChangeList::ChangeFirmwareVer | DeviceChangeList::ChangeCameraModel;

// The notices of a merge among a device's notices. A new address or model
// makes the page ask the camera for its authorization, and the answer comes
// as a notice of its own whenever it comes: it is not the merge's.
QList<Post> mergeNotices(const QList<Post> &posts)
{
    QList<Post> merges;
    for (const Post &post : posts) {
        if (post.mask & MergeBits)
            merges << post;
    }
    return merges;
}

// The notices as "mask:address" for a failure's message.
QString described(const QList<Post> &posts)
{
    QStringList parts;
    for (const Post &post : posts)
        parts << QStringLiteral("%1:%2").arg(post.mask).arg(post.device.cameraIP);
    return parts.join(QLatin1Char(' '));
}
const QString Local = QStringLiteral("10.81.1.1");
const QString MacMoved = QStringLiteral("02:00:00:00:10:01");

QString keys(const QString &ip, const QString &mac, const QString &model = QStringLiteral("BX-K100"),
             const QString &firmware = QStringLiteral("1.0.0"))
{
    return QStringLiteral("address=%1 mac=%2 model=%3 firmware=%4 name=cam").arg(ip, mac, model, firmware);
}
} // namespace

class TstMainPageMonitorDiscovery : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DialogMainPage *page = nullptr;
    DeviceSet devices;
    std::unique_ptr<NetnsDiscoveryHost> host;
    UtilitySearch *search = nullptr;
    QStringList cameraIds;
    bool networkReady = false;

    bool ensureNetwork()
    {
        if (networkReady)
            return true;
        host = std::make_unique<NetnsDiscoveryHost>();
        if (!host->start())
            return false;
        if (!host->addLink(QStringLiteral("vp1a"), QStringLiteral("vp1b"), Local + QStringLiteral("/24"),
                           QStringLiteral("10.81.1.2/24")))
            return false;
        for (const char *extra : {"10.81.1.3/24", "10.81.1.4/24", "10.81.1.5/24", "10.81.1.6/24"}) {
            if (!host->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(extra),
                                  QStringLiteral("dev"), QStringLiteral("vp1b")}))
                return false;
        }
        networkReady = NetnsCamera::hasLocalAddress(Local);
        return networkReady;
    }

    bool addCamera(const QString &id, const QString &cameraKeys)
    {
        cameraIds << id;
        return host->addCamera(id, cameraKeys);
    }

    // Builds the page (its first probe goes out at once) and waits until the
    // discovery list holds `entries` cameras.
    bool openPageAndDiscover(int entries)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        search = UtilitySearch::acquire();
        return waitFor([&] { return search->foundList().size() >= entries; });
    }

    QList<DialogShowIPConflictMessage *> conflictDialogs() const
    {
        return page->findChildren<DialogShowIPConflictMessage *>();
    }

    PTZDevice storedDevice(int did) { return stored(rig.model().model(), did); }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        // Host names are never resolved here: a lookup would clear their addresses.
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(ensureNetwork(), "could not build the namespace and veth link");
    }
    void init()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        logs.clear();
    }
    void cleanup()
    {
        if (search)
            UtilitySearch::release();
        search = nullptr;
        rig.close();
        page = nullptr;
        devices.clear();
        DeviceMonitor::setIntervals({});
        UtilitySearch::setSendInterval(Long);
        for (const QString &id : qAsConst(cameraIds))
            host->removeCamera(id);
        cameraIds.clear();
    }
    void cleanupTestCase() { host.reset(); }

    // A camera that moved keeps its record: its MAC is found at the new
    // address, the address changes (bit 1 only, in one notice), and the full
    // run checks the conflicts afterwards; a run for one device does not.
    void movedCameraFollowsItsMac_data()
    {
        QTest::addColumn<bool>("fullRun");
        QTest::newRow("full run") << true;
        QTest::newRow("one device") << false;
    }
    void movedCameraFollowsItsMac()
    {
        QFETCH(bool, fullRun);
        DataHandler *model = rig.model().model();
        DeviceSpec moved;
        moved.name = QStringLiteral("Moved");
        moved.ip = QStringLiteral("10.81.1.3");
        moved.mac = MacMoved;
        const int movedDid = devices.add(model, moved);
        DeviceSpec other;
        other.name = QStringLiteral("Other");
        other.ip = QStringLiteral("10.81.1.6");
        other.mac = QStringLiteral("02:00:00:00:10:99");
        const int otherDid = devices.add(model, other);
        QVERIFY(addCamera(QStringLiteral("c1"), keys(QStringLiteral("10.81.1.4"), MacMoved)));
        BusTap tap;
        QVERIFY(openPageAndDiscover(1));
        const QString check = QStringLiteral("DialogMainPage::checkAllConflictIPDialog ; ");
        QTest::qWait(100);
        const int checksBefore = logs.matching(check).size();

        page->beginUpdateUtilSearchListToPtzData(fullRun ? 0 : uint(movedDid));
        QCOMPARE(storedDevice(movedDid).cameraIP, QStringLiteral("10.81.1.4"));
        QCOMPARE(storedDevice(otherDid).cameraIP, QStringLiteral("10.81.1.6"));
        QVERIFY(logs.contains(
            QStringLiteral("DeviceChangeByMask did=[%1] ip=[10.81.1.3] IP_Change newIP=[10.81.1.4]")
                .arg(movedDid)));
        QCOMPARE(logs.matching(check).size(), checksBefore + (fullRun ? 1 : 0));
        // Another merge (the next answers) before that notice went out finds
        // the change made already and posts nothing.
        page->beginUpdateUtilSearchListToPtzData(fullRun ? 0 : uint(movedDid));
        QVERIFY(tap.waitForPost(movedDid, DeviceChangeList::ChangeCameraIP));
        // The camera is then asked at its new address, where nothing answers
        // its web requests: a notice of the authorization follows.
        QVERIFY2(tap.waitForPost(movedDid, DeviceChangeList::ChangeAuth),
                 qPrintable(described(tap.postsOf(movedDid))));
        QCOMPARE(tap.postsOf(movedDid, DeviceChangeList::ChangeAuth).first().device.cameraIP,
                 QStringLiteral("10.81.1.4"));
        const QList<Post> merges = mergeNotices(tap.postsOf(movedDid));
        QVERIFY2(merges.size() == 1, qPrintable(described(tap.postsOf(movedDid))));
        QCOMPARE(merges.first().mask, int(DeviceChangeList::ChangeCameraIP));
        QCOMPARE(merges.first().device.cameraIP, QStringLiteral("10.81.1.4"));
        QCOMPARE(tap.postsOf(otherDid).size(), 0);
    }

    // The page starts the search and sends its first probe while it is still
    // being built, so the first answers wait in the sockets; the answers of
    // every later cycle are read as well, and the sockets' queues stay empty.
    void everyCycleIsReadAfterThePageStarted()
    {
        DeviceSpec spec;
        spec.ip = QStringLiteral("10.81.1.3");
        spec.mac = MacMoved;
        devices.add(rig.model().model(), spec);
        QVERIFY(addCamera(QStringLiteral("c1"), keys(QStringLiteral("10.81.1.3"), MacMoved)));
        QVERIFY(openPageAndDiscover(1));
        QVERIFY(waitFor([] { return NetnsCamera::udpQueuesEmpty(UtilitySearch::SearchPort); }));
        const int sentBase = host->answersSent();
        const int readBase = search->answersRead();
        for (int cycle = 1; cycle <= 4; ++cycle) {
            QVERIFY(QMetaObject::invokeMethod(search, "utilitySearchBrcSendFuncWithTimer"));
            QVERIFY(waitFor([&] { return host->answersSent() == sentBase + cycle; }));
            QVERIFY2(waitFor([&] { return search->answersRead() == readBase + cycle; }),
                     qPrintable(QStringLiteral("cycle %1: %2 answers read of %3")
                                    .arg(cycle)
                                    .arg(search->answersRead() - readBase)
                                    .arg(cycle)));
            QVERIFY(waitFor([] { return NetnsCamera::udpQueuesEmpty(UtilitySearch::SearchPort); }));
            QCOMPARE(search->foundList().size(), 1);
            QCOMPARE(search->foundList().at(0).aliveCount, 1);
        }
    }

    // The same through the discovery's own send cycle (30 s in the program).
    void sendCycleDrivesTheMerge()
    {
        DeviceSpec moved;
        moved.ip = QStringLiteral("10.81.1.3");
        moved.mac = MacMoved;
        const int movedDid = devices.add(rig.model().model(), moved);
        QVERIFY(addCamera(QStringLiteral("c1"), keys(QStringLiteral("10.81.1.4"), MacMoved)));
        UtilitySearch::setSendInterval(300);
        QVERIFY(openPageAndDiscover(1));
        if (logs.contains(QStringLiteral("updateUtilSearchListToPtzData ; not built yet")) ||
            waitFor(
                [&] {
                    return logs.contains(QStringLiteral("updateUtilSearchListToPtzData ; not built yet"));
                },
                1000))
            QSKIP("the send cycle's merge call is not built yet (main-page data work)");
        QVERIFY(waitFor([&] { return storedDevice(movedDid).cameraIP == QStringLiteral("10.81.1.4"); }));
    }

    void macRules_data()
    {
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<QString>("storedMac");
        QTest::addColumn<QString>("storedModel");
        QTest::addColumn<QString>("expectedMac");
        QTest::addColumn<QString>("expectedModel");
        QTest::addColumn<QString>("expectedFirmware");
        QTest::addColumn<int>("mask");
        // Discovery: 02:00:00:00:20:01 at 10.81.1.5, model BX-H400, firmware 2.0.0.
        QTest::newRow("no MAC stored")
            << "10.81.1.5"
            << ""
            << "BX-H400"
            << "02:00:00:00:20:01"
            << "BX-H400"
            << "2.0.0" << int(DeviceChangeList::ChangeCameraMAC | DeviceChangeList::ChangeFirmwareVer);
        QTest::newRow("dashes, lower case") << "10.81.1.6"
                                            << "aa-bb-cc-dd-ee-ff"
                                            << "BX-K100"
                                            << "AA:BB:CC:DD:EE:FF"
                                            << "BX-K100"
                                            << "1.0.0" << int(DeviceChangeList::ChangeCameraMAC);
        QTest::newRow("model and firmware")
            << "10.81.1.5"
            << "02-00-00-00-20-01"
            << "BX-K100"
            << "02:00:00:00:20:01"
            << "BX-H400"
            << "2.0.0"
            << int(DeviceChangeList::ChangeCameraMAC | DeviceChangeList::ChangeCameraModel |
                   DeviceChangeList::ChangeFirmwareVer);
    }
    void macRules()
    {
        QFETCH(QString, storedIp);
        QFETCH(QString, storedMac);
        QFETCH(QString, storedModel);
        QFETCH(QString, expectedMac);
        QFETCH(QString, expectedModel);
        QFETCH(QString, expectedFirmware);
        QFETCH(int, mask);
        DeviceSpec spec;
        spec.ip = storedIp;
        spec.mac = storedMac;
        spec.model = storedModel;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(addCamera(QStringLiteral("c2"),
                          keys(QStringLiteral("10.81.1.5"), QStringLiteral("02:00:00:00:20:01"),
                               QStringLiteral("BX-H400"), QStringLiteral("2.0.0"))));
        BusTap tap;
        QVERIFY(openPageAndDiscover(1));
        page->beginUpdateUtilSearchListToPtzData(0);
        const PTZDevice after = storedDevice(did);
        QCOMPARE(after.cameraMAC, expectedMac);
        QCOMPARE(after.cameraModel, expectedModel);
        QCOMPARE(after.firmwareVer, expectedFirmware);
        QCOMPARE(after.cameraIP, storedIp);
        QVERIFY(tap.waitForPost(did, mask));
        const QList<Post> merges = mergeNotices(tap.postsOf(did));
        QVERIFY2(merges.size() == 1, qPrintable(described(tap.postsOf(did))));
        QCOMPARE(merges.first().mask, mask);
    }

    // Entries that are not complete, NDI sources and devices addressed by name
    // are left alone; a run for one device does not check conflicts.
    void untouched_data()
    {
        QTest::addColumn<QString>("discovered");
        QTest::addColumn<int>("kind"); // 0 plain, 1 NDI, 2 addressed by name
        QTest::addColumn<QString>("storedIp");
        QTest::addColumn<QString>("storedMac");
        QTest::newRow("entry without model")
            << keys("10.81.1.5", "02:00:00:00:30:01", "", "1.0.0") << 0 << "10.81.1.5"
            << "";
        QTest::newRow("entry without firmware")
            << keys("10.81.1.5", "02:00:00:00:30:01", "BX-K100", "") << 0 << "10.81.1.5"
            << "";
        QTest::newRow("NDI source") << keys("10.81.1.5", "02:00:00:00:30:01") << 1 << "10.81.1.5"
                                    << "";
        QTest::newRow("host-name device") << keys("10.81.1.4", MacMoved) << 2 << "10.81.1.3" << MacMoved;
    }
    void untouched()
    {
        QFETCH(QString, discovered);
        QFETCH(int, kind);
        QFETCH(QString, storedIp);
        QFETCH(QString, storedMac);
        DeviceSpec spec;
        spec.ip = storedIp;
        spec.mac = storedMac;
        if (kind == 1)
            spec.model = QString::fromLatin1(PTZDevice::NdiModel);
        if (kind == 2) {
            spec.hostName = QStringLiteral("cam.example");
            spec.hostNameType = HOST_NAME_SUCCESS;
        }
        const int did = devices.add(rig.model().model(), spec);
        const PTZDevice before = storedDevice(did);
        QVERIFY(addCamera(QStringLiteral("c3"), discovered));
        // A second, complete camera, so that the list is known to be there.
        QVERIFY(addCamera(QStringLiteral("c4"), keys("10.81.1.2", "02:00:00:00:40:01")));
        BusTap tap;
        QVERIFY(openPageAndDiscover(1));
        waitFor([&] { return search->foundList().size() >= 2; }, 1000);
        page->beginUpdateUtilSearchListToPtzData(0);
        const PTZDevice after = storedDevice(did);
        QCOMPARE(after.cameraIP, before.cameraIP);
        QCOMPARE(after.cameraMAC, before.cameraMAC);
        QCOMPARE(after.cameraModel, before.cameraModel);
        QCOMPARE(after.firmwareVer, before.firmwareVer);
        QTest::qWait(200);
        QCOMPARE(tap.postsOf(did).size(), 0);
    }

    // Filling a new device: only a unique camera at its address fills it.
    void fillNewDevice_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("ndi");
        QTest::addColumn<bool>("filled");
        QTest::newRow("one camera") << "10.81.1.4" << false << true;
        QTest::newRow("two cameras at one address") << "10.81.1.6" << false << false;
        QTest::newRow("nobody there") << "10.81.1.5" << false << false;
        QTest::newRow("NDI source") << "10.81.1.4" << true << false;
    }
    void fillNewDevice()
    {
        QFETCH(QString, ip);
        QFETCH(bool, ndi);
        QFETCH(bool, filled);
        QVERIFY(addCamera(QStringLiteral("c1"), keys("10.81.1.4", "02-00-00-00-50-01", "BX-H410", "3.1.0")));
        QVERIFY(addCamera(QStringLiteral("c5"), keys("10.81.1.6", "02:00:00:00:50:05")));
        QVERIFY(addCamera(QStringLiteral("c6"), keys("10.81.1.6", "02:00:00:00:50:06")));
        QVERIFY(openPageAndDiscover(3));
        PTZDevice device;
        device.cameraIP = ip;
        device.cameraMAC = QStringLiteral("typed");
        device.cameraModel = ndi ? QString::fromLatin1(PTZDevice::NdiModel) : QStringLiteral("typed");
        device.firmwareVer = QStringLiteral("typed");
        const PTZDevice entered = device;
        page->deviceMonitor()->compareDeviceInfoWithUtilSearchList(device);
        if (filled) {
            QCOMPARE(device.cameraMAC, QStringLiteral("02:00:00:00:50:01"));
            QCOMPARE(device.cameraModel, QStringLiteral("BX-H410"));
            QCOMPARE(device.firmwareVer, QStringLiteral("3.1.0"));
        } else {
            QCOMPARE(device.cameraMAC, entered.cameraMAC);
            QCOMPARE(device.cameraModel, entered.cameraModel);
            QCOMPARE(device.firmwareVer, entered.firmwareVer);
        }
    }

    // A camera appearing on the LAN at a stored device's address with another
    // MAC opens the conflict dialog as the discovery list grows.
    void listGrowthOpensTheConflictDialog()
    {
        DeviceSpec spec;
        spec.name = QStringLiteral("Stored");
        spec.ip = QStringLiteral("10.81.1.5");
        spec.mac = QStringLiteral("02:00:00:00:60:01");
        devices.add(rig.model().model(), spec);
        QVERIFY(addCamera(QStringLiteral("c7"), keys("10.81.1.5", "02:00:00:00:60:99")));
        QVERIFY(openPageAndDiscover(1));
        QVERIFY(waitFor([&] { return conflictDialogs().size() == 1; }));
        ConflictIPHandler *conflicts = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
        QVERIFY(!conflicts->isUnBlockedConflictIP(QStringLiteral("10.81.1.5"),
                                                  rig.model().model()->getPTZDeviceList()));
        QVERIFY(conflicts->getLanConflictList(QStringLiteral("10.81.1.5"))
                    .contains(QStringLiteral("02:00:00:00:60:99")));
        TemplateUtil<ConflictIPHandler>::release(conflicts);
        // An open dialog is not opened again by the next check.
        page->beginUpdateUtilSearchListToPtzData(0);
        QCOMPARE(conflictDialogs().size(), 1);
    }

    // During an import no lookups and no conflict rebuilds run; afterwards
    // the rebuild follows after its interval and the lookups after theirs.
    void importPausesLookupsAndRebuilds()
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.ipConflictQueryMs = 200;
        intervals.hostLookupMs = 500;
        DeviceMonitor::setIntervals(intervals);
        page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        StackedWidgetSetup *setup = rig.setup();
        QVERIFY(setup);
        const QString lookup = QStringLiteral("queryHostNameTimer timeOut!");
        const QString rebuild = QStringLiteral("queryIPConflictTimer timeOut!");
        QCOMPARE(logs.matching(lookup).size(), 1); // the first lookups at start
        emit setup->replyImportingStatus(true);
        QTest::qWait(900);
        QCOMPARE(logs.matching(lookup).size(), 1);
        QCOMPARE(logs.matching(rebuild).size(), 0);

        QElapsedTimer sinceEnd;
        sinceEnd.start();
        emit setup->replyImportFinished();
        QVERIFY(logs.contains(
            QStringLiteral("[DialogMainPage::handleImportFinished]queryIPConflictTimer start!")));
        QVERIFY(waitFor([&] { return logs.matching(rebuild).size() == 1; }));
        QVERIFY(sinceEnd.elapsed() >= 180); // coarse timers may fire 5 % early
        QVERIFY(waitFor([&] { return logs.matching(lookup).size() == 2; }));
        QVERIFY(sinceEnd.elapsed() >= 450);
        const QStringList texts = logs.texts();
        QVERIFY(texts.indexOf(rebuild) < texts.lastIndexOf(lookup));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageMonitorDiscovery test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemonitordiscovery.moc"
