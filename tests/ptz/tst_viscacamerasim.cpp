// The simulated VISCA camera on its own: what it answers, to whom, and how its
// faults change the answers. A plain UDP socket plays the controller.
#include "ViscaCameraSim.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {
const QHostAddress CamAddress(QStringLiteral("127.0.0.20"));
// For answers that must come; only a failing case waits this long.
constexpr int WaitMs = 10000;

// Spaces are stripped so that test bytes can be grouped by field: "0100 0006" becomes the four
// bytes 01 00 00 06. Letters may be upper or lower case.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

// Each test function and each data row gets its own camera and client from init(), so no state,
// record or fault switch carries over. The datagrams are VISCA over IP: two bytes of type (01 00
// command, 01 10 inquiry, 01 11 reply), two of length, four of sequence number, then the message
// itself, which ends in ff.
class TstViscaCameraSim : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandGetsAckThenCompletion();
    void workedZoomReply();
    void inquiryAnswers_data();
    void inquiryAnswers();
    void unknownMessageGetsSyntaxError();
    void brokenDatagramsAreRecordedNotAnswered_data();
    void brokenDatagramsAreRecordedNotAnswered();
    void silentRecordsButNeverAnswers();
    void delayedAnswers();
    void powerErrorForm();
    void wrongSequence();
    void relativeCommandsStepOnce();
    void presetsStoreAndRecall();
    void portTakenFailsToStart();

private:
    // Sends one datagram and collects what comes back within `settleMs`
    // after the `expected`-th answer (or the time-out).
    QList<QByteArray> exchange(const QByteArray &datagram, int expected, int settleMs = 50);

    // Both are owned through plain pointers: made in init(), deleted in cleanup().
    ViscaCameraSim *sim = nullptr;
    QUdpSocket *client = nullptr;
};

void TstViscaCameraSim::init()
{
    sim = new ViscaCameraSim(CamAddress);
    QVERIFY2(sim->start(), qPrintable(sim->errorString()));
    client = new QUdpSocket;
    // Port 0 lets the system pick a free port. Binding before the first send fixes the address the
    // camera must answer to and gives localPort() a value to compare with a record.
    QVERIFY(client->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
}

// Deleting the camera frees its address and port for the next init(); while one camera holds them
// a second cannot start, as portTakenFailsToStart() shows.
void TstViscaCameraSim::cleanup()
{
    delete client;
    delete sim;
    client = nullptr;
    sim = nullptr;
}

// Answers are returned in order of arrival. A time-out shows only as a list shorter than
// `expected`, so a caller must check the size before it uses at().
QList<QByteArray> TstViscaCameraSim::exchange(const QByteArray &datagram, int expected, int settleMs)
{
    QList<QByteArray> answers;
    auto drain = [&] {
        while (client->hasPendingDatagrams()) {
            // An empty datagram has size 0; the buffer still gets one byte, and truncate() then
            // cuts it to what was really read.
            QByteArray data(int(qMax<qint64>(client->pendingDatagramSize(), 1)), '\0');
            QHostAddress from;
            quint16 port = 0;
            data.truncate(int(client->readDatagram(data.data(), data.size(), &from, &port)));
            // Answers come from the camera's own address and port.
            if (from == CamAddress && port == ViscaCameraSim::DefaultPort)
                answers.append(data);
        }
    };
    client->writeDatagram(datagram, CamAddress, ViscaCameraSim::DefaultPort);
    QDeadlineTimer deadline(WaitMs);
    // With `expected` 0 the loop is skipped and `settleMs` is the whole listening time, so tests
    // that expect silence pass a longer one.
    while (answers.size() < expected && !deadline.hasExpired()) {
        // qWait runs the event loop, which sockets on this thread need in order to work; a plain
        // sleep would stall them.
        QTest::qWait(2);
        drain();
    }
    // The extra wait catches surplus answers, so a size check fails on too many as well as on too
    // few.
    QTest::qWait(settleMs);
    drain();
    return answers;
}

void TstViscaCameraSim::commandGetsAckThenCompletion()
{
    QSignalSpy received(sim, &ViscaCameraSim::datagramReceived);
    const QList<QByteArray> answers = exchange(hex("0100 0006 0000002a 81 01 04 00 03 ff"), 2);
    QCOMPARE(answers.size(), 2);
    // The acknowledgement (41) must come before the completion (51), and both repeat the command's
    // sequence number 2a.
    QCOMPARE(answers.at(0).toHex(' '), QByteArray("01 11 00 03 00 00 00 2a 90 41 ff"));
    QCOMPARE(answers.at(1).toHex(' '), QByteArray("01 11 00 03 00 00 00 2a 90 51 ff"));
    QCOMPARE(sim->state().power, 3);
    QCOMPARE(received.count(), 1);
    const QList<ViscaDatagramRecord> records = sim->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).source, QHostAddress(QStringLiteral("127.0.0.1")));
    // The record must name the real sender, since that is where the answers have to go.
    QCOMPARE(records.at(0).sourcePort, client->localPort());
    QCOMPARE(records.at(0).bytes, hex("0100 0006 0000002a 81 01 04 00 03 ff"));
}

