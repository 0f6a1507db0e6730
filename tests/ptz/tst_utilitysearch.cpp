// LAN discovery across real interfaces: the simulator's discovery responder
// runs in network namespaces of its own, joined to the test's namespace by veth
// pairs (the interface monitor ignores loopback).
//
//   test namespace             responder namespaces
//   10.78.1.1/24 vd1a -------- vd1b 10.78.1.2 .3 .4 .5   host A (cameras on .3 .4 .5)
//   10.78.2.1/24 vd2a -------- vd2b 10.78.2.2            host B (cameras on .2)
//
// Cycles run by hand (the send timer is set to an hour) unless a case is about
// the timer itself.
#include "DiscoveryDatagram.h"
#include "DiscoveryTestAnswer.h"
#include "FileLogLines.h"
#include "NetnsDiscoveryHost.h"
#include "NetworkInterfaceMonitor.h"
#include "TestLogCapture.h"
#include "UtilitySearch.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
constexpr int PollMs = 20;
// For what must come; generous because only a failing case waits this long.
constexpr int WaitMs = 10000;
// How long a case waits to be sure that something does not come.
constexpr int SettleMs = 300;
constexpr int HandCycles = 3600 * 1000;

const QString LocalA = QStringLiteral("10.78.1.1");
const QString LocalB = QStringLiteral("10.78.2.1");
const QString HostA = QStringLiteral("10.78.1.2");

// "ip mac model firmware name" of each entry, sorted.
QStringList entries(const QList<UtilitySearchCamInfo> &list)
{
    QStringList out;
    for (const UtilitySearchCamInfo &i : list)
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(i.ipAdr, i.mac, i.model, i.softVersion, i.name);
    out.sort();
    return out;
}

// A camera's keys for the responder: model BX-K100, firmware 1.0, the MAC
// aa:bb:cc:00:00:<n>.
QString cameraKeys(const QString &ip, int n, const QString &name, const QString &extra = QString())
{
    return QStringLiteral("address=%1 mac=aa:bb:cc:00:00:%2 model=BX-K100 firmware=1.0 name=%3 %4")
        .arg(ip)
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(name, extra)
        .trimmed();
}

bool queuesEmpty()
{
    return NetnsCamera::udpQueuesEmpty(UtilitySearch::SearchPort);
}
} // namespace

class TstUtilitySearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutAddressNothingIsBound();
    void bindsOnePortPerLocalAddress();
    void probeOnTheWireOncePerAddressEachCycle();
    void timerDrivesTheCycles();
    void answersBuildTheList_data();
    void answersBuildTheList();
    void badAnswersOnTheWire_data();
    void badAnswersOnTheWire();
    void ownProbeAndStrayDatagramsChangeNothing();
    void answersOnBothSocketsAtOnceKeepFlowing();
    void silentCameraGoesAtTheThirdCycle();
    void everyCycleIsReadAfterAStartLikeThePages();
    void timerCyclesAfterAStartKeepReading();
    void eventLoopInAListHandlerLosesNothing();
    void returnedListLeavesOutInvalidEntries();
    void emptyListLeavesTheCallersListAlone();
    void isValidItem_data();
    void isValidItem();
    void stoppedSearchSendsAndReadsNothing();
    void sendProbeRebindsThenProbes();
    void rebindWhenAddressAppearsAndGoes();
    void bindFailureKeepsTheSocket();
    void holdersAreCounted();
    void listIsLoggedAtEveryFifthChange();
    void answerTextsForgeNoLogLine();

private:
    bool ensureNetwork();
    void cycle();
    // Probes once by hand and waits until host A has sent `answers` more.
    bool probeAndWaitForAnswers(int answers);
    bool sendAnswerFromHostA(const QByteArray &datagram, const QString &to = LocalA);
    // Answers sent to the search since this case began: by the hosts'
    // responders and by hand.
    int answersSent() { return hostA->answersSent() + hostB->answersSent() - sentBefore + sentByHand; }
    // As the main page starts it: startSearch and a probe at once, while the
    // page goes on building itself, so the answers wait in the sockets before
    // this thread's event loop runs again.
    void startLikeThePage(int answers);
    // The alive count of the entry at ip; 0 when there is none.
    int aliveOf(const QString &ip) const;
    // One cycle by hand; waits until the hosts answered `answers` times and
    // every answer is read, with the sockets' queues empty.
    void cycleAndReadAll(int answers);

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NetnsDiscoveryHost> hostA, hostB;
    bool networkReady = false;
    UtilitySearch *search = nullptr;
    int sentBefore = 0;
    int sentByHand = 0;
};

void TstUtilitySearch::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    NetworkInterfaceMonitor::setPollInterval(PollMs);
    UtilitySearch::setSendInterval(HandCycles);
}

