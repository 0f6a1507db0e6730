// The Wake-on-LAN sender: the magic packet, which address entries get it, the
// ten passes over a fresh interface list each (through an injected entry list
// and a recording sender), what it logs when nothing can be sent, and the real
// thing over two veth pairs into a peer namespace whose listener on UDP port 9
// records every datagram.
#include <NetnsCamera.h>
#include <TestLogCapture.h>
#include <UdpWakeUpThread.h>

#include <QMutex>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
// Upper bound in milliseconds, not a fixed delay: the wait ends as soon as the sender is gone, and
// only a sender that is still there after 10 s makes runToEnd return false.
constexpr int WaitMs = 10000;

struct Sent
{
    QByteArray datagram;
    QString to;
    quint16 port = 0;
};

// What a recording sender saw; written on the sender's thread.
struct Recording
{
    QMutex mutex;
    QList<Sent> sent;
    // Counts calls of the entry source. The value before each increment is also the pass number
    // handed to the source, so the first pass is 0. Tests read it without the mutex, but only
    // after runToEnd has succeeded.
    int enumerations = 0;

    // Returns a copy taken under the lock, so a caller can walk the list without holding the
    // mutex.
    QList<Sent> all()
    {
        QMutexLocker lock(&mutex);
        return sent;
    }
};

QNetworkAddressEntry entry(const QString &ip, const QString &broadcast)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(ip));
    // An empty string leaves the broadcast address unset, which is how tests describe an interface
    // that has none.
    if (!broadcast.isEmpty())
        e.setBroadcast(QHostAddress(broadcast));
    return e;
}

using Entries = QList<QNetworkAddressEntry>;

// The name "Cam" is part of the expected log texts below, so changing it here breaks those
// comparisons.
PTZDevice camera(const QString &mac)
{
    PTZDevice device;
    device.cameraName = QStringLiteral("Cam");
    device.cameraIP = QStringLiteral("10.9.0.20");
    device.cameraMAC = mac;
    return device;
}

// Starts a sender and waits until it has deleted itself.
bool runToEnd(UdpWakeUpThread *thread)
{
    // Must be set up before start(), since the thread may delete itself at any moment afterwards.
    // QPointer turns null when the object is destroyed, and that is the only sign of completion
    // used here. qWaitFor keeps processing events, so a deletion queued to the test's thread can
    // still take place; a plain blocking wait would hold it up.
    QPointer<UdpWakeUpThread> watch(thread);
    thread->start();
    return QTest::qWaitFor([&] { return watch.isNull(); }, WaitMs);
}

// A sender whose entries come from source and whose datagrams are recorded.
UdpWakeUpThread *recordedSender(const QString &mac, const std::shared_ptr<Recording> &recording,
                                std::function<Entries(int)> source, qint64 result = -2)
{
    auto *thread = new UdpWakeUpThread(camera(mac));
    // Both lambdas hold the shared pointer by value, so the recording stays alive for as long as
    // the sender can call them, even when a test gives up early after a timeout.
    thread->setEntrySource([recording, source] {
        int pass = 0;
        {
            QMutexLocker lock(&recording->mutex);
            pass = recording->enumerations++;
        }
        return source(pass);
    });
    thread->setSender([recording, result](const QByteArray &datagram, const QHostAddress &to, quint16 port) {
        QMutexLocker lock(&recording->mutex);
        recording->sent.append({datagram, to.toString(), port});
        // The default -2 is a marker for success and reports the full datagram size. Any other
        // value is returned as it is, so -1 simulates a failed send. The datagram is recorded in
        // either case, so the list holds attempts, not successes.
        return result == -2 ? qint64(datagram.size()) : result;
    });
    return thread;
}

