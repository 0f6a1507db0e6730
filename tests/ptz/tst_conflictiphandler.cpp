// IP-address conflict detection on a real data model: devices live in a real
// SQLite database read through DataHandler, flag changes are read off the real
// message bus, and the LAN check uses the discovery list filled by the
// simulator's responder in a peer namespace.
//
//   test namespace                      responder namespace
//   10.79.1.1/24 vx1a ----------------- vx1b 10.79.1.2/24 + 192.168.1.30/32
//   route 192.168.1.0/24 via 10.79.1.2        camera aa:bb:cc:00:00:01 at 192.168.1.30
#include "ConflictIPHandler.h"
#include "DBManager.h"
#include "DataHandler.h"
#include "MsgHandler.h"
#include "MsgStruct.h"
#include "MsgUtil.h"
#include "NetnsDiscoveryHost.h"
#include "NetworkInterfaceMonitor.h"
#include "SettingUtil.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"
#include "UtilitySearch.h"

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
constexpr int WaitMs = 10000;
constexpr int SettleMs = 200;
const QString LanCamera = QStringLiteral("192.168.1.30");
const QString LanCameraMac = QStringLiteral("AA:BB:CC:00:00:01");

// One message read off the bus.
struct Posted
{
    int wndUid = 0;
    int msgType = 0;
    int subMsgType = 0;
    PTZDevice device;
};

// A log capture that runs a hook, once, when a line containing its trigger
// is logged (to change the device list in the middle of an update).
class HookedLogCapture : public TestLogCapture
{
public:
    void hookOnce(const QString &trigger, std::function<void()> action)
    {
        hookTrigger = trigger;
        hook = std::move(action);
    }

protected:
    void log(int module, Scribora::LogLevel level, QString text) override
    {
        TestLogCapture::log(module, level, text);
        if (hook && text.contains(hookTrigger)) {
            auto action = std::move(hook);
            hook = nullptr;
            action();
        }
    }

private:
    QString hookTrigger;
    std::function<void()> hook;
};

// Stands in for the conflict dialog: all the handler sees of it is a QObject
// that sends the close notice.
class DialogStandIn : public QObject
{
    Q_OBJECT
signals:
    void noticeConflictIPDialogClose(bool doNotShowAgain);
};
} // namespace

class TstConflictIPHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sharedAddressFullUpdate_data();
    void sharedAddressFullUpdate();
    void queriesAreSorted();
    void hostNameErrorLeavesTheDatabaseCheck();
    void unresolvedDeviceIsNoPartner();
    void foreignMacAtADevicesAddress_data();
    void foreignMacAtADevicesAddress();
    void hostNameErrorLeavesTheLanCheck();
    void databaseSwitchLeavesLanAndCgi();
    void switchesFromTheTestFile();
    void cgiReportCountdown();
    void cgiSwitchIgnoresReports();
    void dialogBlocksItsAddress();
    void blockOutlivesItsDialog();
    void emptyDeviceListClearsTheMap();
    void listChangedDuringUpdateClearsTheMap();
    void missingDeviceIsLogged();
    void releaseOrder();

private:
    bool ensureNetwork();
    bool discoverLanCamera();
    int addDevice(const QString &ip, const QString &mac, int status = 1, int hostNameType = USE_IP_MODE);
    PTZDevice device(int did);
    bool flag(int did) { return device(did).isIPConflict; }
    QList<Posted> posts();
    // Waits for `count` posts in all, then a little longer to see no more come.
    bool waitForPosts(int count);

    std::unique_ptr<HookedLogCapture> logs;
    std::unique_ptr<DBManager> manager;
    DataHandler *data = nullptr;
    std::unique_ptr<MsgUtil> bus;
    std::unique_ptr<NetnsDiscoveryHost> host;
    bool networkReady = false;
    ConflictIPHandler *handler = nullptr;
    SettingUtil *settings = nullptr;

    QMutex postedMutex;
    QList<Posted> posted;
    // The last marker the bus delivered (see init).
    int markerSeen = 0;
    int markerSent = 0;
};