bool TstUtilitySearch::ensureNetwork()
{
    if (networkReady)
        return true;
    hostA = std::make_unique<NetnsDiscoveryHost>();
    hostB = std::make_unique<NetnsDiscoveryHost>();
    if (!hostA->start() || !hostB->start())
        return false;
    if (!hostA->addLink(QStringLiteral("vd1a"), QStringLiteral("vd1b"), LocalA + QStringLiteral("/24"),
                        HostA + QStringLiteral("/24")) ||
        !hostB->addLink(QStringLiteral("vd2a"), QStringLiteral("vd2b"), LocalB + QStringLiteral("/24"),
                        QStringLiteral("10.78.2.2/24")))
        return false;
    for (const char *extra : {"10.78.1.3/24", "10.78.1.4/24", "10.78.1.5/24"}) {
        if (!hostA->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(extra),
                               QStringLiteral("dev"), QStringLiteral("vd1b")}))
            return false;
    }
    networkReady = NetnsCamera::hasLocalAddress(LocalA) && NetnsCamera::hasLocalAddress(LocalB);
    return networkReady;
}

void TstUtilitySearch::init()
{
    const QByteArray name = QTest::currentTestFunction();
    if (name != "withoutAddressNothingIsBound")
        QVERIFY2(ensureNetwork(), "could not build the namespaces and veth links");
    logs->clear();
    sentBefore = 0;
    sentByHand = 0;
    if (networkReady)
        sentBefore = answersSent();
    if (name != "withoutAddressNothingIsBound" && name != "bindFailureKeepsTheSocket")
        search = UtilitySearch::acquire();
}

void TstUtilitySearch::cleanup()
{
    if (search)
        UtilitySearch::release();
    search = nullptr;
    UtilitySearch::setSendInterval(HandCycles);
    if (networkReady) {
        for (NetnsDiscoveryHost *host : {hostA.get(), hostB.get()}) {
            for (const char *id : {"c1", "c2", "c3", "c9"})
                host->removeCamera(QString::fromLatin1(id));
            host->setAnswering(true);
            host->clearLog();
        }
    }
}

void TstUtilitySearch::cycle()
{
    QVERIFY(QMetaObject::invokeMethod(search, "utilitySearchBrcSendFuncWithTimer", Qt::DirectConnection));
}

bool TstUtilitySearch::probeAndWaitForAnswers(int answers)
{
    const int before = hostA->answersSent();
    cycle();
    QDeadlineTimer deadline(WaitMs);
    while (hostA->answersSent() < before + answers) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    // The answers are on their way; let them be read.
    QTest::qWait(50);
    return true;
}

bool TstUtilitySearch::sendAnswerFromHostA(const QByteArray &datagram, const QString &to)
{
    const bool sent = hostA->sendFrom(HostA, to, UtilitySearch::SearchPort, datagram);
    if (sent && datagram.size() == DiscoveryDatagram::AnswerSize)
        ++sentByHand;
    return sent;
}