// A veth pair into the peer's namespace, both ends with an address that has
// its broadcast address set.
bool linkWithBroadcast(NetnsCamera &peer, const QString &local, const QString &remote,
                       const QString &localCidr, const QString &remoteCidr)
{
    const QString brd = QStringLiteral("brd");
    const QString plus = QStringLiteral("+");
    // The order matters: the link has to exist before its ends can be configured, and the remote
    // end is created inside the peer's namespace, so only ipInChild can reach it. The && chain
    // stops at the first command that fails.
    return NetnsCamera::ip({"link", "add", local, "type", "veth", "peer", "name", remote, "netns",
                            QString::number(peer.pid())}) &&
           NetnsCamera::ip({"addr", "add", localCidr, brd, plus, "dev", local}) &&
           NetnsCamera::ip({"link", "set", local, "up"}) &&
           peer.ipInChild({"addr", "add", remoteCidr, brd, plus, "dev", remote}) &&
           peer.ipInChild({"link", "set", remote, "up"});
}

// Compares the whole text, so "UdpWakeUpThread::run" counts the plain line logged for each send
// but not the longer "UdpWakeUpThread::run ; ..." warnings.
int exactLines(const TestLogCapture &capture, int level, const QString &text)
{
    int n = 0;
    for (const TestLogCapture::Line &line : capture.lines())
        n += (line.level == level && line.text == text) ? 1 : 0;
    return n;
}
} // namespace

class TstUdpWakeUpThread : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    // QtTest calls this before every test function and data row. Tests that compare the complete
    // list of captured texts rely on starting from an empty capture.
    void init() { capture.clear(); }

    void magicPacket_data();
    void magicPacket();
    void broadcastTargets_data();
    void broadcastTargets();
    void tenPassesOverAFreshList();
    void malformedMacSendsNothing();
    void noBroadcastAddressIsLoggedOnce();
    void failedSendsAreLoggedOnce();
    void loopbackOnlyNamespaceGetsNothing();
    void overTwoVethPairs();
};

void TstUdpWakeUpThread::magicPacket_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("address"); // empty: no packet

    QTest::newRow("usual") << "00:11:22:33:44:55" << QByteArray::fromHex("001122334455");
    // Groups of one digit are padded, so "0:1" becomes the bytes 00 01, and letter case makes no
    // difference.
    QTest::newRow("mixed case, one digit") << "aa:BB:cC:0:1:Ff" << QByteArray::fromHex("aabbcc0001ff");
    // Each string breaks one rule: empty input, wrong separator, five or seven groups, a group
    // above FF, a non-hex digit, a space at either end, an empty group, a sign. The quotes in the
    // row name keep the empty and space-padded rows recognisable in the output.
    for (const char *bad : {"", "00-11-22-33-44-55", "00:11:22:33:44", "00:11:22:33:44:55:66",
                            "1FF:11:22:33:44:55", "00:11:22:33:44:5g", " 00:11:22:33:44:55",
                            "00:11:22:33:44:55 ", "00:11:22::44:55", "+0:11:22:33:44:55"})
        QTest::newRow(qPrintable(QStringLiteral("\"%1\"").arg(QLatin1String(bad)))) << bad << QByteArray();
}

void TstUdpWakeUpThread::magicPacket()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, address);
    const QByteArray packet = UdpWakeUpThread::buildMagicPacket(mac);
    if (address.isEmpty()) {
        QVERIFY(packet.isEmpty());
        return;
    }
    // 6 bytes of FF plus 16 copies of the 6-byte address: 6 + 16 * 6 = 102.
    QCOMPARE(packet.size(), 102);
    QCOMPARE(packet.left(6), QByteArray(6, char(0xFF)));
    // Copy i starts at offset 6 + 6 * i, so the first is at 6 and the last at 96.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(packet.mid(6 + 6 * i, 6), address);
}

void TstUdpWakeUpThread::broadcastTargets_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("targets");

    // The higher network comes first on purpose for the check: a sorted result would fail, as the
    // targets must keep the order of the entries.
    QTest::newRow("two networks, in order")
        << Entries{entry("10.9.2.1", "10.9.2.255"), entry("10.9.0.1", "10.9.0.255")}
        << QStringList{"10.9.2.255", "10.9.0.255"};
    QTest::newRow("127.0.0.1 skipped")
        << Entries{entry("127.0.0.1", "127.255.255.255"), entry("192.168.1.5", "192.168.1.255")}
        << QStringList{"192.168.1.255"};
    QTest::newRow("another loopback address kept")
        << Entries{entry("127.0.0.254", "127.255.255.255")} << QStringList{"127.255.255.255"};
    QTest::newRow("no broadcast address") << Entries{entry("10.9.0.1", "")} << QStringList();
    // The second entry pairs an IPv6 address with an IPv4 broadcast address and still yields no
    // target, so the entry's own address has to be IPv4 as well.
    QTest::newRow("IPv6 with a broadcast address")
        << Entries{entry("fe80::1", "ff02::1"), entry("2001:db8::1", "10.9.0.255")} << QStringList();
    QTest::newRow("nothing") << Entries() << QStringList();
}

