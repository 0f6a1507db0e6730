// The main page's host-name lookups: every answer of a resolver (a new IPv4
// address, IPv6 only, none at all) through an injected resolver, and once
// through the system's own resolver reading an /etc/hosts of ours, bound over
// the real one in a private mount namespace that main() makes before any
// thread starts.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <UtilitySearch.h>

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>

#include <cstdio>
#include <cstring>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
constexpr int Long = 3600 * 1000;
// Set by main(): the name our /etc/hosts gives, or empty when the private
// mount namespace could not be made.
QString hostsFileName;
const QString HostsFileAddress = QStringLiteral("10.83.0.7");

// Answers lookups from a table; a name not in it is not found. Answers may be
// held back until released.
class TableResolver
{
public:
    QMap<QString, QStringList> answers;
    bool hold = false;
    QStringList asked;

    DeviceMonitor::HostResolver function()
    {
        return [this](const QString &name, QObject *context, std::function<void(const QHostInfo &)> reply) {
            const int id = ++lastId;
            asked << name;
            QHostInfo info(id);
            info.setHostName(name);
            if (answers.contains(name)) {
                QList<QHostAddress> addresses;
                for (const QString &text : answers.value(name))
                    addresses << QHostAddress(text);
                info.setAddresses(addresses);
            } else {
                info.setError(QHostInfo::HostNotFound);
                info.setErrorString(QStringLiteral("Host not found"));
            }
            QPointer<QObject> target(context);
            auto deliver = [target, reply, info] {
                if (target)
                    QTimer::singleShot(0, target, [reply, info] { reply(info); });
            };
            if (hold)
                held << deliver;
            else
                deliver();
            return id;
        };
    }
    void release()
    {
        for (const auto &deliver : qAsConst(held))
            deliver();
        held.clear();
    }

private:
    int lastId = 5000;
    QList<std::function<void()>> held;
};
} // namespace

class TstMainPageMonitorHosts : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DialogMainPage *page = nullptr;
    DeviceSet devices;
    TableResolver resolver;

    // applyStates: the devices' states are written again and put in the
    // page's lists once it is open. The system resolver's answers cannot be
    // held back until then, so its case does without.
    void openPage(int lookupMs = Long, bool applyStates = true)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = lookupMs;
        intervals.hostLookupDelayMs = 10;
        DeviceMonitor::setIntervals(intervals);
        // The first lookups go out while the page opens. Their answers wait
        // until the devices' states are in place: states set after an answer
        // would undo what it changed.
        const bool heldBefore = resolver.hold;
        resolver.hold = true;
        page = rig.openPage(1080);
        if (applyStates)
            devices.applyAll(rig.model().model(), page);
        resolver.hold = heldBefore;
        if (!heldBefore)
            resolver.release();
    }

    PTZDevice storedDevice(int did) { return stored(rig.model().model(), did); }