void TstUtilitySearch::startLikeThePage(int answers)
{
    const int before = answersSent();
    search->startSearch();
    search->sendProbe();
    // Neither of these waits runs the event loop.
    QDeadlineTimer deadline(WaitMs);
    while (answersSent() < before + answers && !deadline.hasExpired())
        QThread::msleep(10);
    QVERIFY(answersSent() >= before + answers);
    QDeadlineTimer queued(WaitMs);
    while (queuesEmpty() && !queued.hasExpired())
        QThread::msleep(10);
    QVERIFY2(!queuesEmpty(), "the answers never reached the sockets");
    QThread::msleep(100); // the last of them too
    QTRY_COMPARE_WITH_TIMEOUT(search->answersRead(), answersSent(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(queuesEmpty(), WaitMs);
}

int TstUtilitySearch::aliveOf(const QString &ip) const
{
    for (const UtilitySearchCamInfo &i : search->foundList()) {
        if (i.ipAdr == ip)
            return i.aliveCount;
    }
    return 0;
}

void TstUtilitySearch::cycleAndReadAll(int answers)
{
    const int before = answersSent();
    cycle();
    // Each cycle starts the single-shot timer again.
    QVERIFY(search->getSendTimer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(answersSent() >= before + answers, WaitMs);
    QCOMPARE(answersSent(), before + answers);
    QTRY_COMPARE_WITH_TIMEOUT(search->answersRead(), answersSent(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(queuesEmpty(), WaitMs);
}

void TstUtilitySearch::withoutAddressNothingIsBound()
{
    // Only loopback here yet: no socket, no receiver, nothing to send from.
    search = UtilitySearch::acquire();
    QVERIFY(search->socketAddresses().isEmpty());
    QVERIFY(!search->isBroadcastReceiverBound());
    QVERIFY(search->isRunning());
    QVERIFY(search->getSendTimer()->isActive());
    QCOMPARE(search->getSendTimer()->interval(), HandCycles);
    QVERIFY(search->getSendTimer()->isSingleShot());
    search->sendProbe();
    cycle();
    QCOMPARE(logs->count(QStringLiteral("bind udp")), 0);
}

void TstUtilitySearch::bindsOnePortPerLocalAddress()
{
    QStringList bound;
    for (const QHostAddress &a : search->socketAddresses())
        bound << a.toString();
    bound.sort();
    QCOMPARE(bound, (QStringList{LocalA, LocalB}));
    QCOMPARE(logs->count(QStringLiteral("4 bind udp success,port:8000")), 2);
    QCOMPARE(logs->count(QStringLiteral("bind udp fail")), 0);
    QVERIFY(search->isBroadcastReceiverBound());
    QVERIFY(logs->contains(QStringLiteral("4 acquireUtilitySearch,refCount=[1]")));
}

void TstUtilitySearch::probeOnTheWireOncePerAddressEachCycle()
{
    for (int i = 0; i < 3; ++i)
        cycle();
    for (NetnsDiscoveryHost *host : {hostA.get(), hostB.get()}) {
        const QList<NetnsCamera::Datagram> log = host->waitLog(3);
        QCOMPARE(log.size(), 3);
        for (const NetnsCamera::Datagram &d : log) {
            QCOMPARE(d.source, host == hostA.get() ? LocalA : LocalB);
            QCOMPARE(d.port, UtilitySearch::SearchPort);
            QCOMPARE(d.bytes, DiscoveryTestAnswer::probe());
        }
    }
    // One per cycle and address: nothing more comes.
    QTest::qWait(SettleMs);
    QCOMPARE(hostA->waitLog(4, 1).size(), 3);
    QCOMPARE(hostB->waitLog(4, 1).size(), 3);
    // Each cycle starts the single-shot timer again.
    QVERIFY(search->getSendTimer()->isActive());
}

void TstUtilitySearch::timerDrivesTheCycles()
{
    QSignalSpy cycles(search->getSendTimer(), &QTimer::timeout);
    UtilitySearch::setSendInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(search->getSendTimer()->interval(), 100, WaitMs);
    // The timer runs in this event loop: ask the host without blocking long.
    QList<NetnsCamera::Datagram> log;
    QTRY_VERIFY_WITH_TIMEOUT((log = hostA->waitLog(3, 1)).size() >= 3, WaitMs);
    for (const NetnsCamera::Datagram &d : log)
        QCOMPARE(d.bytes, DiscoveryTestAnswer::probe());
    QVERIFY(cycles.count() >= 3);
}

void TstUtilitySearch::answersBuildTheList_data()
{
    QTest::addColumn<QList<QStringList>>("rounds");   // host A commands before each probe
    QTest::addColumn<QList<int>>("answers");          // answers host A sends in each round
    QTest::addColumn<QList<QStringList>>("expected"); // the list after each round

    const QString c1 = QStringLiteral("add c1 address=10.78.1.3 mac=aa:bb:cc:00:00:01 model=BX-K100 "
                                      "firmware=1.0 name=Stage%20left");
    QTest::newRow("camera at a new address: one entry, later address")
        << QList<QStringList>{{c1}, {QStringLiteral("set c1 address=10.78.1.4")}} << QList<int>{1, 1}
        << QList<QStringList>{{"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left"},
                              {"10.78.1.4 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left"}};
    QTest::newRow("same MAC, other model: two entries")
        << QList<QStringList>{{c1, QStringLiteral("add c2 address=10.78.1.4 mac=aa:bb:cc:00:00:01 "
                                                  "model=BX-O300 firmware=2.0 name=x")}}
        << QList<int>{2}
        << QList<QStringList>{{"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left",
                               "10.78.1.4 aa:bb:cc:00:00:01 BX-O300 2.0 x"}};
    QTest::newRow("model differing in case: one entry, first case kept")
        << QList<QStringList>{{c1}, {QStringLiteral("set c1 model=bx-k100 firmware=1.1")}} << QList<int>{1, 1}
        << QList<QStringList>{{"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left"},
                              {"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.1 Stage left"}};
    QTest::newRow("duplicate address, another MAC: two entries")
        << QList<QStringList>{{c1, QStringLiteral("add c2 address=10.78.1.3 mac=aa:bb:cc:00:00:02 "
                                                  "model=BX-K100 firmware=1.0 name=y")}}
        << QList<int>{2}
        << QList<QStringList>{{"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left",
                               "10.78.1.3 aa:bb:cc:00:00:02 BX-K100 1.0 y"}};
    QTest::newRow("answer by broadcast reaches the 0.0.0.0 receiver")
        << QList<QStringList>{{c1 + QStringLiteral(" broadcast=1")}} << QList<int>{1}
        << QList<QStringList>{{"10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 Stage left"}};
}

void TstUtilitySearch::answersBuildTheList()
{
    QFETCH(QList<QStringList>, rounds);
    QFETCH(QList<int>, answers);
    QFETCH(QList<QStringList>, expected);
    QSignalSpy sizeChanges(search, &UtilitySearch::emitUtilitySearchCamListSizeChange);
    for (int r = 0; r < rounds.size(); ++r) {
        for (const QString &line : rounds.at(r))
            QCOMPARE(hostA->command(line).value(0), QStringLiteral("ok"));
        QVERIFY(probeAndWaitForAnswers(answers.at(r)));
        QTRY_COMPARE_WITH_TIMEOUT(entries(search->foundList()), expected.at(r), WaitMs);
    }
    QList<UtilitySearchCamInfo> out;
    QVERIFY(search->getUtilitySearchCamInfoList(out));
    QCOMPARE(entries(out), expected.last());
    for (const UtilitySearchCamInfo &i : out) {
        QCOMPARE(i.mask, QStringLiteral("255.255.255.0"));
        QCOMPARE(i.gateway, QStringLiteral("10.78.1.1"));
        QCOMPARE(i.aliveCount, 1);
        QVERIFY(i.write.isEmpty());
    }
    QVERIFY(sizeChanges.count() >= 1);
}

void TstUtilitySearch::badAnswersOnTheWire_data()
{
    QTest::addColumn<QString>("keys");     // camera c1 on 10.78.1.3
    QTest::addColumn<QStringList>("kept"); // what of it reaches the list

    const QString mac = QStringLiteral("mac=aa:bb:cc:00:00:01 ");
    const QString good = mac + QStringLiteral("model=BX-K100 firmware=1.0 name=n");
    for (int size : {0, 1, 240, 252, 254, 1000})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size)))
            << good + QStringLiteral(" size=%1").arg(size) << QStringList();
    QTest::newRow("empty model") << mac + QStringLiteral("model= firmware=1.0") << QStringList();
    QTest::newRow("empty firmware") << mac + QStringLiteral("model=BX-K100 firmware=") << QStringList();
    QTest::newRow("zero MAC: stored, it is a text")
        << QStringLiteral("mac=00:00:00:00:00:00 model=BX-K100 firmware=1.0 name=n")
        << QStringList{"10.78.1.3 00:00:00:00:00:00 BX-K100 1.0 n"};
    const QString m32(32, QLatin1Char('M'));
    const QString n32(32, QLatin1Char('N'));
    const QString f148(148, QLatin1Char('F'));
    QTest::newRow("model without NUL ends at its field")
        << mac + QStringLiteral("model=%1 firmware=1.0 name=n").arg(m32)
        << QStringList{QStringLiteral("10.78.1.3 aa:bb:cc:00:00:01 %1 1.0 n").arg(m32)};
    QTest::newRow("no NUL up to the last byte: each field its own")
        << mac + QStringLiteral("model=%1 name=%2 firmware=%3").arg(m32, n32, f148)
        << QStringList{QStringLiteral("10.78.1.3 aa:bb:cc:00:00:01 %1 %3 %2").arg(m32, n32, f148)};
}

void TstUtilitySearch::badAnswersOnTheWire()
{
    QFETCH(QString, keys);
    QFETCH(QStringList, kept);
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 ") + keys));
    // A good camera answering after it shows that c1's answer has been read.
    QVERIFY(hostA->addCamera(QStringLiteral("c9"), QStringLiteral("address=10.78.1.5 mac=aa:bb:cc:00:00:09 "
                                                                  "model=BX-H400 firmware=9 name=ref")));
    QVERIFY(probeAndWaitForAnswers(2));
    const QString reference = QStringLiteral("10.78.1.5 aa:bb:cc:00:00:09 BX-H400 9 ref");
    QTRY_VERIFY_WITH_TIMEOUT(entries(search->foundList()).contains(reference), WaitMs);
    QStringList expected = kept;
    expected << reference;
    expected.sort();
    QCOMPARE(entries(search->foundList()), expected);
}

void TstUtilitySearch::ownProbeAndStrayDatagramsChangeNothing()
{
    QVERIFY(hostA->setAnswering(false));
    QSignalSpy sizeChanges(search, &UtilitySearch::emitUtilitySearchCamListSizeChange);
    cycle();
    cycle();
    // Probes from elsewhere and an answer one byte short, to both kinds of socket.
    QVERIFY(sendAnswerFromHostA(DiscoveryTestAnswer::probe()));
    QVERIFY(sendAnswerFromHostA(DiscoveryTestAnswer::probe(), QStringLiteral("255.255.255.255")));
    DiscoveryTestAnswer shortAnswer;
    shortAnswer.size = 252;
    QVERIFY(sendAnswerFromHostA(shortAnswer.bytes()));
    QVERIFY(sendAnswerFromHostA(shortAnswer.bytes(), QStringLiteral("255.255.255.255")));
    // The same answer whole does count (so the datagrams above did arrive).
    DiscoveryTestAnswer whole;
    QVERIFY(sendAnswerFromHostA(whole.bytes(), QStringLiteral("255.255.255.255")));
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 1, WaitMs);
    QCOMPARE(sizeChanges.count(), 1);
    QCOMPARE(entries(search->foundList()),
             QStringList{QStringLiteral("192.168.1.30 aa:bb:cc:00:00:01 BX-K100 2.1.0 Hall A")});
}

void TstUtilitySearch::answersOnBothSocketsAtOnceKeepFlowing()
{
    // The probe comes back to the 0.0.0.0 receiver while the camera's answer
    // reaches the per-address socket: both hold a datagram before either is
    // read. Emptying one socket from the other's read notice left the first a
    // notice for an empty queue, after which Qt never reported it again.
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 mac=aa:bb:cc:00:00:01 "
                                                                  "model=BX-K100 firmware=1.0 name=a")));
    const int before = hostA->answersSent();
    cycle();
    // Wait without running this thread's event loop.
    QDeadlineTimer deadline(WaitMs);
    while (hostA->answersSent() < before + 1 && !deadline.hasExpired()) {
    }
    QTest::qWait(100);
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 1, WaitMs);

    // Then one answer to each socket alone: both must still be read.
    DiscoveryTestAnswer unicast;
    unicast.mac = QByteArray::fromHex("aabbcc000002");
    QVERIFY(sendAnswerFromHostA(unicast.bytes()));
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 2, WaitMs);
    DiscoveryTestAnswer broadcast;
    broadcast.mac = QByteArray::fromHex("aabbcc000003");
    QVERIFY(sendAnswerFromHostA(broadcast.bytes(), QStringLiteral("255.255.255.255")));
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 3, WaitMs);
}