void TstConflictIPHandler::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    logs = std::make_unique<HookedLogCapture>();
    NetworkInterfaceMonitor::setPollInterval(20);
    // Probes only when a case asks for one.
    UtilitySearch::setSendInterval(3600 * 1000);

    QDir(DBManager::databaseFolder()).removeRecursively();
    manager = std::make_unique<DBManager>();
    data = TemplateUtil<DataHandler>::acquireInstantiate();
    data->initData(manager.get());

    bus = std::make_unique<MsgUtil>();
    MsgHandler *handlerBus = bus->getHandler();
    QVERIFY(handlerBus);
    handlerBus->setDeleteTime(60000);
    connect(
        handlerBus, &MsgHandler::msgStructNotify, handlerBus,
        [this, handlerBus](MsgStruct &msg) {
            if (!handlerBus->accquireData(msg.msgId))
                return;
            if (msg.msgType == MsgKind::GroupOrder) { // a marker of init()
                const int marker = *static_cast<int *>(msg.data);
                handlerBus->releaseData(msg.msgId);
                QMutexLocker lock(&postedMutex);
                markerSeen = marker;
                return;
            }
            Posted p{msg.wndUid, msg.msgType, msg.subMsgType, *static_cast<PTZDevice *>(msg.data)};
            handlerBus->releaseData(msg.msgId);
            QMutexLocker lock(&postedMutex);
            posted << p;
        },
        Qt::DirectConnection);
}

void TstConflictIPHandler::cleanupTestCase()
{
    bus.reset();
    TemplateUtil<DataHandler>::release(data);
    const QString connection = manager->connectionName();
    manager.reset();
    QSqlDatabase::removeDatabase(connection);
}

bool TstConflictIPHandler::ensureNetwork()
{
    if (networkReady)
        return true;
    host = std::make_unique<NetnsDiscoveryHost>();
    if (!host->start() ||
        !host->addLink(QStringLiteral("vx1a"), QStringLiteral("vx1b"), QStringLiteral("10.79.1.1/24"),
                       QStringLiteral("10.79.1.2/24")) ||
        !host->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), LanCamera + QStringLiteral("/32"),
                          QStringLiteral("dev"), QStringLiteral("vx1b")}) ||
        !NetnsCamera::ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("192.168.1.0/24"),
                          QStringLiteral("via"), QStringLiteral("10.79.1.2")}) ||
        !host->addCamera(QStringLiteral("lan"),
                         QStringLiteral("address=%1 mac=aa:bb:cc:00:00:01 model=BX-K100 "
                                        "firmware=1.0 name=lan")
                             .arg(LanCamera)))
        return false;
    networkReady = NetnsCamera::hasLocalAddress(QStringLiteral("10.79.1.1"));
    return networkReady;
}

// Fills the discovery list the handler reads with the camera of the peer namespace.
bool TstConflictIPHandler::discoverLanCamera()
{
    if (!ensureNetwork())
        return false;
    UtilitySearch *search = UtilitySearch::acquire();
    QList<UtilitySearchCamInfo> found;
    QDeadlineTimer deadline(WaitMs);
    // The interface monitor learns of the new link within its poll; probe
    // again until the answer is in.
    while (!search->getUtilitySearchCamInfoList(found) && !deadline.hasExpired()) {
        search->sendProbe();
        QTest::qWait(100);
    }
    UtilitySearch::release();
    return found.size() == 1 && found.at(0).ipAdr == LanCamera;
}

void TstConflictIPHandler::init()
{
    // Every case starts with no device, ids from 1 again, every check on.
    QSqlQuery query(QSqlDatabase::database(manager->connectionName()));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM Device")));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name='Device'")));
    data->loadDeviceList();
    QVERIFY(data->getPTZDeviceList().isEmpty());
    QFile::remove(SettingUtil::testFilePath());
    handler = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
    settings = TemplateUtil<SettingUtil>::acquireInstantiate();
    *settings = SettingUtil();
    logs->clear();
    // The bus emits in order: once a marker posted now comes through, every
    // message of an earlier case has been seen, however late a loaded machine
    // delivers it, and none of them is counted for this case.
    const int marker = ++markerSent;
    QVERIFY(bus->postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, marker));
    QDeadlineTimer deadline(WaitMs);
    while (!deadline.hasExpired()) {
        {
            QMutexLocker lock(&postedMutex);
            if (markerSeen == marker)
                break;
        }
        QTest::qWait(10);
    }
    QMutexLocker lock(&postedMutex);
    QCOMPARE(markerSeen, marker);
    posted.clear();
}

