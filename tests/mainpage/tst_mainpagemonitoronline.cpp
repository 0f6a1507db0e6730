// The main page's VISCA online check against simulated cameras in network
// namespaces of their own, joined to the test's namespace by veth pairs (the
// VISCA transport binds the non-loopback interfaces):
//
//   test namespace             camera namespaces
//   10.79.1.1/24 vm1a -------- vm1b 10.79.1.2   camera A
//   10.79.2.1/24 vm2a -------- vm2b 10.79.2.2   camera B
//
// The online check runs every 150 ms here (5 s in the program).
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <DialogShowMessage.h>
#include <MsgStruct.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetSetup.h>
#include <UtilitySearch.h>

#include <QLabel>
#include <QTextEdit>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString CamA = QStringLiteral("10.79.1.2");
const QString CamB = QStringLiteral("10.79.2.2");
const QString LocalA = QStringLiteral("10.79.1.1");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;
const QString Inquiry = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdPowerStatus ; IP: ");
const QString PowerInquiryHex = QStringLiteral("8109040000ff"); // tail of the datagram: 81 09 04 00 FF

int inquiriesIn(const QList<NetnsCamera::Datagram> &log)
{
    int n = 0;
    for (const NetnsCamera::Datagram &d : log)
        n += d.bytes.toHex().endsWith("81090400ff") ? 1 : 0;
    return n;
}

QString boxText(QWidget *box)
{
    if (auto *edit = box->findChild<QTextEdit *>(QStringLiteral("textEdit")); edit && edit->isVisible())
        return edit->toPlainText();
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText")))
        return label->text();
    return QString();
}
} // namespace