void TstUtilitySearch::silentCameraGoesAtTheThirdCycle()
{
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 mac=aa:bb:cc:00:00:01 "
                                                                  "model=BX-K100 firmware=1.0 name=a")));
    // Host B's camera keeps answering and stays.
    QVERIFY(hostB->addCamera(QStringLiteral("c2"), QStringLiteral("address=10.78.2.2 mac=aa:bb:cc:00:00:02 "
                                                                  "model=BX-K100 firmware=1.0 name=b")));
    QVERIFY(probeAndWaitForAnswers(1));
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 2, WaitMs);
    QVERIFY(hostA->setAnswering(false));

    QSignalSpy sizeChanges(search, &UtilitySearch::emitUtilitySearchCamListSizeChange);
    for (int silent = 1; silent <= 3; ++silent) {
        const int answersB = hostB->answersSent();
        cycle();
        // The signal comes in the cycle itself, and only in the third.
        QCOMPARE(sizeChanges.count(), silent == 3 ? 1 : 0);
        QCOMPARE(aliveOf(QStringLiteral("10.78.1.3")), silent == 3 ? 0 : silent + 1);
        QTRY_VERIFY_WITH_TIMEOUT(hostB->answersSent() > answersB, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(aliveOf(QStringLiteral("10.78.2.2")), 1, WaitMs);
    }
    QCOMPARE(entries(search->foundList()),
             QStringList{QStringLiteral("10.78.2.2 aa:bb:cc:00:00:02 BX-K100 1.0 b")});
    QVERIFY(
        logs->contains(QStringLiteral("4 utilitySearch removeAt Cam,IP=[10.78.1.3],mac=[aa:bb:cc:00:00:01],"
                                      "model=[BX-K100],name=[a],softVersion=[1.0]")));
}

