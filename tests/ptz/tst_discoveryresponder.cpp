// The simulator's discovery responder on its own, in the test's private
// namespace: which answers a probe gets, their bytes, from where and to where.
// A plain UDP socket plays the program that probes.
#include "DiscoveryAnswerBuilder.h"
#include "DiscoveryResponder.h"

#include <QUdpSocket>
#include <QtTest>

Q_DECLARE_METATYPE(DiscoveryCameraRecord)
Q_DECLARE_METATYPE(QHostAddress)

namespace {
// For answers that must come; only a failing case waits this long.
constexpr int WaitMs = 10000;
// Long enough for a surplus answer to turn up and break an exact count; where none is expected,
// this is the whole time the test listens.
constexpr int SettleMs = 200;
// The length is what makes it a probe: 239, 241 and 253 bytes of the same letter are expected to
// get no answer.
const QByteArray Probe(240, 'A');

DiscoveryCameraRecord camera(const char *address, const char *mac)
{
    DiscoveryCameraRecord c;
    c.address = QString::fromLatin1(address);
    c.mac = QString::fromLatin1(mac);
    c.model = QStringLiteral("BX-K100");
    c.name = QStringLiteral("Hall");
    c.firmware = QStringLiteral("2.1.0");
    return c;
}

// The sender's address is kept because each camera has to answer from its own one; the sender's
// port is dropped.
struct Received
{
    QHostAddress from;
    QByteArray bytes;
};

// Everything the socket gets within `settleMs` after the `expected`-th datagram.
QList<Received> collect(QUdpSocket &socket, int expected, int settleMs = SettleMs)
{
    QList<Received> got;
    // The first phase does not run the event loop, so a responder on this thread cannot answer
    // during it. Callers let it answer before they call.
    QDeadlineTimer deadline(WaitMs);
    while (got.size() < expected && !deadline.hasExpired()) {
        // Answers may already be queued when this is called; looking first avoids waiting for a
        // further datagram that never comes.
        if (!socket.hasPendingDatagrams())
            socket.waitForReadyRead(50);
        // Drains all that is queued, so the result can hold more than `expected`. Callers compare
        // the size exactly to catch that.
        while (socket.hasPendingDatagrams()) {
            Received r;
            // An empty datagram reports size 0; the buffer still gets one byte to read into, and
            // the next resize cuts it to the length really read.
            r.bytes.resize(int(qMax<qint64>(1, socket.pendingDatagramSize())));
            r.bytes.resize(int(socket.readDatagram(r.bytes.data(), r.bytes.size(), &r.from)));
            got << r;
        }
    }
    // The second phase does run the event loop, so a late or doubled answer can still be sent and
    // is then picked up. With `expected` 0 the loop above is skipped and only this one listens.
    QDeadlineTimer settle(settleMs);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents();
        if (socket.waitForReadyRead(20)) {
            while (socket.hasPendingDatagrams()) {
                Received r;
                r.bytes.resize(int(qMax<qint64>(1, socket.pendingDatagramSize())));
                r.bytes.resize(int(socket.readDatagram(r.bytes.data(), r.bytes.size(), &r.from)));
                got << r;
            }
        }
    }
    return got;
}
} // namespace

// Cameras, records and the answer count live in the responder, which is made anew for each case
// and each data row. Counts such as records().size() therefore start from zero.
class TstDiscoveryResponder : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can only store arguments of registered types, and the broadcast case reads a
    // QHostAddress out of one.
    void initTestCase() { qRegisterMetaType<QHostAddress>(); }
    void init();
    void cleanup();
    void answerBytes_data();
    void answerBytes();
    void onePerCameraFromItsAddress();
    void silentAndStoppedCamerasOnlyRecord();
    void broadcastAnswerGoesToTheProbesPort();
    void moveAndDuplicateAddress();
    void refusedCameras();

private:
    // Lets the responder (on this thread) take in and answer what was sent.
    void pump() { QTest::qWait(20); }

    // Both are owned by the test: made in init(), deleted and set back to null in cleanup().
    DiscoveryResponder *responder = nullptr;
    QUdpSocket *client = nullptr;
};