class TstMainPageMonitorOnline : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DialogMainPage *page = nullptr;
    DeviceSet devices;
    std::unique_ptr<NetnsCamera> camA;
    std::unique_ptr<NetnsCamera> camB;
    bool networkReady = false;

    bool ensureNetwork()
    {
        if (networkReady)
            return true;
        camA = std::make_unique<NetnsCamera>();
        camB = std::make_unique<NetnsCamera>();
        if (!camA->start() || !camB->start())
            return false;
        if (!camA->addLink(QStringLiteral("vm1a"), QStringLiteral("vm1b"), LocalA + QStringLiteral("/24"),
                           CamA + QStringLiteral("/24")) ||
            !camB->addLink(QStringLiteral("vm2a"), QStringLiteral("vm2b"), QStringLiteral("10.79.2.1/24"),
                           CamB + QStringLiteral("/24")))
            return false;
        if (!camA->bind(CamA) || !camB->bind(CamB))
            return false;
        networkReady =
            NetnsCamera::hasLocalAddress(LocalA) && NetnsCamera::hasLocalAddress(QStringLiteral("10.79.2.1"));
        return networkReady;
    }

    void openPage(int onlineMs = CycleMs)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = onlineMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        intervals.bindPortBoxDelayMs = 50;
        DeviceMonitor::setIntervals(intervals);
        page = rig.openPage(1080);
        devices.applyAll(rig.model().model(), page);
        logs.clear();
    }

    PTZDevice storedDevice(int did) { return stored(rig.model().model(), did); }

    // The model stores addresses normalised; the page's copy may still hold
    // another spelling (a record from before, an import).
    void cacheAddressAs(int did, const QString &ip)
    {
        PTZDevice cached;
        QVERIFY(page->getDevice(did, cached));
        cached.cameraIP = ip;
        MainPageTestKit::putCachedDevice(page, cached);
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        // Host names are never resolved here: a failed lookup would clear addresses.
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(ensureNetwork(), "could not build the namespaces and veth links");
    }
    void init()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        logs.clear();
    }
    void cleanup()
    {
        rig.close();
        page = nullptr;
        devices.clear();
        DeviceMonitor::setIntervals({});
        for (NetnsCamera *cam : {camA.get(), camB.get()}) {
            cam->set(QStringLiteral("silent"), 0);
            cam->set(QStringLiteral("power"), 2);
            cam->clearLog();
        }
    }
    void cleanupTestCase()
    {
        camA.reset();
        camB.reset();
    }

    // A camera answering every cycle stays on; silent, the fifth evaluation
    // without a reply marks it off with one notice. A device stored with
    // leading zeros in its address is the same camera.
    void answeringCameraStaysOnThenSilentGoesOff_data()
    {
        QTest::addColumn<QString>("storedIp");
        QTest::newRow("plain") << CamA;
        QTest::newRow("leading zeros") << QStringLiteral("010.079.001.002");
    }
    void answeringCameraStaysOnThenSilentGoesOff()
    {
        QFETCH(QString, storedIp);
        DeviceSpec spec;
        spec.ip = storedIp;
        spec.status = 1;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);
        BusTap tap;
        openPage();
        cacheAddressAs(did, storedIp);
        if (!pageCachesFollow(page))
            QSKIP("the page caches do not follow their edits yet (main-page data work)");

        // Twelve cycles of answers: still on, nothing posted.
        QVERIFY(waitFor([&] { return inquiriesIn(camA->waitLog(0, 0)) >= 12; }));
        QCOMPARE(storedDevice(did).status, 1);
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).size(), 0);
        QCOMPARE(countLines(logs, QStringLiteral("device no response")), 0);

        // Silence: off after five evaluations without a reply, one notice.
        QVERIFY(camA->set(QStringLiteral("silent"), 1));
        camA->clearLog();
        QVERIFY(tap.waitForPost(did, DeviceChangeList::ChangeStatus));
        const int asked = inquiriesIn(camA->waitLog(0, 0));
        QVERIFY2(asked >= 5, qPrintable(QString::number(asked)));
        QCOMPARE(storedDevice(did).status, 0);
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).last().device.status, 0);
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).last().device.streamStatus, 0);
        QCOMPARE(storedDevice(did).isCheckedModel, 3);
        QVERIFY(logs.contains(
            QStringLiteral("device no response, try fail count over (5) times, did=[%1]").arg(did)));
        // Further silent cycles post nothing more.
        const int before = inquiriesIn(camA->waitLog(0, 0));
        QVERIFY(waitFor([&] { return inquiriesIn(camA->waitLog(0, 0)) >= before + 4; }));
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).size(), 1);
    }

    // Standby then on: status 2, then 1, a notice each; also for a cached
    // address written with leading zeros.
    void standbyThenOn_data() { answeringCameraStaysOnThenSilentGoesOff_data(); }
    void standbyThenOn()
    {
        QFETCH(QString, storedIp);
        DeviceSpec spec;
        spec.ip = CamA;
        spec.status = 0;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(camA->set(QStringLiteral("power"), 3));
        BusTap tap;
        openPage();
        cacheAddressAs(did, storedIp);
        QVERIFY(waitFor([&] { return storedDevice(did).status == 2; }));
        QVERIFY(tap.waitForPost(did, DeviceChangeList::ChangeStatus));
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).first().device.status, 2);
        QVERIFY(camA->set(QStringLiteral("power"), 2));
        QVERIFY(waitFor([&] { return storedDevice(did).status == 1; }));
        QVERIFY(waitFor([&] { return tap.postsOf(did, DeviceChangeList::ChangeStatus).size() >= 2; }));
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).at(1).device.status, 1);
        if (pageCachesFollow(page)) {
            const int posts = tap.postsOf(did, DeviceChangeList::ChangeStatus).size();
            const int before = inquiriesIn(camA->waitLog(0, 0));
            QVERIFY(waitFor([&] { return inquiriesIn(camA->waitLog(0, 0)) >= before + 4; }));
            QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).size(), posts);
        }
    }

    // An NDI source and a conflicting camera are never asked; a conflict that
    // arises removes the camera's item at the next cycle; a device whose host
    // name could not be resolved is marked off every cycle without an inquiry.
    void notAskedCases()
    {
        DataHandler *model = rig.model().model();
        const int ndi = rig.model().addNdiSource(QStringLiteral("NDI source"));
        QVERIFY(ndi > 0);
        DeviceSpec conflicting;
        conflicting.ip = CamB;
        conflicting.ipConflict = true;
        const int conflictDid = devices.add(model, conflicting);
        DeviceSpec badName;
        badName.ip = CamA;
        badName.hostName = QStringLiteral("gone.example");
        badName.hostNameType = HOST_NAME_ERROR;
        badName.status = 1;
        const int badDid = devices.add(model, badName);
        QVERIFY(conflictDid > 0 && badDid > 0);
        BusTap tap;
        openPage();

        QVERIFY(waitFor([&] {
            return countLines(logs, QStringLiteral("error hostNameType, did=[%1]").arg(badDid)) >= 4;
        }));
        QCOMPARE(storedDevice(badDid).status, 0);
        QVERIFY(!tap.postsOf(badDid, DeviceChangeList::ChangeStatus).isEmpty());
        if (pageCachesFollow(page))
            QCOMPARE(tap.postsOf(badDid, DeviceChangeList::ChangeStatus).size(), 1);
        QCOMPARE(inquiriesIn(camA->waitLog(0, 0)), 0);
        QCOMPARE(inquiriesIn(camB->waitLog(0, 0)), 0);
        QCOMPARE(countLines(logs, Inquiry + CamA), 0);
        QCOMPARE(countLines(logs, Inquiry + CamB), 0);
        QVERIFY(!page->deviceMonitor()->watchedAddresses().contains(CamB));

        // The conflict clears: camera B is asked; it returns: the item goes.
        PTZDevice device = storedDevice(conflictDid);
        device.isIPConflict = false;
        MainPageTestKit::putCachedDevice(page, device);
        QVERIFY(waitFor([&] { return inquiriesIn(camB->waitLog(0, 0)) >= 2; }));
        QVERIFY(page->deviceMonitor()->watchedAddresses().contains(CamB));
        device.isIPConflict = true;
        MainPageTestKit::putCachedDevice(page, device);
        QVERIFY(waitFor([&] { return !page->deviceMonitor()->watchedAddresses().contains(CamB); }));
        QVERIFY(logs.contains(QStringLiteral("No online(Visca) Check,IPConflict did=[%1]").arg(conflictDid)));
        camB->clearLog();
        QTest::qWait(CycleMs * 4);
        QCOMPARE(inquiriesIn(camB->waitLog(0, 0)), 0);
    }

    // An NDI source added or changed through the setup page is not asked
    // either: no inquiry at once, no item, so no cycle ever marks it silent.
    void ndiSourceAddedIsNotAsked()
    {
        const QString ndiIp = QStringLiteral("10.79.2.3"); // nobody answers there
        DeviceSpec spec;
        spec.ip = CamA;
        spec.status = 1;
        const int cameraDid = devices.add(rig.model().model(), spec);
        DeviceSpec second;
        second.ip = CamB;
        second.status = 1;
        const int secondDid = devices.add(rig.model().model(), second);
        QVERIFY(cameraDid > 0 && secondDid > 0);
        openPage();
        StackedWidgetSetup *setup = rig.setup();
        QVERIFY(setup);
        QVERIFY(waitFor([&] { return inquiriesIn(camB->waitLog(0, 0)) >= 2; }));

        auto request = [&](EditType type, PTZDevice device) {
            device.cameraModel = QLatin1String(PTZDevice::NdiModel);
            device.hostNameType = USE_IP_MODE;
            MsgStruct message;
            message.wndUid = MsgPoster::ModifyDeviceDialog;
            message.msgType = MsgKind::DeviceEdit;
            message.subMsgType = type;
            message.data = &device;
            emit setup->requestDataChange(message);
        };
        // A new NDI source, and camera B turned into one.
        PTZDevice added;
        added.cameraName = QStringLiteral("NDI source");
        added.cameraIP = ndiIp;
        request(EditAdd, added);
        int ndiDid = -1;
        QVERIFY(waitFor([&] {
            for (const PTZDevice &d : rig.model().model()->getPTZDeviceList()) {
                if (d.cameraName == added.cameraName)
                    ndiDid = d.did;
            }
            return ndiDid > 0;
        }));
        request(EditModify, storedDevice(secondDid));
        QVERIFY(waitFor([&] { return storedDevice(secondDid).isNdiSource(); }));
        QVERIFY(waitFor([&] { return !page->deviceMonitor()->watchedAddresses().contains(CamB); }));
        camB->clearLog();

        // Eight more cycles of camera A's answers.
        const int before = inquiriesIn(camA->waitLog(0, 0));
        QVERIFY(waitFor([&] { return inquiriesIn(camA->waitLog(0, 0)) >= before + 8; }));
        QCOMPARE(inquiriesIn(camB->waitLog(0, 0)), 0);
        QCOMPARE(countLines(logs, Inquiry + ndiIp), 0);
        QCOMPARE(page->deviceMonitor()->watchedAddresses(), QStringList{CamA});
        QCOMPARE(countLines(logs, QStringLiteral("device no response")), 0);
        QCOMPARE(storedDevice(cameraDid).status, 1);
    }

    // The first cycle asks loudly (not from the timer), the later ones quietly.
    void firstCycleIsNotFromTimer()
    {
        DeviceSpec spec;
        spec.ip = CamA;
        devices.add(rig.model().model(), spec);
        openPage();
        QVERIFY(waitFor([&] { return countLines(logs, Inquiry + CamA) >= 3; }));
        QList<int> levels;
        for (const TestLogCapture::Line &line : logs.lines()) {
            if (line.text.contains(Inquiry + CamA))
                levels << line.level;
        }
        QCOMPARE(levels.first(), 4);
        for (int i = 1; i < levels.size(); ++i)
            QCOMPARE(levels.at(i), 7);
    }

    // A power reply from an address no item watches changes nothing.
    void replyFromUnwatchedAddressIsIgnored()
    {
        DeviceSpec spec;
        spec.ip = QStringLiteral("10.79.9.9");
        spec.status = 1;
        const int did = devices.add(rig.model().model(), spec);
        BusTap tap;
        openPage(Long); // no cycle: nothing watched yet
        QVERIFY(QMetaObject::invokeMethod(page, "receiveViscaOnlineState", Q_ARG(QString, spec.ip),
                                          Q_ARG(int, 3)));
        QVERIFY(QMetaObject::invokeMethod(page, "receiveViscaOnlineState",
                                          Q_ARG(QString, QStringLiteral("10.79.9.8")), Q_ARG(int, 2)));
        QCOMPARE(storedDevice(did).status, 1);
        QTest::qWait(100);
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).size(), 0);
        QVERIFY(logs.contains(QStringLiteral("reply from an address not watched, ignored: ip=[10.79.9.9]")));
    }

    // The immediate inquiry after an add or change watches the address at once.
    void immediateInquiry()
    {
        DeviceSpec spec;
        spec.ip = CamA;
        spec.status = 0;
        const int did = devices.add(rig.model().model(), spec);
        openPage(Long);
        QString written = QStringLiteral("010.079.001.002");
        page->deviceMonitor()->sendViscaOnlineCheckingCmdNoAddOfflineCount(written);
        QCOMPARE(page->deviceMonitor()->watchedAddresses(), QStringList{CamA});
        QVERIFY(waitFor([&] { return storedDevice(did).status == 1; }));
        QCOMPARE(inquiriesIn(camA->waitLog(1, 5000)), 1);
    }

    // A status write the data model refuses is logged once, tried again every
    // cycle and stored when it can be; the notice went out at once.
    void refusedStatusWriteIsRetried()
    {
        DeviceSpec spec;
        spec.ip = CamA;
        spec.status = 1;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(camA->set(QStringLiteral("silent"), 1));
        BusTap tap;
        openPage();
        // The model forgets the device while the page still shows it.
        DeviceList *modelList = rig.model().model()->getPTZDeviceListPtr();
        PTZDevice kept;
        for (int i = 0; i < modelList->size(); ++i) {
            if (modelList->at(i).did == did)
                kept = modelList->takeAt(i);
        }
        QCOMPARE(kept.did, did);
        QVERIFY(tap.waitForPost(did, DeviceChangeList::ChangeStatus));
        QCOMPARE(tap.postsOf(did, DeviceChangeList::ChangeStatus).first().device.status, 0);
        QVERIFY(page->deviceMonitor()->pendingStatusWrites().contains(did));
        const int before = inquiriesIn(camA->waitLog(0, 0));
        QVERIFY(waitFor([&] { return inquiriesIn(camA->waitLog(0, 0)) >= before + 4; }));
        QCOMPARE(countLines(logs, QStringLiteral("update status fail status=[0]"), 2), 1);

        // The model takes it back: the next cycle stores the status.
        modelList->append(kept);
        QVERIFY(waitFor([&] { return !page->deviceMonitor()->pendingStatusWrites().contains(did); }));
        QCOMPARE(storedDevice(did).status, 0);
        QVERIFY(logs.contains(QStringLiteral("did=[%1] status=[0] stored now").arg(did)));
        QCOMPARE(countLines(logs, QStringLiteral("update status fail status=[0]"), 2), 1);
    }

    // With the VISCA port held by another program the box lists each unbound
    // interface.
    void viscaPortHeldShowsTheBox()
    {
        QUdpSocket blocker;
        QVERIFY(blocker.bind(QHostAddress(LocalA), 52381, QAbstractSocket::DontShareAddress));
        QString shown;
        whenModal("DialogShowMessage", [&](QWidget *box) {
            shown = boxText(box);
            box->close();
        });
        openPage(Long);
        QVERIFY(waitFor([&] { return !shown.isEmpty(); }));
        QVERIFY2(shown.startsWith(QStringLiteral("VISCA connection failed.")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("\nIncorrect network interface:[%1]").arg(LocalA)),
                 qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("[10.79.2.1]")), qPrintable(shown));
        QVERIFY(shown.endsWith(QStringLiteral(
            "\nPlease close another possible application that is connecting VISCA and restart Vantiro.")));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageMonitorOnline test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagemonitoronline.moc"