void TstUtilitySearch::everyCycleIsReadAfterAStartLikeThePages()
{
    // c1 answers host A's probe by unicast, c3 by broadcast (to the 0.0.0.0
    // receiver), c2 answers host B's probe and falls silent for a while.
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), cameraKeys(QStringLiteral("10.78.1.3"), 1, "a")));
    QVERIFY(hostA->addCamera(QStringLiteral("c3"),
                             cameraKeys(QStringLiteral("10.78.1.4"), 3, "c", "broadcast=1")));
    QVERIFY(hostB->addCamera(QStringLiteral("c2"), cameraKeys(QStringLiteral("10.78.2.2"), 2, "b")));
    const QString a = QStringLiteral("10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 a");
    const QString b = QStringLiteral("10.78.2.2 aa:bb:cc:00:00:02 BX-K100 1.0 b");
    const QString c = QStringLiteral("10.78.1.4 aa:bb:cc:00:00:03 BX-K100 1.0 c");

    startLikeThePage(3);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(entries(search->foundList()), (QStringList{a, c, b}));
    QSignalSpy sizeChanges(search, &UtilitySearch::emitUtilitySearchCamListSizeChange);

    // cycle: answers expected, c2 answering, c2's alive count after it (0: gone)
    struct Step
    {
        int answers;
        bool c2Answers;
        int c2Alive;
    };
    const QList<Step> steps{{3, true, 1},  {3, true, 1}, {2, false, 2}, {2, false, 3},
                            {2, false, 0}, {3, true, 1}, {3, true, 1}};
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        QVERIFY(
            hostB->setCamera(QStringLiteral("c2"), QStringLiteral("silent=%1").arg(step.c2Answers ? 0 : 1)));
        const int changesBefore = sizeChanges.count();
        cycleAndReadAll(step.answers);
        if (QTest::currentTestFailed())
            return;
        const QString where = QStringLiteral("cycle %1").arg(i + 1);
        QVERIFY2(aliveOf(QStringLiteral("10.78.1.3")) == 1, qPrintable(where));
        QVERIFY2(aliveOf(QStringLiteral("10.78.1.4")) == 1, qPrintable(where));
        QVERIFY2(aliveOf(QStringLiteral("10.78.2.2")) == step.c2Alive, qPrintable(where));
        // The list's size changes when c2 goes (in the cycle) and when it is back.
        const bool changes = i == 4 || i == 5;
        QVERIFY2(sizeChanges.count() == changesBefore + (changes ? 1 : 0), qPrintable(where));
    }
    QCOMPARE(entries(search->foundList()), (QStringList{a, c, b}));
    QCOMPARE(logs->count(QStringLiteral("utilitySearch removeAt Cam,IP=[10.78.2.2]")), 1);
    QCOMPARE(logs->count(QStringLiteral("utilitySearch append Cam,IP=[10.78.2.2]")), 2);
}