void TstViscaCameraSim::workedZoomReply()
{
    // setState() takes a whole state, so the test changes one field of the current one and leaves
    // the rest as it was.
    ViscaCameraState state = sim->state();
    state.zoomPosition = 0x1234;
    sim->setState(state);
    const QList<QByteArray> answers = exchange(hex("01 10 00 05 00 00 00 00 81 09 04 47 FF"), 1);
    QCOMPARE(answers.size(), 1);
    // A position travels as four bytes with one hex digit in each: 0x1234 becomes 01 02 03 04.
    // With 90 50 and ff that makes the length 7.
    QCOMPARE(answers.at(0).toHex(' '), QByteArray("01 11 00 07 00 00 00 00 90 50 01 02 03 04 ff"));
}

// The answers are the state of a freshly started camera, so a change to a default value in the
// simulator must be matched here.
void TstViscaCameraSim::inquiryAnswers_data()
{
    QTest::addColumn<QByteArray>("inquiry");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("power") << hex("81090400ff") << hex("905002ff");
    QTest::newRow("focus mode") << hex("81090438ff") << hex("905002ff");
    QTest::newRow("focus position") << hex("81090448ff") << hex("9050 01 00 00 00 ff");
    QTest::newRow("zoom position") << hex("81090447ff") << hex("9050 00 00 00 00 ff");
    QTest::newRow("white balance") << hex("81090435ff") << hex("905000ff");
    QTest::newRow("exposure") << hex("81090439ff") << hex("905000ff");
    QTest::newRow("back light") << hex("81090433ff") << hex("905003ff");
    QTest::newRow("wdr") << hex("8109043dff") << hex("905003ff");
}

void TstViscaCameraSim::inquiryAnswers()
{
    QFETCH(QByteArray, inquiry);
    QFETCH(QByteArray, answer);
    // The length is fixed at 5, so each inquiry in the table must be exactly five bytes long.
    QByteArray datagram = hex("0110 0005 00000007") + inquiry;
    const QList<QByteArray> answers = exchange(datagram, 1);
    QCOMPARE(answers.size(), 1);
    QByteArray expected = hex("0111");
    expected.append(char(0));
    // Low byte of the length, after a zero high byte: 4 for a one-byte value, 7 for a position.
    expected.append(char(answer.size()));
    expected.append(hex("00000007"));
    QCOMPARE(answers.at(0).toHex(' '), (expected + answer).toHex(' '));
}

void TstViscaCameraSim::unknownMessageGetsSyntaxError()
{
    QCOMPARE(exchange(hex("0110 0005 00000003 81 09 04 77 ff"), 1),
             QList<QByteArray>{hex("0111 0004 00000003 90 60 02 ff")});
    // The command is known but its value 09 is not. It gets one error in place of the
    // acknowledgement and completion, and power stays at 2.
    QCOMPARE(exchange(hex("0100 0006 00000004 81 01 04 00 09 ff"), 1),
             QList<QByteArray>{hex("0111 0004 00000004 90 60 02 ff")});
    QCOMPARE(sim->state().power, 2);
}

void TstViscaCameraSim::brokenDatagramsAreRecordedNotAnswered_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // Six bytes, fewer than the eight of the header. The other rows have a full header and break a
    // later rule, such as a length of 7 before six bytes.
    QTest::newRow("short") << hex("0100 0006 0000");
    QTest::newRow("length mismatch") << hex("0100 0007 00000000 81 01 04 00 03 ff");
    QTest::newRow("not 81") << hex("0100 0006 00000000 82 01 04 00 03 ff");
    QTest::newRow("not ff") << hex("0100 0006 00000000 81 01 04 00 03 fe");
    QTest::newRow("reply type") << hex("0111 0003 00000000 90 41 ff");
}

void TstViscaCameraSim::brokenDatagramsAreRecordedNotAnswered()
{
    QFETCH(QByteArray, datagram);
    QCOMPARE(exchange(datagram, 0, 100).size(), 0);
    QCOMPARE(sim->records().size(), 1);
    QCOMPARE(sim->records().at(0).bytes, datagram);
    // Three of the rows carry a standby command with one flaw; acting on it would have set power
    // to 3.
    QCOMPARE(sim->state().power, 2);
}

void TstViscaCameraSim::silentRecordsButNeverAnswers()
{
    sim->setSilent(true);
    QCOMPARE(exchange(hex("0100 0006 00000000 81 01 04 00 03 ff"), 0, 100).size(), 0);
    QCOMPARE(sim->records().size(), 1);
    // A silent camera still acts on the command.
    QCOMPARE(sim->state().power, 3);
}