void TstDiscoveryResponder::init()
{
    responder = new DiscoveryResponder;
    QVERIFY2(responder->start(), qPrintable(responder->errorString()));
    client = new QUdpSocket;
    // Port 0 lets the system pick a free one; cases read it back with localPort(). The fixed
    // address is the source that the records are compared with.
    QVERIFY(client->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

void TstDiscoveryResponder::cleanup()
{
    delete client;
    client = nullptr;
    delete responder;
    responder = nullptr;
}

void TstDiscoveryResponder::answerBytes_data()
{
    QTest::addColumn<DiscoveryCameraRecord>("cam");
    QTest::addColumn<QByteArray>("expected");

    // The layout is spelled out here without the builder, so that the two check each other.
    // Address at 10, MAC at 14, mask at 20, gateway at 27, then three texts: 41 + 32 = 73, 73 + 32
    // = 105, 105 + 148 = 253. Bytes that no row writes are expected to be zero.
    QByteArray base(253, '\0');
    // Works on a copy and overwrites as many bytes as it puts in, so the length stays 253 and
    // `base` can serve several rows.
    auto put = [](QByteArray b, int offset, const QByteArray &bytes) {
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    base = put(base, 10, QByteArray::fromHex("7f000002"));
    base = put(base, 14, QByteArray::fromHex("aabbcc00000f"));
    base = put(base, 20, QByteArray::fromHex("ffffff00"));
    base = put(base, 27, QByteArray::fromHex("7f000001"));
    // Short texts leave the rest of their field zero: "Hall" takes 73 to 76, and 77 to 104 stay 0.
    QByteArray typical = put(put(put(base, 41, "BX-K100"), 73, "Hall"), 105, "2.1.0");

    // Dashes and capitals here, colons and small letters in later rows: both forms of the MAC must
    // give the same six bytes.
    DiscoveryCameraRecord c = camera("127.0.0.2", "AA-BB-CC-00-00-0F");
    QTest::newRow("typical") << c << typical;
    // `c` is carried from row to row. Each row stores a copy, so a change made here also holds for
    // the following rows until `c` is built again.
    c.gateway = QStringLiteral("10.1.2.3");
    c.mask = QStringLiteral("255.255.0.0");
    QTest::newRow("mask and gateway")
        << c << put(put(typical, 20, QByteArray::fromHex("ffff0000")), 27, QByteArray::fromHex("0a010203"));
    c = camera("127.0.0.2", "aa:bb:cc:00:00:0f");
    // 40 letters are cut to the 32 of the field. The name has exactly 32 and the firmware exactly
    // 148, so the fields touch with no zero between them.
    c.model = QString(40, QLatin1Char('M'));
    c.name = QString(32, QLatin1Char('N'));
    c.firmware = QString(148, QLatin1Char('F'));
    QTest::newRow("texts fill their fields without NUL, longer ones cut")
        << c
        << put(put(put(base, 41, QByteArray(32, 'M')), 73, QByteArray(32, 'N')), 105, QByteArray(148, 'F'));
    c = camera("127.0.0.2", "aa:bb:cc:00:00:0f");
    // One byte less than the full layout takes off the last byte of the firmware field, one more
    // adds a zero at the end.
    c.answerSize = 252;
    QTest::newRow("cut to 252") << c << typical.left(252);
    c.answerSize = 254;
    QTest::newRow("padded to 254") << c << typical + QByteArray(1, '\0');
    c.model.clear();
    c.firmware.clear();
    // Back to the full size, since `c` still holds 254 from the row before.
    c.answerSize = 253;
    QTest::newRow("empty model and firmware") << c << put(base, 73, "Hall");
}

void TstDiscoveryResponder::answerBytes()
{
    QFETCH(DiscoveryCameraRecord, cam);
    QFETCH(QByteArray, expected);
    // The builder is checked alone first, so a failure here means wrong bytes and a failure
    // further down means the way over the socket.
    QCOMPARE(DiscoveryAnswerBuilder::build(cam), expected);
    QVERIFY(responder->addCamera(QStringLiteral("c"), cam));
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    // Has to come before collect(), whose first phase does not let the responder run.
    pump();
    const QList<Received> got = collect(*client, 1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).bytes, expected);
}

void TstDiscoveryResponder::onePerCameraFromItsAddress()
{
    // The answers are expected in the order "a", "b", which is the order of adding as well as that
    // of the ids.
    QVERIFY(responder->addCamera(QStringLiteral("a"), camera("127.0.0.2", "aa:bb:cc:00:00:02")));
    QVERIFY(responder->addCamera(QStringLiteral("b"), camera("127.0.0.3", "aa:bb:cc:00:00:03")));
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    pump();
    const QList<Received> got = collect(*client, 2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).from, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(got.at(1).from, QHostAddress(QStringLiteral("127.0.0.3")));
    // The MAC at offset 14 shows that the second answer carries its own camera's data and not just
    // its source address.
    QCOMPARE(got.at(1).bytes.mid(14, 6), QByteArray::fromHex("aabbcc000003"));
    // Answers are counted per camera, records per datagram: one probe to two cameras gives 2 and
    // 1.
    QCOMPARE(responder->answersSent(), 2);
    const QList<DiscoveryResponder::Datagram> records = responder->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).bytes, Probe);
    QCOMPARE(records.at(0).source, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(records.at(0).port, client->localPort());
}

void TstDiscoveryResponder::silentAndStoppedCamerasOnlyRecord()
{
    DiscoveryCameraRecord quiet = camera("127.0.0.2", "aa:bb:cc:00:00:02");
    quiet.silent = true;
    QVERIFY(responder->addCamera(QStringLiteral("quiet"), quiet));
    QVERIFY(responder->addCamera(QStringLiteral("loud"), camera("127.0.0.3", "aa:bb:cc:00:00:03")));
    // Only a 240-byte datagram is a probe.
    for (int size : {239, 241, 253})
        client->writeDatagram(QByteArray(size, 'A'), QHostAddress(QStringLiteral("127.0.0.1")),
                              DiscoveryResponder::DefaultPort);
    // The real probe goes last, after the three wrong sizes. All four are recorded, but only this
    // one is answered, and only by the camera that is not silent.
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    pump();
    QList<Received> got = collect(*client, 1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.at(0).from, QHostAddress(QStringLiteral("127.0.0.3")));
    QTRY_COMPARE_WITH_TIMEOUT(responder->records().size(), 4, WaitMs);

    responder->setAnswering(false);
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    // Waits until the probe is recorded, so that the silence checked next is not merely a probe
    // still on its way.
    QTRY_COMPARE_WITH_TIMEOUT(responder->records().size(), 5, WaitMs);
    QCOMPARE(collect(*client, 0).size(), 0);
    responder->setAnswering(true);
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    pump();
    // Exactly one answer: the probe that came while answering was off is not answered afterwards.
    QCOMPARE(collect(*client, 1).size(), 1);
}

void TstDiscoveryResponder::broadcastAnswerGoesToTheProbesPort()
{
    // A prober on the wildcard address: only there does a broadcast arrive.
    QUdpSocket wide;
    QVERIFY(wide.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    DiscoveryCameraRecord loud = camera("127.0.0.2", "aa:bb:cc:00:00:02");
    loud.broadcast = true;
    QVERIFY(responder->addCamera(QStringLiteral("b"), loud));
    // Has to be connected before the probe is sent; the wait below runs the event loop, so no
    // pump() is needed.
    QSignalSpy answered(responder, &DiscoveryResponder::answered);
    wide.writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, WaitMs);
    QCOMPARE(answered.at(0).at(1).value<QHostAddress>(), QHostAddress(QHostAddress::Broadcast));
    // A broadcast replaces only the target address; the port is still the one the probe came from.
    QCOMPARE(answered.at(0).at(2).toUInt(), uint(wide.localPort()));
    QVERIFY(answered.at(0).at(3).toLongLong() == 253);
    const QList<Received> got = collect(wide, 1);
    QCOMPARE(got.size(), 1);
    // Even a broadcast leaves from the camera's own address.
    QCOMPARE(got.at(0).from, QHostAddress(QStringLiteral("127.0.0.2")));
}

void TstDiscoveryResponder::moveAndDuplicateAddress()
{
    QVERIFY(responder->addCamera(QStringLiteral("a"), camera("127.0.0.2", "aa:bb:cc:00:00:02")));
    // Two cameras may share one address; the MAC tells them apart.
    QVERIFY(responder->addCamera(QStringLiteral("twin"), camera("127.0.0.2", "aa:bb:cc:00:00:09")));
    DiscoveryCameraRecord moved = responder->camera(QStringLiteral("a"));
    moved.address = QStringLiteral("127.0.0.4");
    QVERIFY(responder->updateCamera(QStringLiteral("a"), moved));
    client->writeDatagram(Probe, QHostAddress(QStringLiteral("127.0.0.1")), DiscoveryResponder::DefaultPort);
    pump();
    const QList<Received> got = collect(*client, 2);
    QCOMPARE(got.size(), 2);
    QCOMPARE(got.at(0).from, QHostAddress(QStringLiteral("127.0.0.4")));
    // The address inside the answer has to follow the move too, not only the one it is sent from.
    QCOMPARE(got.at(0).bytes.mid(10, 4), QByteArray::fromHex("7f000004"));
    QCOMPARE(got.at(1).from, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(got.at(1).bytes.mid(10, 4), QByteArray::fromHex("7f000002"));
    QVERIFY(responder->removeCamera(QStringLiteral("twin")));
    QCOMPARE(responder->cameraIds(), QStringList{QStringLiteral("a")});
    QCOMPARE(responder->sendRaw(QStringLiteral("127.0.0.5"), QByteArray(7, 'x'),
                                QHostAddress(QStringLiteral("127.0.0.1")), client->localPort()),
             qint64(7));
    const QList<Received> raw = collect(*client, 1);
    QCOMPARE(raw.size(), 1);
    QCOMPARE(raw.at(0).from, QHostAddress(QStringLiteral("127.0.0.5")));
}

void TstDiscoveryResponder::refusedCameras()
{
    QString error;
    QVERIFY(!responder->addCamera(QStringLiteral("x"), camera("192.0.2.7", "aa:bb:cc:00:00:02"), &error));
    QVERIFY2(error.contains(QLatin1String("cannot bind 192.0.2.7")), qPrintable(error));
    QVERIFY(
        !responder->addCamera(QStringLiteral("x"), camera("not an address", "aa:bb:cc:00:00:02"), &error));
    // The same id works now, so the two refused attempts left nothing behind under "x".
    QVERIFY(responder->addCamera(QStringLiteral("x"), camera("127.0.0.2", "aa:bb:cc:00:00:02")));
    // The address is free; it is the id already in use that gets this refused. The next line is
    // the reverse: an update does not create an unknown id.
    QVERIFY(!responder->addCamera(QStringLiteral("x"), camera("127.0.0.3", "aa:bb:cc:00:00:03"), &error));
    QVERIFY(!responder->updateCamera(QStringLiteral("y"), camera("127.0.0.3", "aa:bb:cc:00:00:03"), &error));
    // A move to an address that is not there keeps the camera where it was.
    QVERIFY(!responder->updateCamera(QStringLiteral("x"), camera("192.0.2.7", "aa:bb:cc:00:00:02"), &error));
    QCOMPARE(responder->camera(QStringLiteral("x")).address, QStringLiteral("127.0.0.2"));
    // A second responder on the same port shares it.
    DiscoveryResponder second;
    // The first responder from init() is still running at this point, so both hold the port at
    // once.
    QVERIFY(second.start());
}

QTEST_GUILESS_MAIN(TstDiscoveryResponder)
#include "tst_discoveryresponder.moc"