void TstUtilitySearch::timerCyclesAfterAStartKeepReading()
{
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), cameraKeys(QStringLiteral("10.78.1.3"), 1, "a")));
    QVERIFY(hostB->addCamera(QStringLiteral("c2"),
                             cameraKeys(QStringLiteral("10.78.2.2"), 2, "b", "broadcast=1")));
    startLikeThePage(2);
    if (QTest::currentTestFailed())
        return;
    // Now the timer drives the cycles, quickly.
    QSignalSpy cycles(search->getSendTimer(), &QTimer::timeout);
    UtilitySearch::setSendInterval(100);
    QTRY_VERIFY_WITH_TIMEOUT(cycles.count() >= 5, WaitMs);
    UtilitySearch::setSendInterval(HandCycles);
    QTRY_COMPARE_WITH_TIMEOUT(search->getSendTimer()->interval(), HandCycles, WaitMs);
    // Every answer of every cycle read; both cameras listed and fresh.
    QVERIFY(answersSent() >= 2 * 5);
    QTRY_COMPARE_WITH_TIMEOUT(search->answersRead(), answersSent(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(queuesEmpty(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(entries(search->foundList()),
                              (QStringList{QStringLiteral("10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 a"),
                                           QStringLiteral("10.78.2.2 aa:bb:cc:00:00:02 BX-K100 1.0 b")}),
                              WaitMs);
}

void TstUtilitySearch::eventLoopInAListHandlerLosesNothing()
{
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), cameraKeys(QStringLiteral("10.78.1.3"), 1, "a")));
    // A handler of the list's signal that opens a modal box, say: an event
    // loop of its own, during which one more answer reaches the same socket.
    bool handled = false;
    bool arrived = false;
    connect(search, &UtilitySearch::emitUtilitySearchCamListSizeChange, this, [&] {
        if (handled)
            return;
        handled = true;
        DiscoveryTestAnswer extra;
        extra.address = DiscoveryTestAnswer::quad("10.78.1.9");
        extra.mac = QByteArray::fromHex("aabbcc000009");
        if (!sendAnswerFromHostA(extra.bytes()))
            return;
        QEventLoop box;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &box, [&] {
            if (!queuesEmpty()) {
                arrived = true;
                box.quit();
            }
        });
        poll.start(10);
        QTimer::singleShot(WaitMs, &box, &QEventLoop::quit);
        box.exec();
    });
    cycle();
    QTRY_VERIFY_WITH_TIMEOUT(handled, WaitMs);
    QVERIFY(arrived);
    // c1's answer and the one that came during the box.
    QTRY_COMPARE_WITH_TIMEOUT(search->answersRead(), 2, WaitMs);
    QCOMPARE(answersSent(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(queuesEmpty(), WaitMs);
    QCOMPARE(search->foundList().size(), 2);
    for (int i = 0; i < 3 && !QTest::currentTestFailed(); ++i)
        cycleAndReadAll(1);
    QCOMPARE(search->foundList().at(0).aliveCount, 1);
}

void TstUtilitySearch::returnedListLeavesOutInvalidEntries()
{
    // 10.0.0.0 is an address like any other; 0.0.0.0 is none.
    DiscoveryTestAnswer tenNet;
    tenNet.address = DiscoveryTestAnswer::quad("10.0.0.0");
    tenNet.mac = QByteArray::fromHex("aabbcc000010");
    QVERIFY(sendAnswerFromHostA(tenNet.bytes()));
    DiscoveryTestAnswer known;
    known.address = DiscoveryTestAnswer::quad("10.78.1.3");
    known.mac = QByteArray::fromHex("aabbcc000011");
    QVERIFY(sendAnswerFromHostA(known.bytes()));
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 2, WaitMs);
    // The known camera then answers without firmware: updated, kept in the
    // found list, left out of what is returned.
    known.firmware.clear();
    QVERIFY(sendAnswerFromHostA(known.bytes()));
    QTRY_VERIFY_WITH_TIMEOUT(search->foundList().at(1).softVersion.isEmpty(), WaitMs);

    QList<UtilitySearchCamInfo> out;
    QVERIFY(search->getUtilitySearchCamInfoList(out));
    QCOMPARE(entries(out), QStringList{QStringLiteral("10.0.0.0 aa:bb:cc:00:00:10 BX-K100 2.1.0 Hall A")});
    QCOMPARE(search->foundList().size(), 2);
    QVERIFY(logs->contains(QStringLiteral("4 UtilitySearch::isValidItem ; error, softVersion.size = 0")));
    QVERIFY(logs->contains(QStringLiteral("4 UtilitySearch::getUtilitySearchCamInfoList remove false Item "
                                          "IP:[10.78.1.3] MAC:[aa:bb:cc:00:00:11]MODEL:[BX-K100] FWVer:[]")));
    QCOMPARE(logs->count(QStringLiteral("IP contains")), 0);
}