void TstUdpWakeUpThread::broadcastTargets()
{
    QFETCH(Entries, entries);
    QFETCH(QStringList, targets);
    QStringList found;
    for (const QHostAddress &a : UdpWakeUpThread::broadcastTargets(entries))
        found << a.toString();
    QCOMPARE(found, targets);
}

void TstUdpWakeUpThread::tenPassesOverAFreshList()
{
    auto recording = std::make_shared<Recording>();
    // Even passes see two networks, odd passes only one.
    auto source = [](int pass) {
        Entries list{entry("10.9.0.1", "10.9.0.255")};
        if (pass % 2 == 0)
            list.append(entry("10.9.2.1", "10.9.2.255"));
        list.append(entry("127.0.0.1", "127.255.255.255"));
        return list;
    };
    QVERIFY(runToEnd(recordedSender(QStringLiteral("00:11:22:33:44:55"), recording, source)));

    QCOMPARE(recording->enumerations, UdpWakeUpThread::Passes);
    const QList<Sent> sent = recording->all();
    // Five even passes with two targets and five odd ones with one: 5 * 2 + 5 * 1 = 15. The
    // loopback entry in every list adds nothing.
    QCOMPARE(sent.size(), 15);
    QStringList order;
    for (const Sent &s : sent) {
        QCOMPARE(s.datagram, UdpWakeUpThread::buildMagicPacket(QStringLiteral("00:11:22:33:44:55")));
        QCOMPARE(s.port, quint16(9));
        order << s.to;
    }
    QCOMPARE(order.mid(0, 5),
             (QStringList{"10.9.0.255", "10.9.2.255", "10.9.0.255", "10.9.0.255", "10.9.2.255"}));
    QCOMPARE(exactLines(capture, 4, QStringLiteral("UdpWakeUpThread::run")), 15);
    QCOMPARE(capture.count(QStringLiteral("2 UdpWakeUpThread")), 0);
}

void TstUdpWakeUpThread::malformedMacSendsNothing()
{
    auto recording = std::make_shared<Recording>();
    QVERIFY(runToEnd(recordedSender(QStringLiteral("00-11-22-33-44-55"), recording,
                                    [](int) { return Entries{entry("10.9.0.1", "10.9.0.255")}; })));
    QCOMPARE(recording->all().size(), 0);
    // Zero enumerations show that the MAC is checked before the interfaces are looked at.
    QCOMPARE(recording->enumerations, 0);
    QCOMPARE(capture.texts(),
             QStringList{"UdpWakeUpThread::run ; invalid MAC, no packet sent ; name = Cam ; mac = "
                         "00-11-22-33-44-55"});
    QCOMPARE(capture.levelOf(QStringLiteral("invalid MAC")), 2);
}

void TstUdpWakeUpThread::noBroadcastAddressIsLoggedOnce()
{
    auto recording = std::make_shared<Recording>();
    QVERIFY(runToEnd(recordedSender(QStringLiteral("00:11:22:33:44:55"), recording, [](int) {
        return Entries{entry("127.0.0.1", "127.255.255.255"), entry("fe80::1", "ff02::1"),
                       entry("10.9.0.1", "")};
    })));
    QCOMPARE(recording->all().size(), 0);
    // A pass without targets doesn't end the run: all passes still enumerate, and the warning
    // below appears once, not once per pass.
    QCOMPARE(recording->enumerations, UdpWakeUpThread::Passes);
    QCOMPARE(capture.texts(),
             QStringList{"UdpWakeUpThread::run ; no IPv4 broadcast address, nothing sent ; name = Cam"});
    QCOMPARE(capture.levelOf(QStringLiteral("no IPv4 broadcast address")), 2);
}

