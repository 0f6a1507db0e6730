// The monitor of local IPv4 addresses, on real links added to the test's
// private namespace (veth pairs whose both ends stay here).
#include "NetnsCamera.h"
#include "NetworkInterfaceMonitor.h"
#include "UtilitySearchCamInfo.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Short, so that waiting for several polls costs 200 ms and not seconds.
constexpr int PollMs = 20;
// Long enough for several polls to run after a change.
constexpr int SettleMs = 10 * PollMs;
// For a change that must be seen; only a failing case waits this long.
constexpr int WaitMs = 10000;

// Keeps the monitor's order, so a case with more than one address has to sort before comparing.
// The result of getAddresses() is not needed here, as an empty list says the same.
QStringList addressTexts(NetworkInterfaceMonitor *monitor)
{
    QList<QHostAddress> list;
    monitor->getAddresses(list);
    QStringList texts;
    for (const QHostAddress &a : qAsConst(list))
        texts.append(a.toString());
    return texts;
}

// Holds the shared monitor for one case, released even when a check fails.
struct MonitorRef
{
    // A failed check returns from the case, and the destructor then gives the reference back.
    // Declare it before any QSignalSpy on the monitor, so that the spy is destroyed first. Don't
    // copy one: a copy acquires nothing but would still release.
    NetworkInterfaceMonitor *monitor = NetworkInterfaceMonitor::acquire();
    ~MonitorRef() { NetworkInterfaceMonitor::release(); }
};

bool ipAddr(const QString &verb, const QString &cidr, const QString &dev)
{
    return NetnsCamera::ip({QStringLiteral("addr"), verb, cidr, QStringLiteral("dev"), dev});
}
} // namespace

// What a case sets up before it takes a MonitorRef is the state the monitor starts from; what it
// changes afterwards has to be signalled or kept silent. The usual pattern is to change an
// address, wait for the signal, let further polls run and then count. Exact counts need a
// namespace that has no other IPv4 address than loopback.
class TstNetworkInterfaceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loopbackOnlyHasNoAddress();
    void acquireSharesOneInstance();
    void addressAppearsOnce();
    void secondAdapterSignalsOnce();
    void replacedAddressSignalsOnce();
    void losingLastAddressIsSilentAndComingBackSignals();
    void ipv6NeverSignals();
    void linkLocalIpv4Counts();
    void searchCamInfoClear();
    void cleanup();

private:
    // One veth pair per case, both ends in this namespace.
    QString makeLink(const QString &name);
    QStringList links;
};

void TstNetworkInterfaceMonitor::initTestCase()
{
    // Set before the first case acquires the monitor, as the other waits are multiples of this
    // interval.
    NetworkInterfaceMonitor::setPollInterval(PollMs);
    QCOMPARE(NetworkInterfaceMonitor::pollInterval(), PollMs);
}

QString TstNetworkInterfaceMonitor::makeLink(const QString &name)
{
    // The other end gets a "p" added, vnm1 and vnm1p. Linux allows 15 characters in an interface
    // name, so `name` may have 14 at most.
    if (!NetnsCamera::addLocalVeth(name, name + QStringLiteral("p")))
        return {};
    // Noted only once the pair exists, so cleanup() does not try to delete a link that was never
    // made. Callers see a failure as an empty name.
    links.append(name);
    return name;
}

void TstNetworkInterfaceMonitor::cleanup()
{
    // Deleting one end of a veth pair removes the other as well, so one name per pair is enough.
    // It runs after failed cases too, which keeps their addresses out of the next one.
    for (const QString &link : qAsConst(links))
        NetnsCamera::ip({QStringLiteral("link"), QStringLiteral("del"), link});
    links.clear();
}

void TstNetworkInterfaceMonitor::loopbackOnlyHasNoAddress()
{
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    // Filled beforehand to show that getAddresses() empties the list even when it has nothing to
    // report and returns false.
    QList<QHostAddress> out{QHostAddress(QStringLiteral("1.2.3.4"))};
    QVERIFY(!monitor->getAddresses(out));
    QVERIFY(out.isEmpty());
    // 127.0.0.1 itself is listed by the system but filtered out.
    QVERIFY(QNetworkInterface::allAddresses().contains(QHostAddress(QHostAddress::LocalHost)));
    // The first polls must not report the starting state as a change.
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 0);
}

void TstNetworkInterfaceMonitor::acquireSharesOneInstance()
{
    NetworkInterfaceMonitor *a = NetworkInterfaceMonitor::acquire();
    NetworkInterfaceMonitor *b = NetworkInterfaceMonitor::acquire();
    QCOMPARE(a, b);
    // A QPointer turns null when its object is destroyed, which makes the lifetime visible without
    // touching the object.
    QPointer<NetworkInterfaceMonitor> watch(a);
    NetworkInterfaceMonitor::release();
    QVERIFY(!watch.isNull());
    NetworkInterfaceMonitor::release();
    // Checked with no event loop in between, so the last release has to delete at once; a
    // deleteLater() would fail here. It also needs every earlier case to have released its own
    // reference.
    QVERIFY(watch.isNull());
    // A release too many changes nothing.
}

void TstNetworkInterfaceMonitor::addressAppearsOnce()
{
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    // Connected before the link is made, so a signal for the bare link without an address would be
    // counted too.
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    const QString dev = makeLink(QStringLiteral("vnm1"));
    QVERIFY(!dev.isEmpty());
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.31.1/24"), dev));
    // Tells a failed setup apart from a monitor that missed the change.
    QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.77.31.1")));
    // wait() only sees signals that come after it is called. That is enough here, because polls
    // need the event loop and it does not run before this point.
    QVERIFY(spy.wait(WaitMs));
    // Later polls find the same list and must stay quiet; without this pause a signal repeated on
    // each poll would go unnoticed.
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.31.1")});
}