void TstConflictIPHandler::cleanup()
{
    if (settings)
        TemplateUtil<SettingUtil>::release(settings);
    if (handler)
        TemplateUtil<ConflictIPHandler>::release(handler);
}

int TstConflictIPHandler::addDevice(const QString &ip, const QString &mac, int status, int hostNameType)
{
    PTZDevice d;
    d.cameraName = QStringLiteral("cam at %1").arg(ip);
    d.cameraIP = ip;
    d.cameraMAC = mac;
    d.cameraModel = QStringLiteral("BX-K100");
    if (!data->addDevice(d))
        return -1;
    // The database keeps addresses normalised; a record held with leading
    // zeros or blanks (edited in memory, or read by an older build) must
    // still meet the others, so the model gets the text as given.
    if (d.cameraIP != ip) {
        d.cameraIP = ip;
        data->updateDeviceToList(EditModify, d);
    }
    data->updatePTZDeviceStatus(d.did, status);
    data->updatePTZDeviceHostNameStatus(d.did, hostNameType);
    return d.did;
}

PTZDevice TstConflictIPHandler::device(int did)
{
    PTZDevice d;
    data->getPTZDeviceData(did, d);
    return d;
}

QList<Posted> TstConflictIPHandler::posts()
{
    QMutexLocker lock(&postedMutex);
    return posted;
}

bool TstConflictIPHandler::waitForPosts(int count)
{
    QDeadlineTimer deadline(WaitMs);
    while (posts().size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    QTest::qWait(SettleMs);
    return posts().size() == count;
}

void TstConflictIPHandler::sharedAddressFullUpdate_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same text") << "192.168.1.20"
                               << "192.168.1.20";
    QTest::newRow("one stored with leading zeros") << "192.168.001.020"
                                                   << "192.168.1.20";
    QTest::newRow("both with leading zeros, blank around") << " 192.168.1.020"
                                                           << "192.168.01.20 ";
}

void TstConflictIPHandler::sharedAddressFullUpdate()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QCOMPARE(addDevice(first, QStringLiteral("AA:BB:CC:00:00:01")), 1);
    QCOMPARE(addDevice(second, QStringLiteral("AA:BB:CC:00:00:02")), 2);
    QCOMPARE(addDevice(QStringLiteral("192.168.1.21"), QStringLiteral("AA:BB:CC:00:00:03")), 3);

    handler->updateConflictIPMap(0, true);
    QCOMPARE(handler->getConflictIPList(), QStringList{QStringLiteral("192.168.1.20")});
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), (QList<int>{1, 2}));
    QCOMPARE(handler->getConflictDidList(first), (QList<int>{1, 2}));
    QVERIFY(handler->isConflictDevice(1) && handler->isConflictDevice(2) && !handler->isConflictDevice(3));
    QVERIFY(flag(1) && flag(2) && !flag(3));
    QVERIFY(waitForPosts(2));
    QList<Posted> p = posts();
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(p[i].wndUid, 24);
        QCOMPARE(p[i].msgType, 3);
        QCOMPARE(p[i].subMsgType, 512);
        QCOMPARE(p[i].device.did, i + 1);
        QVERIFY(p[i].device.isIPConflict);
        // The records travel as stored.
        QCOMPARE(p[i].device.cameraIP, i == 0 ? first : second);
    }
    QCOMPARE(device(1).cameraIP, first);

    // A second full update changes no flag and posts nothing.
    handler->updateConflictIPMap(0, true);
    QVERIFY(waitForPosts(2));

    // Device 2 moves away and is updated on its own: both are cleared.
    PTZDevice moved = device(2);
    moved.cameraIP = QStringLiteral("192.168.1.22");
    QVERIFY(data->updatePTZDeviceData(moved));
    handler->updateConflictIPMap(2, false);
    QVERIFY(handler->getConflictIPList().isEmpty());
    QVERIFY(!handler->isConflictDevice(1) && !handler->isConflictDevice(2));
    QVERIFY(!flag(1) && !flag(2));
    QVERIFY(waitForPosts(4));
    p = posts();
    QCOMPARE(p[2].subMsgType, 512);
    QCOMPARE(p[3].subMsgType, 512);
    QVERIFY(!p[2].device.isIPConflict && !p[3].device.isIPConflict);
    QCOMPARE(QList<int>({p[2].device.did, p[3].device.did}), (QList<int>{1, 2}));
}