private slots:
    void initTestCase() { UtilitySearch::setSendInterval(Long); }
    void init()
    {
        resolver = TableResolver();
        DeviceMonitor::setHostResolver(resolver.function());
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
        DeviceMonitor::setHostResolver({});
    }

    void answers_data()
    {
        QTest::addColumn<int>("typeBefore");
        QTest::addColumn<QString>("ipBefore");
        QTest::addColumn<QStringList>("answer"); // empty: not found
        QTest::addColumn<QString>("ipAfter");
        QTest::addColumn<int>("typeAfter");
        QTest::addColumn<bool>("networkCleared");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("logged");
        const int ip = DeviceChangeList::ChangeCameraIP;
        const int name = DeviceChangeList::ChangeHostNameType;
        const int cleared = DeviceChangeList::ChangeCameraIP | DeviceChangeList::ChangeCameraMAC |
                            DeviceChangeList::ChangeFirmwareVer | DeviceChangeList::ChangeCameraModel |
                            DeviceChangeList::ChangeStreamStatus | name;
        QTest::newRow("new IPv4")
            << int(HOST_NAME_SUCCESS) << "10.82.0.5" << QStringList{"10.82.0.7"} << "10.82.0.7"
            << int(HOST_NAME_SUCCESS) << false << ip
            << "4 Update HostInfo!update IP=[10.82.0.7], did=[%1] hostname=[cam.test] oldIP=[10.82.0.5]";
        QTest::newRow("last IPv4 of several")
            << int(HOST_NAME_ERROR) << "10.82.0.5" << QStringList{"10.82.0.8", "::1", "10.82.0.9"}
            << "10.82.0.9" << int(HOST_NAME_SUCCESS) << false << (ip | name)
            << "4 Update HostInfo!update IP=[10.82.0.9]";
        QTest::newRow("same IPv4, state set")
            << int(HOST_NAME_UNKNOWN) << "10.82.0.5" << QStringList{"10.82.0.5"} << "10.82.0.5"
            << int(HOST_NAME_SUCCESS) << false << name
            << "4 Update HostInfo! hostNameType=[2], did=[%1] IP=[10.82.0.5] "
               "Reset hostname=[cam.test], oldHostNameType=[0]";
        QTest::newRow("IPv6 only")
            << int(HOST_NAME_ERROR) << "10.82.0.5" << QStringList{"::1", "fe80::1"} << "10.82.0.5"
            << int(HOST_NAME_SUCCESS) << false << name
            << "2 [DialogMainPage::handleHostReply] did=[%1] IP=[10.82.0.5] hostName=[cam.test],"
               "Update HostInfo! Update IP failed! hostInfo.addresses()=[2](1) Error Address "
               "= [::1](2) Error Address = [fe80::1]";
        QTest::newRow("not found")
            << int(HOST_NAME_SUCCESS) << "10.82.0.5" << QStringList{} << "" << int(HOST_NAME_ERROR) << true
            << cleared
            << "3 Lookup HostInfo failed! did=[%1] hostname=[cam.test] Reset IP=[] and "
               "hostNameType=[3],orgIP=[10.82.0.5] orghostNameType=[2]";
        QTest::newRow("not found, no address")
            << int(HOST_NAME_SUCCESS) << "" << QStringList{} << "" << int(HOST_NAME_ERROR) << false << name
            << "3 Lookup HostInfo failed! did=[%1] hostname=[cam.test] IP=[] "
               "Reset hostNameType=[3]";
    }
    void answers()
    {
        QFETCH(int, typeBefore);
        QFETCH(QString, ipBefore);
        QFETCH(QStringList, answer);
        QFETCH(QString, ipAfter);
        QFETCH(int, typeAfter);
        QFETCH(bool, networkCleared);
        QFETCH(int, mask);
        QFETCH(QString, logged);
        DeviceSpec spec;
        spec.ip = ipBefore;
        spec.mac = QStringLiteral("02:00:00:00:70:01");
        spec.hostName = QStringLiteral("cam.test");
        spec.hostNameType = typeBefore;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);
        if (!answer.isEmpty())
            resolver.answers.insert(QStringLiteral("cam.test"), answer);
        BusTap tap(false);
        openPage();
        QVERIFY(waitFor([&] {
            return storedDevice(did).hostNameType == typeAfter && storedDevice(did).cameraIP == ipAfter;
        }));
        const PTZDevice after = storedDevice(did);
        QCOMPARE(after.cameraIP, ipAfter);
        QCOMPARE(after.cameraMAC.isEmpty(), networkCleared);
        QCOMPARE(after.cameraModel.isEmpty(), networkCleared);
        QCOMPARE(after.firmwareVer.isEmpty(), networkCleared);
        QVERIFY2(logs.contains(logged.arg(did)), qPrintable(logged.arg(did)));
        QVERIFY(tap.waitForPost(did, mask));
        // The answer's one notice. A new address is then asked for its
        // authorization, whose notice carries that bit alone.
        QList<Post> lookupPosts;
        for (const Post &post : tap.postsOf(did)) {
            if (post.mask == DeviceChangeList::ChangeAuth && ipAfter != ipBefore)
                continue;
            lookupPosts << post;
        }
        QCOMPARE(lookupPosts.size(), 1);
        QCOMPARE(lookupPosts.first().mask, mask);
        QCOMPARE(resolver.asked, QStringList{QStringLiteral("cam.test")});
    }

    // Devices in IP mode and NDI sources are never looked up; the lookups
    // repeat after their interval.
    void whoIsLookedUp()
    {
        DeviceSpec byIp;
        byIp.ip = QStringLiteral("10.82.0.5");
        devices.add(rig.model().model(), byIp);
        DeviceSpec byName;
        byName.hostName = QStringLiteral("named.test");
        byName.hostNameType = HOST_NAME_SUCCESS;
        byName.ip = QStringLiteral("10.82.0.6");
        devices.add(rig.model().model(), byName);
        // Without a name there is nothing to resolve (a failed lookup would
        // clear the address).
        DeviceSpec nameless;
        nameless.ip = QStringLiteral("10.82.0.7");
        nameless.hostNameType = HOST_NAME_UNKNOWN;
        const int namelessDid = devices.add(rig.model().model(), nameless);
        DeviceSpec ndi;
        ndi.model = QString::fromLatin1(PTZDevice::NdiModel);
        ndi.hostNameType = HOST_NAME_UNKNOWN;
        ndi.hostName = QStringLiteral("ndi.test");
        devices.add(rig.model().model(), ndi);
        resolver.answers.insert(QStringLiteral("named.test"), {QStringLiteral("10.82.0.6")});
        openPage(200);
        QVERIFY(waitFor([&] { return resolver.asked.size() >= 3; }));
        QCOMPARE(QSet<QString>(resolver.asked.begin(), resolver.asked.end()),
                 QSet<QString>{QStringLiteral("named.test")});
        QVERIFY(logs.matching(QStringLiteral("queryHostNameTimer timeOut!")).size() >= 3);
        QCOMPARE(storedDevice(namelessDid).cameraIP, QStringLiteral("10.82.0.7"));
    }

    // An answer for a device deleted meanwhile, and one nobody waits for, are
    // logged and change nothing.
    void lateAndStrayAnswers()
    {
        DeviceSpec spec;
        spec.ip = QStringLiteral("10.82.0.5");
        spec.hostName = QStringLiteral("late.test");
        spec.hostNameType = HOST_NAME_SUCCESS;
        const int did = devices.add(rig.model().model(), spec);
        resolver.hold = true;
        BusTap tap(false);
        openPage();
        QVERIFY(waitFor([&] { return resolver.asked.size() == 1; }));
        MainPageTestKit::removeCachedDevice(page, did);
        resolver.release();
        QVERIFY(waitFor(
            [&] { return logs.contains(QStringLiteral("did=[%1] host=[late.test] device gone").arg(did)); }));
        QCOMPARE(storedDevice(did).cameraIP, QStringLiteral("10.82.0.5"));
        QCOMPARE(storedDevice(did).hostNameType, int(HOST_NAME_SUCCESS));

        QHostInfo stray(424242);
        stray.setAddresses({QHostAddress(QStringLiteral("10.82.0.99"))});
        QVERIFY(QMetaObject::invokeMethod(page, "handleHostReply", Q_ARG(QHostInfo, stray)));
        QVERIFY(logs.contains(QStringLiteral("lookup id=[424242] not waited for, dropped")));
        QTest::qWait(100);
        QCOMPARE(tap.postsOf(did).size(), 0);
    }

    // The system's resolver, reading our /etc/hosts.
    void systemResolverReadsHostsFile()
    {
        if (hostsFileName.isEmpty())
            QSKIP("no private mount namespace for an /etc/hosts of our own");
        DeviceMonitor::setHostResolver({});
        DeviceSpec spec;
        spec.ip = QStringLiteral("10.82.0.5");
        spec.hostName = hostsFileName;
        spec.hostNameType = HOST_NAME_ERROR;
        const int did = devices.add(rig.model().model(), spec);
        BusTap tap(false);
        openPage(Long, false);
        QVERIFY(waitFor([&] { return storedDevice(did).cameraIP == HostsFileAddress; }));
        QCOMPARE(storedDevice(did).hostNameType, int(HOST_NAME_SUCCESS));
        QVERIFY(tap.waitForPost(did, DeviceChangeList::ChangeCameraIP));
    }
};

// A private mount namespace (possible only while the process has one thread)
// with a hosts file of ours bound over /etc/hosts.
static void bindHostsFile()
{
    if (unshare(CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "unshare(CLONE_NEWNS): %s\n", std::strerror(errno));
        return;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    static QTemporaryDir dir;
    if (!dir.isValid())
        return;
    const QString path = dir.filePath(QStringLiteral("hosts"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("127.0.0.1 localhost\n");
    file.write(QStringLiteral("%1 vantiro-hosts-cam.test\n").arg(HostsFileAddress).toLatin1());
    file.close();
    if (mount(QFile::encodeName(path).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "bind /etc/hosts: %s\n", std::strerror(errno));
        return;
    }
    hostsFileName = QStringLiteral("vantiro-hosts-cam.test");
}

int main(int argc, char **argv)
{
    bindHostsFile();
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageMonitorHosts test;
    const int result = QTest::qExec(&test, argc, argv);
    if (!hostsFileName.isEmpty())
        umount2("/etc/hosts", MNT_DETACH);
    return result;
}
#include "tst_mainpagemonitorhosts.moc"