void TstUtilitySearch::emptyListLeavesTheCallersListAlone()
{
    QList<UtilitySearchCamInfo> out{UtilitySearchCamInfo()};
    out[0].name = QStringLiteral("caller's");
    QVERIFY(!search->getUtilitySearchCamInfoList(out));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out.at(0).name, QStringLiteral("caller's"));
}

void TstUtilitySearch::isValidItem_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("logged"); // empty: valid

    const QString m = QStringLiteral("aa:bb:cc:00:00:01");
    QTest::newRow("valid") << "192.168.1.5" << m << "BX-K100"
                           << "1.0" << QString();
    QTest::newRow("10.0.0.0 is valid") << "10.0.0.0" << m << "BX-K100"
                                       << "1.0" << QString();
    QTest::newRow("100.0.0.0 is valid") << "100.0.0.0" << m << "BX-K100"
                                        << "1.0" << QString();
    QTest::newRow("0.0.0.0") << "0.0.0.0" << m << "BX-K100"
                             << "1.0"
                             << "error, IP contains [0.0.0.0]";
    // Each test in order: the first failing one is the one logged.
    QTest::newRow("no address first") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "error, ipAdr.size = 0";
    QTest::newRow("no MAC before model") << "10.0.0.5"
                                         << ""
                                         << ""
                                         << ""
                                         << "error, mac.size = 0";
    QTest::newRow("no model before firmware") << "10.0.0.5" << m << ""
                                              << ""
                                              << "error, model.size = 0";
    QTest::newRow("no firmware") << "10.0.0.5" << m << "BX-K100"
                                 << ""
                                 << "error, softVersion.size = 0";
}

void TstUtilitySearch::isValidItem()
{
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    QFETCH(QString, model);
    QFETCH(QString, firmware);
    QFETCH(QString, logged);
    UtilitySearchCamInfo item;
    item.ipAdr = ip;
    item.mac = mac;
    item.model = model;
    item.softVersion = firmware;
    QCOMPARE(search->isValidItem(item), logged.isEmpty());
    const QStringList lines = logs->matching(QStringLiteral("UtilitySearch::isValidItem ; "));
    if (logged.isEmpty()) {
        QVERIFY(lines.isEmpty());
    } else {
        QCOMPARE(lines, QStringList{QStringLiteral("UtilitySearch::isValidItem ; ") + logged});
        QCOMPARE(logs->levelOf(logged), 4);
    }
}

void TstUtilitySearch::stoppedSearchSendsAndReadsNothing()
{
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 mac=aa:bb:cc:00:00:01 "
                                                                  "model=BX-K100 firmware=1.0 name=a")));
    search->stopSearch();
    QVERIFY(!search->isRunning());
    QVERIFY(!search->getSendTimer()->isActive());
    const int rebinds = search->rebindCount();
    search->sendProbe();
    QCOMPARE(search->rebindCount(), rebinds);
    // An answer sent to a stopped search stays unread.
    DiscoveryTestAnswer answer;
    answer.mac = QByteArray::fromHex("aabbcc0000ff");
    QVERIFY(sendAnswerFromHostA(answer.bytes()));
    QTest::qWait(SettleMs);
    QCOMPARE(hostA->waitLog(1, 1).size(), 0);
    QVERIFY(search->foundList().isEmpty());

    search->startSearch();
    QVERIFY(search->isRunning());
    QVERIFY(search->getSendTimer()->isActive());
    QVERIFY(probeAndWaitForAnswers(1));
    QTRY_COMPARE_WITH_TIMEOUT(
        entries(search->foundList()),
        (QStringList{QStringLiteral("10.78.1.3 aa:bb:cc:00:00:01 BX-K100 1.0 a"),
                     QStringLiteral("192.168.1.30 aa:bb:cc:00:00:ff BX-K100 2.1.0 Hall A")}),
        WaitMs);
    // Started twice: still one probe per cycle and address.
    search->startSearch();
    QVERIFY(hostA->clearLog());
    cycle();
    QCOMPARE(hostA->waitLog(1).size(), 1);
    QTest::qWait(SettleMs);
    QCOMPARE(hostA->waitLog(2, 1).size(), 1);
}

void TstUtilitySearch::sendProbeRebindsThenProbes()
{
    QVERIFY(hostA->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 mac=aa:bb:cc:00:00:01 "
                                                                  "model=BX-K100 firmware=1.0 name=a")));
    const int rebinds = search->rebindCount();
    search->sendProbe();
    QCOMPARE(search->rebindCount(), rebinds + 1);
    const QList<NetnsCamera::Datagram> log = hostA->waitLog(1);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).bytes, DiscoveryTestAnswer::probe());
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 1, WaitMs);
    // No aging and no new timer start.
    QCOMPARE(search->foundList().at(0).aliveCount, 1);
    QCOMPARE(search->socketAddresses().size(), 2);
}