void TstConflictIPHandler::queriesAreSorted()
{
    // Text order of addresses: "192.168.1.10" before "192.168.1.9".
    for (const char *ip : {"192.168.1.9", "192.168.1.10", "192.168.1.9", "192.168.1.10", "192.168.1.9"})
        addDevice(QString::fromLatin1(ip), QString());
    handler->updateConflictIPMap(0, false);
    QCOMPARE(handler->getConflictIPList(),
             (QStringList{QStringLiteral("192.168.1.10"), QStringLiteral("192.168.1.9")}));
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.9")), (QList<int>{1, 3, 5}));
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.10")), (QList<int>{2, 4}));
    QVERIFY(handler->getConflictDidList(QStringLiteral("192.168.1.11")).isEmpty());
}

void TstConflictIPHandler::hostNameErrorLeavesTheDatabaseCheck()
{
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:01"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    // A device whose address is not known yet never conflicts.
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"), 1, HOST_NAME_UNKNOWN);
    handler->updateConflictIPMap(0, false);
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), (QList<int>{1, 2}));

    data->updatePTZDeviceHostNameStatus(1, HOST_NAME_ERROR);
    handler->updateConflictIPMap(1, false);
    QVERIFY(!handler->isConflictDevice(1));
    // Device 2 is alone at the address now.
    QVERIFY(handler->getConflictIPList().isEmpty());
    QVERIFY(!flag(1) && !flag(2) && !flag(3));
}

void TstConflictIPHandler::unresolvedDeviceIsNoPartner()
{
    // Listed first, the device without a usable address would otherwise be
    // pulled back in as the partner of the devices after it.
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:01"), 1, HOST_NAME_ERROR);
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.21"), QStringLiteral("AA:BB:CC:00:00:03"), 1, HOST_NAME_UNKNOWN);
    addDevice(QStringLiteral("192.168.1.21"), QStringLiteral("AA:BB:CC:00:00:04"));
    addDevice(QStringLiteral("192.168.1.21"), QStringLiteral("AA:BB:CC:00:00:05"));
    handler->updateConflictIPMap(0, false);
    QCOMPARE(handler->getConflictIPList(), QStringList{QStringLiteral("192.168.1.21")});
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.21")), (QList<int>{4, 5}));
    QVERIFY(!flag(1) && !flag(2) && !flag(3) && flag(4) && flag(5));
}

void TstConflictIPHandler::foreignMacAtADevicesAddress_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<bool>("conflict");

    QTest::newRow("device on") << LanCamera << "AA:BB:CC:00:00:02" << 1 << false << true;
    QTest::newRow("stored with leading zeros") << "192.168.001.030"
                                               << "AA:BB:CC:00:00:02" << 1 << false << true;
    QTest::newRow("stored MAC in lower case, another camera")
        << LanCamera << "aa:bb:cc:00:00:02" << 1 << false << true;
    QTest::newRow("the camera itself, MAC written otherwise")
        << LanCamera << "aa-bb-cc-00-00-01" << 1 << false << false;
    QTest::newRow("the camera itself at a zero-padded address") << "192.168.1.030"
                                                                << "AA:BB:CC:00:00:01" << 1 << false << false;
    QTest::newRow("device off, not flagged") << LanCamera << "AA:BB:CC:00:00:02" << 0 << false << false;
    QTest::newRow("device in standby, not flagged")
        << LanCamera << "AA:BB:CC:00:00:02" << 2 << false << false;
    QTest::newRow("device off but flagged") << LanCamera << "AA:BB:CC:00:00:02" << 0 << true << true;
    QTest::newRow("device without MAC") << LanCamera << "" << 1 << false << false;
    QTest::newRow("another address") << "192.168.1.31"
                                     << "AA:BB:CC:00:00:02" << 1 << false << false;
}