void TstUdpWakeUpThread::failedSendsAreLoggedOnce()
{
    auto recording = std::make_shared<Recording>();
    QVERIFY(runToEnd(recordedSender(
        QStringLiteral("00:11:22:33:44:55"), recording,
        [](int) {
            return Entries{entry("10.9.0.1", "10.9.0.255"), entry("10.9.2.1", "10.9.2.255")};
        },
        -1)));
    // Ten passes with two targets each. Failing sends neither cut the passes short nor get
    // retried, and each attempt still logs its level 4 line.
    QCOMPARE(recording->all().size(), 20);
    QCOMPARE(exactLines(capture, 4, QStringLiteral("UdpWakeUpThread::run")), 20);
    QCOMPARE(
        capture.count(QStringLiteral("2 UdpWakeUpThread::run ; 20 of 20 datagrams not sent ; name = Cam")),
        1);
    // The summary is the only level 2 line, so the failures aren't also reported one by one.
    QCOMPARE(capture.count(QStringLiteral("2 ")), 1);
}

void TstUdpWakeUpThread::loopbackOnlyNamespaceGetsNothing()
{
    // The test's own namespace holds nothing but lo (127.0.0.1 and ::1).
    QVERIFY(runToEnd(new UdpWakeUpThread(camera(QStringLiteral("00:11:22:33:44:55")))));
    // No entry source or sender is injected here, so the thread uses its own enumeration; no plain
    // line means no send was attempted.
    QCOMPARE(exactLines(capture, 4, QStringLiteral("UdpWakeUpThread::run")), 0);
    QCOMPARE(capture.texts(),
             QStringList{"UdpWakeUpThread::run ; no IPv4 broadcast address, nothing sent ; name = Cam"});
}

void TstUdpWakeUpThread::overTwoVethPairs()
{
    NetnsCamera peer;
    QVERIFY2(peer.start(), qPrintable(peer.error()));
    // The simulator's host records every datagram on port 9 and answers none.
    QCOMPARE(peer.command(QStringLiteral("bind 0.0.0.0 9")), QStringList{"ok"});
    QVERIFY(linkWithBroadcast(peer, QStringLiteral("vw1a"), QStringLiteral("vw1b"),
                              QStringLiteral("10.9.0.1/24"), QStringLiteral("10.9.0.2/24")));
    QVERIFY(linkWithBroadcast(peer, QStringLiteral("vw2a"), QStringLiteral("vw2b"),
                              QStringLiteral("10.9.2.1/24"), QStringLiteral("10.9.2.2/24")));
    // Both local addresses must be in place before the run, because a pass that misses one would
    // send fewer datagrams than the 20 expected below.
    QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.9.0.1")));
    QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.9.2.1")));

    QVERIFY(runToEnd(new UdpWakeUpThread(camera(QStringLiteral("00:11:22:33:44:55")))));
    const QList<NetnsCamera::Datagram> received = peer.waitLog(20);
    QCOMPARE(received.size(), 20);
    QMap<QString, int> perNetwork;
    for (const NetnsCamera::Datagram &d : received) {
        QCOMPARE(d.bytes.size(), 102);
        QCOMPARE(d.bytes, UdpWakeUpThread::buildMagicPacket(QStringLiteral("00:11:22:33:44:55")));
        // Grouping by source address tells the two links apart: ten datagrams from each show that
        // every pass reached both networks, which the total of 20 alone wouldn't prove.
        ++perNetwork[d.source];
    }
    QCOMPARE(perNetwork, (QMap<QString, int>{{"10.9.0.1", 10}, {"10.9.2.1", 10}}));
    QCOMPARE(exactLines(capture, 4, QStringLiteral("UdpWakeUpThread::run")), 20);
    QCOMPARE(capture.count(QStringLiteral("2 UdpWakeUpThread")), 0);
}

QTEST_MAIN(TstUdpWakeUpThread)
#include "tst_udpwakeupthread.moc"