void TstUtilitySearch::rebindWhenAddressAppearsAndGoes()
{
    QCOMPARE(search->socketAddresses().size(), 2);
    QVERIFY(NetnsCamera::addLocalVeth(QStringLiteral("vd3a"), QStringLiteral("vd3b"),
                                      QStringLiteral("10.78.3.1/24")));
    QTRY_VERIFY_WITH_TIMEOUT(search->socketAddresses().contains(QHostAddress(QStringLiteral("10.78.3.1"))),
                             WaitMs);
    QCOMPARE(search->socketAddresses().size(), 3);
    QVERIFY(NetnsCamera::ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("vd3a")}));
    QTRY_COMPARE_WITH_TIMEOUT(search->socketAddresses().size(), 2, WaitMs);
    QVERIFY(!search->socketAddresses().contains(QHostAddress(QStringLiteral("10.78.3.1"))));
    // The receiver stayed through both rebinds.
    QVERIFY(search->isBroadcastReceiverBound());
}

void TstUtilitySearch::bindFailureKeepsTheSocket()
{
    // Another program holds 10.78.1.1:8000 without sharing it.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(LocalA), UtilitySearch::SearchPort, QAbstractSocket::DontShareAddress));
    search = UtilitySearch::acquire();
    QCOMPARE(logs->count(QStringLiteral("4 bind udp fail,port:8000")), 1);
    QCOMPARE(logs->count(QStringLiteral("4 bind udp success,port:8000")), 1);
    QCOMPARE(search->socketAddresses().size(), 2);
    // The other address still works.
    QVERIFY(hostB->addCamera(QStringLiteral("c2"), QStringLiteral("address=10.78.2.2 mac=aa:bb:cc:00:00:02 "
                                                                  "model=BX-K100 firmware=1.0 name=b")));
    cycle();
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 1, WaitMs);
}

void TstUtilitySearch::holdersAreCounted()
{
    UtilitySearch *second = UtilitySearch::acquire();
    QCOMPARE(second, search);
    QVERIFY(logs->contains(QStringLiteral("4 acquireUtilitySearch,refCount=[2]")));
    UtilitySearch::release();
    QVERIFY(logs->contains(QStringLiteral("4 UtilitySearch::release release,refCount=[1]")));
    // Still alive for the first holder.
    QVERIFY(search->getSendTimer()->isActive());
}

void TstUtilitySearch::listIsLoggedAtEveryFifthChange()
{
    QList<UtilitySearchCamInfo> out;
    for (int change = 1; change <= 5; ++change) {
        DiscoveryTestAnswer answer;
        answer.mac = QByteArray::fromHex("aabbcc0000") + char(change);
        QVERIFY(sendAnswerFromHostA(answer.bytes()));
        QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), change, WaitMs);
        QVERIFY(search->getUtilitySearchCamInfoList(out));
        // Reading without a change in between counts nothing.
        QVERIFY(search->getUtilitySearchCamInfoList(out));
        QCOMPARE(logs->count(QStringLiteral("getUtilitySearchCamInfoList Size=")), change == 5 ? 1 : 0);
    }
    QVERIFY(logs->contains(QStringLiteral("4 getUtilitySearchCamInfoList Size=[5]")));
    QCOMPARE(logs->count(QStringLiteral("4 utilitySearch List Cam,IP=[192.168.1.30]")), 5);
    QCOMPARE(logs->count(QStringLiteral("4 utilitySearch append Cam,IP=[192.168.1.30]")), 5);
}

// A camera's model, name and firmware with a CR, an escape sequence and a NEL
// in them reach the log file as lines of the logger's own form, one a call.
void TstUtilitySearch::answerTextsForgeNoLogLine()
{
    logs->detach(); // the log goes to a file here, as in the program
    const auto captureAgain = qScopeGuard([this] { logs->attach(); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        FileLogLines::FileLog log(dir.filePath(QStringLiteral("search.log")));
        DiscoveryTestAnswer answer;
        answer.model = "BX\rFATAL\x1b[2K\xc2\x85K100";
        answer.name = "n\rFATAL        x\x1b[2K\xc2\x85y";
        answer.firmware = FileLogLines::forgingText().toUtf8();
        QVERIFY(sendAnswerFromHostA(answer.bytes()));
        QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 1, WaitMs);
        answer.name = "m\r\x1b]0;t\x07\xc2\x85z";
        QVERIFY(sendAnswerFromHostA(answer.bytes()));
        QTRY_COMPARE_WITH_TIMEOUT(search->foundList().value(0).name, QString::fromUtf8(answer.name), WaitMs);

        const QStringList appended = log.containing(QStringLiteral("utilitySearch append Cam"));
        QCOMPARE(appended.size(), 1);
        QVERIFY2(appended.first().contains(QStringLiteral("model=[BX\\rFATAL\\x1b[2K\\x85K100]")),
                 qPrintable(appended.first()));
        QCOMPARE(log.containing(QStringLiteral("utilitySearch Update Cam")).size(), 1);
        QCOMPARE(log.controlLines(), QStringList());
        QCOMPARE(log.strayLines(), QStringList());
    }
}

QTEST_GUILESS_MAIN(TstUtilitySearch)
#include "tst_utilitysearch.moc"