void TstConflictIPHandler::foreignMacAtADevicesAddress()
{
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(int, status);
    QFETCH(bool, flagged);
    QFETCH(bool, conflict);
    QVERIFY2(discoverLanCamera(), "the simulated camera was not discovered");
    const int did = addDevice(ip, mac, status);
    if (flagged)
        data->updatePTZDeviceIPConflict(did, true);

    handler->updateConflictIPMap(0, true);
    QCOMPARE(handler->isConflictDevice(did), conflict);
    QCOMPARE(flag(did), conflict);
    const QStringList lan = conflict ? QStringList{LanCameraMac} : QStringList();
    QCOMPARE(handler->getLanConflictList(ip), lan);
    QCOMPARE(handler->getLanConflictList(LanCamera),
             ip == QLatin1String("192.168.1.31") ? QStringList() : lan);
    QCOMPARE(handler->getConflictNetworkList(ip), lan);
    if (conflict) {
        QCOMPARE(handler->getConflictIPList(), QStringList{LanCamera});
        QCOMPARE(handler->getConflictDidList(ip), QList<int>{did});
    } else {
        QVERIFY(handler->getConflictIPList().isEmpty());
    }
    QVERIFY(waitForPosts(conflict == flagged ? 0 : 1));
}

void TstConflictIPHandler::hostNameErrorLeavesTheLanCheck()
{
    QVERIFY2(discoverLanCamera(), "the simulated camera was not discovered");
    settings->DisableIPConlictInDB = 1;
    const int did = addDevice(LanCamera, QStringLiteral("AA:BB:CC:00:00:02"));
    handler->updateConflictIPMap(0, true);
    QVERIFY(handler->isConflictDevice(did));
    data->updatePTZDeviceHostNameStatus(did, HOST_NAME_ERROR);
    handler->updateConflictIPMap(did, true);
    QVERIFY(!handler->isConflictDevice(did));
    QVERIFY(!flag(did));
    QVERIFY(handler->getLanConflictList(LanCamera).isEmpty());
}

void TstConflictIPHandler::databaseSwitchLeavesLanAndCgi()
{
    settings->DisableIPConlictInDB = 1;
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, true);
    handler->updateConflictIPMap(1, true);
    QVERIFY(handler->getConflictIPList().isEmpty());
    // The switch says so at level 3, on every call.
    QCOMPARE(logs->count(QStringLiteral("3 ConflictIPHandler::updateConflictIPMap IsDisableIPConflictInDB!")),
             2);

    // A CGI report still counts, and a full rebuild keeps it.
    handler->setCgiConflictIPItem(1, QStringLiteral("192.168.1.20"), QStringLiteral("aa-bb-cc-00-00-09"));
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), QList<int>{1});
    QCOMPARE(handler->getCgiConflictList(QStringLiteral("192.168.1.20")),
             QStringList{QStringLiteral("AA:BB:CC:00:00:09")});
    handler->updateConflictIPMap(0, true);
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), QList<int>{1});
    QVERIFY(flag(1) && !flag(2));

    // So does the LAN check: two devices on at the camera's address, neither its MAC.
    QVERIFY2(discoverLanCamera(), "the simulated camera was not discovered");
    const int a = addDevice(LanCamera, QStringLiteral("AA:BB:CC:00:00:04"));
    const int b = addDevice(LanCamera, QStringLiteral("AA:BB:CC:00:00:05"));
    handler->updateConflictIPMap(0, true);
    QCOMPARE(handler->getConflictDidList(LanCamera), (QList<int>{a, b}));
    QCOMPARE(handler->getLanConflictList(LanCamera), QStringList{LanCameraMac});
    QCOMPARE(handler->getConflictIPList(), (QStringList{QStringLiteral("192.168.1.20"), LanCamera}));
}