void TstViscaCameraSim::delayedAnswers()
{
    constexpr int DelayMs = 300;
    sim->setReplyDelayMs(DelayMs);
    // The spy is in place before the send, so the signal cannot be missed.
    QSignalSpy readable(client, &QUdpSocket::readyRead);
    QElapsedTimer sent;
    sent.start();
    client->writeDatagram(hex("0110 0005 00000001 81090400ff"), CamAddress, ViscaCameraSim::DefaultPort);
    QVERIFY(readable.wait(WaitMs));
    // Not before the delay (a loaded machine only makes it later); a coarse
    // timer may fire up to 5 % early and the clock reads whole milliseconds.
    const qint64 took = sent.elapsed();
    // The bound is 300 * 90 / 100 = 270 ms, below the 285 ms at which a timer 5 % early would
    // fire.
    QVERIFY2(took >= DelayMs * 90 / 100, qPrintable(QString::number(took)));
    QVERIFY(client->hasPendingDatagrams());
}

void TstViscaCameraSim::powerErrorForm()
{
    sim->setPowerErrorForm(true);
    ViscaCameraState state = sim->state();
    // With power at 3 the answer ends in 60 03, which cannot be mistaken for the syntax error 60
    // 02.
    state.power = 3;
    sim->setState(state);
    QCOMPARE(exchange(hex("0110 0005 00000009 81090400ff"), 1),
             QList<QByteArray>{hex("0111 0004 00000009 90 60 03 ff")});
    // Only the power inquiry takes the error form.
    QCOMPARE(exchange(hex("0110 0005 0000000a 81090438ff"), 1),
             QList<QByteArray>{hex("0111 0004 0000000a 90 50 02 ff")});
}

void TstViscaCameraSim::wrongSequence()
{
    sim->setWrongSequence(true);
    const QList<QByteArray> answers = exchange(hex("0100 0006 00000005 81 01 04 38 03 ff"), 2);
    QCOMPARE(answers.size(), 2);
    for (const QByteArray &a : answers) {
        // Bytes 4 to 7 are the sequence number. It must differ from the one sent, yet be the same
        // in both answers.
        QVERIFY(a.mid(4, 4) != hex("00000005"));
        QCOMPARE(a.mid(4, 4), answers.at(0).mid(4, 4));
    }
    QCOMPARE(sim->state().focusMode, 3);
}

void TstViscaCameraSim::relativeCommandsStepOnce()
{
    // Steps are measured against the state before them, so the test does not depend on the
    // starting values. A command carried out twice would show as a step of 2.
    const ViscaCameraState before = sim->state();
    QCOMPARE(exchange(hex("0100 0006 00000001 81 01 04 0c 02 ff"), 2).size(), 2); // gain up
    QCOMPARE(exchange(hex("0100 0006 00000002 81 01 04 0d 03 ff"), 2).size(), 2); // bright down
    QCOMPARE(exchange(hex("0100 0006 00000003 81 01 04 03 02 ff"), 2).size(), 2); // red gain up
    QCOMPARE(exchange(hex("0100 0006 00000004 81 01 04 10 05 ff"), 2).size(), 2); // one-push WB
    QCOMPARE(exchange(hex("0100 0006 00000005 81 01 04 07 25 ff"), 2).size(), 2); // tele speed 5
    const ViscaCameraState after = sim->state();
    QCOMPARE(after.gain, before.gain + 1);
    QCOMPARE(after.bright, before.bright - 1);
    QCOMPARE(after.redGain, before.redGain + 1);
    QCOMPARE(after.onePushWhiteBalanceCount, before.onePushWhiteBalanceCount + 1);
    QCOMPARE(after.zoomPosition, quint16(before.zoomPosition + 0x600));
}

void TstViscaCameraSim::presetsStoreAndRecall()
{
    QCOMPARE(exchange(hex("0100 0009 00000001 81 01 04 47 01 00 00 00 ff"), 2).size(), 2);
    QCOMPARE(exchange(hex("0100 0007 00000002 81 01 04 3f 01 05 ff"), 2).size(), 2);
    // Zoom moves away from the stored 0x1000 before the recall; otherwise a recall that did
    // nothing would pass too.
    QCOMPARE(exchange(hex("0100 0009 00000003 81 01 04 47 03 00 00 00 ff"), 2).size(), 2);
    QCOMPARE(sim->state().zoomPosition, quint16(0x3000));
    QCOMPARE(exchange(hex("0100 0007 00000004 81 01 04 3f 02 05 ff"), 2).size(), 2);
    QCOMPARE(sim->state().zoomPosition, quint16(0x1000));
    QCOMPARE(sim->state().lastRecalledPreset, 5);
}

void TstViscaCameraSim::portTakenFailsToStart()
{
    // The camera from init() already holds this address and port, so the second must fail and say
    // why.
    ViscaCameraSim second(CamAddress);
    QVERIFY(!second.start());
    QVERIFY(!second.errorString().isEmpty());
    QVERIFY(!second.isRunning());
}

QTEST_GUILESS_MAIN(TstViscaCameraSim)
#include "tst_viscacamerasim.moc"