void TstNetworkInterfaceMonitor::secondAdapterSignalsOnce()
{
    const QString first = makeLink(QStringLiteral("vnm2"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.32.1/24"), first));
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    // An address that was there before acquire() is listed straight away, without waiting for a
    // change.
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.32.1")});
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    const QString second = makeLink(QStringLiteral("vnm3"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.33.1/24"), second));
    QVERIFY(spy.wait(WaitMs));
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 1);
    QStringList texts = addressTexts(monitor);
    // The order of the adapters is not part of what is checked.
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("10.77.32.1"), QStringLiteral("10.77.33.1")}));

    // Unplugging one of two adapters is a change too.
    spy.clear();
    QVERIFY(NetnsCamera::ip({QStringLiteral("link"), QStringLiteral("del"), second}));
    // Already deleted, so cleanup() must not try again.
    links.removeAll(second);
    QVERIFY(spy.wait(WaitMs));
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 1);
    // One address is left, and that is why this removal signals; losing the last one does not.
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.32.1")});
}

void TstNetworkInterfaceMonitor::replacedAddressSignalsOnce()
{
    const QString dev = makeLink(QStringLiteral("vnm4"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.34.1/24"), dev));
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    // As a DHCP renewal with a new lease does: the old address goes, a new one
    // comes (both before the next poll can run: polls need the event loop).
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.44.7/24"), dev));
    QVERIFY(ipAddr(QStringLiteral("del"), QStringLiteral("10.77.34.1/24"), dev));
    QVERIFY(spy.wait(WaitMs));
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.44.7")});
}

void TstNetworkInterfaceMonitor::losingLastAddressIsSilentAndComingBackSignals()
{
    const QString dev = makeLink(QStringLiteral("vnm5"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.35.1/24"), dev));
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    QVERIFY(ipAddr(QStringLiteral("del"), QStringLiteral("10.77.35.1/24"), dev));
    // The list does become empty, so the monitor has noticed the loss; only the signal is held
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(addressTexts(monitor).isEmpty(), WaitMs);
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 0);
    QList<QHostAddress> out;
    QVERIFY(!monitor->getAddresses(out));

    // The very same address comes back and still has to signal. A monitor that compared it with
    // the last non-empty list would see no difference.
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.35.1/24"), dev));
    QVERIFY(spy.wait(WaitMs));
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.35.1")});
}

void TstNetworkInterfaceMonitor::ipv6NeverSignals()
{
    const QString dev = makeLink(QStringLiteral("vnm6"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("10.77.36.1/24"), dev));
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    // "nodad" skips duplicate address detection, so the address is usable at once instead of
    // staying tentative for a while.
    QVERIFY(
        NetnsCamera::ip({QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("add"),
                         QStringLiteral("fd77::1/64"), QStringLiteral("dev"), dev, QStringLiteral("nodad")}));
    // The silence below means something only if the system really lists the new address.
    QTRY_VERIFY_WITH_TIMEOUT(
        QNetworkInterface::allAddresses().contains(QHostAddress(QStringLiteral("fd77::1"))), WaitMs);
    QTest::qWait(SettleMs);
    QVERIFY(NetnsCamera::ip({QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("del"),
                             QStringLiteral("fd77::1/64"), QStringLiteral("dev"), dev}));
    // Adding and removing each get their own round of polls, so neither change can hide the other.
    QTest::qWait(SettleMs);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("10.77.36.1")});
}

void TstNetworkInterfaceMonitor::linkLocalIpv4Counts()
{
    MonitorRef ref;
    NetworkInterfaceMonitor *monitor = ref.monitor;
    QSignalSpy spy(monitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged);
    const QString dev = makeLink(QStringLiteral("vnm7"));
    QVERIFY(ipAddr(QStringLiteral("add"), QStringLiteral("169.254.7.7/16"), dev));
    QVERIFY(spy.wait(WaitMs));
    QCOMPARE(addressTexts(monitor), QStringList{QStringLiteral("169.254.7.7")});
}

void TstNetworkInterfaceMonitor::searchCamInfoClear()
{
    SearchCamInfo info;
    // Each field set here gets a value that is not empty, so that one forgotten by clear() makes
    // the comparison with a new object fail.
    info.mac = QStringLiteral("00:11:22:33:44:55");
    info.model = QStringLiteral("M1");
    info.softVersion = QStringLiteral("1.0");
    info.ipAdr = QStringLiteral("10.1.1.1");
    info.mask = QStringLiteral("255.255.255.0");
    info.gateway = QStringLiteral("10.1.1.254");
    info.name = QStringLiteral("cam");
    info.write = QStringLiteral("w");
    // Makes sure the comparison sees a difference at all; otherwise the check after clear() would
    // prove nothing.
    QVERIFY(info != SearchCamInfo());
    info.clear();
    QVERIFY(info == SearchCamInfo());

    UtilitySearchCamInfo entry;
    entry.ipAdr = QStringLiteral("10.1.1.2");
    entry.aliveCount = 3;
    QVERIFY(entry != UtilitySearchCamInfo());
    entry.clear();
    QVERIFY(entry == UtilitySearchCamInfo());
    // Checked by itself, so it holds whether or not the comparison above looks at this counter.
    QCOMPARE(entry.aliveCount, 0);
}

QTEST_GUILESS_MAIN(TstNetworkInterfaceMonitor)
#include "tst_networkinterfacemonitor.moc"