void TstConflictIPHandler::switchesFromTheTestFile()
{
    QDir().mkpath(SettingUtil::testFolderPath());
    {
        QSettings file(SettingUtil::testFilePath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("4_TestIPConflict/DisableIPConlictInLAN"), 1);
    }
    settings->loadTestOverrides();
    QVERIFY(settings->isIPConflictInLANDisabled());
    QVERIFY(!settings->isIPConflictInDBDisabled());
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, true);
    handler->updateConflictIPMap(0, false);
    QCOMPARE(
        logs->count(QStringLiteral("3 ConflictIPHandler::updateConflictIPMap IsDisableIPConflictInLAN!")), 2);
    // The database check still runs.
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), (QList<int>{1, 2}));
}

void TstConflictIPHandler::cgiReportCountdown()
{
    const QString ip = QStringLiteral("192.168.1.40");
    const int did = addDevice(ip, QStringLiteral("AA:BB:CC:00:00:02"));
    handler->setCgiConflictIPItem(did, QStringLiteral("192.168.001.040"),
                                  QStringLiteral("AA:BB:CC:00:00:09"));
    QCOMPARE(handler->getConflictDidList(ip), QList<int>{did});
    QVERIFY(flag(did));
    QVERIFY(waitForPosts(1));
    const QStringList one{QStringLiteral("AA:BB:CC:00:00:09")};
    QCOMPARE(handler->getCgiConflictList(ip), one);

    // Two matching replies, then a mismatch: the countdown starts again at 3.
    handler->removeCgiConflictIPItem(did, ip);
    handler->removeCgiConflictIPItem(did, ip);
    QCOMPARE(handler->getCgiConflictList(ip), one);
    handler->setCgiConflictIPItem(did, ip, QStringLiteral("aa:bb:cc:00:00:0a"));
    // The same MAC in another spelling is no second entry.
    handler->setCgiConflictIPItem(did, ip, QStringLiteral("aa-bb-cc-00-00-09"));
    const QStringList two{QStringLiteral("AA:BB:CC:00:00:09"), QStringLiteral("AA:BB:CC:00:00:0A")};
    QCOMPARE(handler->getCgiConflictList(ip), two);
    handler->removeCgiConflictIPItem(did, ip);
    handler->removeCgiConflictIPItem(did, ip);
    QCOMPARE(handler->getCgiConflictList(ip), two);
    QVERIFY(handler->isConflictDevice(did));

    // The third matching reply in a row drops the item, the conflict and the flag.
    handler->removeCgiConflictIPItem(did, ip);
    QVERIFY(handler->getCgiConflictList(ip).isEmpty());
    QVERIFY(!handler->isConflictDevice(did));
    QVERIFY(!flag(did));
    QVERIFY(waitForPosts(2));
    QVERIFY(!posts().at(1).device.isIPConflict);
    // Further matching replies find no item.
    handler->removeCgiConflictIPItem(did, ip);
    QVERIFY(waitForPosts(2));
}

void TstConflictIPHandler::cgiSwitchIgnoresReports()
{
    settings->DisableIPConlictInCGI = 1;
    const int did = addDevice(QStringLiteral("192.168.1.40"), QStringLiteral("AA:BB:CC:00:00:02"));
    handler->setCgiConflictIPItem(did, QStringLiteral("192.168.1.40"), QStringLiteral("AA:BB:CC:00:00:09"));
    handler->setCgiConflictIPItem(did, QStringLiteral("192.168.1.40"), QStringLiteral("AA:BB:CC:00:00:09"));
    QCOMPARE(
        logs->count(QStringLiteral("3 ConflictIPHandler::setCgiConflictIPItem IsDisableIPConflictInCGI!")),
        2);
    QVERIFY(handler->getCgiConflictList(QStringLiteral("192.168.1.40")).isEmpty());
    QVERIFY(!handler->isConflictDevice(did));
    QVERIFY(waitForPosts(0));
}

void TstConflictIPHandler::dialogBlocksItsAddress()
{
    addDevice(QStringLiteral("192.168.001.020"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, false);
    const DeviceList devices = data->getPTZDeviceList();
    const QString ip = QStringLiteral("192.168.1.20");
    QVERIFY(handler->isUnBlockedConflictIP(ip, devices));
    // An address no device of the list has is never shown, listed or not.
    QVERIFY(!handler->isUnBlockedConflictIP(ip, DeviceList()));
    QVERIFY(!handler->isUnBlockedConflictIP(QStringLiteral("192.168.1.99"), devices));

    DialogStandIn first;
    connect(&first, &DialogStandIn::noticeConflictIPDialogClose, handler,
            &ConflictIPHandler::handleConflictIPDialogClose);
    handler->addConflictIPDialog(&first, ip);
    QVERIFY(!handler->isUnBlockedConflictIP(ip, devices));
    QVERIFY(!handler->isUnBlockedConflictIP(QStringLiteral("192.168.001.020"), devices));
    emit first.noticeConflictIPDialogClose(false);
    QVERIFY(handler->isUnBlockedConflictIP(ip, devices));

    DialogStandIn second;
    connect(&second, &DialogStandIn::noticeConflictIPDialogClose, handler,
            &ConflictIPHandler::handleConflictIPDialogClose);
    handler->addConflictIPDialog(&second, ip);
    emit second.noticeConflictIPDialogClose(true);
    QVERIFY(!handler->isUnBlockedConflictIP(ip, devices));
    // A notice of the first dialog again does not free the second's address.
    emit first.noticeConflictIPDialogClose(false);
    QVERIFY(!handler->isUnBlockedConflictIP(ip, devices));
    handler->updateConflictIPMap(0, false);
    QVERIFY(!handler->isUnBlockedConflictIP(ip, devices));
}

void TstConflictIPHandler::blockOutlivesItsDialog()
{
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"));
    addDevice(QStringLiteral("192.168.1.30"), QStringLiteral("AA:BB:CC:00:00:04"));
    addDevice(QStringLiteral("192.168.1.30"), QStringLiteral("AA:BB:CC:00:00:05"));
    handler->updateConflictIPMap(0, false);
    const DeviceList devices = data->getPTZDeviceList();
    const QString blocked = QStringLiteral("192.168.1.20");
    const QString other = QStringLiteral("192.168.1.30");

    // Each dialog is built in the same storage, as the allocator often does
    // for a dialog made after another was deleted.
    alignas(DialogStandIn) unsigned char storage[sizeof(DialogStandIn)];
    DialogStandIn *live = nullptr;
    auto close = [&live] {
        if (live)
            live->~DialogStandIn();
        live = nullptr;
    };
    // Also when a check below fails and returns early.
    const std::unique_ptr<void, std::function<void(void *)>> guard(&live, [&close](void *) { close(); });
    auto openAt = [&](const QString &ip) {
        live = new (storage) DialogStandIn;
        connect(live, &DialogStandIn::noticeConflictIPDialogClose, handler,
                &ConflictIPHandler::handleConflictIPDialogClose);
        handler->addConflictIPDialog(live, ip);
        return live;
    };
    emit openAt(blocked)->noticeConflictIPDialogClose(true);
    close();
    QVERIFY(!handler->isUnBlockedConflictIP(blocked, devices));

    // A later dialog at the same place shows and frees another address; the
    // first stays blocked.
    openAt(other);
    QVERIFY(!handler->isUnBlockedConflictIP(blocked, devices));
    QVERIFY(!handler->isUnBlockedConflictIP(other, devices));
    emit live->noticeConflictIPDialogClose(false);
    close();
    QVERIFY(!handler->isUnBlockedConflictIP(blocked, devices));
    QVERIFY(handler->isUnBlockedConflictIP(other, devices));

    // A dialog destroyed without a notice (its parent went first) frees its
    // address.
    openAt(other);
    QVERIFY(!handler->isUnBlockedConflictIP(other, devices));
    close();
    QVERIFY(handler->isUnBlockedConflictIP(other, devices));
    QVERIFY(!handler->isUnBlockedConflictIP(blocked, devices));
}

void TstConflictIPHandler::emptyDeviceListClearsTheMap()
{
    // A CGI report for a device not (or no longer) in the list.
    handler->setCgiConflictIPItem(7, QStringLiteral("192.168.1.50"), QStringLiteral("AA:BB:CC:00:00:09"));
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.50")), QList<int>{7});
    QVERIFY(logs->contains(QStringLiteral(
        "2 ConflictIPHandler::sendIPConflictMessage DeviceSize is Zero !newDeviceSize=[0] sendDid=[0]")));
    handler->updateConflictIPMap(0, true);
    QVERIFY(handler->getConflictIPList().isEmpty());
    QVERIFY(logs->contains(
        QStringLiteral("2 ConflictIPHandler::updateConflictIPMap DeviceSize is Zero !newDeviceSize=[0] ")));
    QVERIFY(waitForPosts(0));
}

void TstConflictIPHandler::listChangedDuringUpdateClearsTheMap()
{
    settings->DisableIPConlictInLAN = 1;
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:03"));
    // Between the database check and the end of the update a device comes.
    logs->hookOnce(QStringLiteral("IsDisableIPConflictInLAN!"), [this] {
        PTZDevice extra;
        extra.did = 99;
        extra.cameraIP = QStringLiteral("192.168.1.99");
        data->updateDeviceToList(EditAdd, extra);
    });
    handler->updateConflictIPMap(0, true);
    QVERIFY(handler->getConflictIPList().isEmpty());
    QVERIFY(logs->contains(QStringLiteral(
        "2 ConflictIPHandler::updateConflictIPMap DeviceSize Change!orgDeviceSize=[2] newDeviceSize=[3] ")));
    QVERIFY(!flag(1) && !flag(2));
    QVERIFY(waitForPosts(0));
    // The next update rebuilds it.
    handler->updateConflictIPMap(0, true);
    QCOMPARE(handler->getConflictDidList(QStringLiteral("192.168.1.20")), (QList<int>{1, 2}));
}

void TstConflictIPHandler::missingDeviceIsLogged()
{
    addDevice(QStringLiteral("192.168.1.20"), QStringLiteral("AA:BB:CC:00:00:02"));
    handler->sendIPConflictMessage(99);
    QVERIFY(logs->contains(
        QStringLiteral("2 ConflictIPHandler::sendIPConflictMessage getPTZDeviceData Failed !sendDid=[99]")));
    QVERIFY(logs->contains(QStringLiteral(
        "2 ConflictIPHandler::sendIPConflictMessage DeviceSize is Zero !newDeviceSize=[0] sendDid=[99]")));
    QVERIFY(waitForPosts(0));
}

void TstConflictIPHandler::releaseOrder()
{
    // This case holds neither the discovery nor the settings, so the handler's
    // releases are the last ones and are logged.
    TemplateUtil<SettingUtil>::release(settings);
    logs->clear();
    TemplateUtil<ConflictIPHandler>::release(handler);
    const QStringList lines = logs->texts();
    const int search = lines.indexOf(QStringLiteral("UtilitySearch::release release,refCount=[0]"));
    int setting = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("TemplateUtil<class SettingUtil>::release ;")))
            setting = i;
    }
    QVERIFY2(search >= 0 && setting > search, qPrintable(lines.join(QLatin1Char('\n'))));
    // The data model is still held by this test: not deleted, not logged.
    QVERIFY(TemplateUtil<DataHandler>::exists());
}

QTEST_GUILESS_MAIN(TstConflictIPHandler)
#include "tst_conflictiphandler.moc"
