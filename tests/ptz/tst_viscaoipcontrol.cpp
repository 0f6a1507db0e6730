// The VISCA-over-IP transport across real interfaces: each simulated camera
// runs in a network namespace of its own, joined to the test's namespace by a
// veth pair.
//
//   test namespace            camera namespaces
//   10.77.1.1/24 vc1a ------- vc1b 10.77.1.2   camera A
//   10.77.2.1/24 vc2a ------- vc2b 10.77.2.2   camera B
//   10.77.3.1/24 vc3a ------- vc3b 10.77.3.2 + 10.99.0.5/32   camera C, reached
//                                              through the route 10.99.0.0/24 via 10.77.3.2
#include "NetnsCamera.h"
#include "NetworkInterfaceMonitor.h"
#include "TestLogCapture.h"
#include "ViscaOipControl.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

namespace {
// Handed to NetworkInterfaceMonitor before a controller exists. The tests that add or delete a
// veth link wait for the controller to notice, so a short interval keeps them quick.
constexpr int PollMs = 20;
// For what must come; generous because only a failing case waits this long.
constexpr int WaitMs = 10000;

// Lets packets be written in groups that follow the header fields: "0111 0007 00000000 90 ff"
// becomes type, length, sequence number and payload without the spaces.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The sequence number is the big-endian word in bytes 4 to 7 of the header, so 01 10 00 05 00 00
// 00 03 gives 3. A datagram shorter than the 8-byte header gives 0xFFFFFFFF, a value no test
// expects, instead of a read past its end.
quint32 seqOf(const QByteArray &datagram)
{
    return datagram.size() >= 8 ? qFromBigEndian<quint32>(datagram.constData() + 4) : 0xFFFFFFFFu;
}

// Keeps the order and the duplicates of the log. Comparing the result with a one-entry list
// therefore checks two things at once: which local socket sent the packet, and that no second copy
// came from another one.
QStringList sources(const QList<NetnsCamera::Datagram> &log)
{
    QStringList list;
    for (const NetnsCamera::Datagram &d : log)
        list.append(QStringLiteral("%1:%2").arg(d.source).arg(d.port));
    return list;
}

// CamA and CamB lie in the /24 of a local interface. CamC lies in none of them, so a packet for it
// has to follow the kernel's route.
const QString CamA = QStringLiteral("10.77.1.2");
const QString CamB = QStringLiteral("10.77.2.2");
const QString CamC = QStringLiteral("10.99.0.5");
} // namespace

// Qt Test runs the slots in the order they are declared, and withoutAddressNothingIsSent has to
// stay first: it needs a namespace with nothing but loopback, while the init of the tests after it
// builds links that then stay up. The three cameras are shared from test to test, but the
// controller is acquired and released around each one. Its sequence counters start again with it,
// which is why so many tests can expect number 0 in their first packet.
class TstViscaOipControl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutAddressNothingIsSent();
    void bindsOnePortPerLocalAddress();
    void workedZoomInquiryBytes();
    void workedReplyBytesDecode();
    void sequenceNumberingPerCamera();
    void normalisedAddressIsOneCamera();
    void replyDecoding_data();
    void replyDecoding();
    void datagramShapes_data();
    void datagramShapes();
    void staleReplyIgnored();
    void wrongSequenceIgnored();
    void invalidAddressFails();
    void bindFailureWhenPortTaken();
    void rebindWhenAddressAppearsAndGoes();
    void oneCopyOnTheCameraSubnet();
    void oneCopyThroughTheKernelRoute();
    void everySocketWhenNoRouteIsKnown();
    void buildersOnSeveralThreadsNumberEachPacketOnce();
    void answersOnTwoSocketsAtOnceKeepFlowing();

private:
    bool ensureNetwork();
    NetnsCamera *camera(const QString &address);
    // Waits until the reply parser has seen `count` completions in all.
    bool waitForCompletions(int count, int timeoutMs = WaitMs);

    // Created once and cleared by init, so counts and searches in a test cover that test's
    // messages, including those of its acquire.
    std::unique_ptr<TestLogCapture> logs;
    // Null until ensureNetwork creates them. They keep their state between tests, apart from the
    // faults and the log that cleanup resets.
    std::unique_ptr<NetnsCamera> camA, camB, camC;
    // Becomes true only when the links, the route, the camera sockets and the three local
    // addresses are all there. After a failure part of the way it stays false and the next init
    // starts again with new cameras. cleanup checks it before it touches the camera pointers.
    bool networkReady = false;
    // Borrowed through acquire and given back through release. Null means that nothing is held, so
    // a test that releases early must also reset it, or cleanup would release a second time.
    ViscaOipControl *control = nullptr;
};

void TstViscaOipControl::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    NetworkInterfaceMonitor::setPollInterval(PollMs);
}

bool TstViscaOipControl::ensureNetwork()
{
    if (networkReady)
        return true;
    camA = std::make_unique<NetnsCamera>();
    camB = std::make_unique<NetnsCamera>();
    camC = std::make_unique<NetnsCamera>();
    if (!camA->start() || !camB->start() || !camC->start())
        return false;
    if (!camA->addLink(QStringLiteral("vc1a"), QStringLiteral("vc1b"), QStringLiteral("10.77.1.1/24"),
                       QStringLiteral("10.77.1.2/24")) ||
        !camB->addLink(QStringLiteral("vc2a"), QStringLiteral("vc2b"), QStringLiteral("10.77.2.1/24"),
                       QStringLiteral("10.77.2.2/24")) ||
        !camC->addLink(QStringLiteral("vc3a"), QStringLiteral("vc3b"), QStringLiteral("10.77.3.1/24"),
                       QStringLiteral("10.77.3.2/24")) ||
        !camC->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.99.0.5/32"),
                          QStringLiteral("dev"), QStringLiteral("vc3b")}) ||
        !NetnsCamera::ip({QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("10.99.0.0/24"),
                          QStringLiteral("via"), QStringLiteral("10.77.3.2")}))
        return false;
    // Binding comes after the addressing, since a socket cannot be bound to an address that its
    // namespace does not have yet.
    if (!camA->bind(CamA) || !camB->bind(CamB) || !camC->bind(CamC))
        return false;
    // What the controller will find through QNetworkInterface.
    networkReady = NetnsCamera::hasLocalAddress(QStringLiteral("10.77.1.1")) &&
                   NetnsCamera::hasLocalAddress(QStringLiteral("10.77.2.1")) &&
                   NetnsCamera::hasLocalAddress(QStringLiteral("10.77.3.1"));
    return networkReady;
}

NetnsCamera *TstViscaOipControl::camera(const QString &address)
{
    return address == CamA ? camA.get() : address == CamB ? camB.get() : camC.get();
}

// The count runs from the log clearing in init, not from this call, so a test with two replies
// asks for 2 even if it has already waited for the first. Waiting with qWait matters: it runs the
// event loop in which the controller reads its sockets.
bool TstViscaOipControl::waitForCompletions(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (logs->count(QStringLiteral("VISCA_RESPONSE_COMPLETED")) < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

void TstViscaOipControl::init()
{
    const QByteArray name = QTest::currentTestFunction();
    // Leaving the network unbuilt for this one test is what lets it see a machine without usable
    // addresses.
    if (name != "withoutAddressNothingIsSent")
        QVERIFY2(ensureNetwork(), "could not build the namespaces and veth links");
    // Cleared before acquire, not after, because bindsOnePortPerLocalAddress looks for the
    // messages that binding writes.
    logs->clear();
    // These two acquire for themselves. bindFailureWhenPortTaken in particular has to occupy the
    // port before the controller tries to bind it.
    if (name != "withoutAddressNothingIsSent" && name != "bindFailureWhenPortTaken")
        control = ViscaOipControl::acquire();
}

void TstViscaOipControl::cleanup()
{
    // Pairs with the acquire in init or in the test body. A test that failed before its acquire
    // leaves control null and releases nothing.
    if (control)
        ViscaOipControl::release();
    control = nullptr;
    if (networkReady) {
        for (NetnsCamera *cam : {camA.get(), camB.get(), camC.get()}) {
            // The switches that make a camera misbehave go back to 0 here. Ordinary state such as
            // zoompos, power or gain stays as the last test left it, so a test that depends on
            // such a value sets it or reads it first.
            cam->set(QStringLiteral("silent"), 0);
            cam->set(QStringLiteral("delay"), 0);
            cam->set(QStringLiteral("powererror"), 0);
            cam->set(QStringLiteral("wrongseq"), 0);
            cam->clearLog();
        }
    }
}

void TstViscaOipControl::withoutAddressNothingIsSent()
{
    // Only loopback here yet: no socket at all.
    control = ViscaOipControl::acquire();
    QVERIFY(control->getBindStateList().isEmpty());
    // An empty list does not count as a failure: no bind was tried, so none failed.
    QVERIFY(!control->isBindPortFailed());
    // The packet is complete as given: type 0100, length 0006, sequence number 0 and then six
    // payload bytes. The -1 therefore comes from the lack of a socket and not from the packet's
    // form.
    QCOMPARE(control->viscaOipCmdSend(CamA, hex("0100000600000000 8101040002ff")), -1);
    QCOMPARE(control->viscaOipControlInquiryCmdPowerStatus(CamA, false), -1);
    QVERIFY(logs->contains(QStringLiteral("viscaOipCmdSend error; IP: 10.77.1.2")));
    // A self-formatting builder reports that it handed the packet on.
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
}

void TstViscaOipControl::bindsOnePortPerLocalAddress()
{
    QVERIFY(!control->isBindPortFailed());
    QStringList bound;
    const QList<ViscaBindState> states = control->getBindStateList();
    for (const ViscaBindState &s : states) {
        QVERIFY(s.isBound);
        bound.append(s.ip);
    }
    // The order in which interfaces are listed is not part of what is tested. The exact comparison
    // that follows also shows that loopback gets no socket.
    bound.sort();
    QCOMPARE(bound, (QStringList{QStringLiteral("10.77.1.1"), QStringLiteral("10.77.2.1"),
                                 QStringLiteral("10.77.3.1")}));
    QVERIFY(logs->contains(QStringLiteral("bind udp success port:52381 at [10.77.2.1]")));
}

void TstViscaOipControl::workedZoomInquiryBytes()
{
    QVERIFY(camA->set(QStringLiteral("zoompos"), 0x1234));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
    const QList<NetnsCamera::Datagram> log = camA->waitLog(1);
    QCOMPARE(log.size(), 1);
    // Read in fields: 0110 is the inquiry type, 0005 the payload length, then four bytes of
    // sequence number 0, then the five payload bytes 81 09 04 47 ff.
    QCOMPARE(log.at(0).bytes.toHex(' '), QByteArray("01 10 00 05 00 00 00 00 81 09 04 47 ff"));
    // Sent from the socket bound on the camera's interface.
    QCOMPARE(sources(log), QStringList{QStringLiteral("10.77.1.1:52381")});
    // QSignalSpy::wait needs a signal that arrives after it is called. That holds here because
    // waitLog does not run this thread's event loop, so the answer is still unread in the socket.
    // Running the loop in between could deliver the signal early and make this wait time out.
    QVERIFY(spy.wait(WaitMs));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), CamA);
    QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(0x1234));
}

void TstViscaOipControl::workedReplyBytesDecode()
{
    // A silent camera still logs what it receives but does not answer, so the reply written by
    // hand below is the one that gets decoded.
    QVERIFY(camA->set(QStringLiteral("silent"), 1));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
    QCOMPARE(camA->waitLog(1).size(), 1);
    // The length 0007 covers 90 through FF, and sequence number 0 is that of the inquiry just
    // sent. The position travels as one hex digit per byte, high digit first: 01 02 03 04 is
    // 0x1234.
    QVERIFY(camA->sendRaw(QStringLiteral("10.77.1.1"), 52381,
                          hex("01 11 00 07 00 00 00 00 90 50 01 02 03 04 FF")));
    QVERIFY(spy.wait(WaitMs));
    QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(0x1234));
}

void TstViscaOipControl::sequenceNumberingPerCamera()
{
    // Commands and inquiries share one counter per camera, from 0.
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
    QCOMPARE(control->viscaOipControlCmdPowerSend(CamA, 0), 0);
    QVERIFY(control->viscaOipControlInquiryCmdFocus(CamA, 1) == 0);
    // This builder returns the number of bytes sent, 8 of header and 6 of payload, where those
    // above return 0 once the packet is handed on. Callers cannot test both kinds for success in
    // the same way.
    QCOMPARE(control->viscaOipControlCmdWBSend(CamA, 0), 14);
    // Another camera has its own counter.
    QCOMPARE(control->viscaOipControlCmdPanTileDriveSend(CamB, 8, 1, 1), 0);
    // Refused builders that format their own message still use a number...
    QCOMPARE(control->viscaOipControlCmdZoomSend(CamA, 5, 0x7001, 0), -1);
    QCOMPARE(control->viscaOipControlCmdFocusSend(CamA, 7, 0xF001, 0), -1);
    QCOMPARE(control->viscaOipControlCmdPanTileDriveSend(CamA, 10, 1, 1), -1);
    // ...a shared writer's refusal does not.
    QCOMPARE(control->viscaOipControlCmdWBSend(CamA, 99), -1);
    QCOMPARE(control->viscaOipControlCmdPresetSend(CamA, 2, 1), 0);
    QCOMPARE(control->viscaOipControlCmdPanTileDriveSend(CamB, 9, 1, 1), 0);

    const QList<NetnsCamera::Datagram> logA = camA->waitLog(5);
    QCOMPARE(logA.size(), 5);
    QList<quint32> seqA;
    for (const NetnsCamera::Datagram &d : logA)
        seqA.append(seqOf(d.bytes));
    // Numbers 0 to 3 went to the four packets at the top. The refused zoom, focus and pan-tilt
    // calls used up 4, 5 and 6 without sending, the refused white balance call used none, and so
    // the preset command carries 7.
    QCOMPARE(seqA, (QList<quint32>{0, 1, 2, 3, 7}));
    const QList<NetnsCamera::Datagram> logB = camB->waitLog(2);
    QCOMPARE(logB.size(), 2);
    // Camera B starts at 0 although camera A had already reached 3, and its second packet is 1
    // although A's counter moved on in between.
    QCOMPARE(seqOf(logB.at(0).bytes), 0u);
    QCOMPARE(seqOf(logB.at(1).bytes), 1u);
    // Payload types: command 0x0100, inquiry 0x0110.
    QCOMPARE(logA.at(0).bytes.left(2).toHex(), QByteArray("0110"));
    QCOMPARE(logA.at(1).bytes.left(2).toHex(), QByteArray("0100"));
}

void TstViscaOipControl::normalisedAddressIsOneCamera()
{
    QCOMPARE(ViscaOipControl::normalizeCameraAddress(QStringLiteral("192.168.001.005")),
             QStringLiteral("192.168.1.5"));
    QCOMPARE(ViscaOipControl::normalizeCameraAddress(QStringLiteral("10.0.0.010")),
             QStringLiteral("10.0.0.10"));
    QCOMPARE(ViscaOipControl::normalizeCameraAddress(QStringLiteral("cam.local")),
             QStringLiteral("cam.local"));
    QCOMPARE(ViscaOipControl::normalizeCameraAddress(QStringLiteral("1.2.3.256")),
             QStringLiteral("1.2.3.256"));

    QVERIFY(camA->set(QStringLiteral("zoompos"), 0x0abc));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    // Takes number 0 under the plain spelling, so that the padded spelling below has to continue
    // with 1. A counter kept per spelling would give 0 twice.
    QCOMPARE(control->viscaOipControlCmdPowerSend(QStringLiteral("10.77.1.2"), 0), 0);
    // The same camera written with leading zeros: the next number, and the
    // answer (from 10.77.1.2) matches the inquiry.
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(QStringLiteral("010.077.001.002"), 0), 0);
    const QList<NetnsCamera::Datagram> log = camA->waitLog(2);
    QCOMPARE(log.size(), 2);
    QCOMPARE(seqOf(log.at(1).bytes), 1u);
    QVERIFY(spy.wait(WaitMs));
    QCOMPARE(spy.at(0).at(0).toString(), CamA);
    QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(0x0abc));
}

// inquiry selects the call to make, key and value set the state the simulated camera will report,
// and errorForm makes it answer the power inquiry as an error reply. Expected is mostly the
// reported value itself; the rows that differ mark the values a decoder must drop or replace.
void TstViscaOipControl::replyDecoding_data()
{
    QTest::addColumn<QString>("inquiry");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("errorForm");
    QTest::addColumn<int>("expected"); // -1: no signal

    QTest::newRow("focus mode auto") << "focusmode"
                                     << "focusmode" << 2 << false << 2;
    QTest::newRow("focus mode manual") << "focusmode"
                                       << "focusmode" << 3 << false << 3;
    QTest::newRow("focus mode other") << "focusmode"
                                      << "focusmode" << 5 << false << -1;
    QTest::newRow("focus position") << "focuspos"
                                    << "focuspos" << 0xabcd << false << 0xabcd;
    QTest::newRow("zoom position") << "zoompos"
                                   << "zoompos" << 0x4000 << false << 0x4000;
    QTest::newRow("power on") << "power"
                              << "power" << 2 << false << 2;
    QTest::newRow("power standby") << "power"
                                   << "power" << 3 << false << 3;
    // Power is the exception among the decoders: an unknown value is reported as 2 (on) instead of
    // being dropped, so that only 3 means standby.
    QTest::newRow("power other is on") << "power"
                                       << "power" << 5 << false << 2;
    QTest::newRow("power error form standby") << "power"
                                              << "power" << 3 << true << 3;
    QTest::newRow("power error form on") << "power"
                                         << "power" << 2 << true << 2;
    QTest::newRow("wb auto") << "wb"
                             << "wb" << 0 << false << 0;
    // Both 0 and 4 stand for automatic white balance and are passed on as they came. Folding 4
    // into 0 would fail this row.
    QTest::newRow("wb auto 04") << "wb"
                                << "wb" << 4 << false << 4;
    QTest::newRow("wb indoor") << "wb"
                               << "wb" << 1 << false << 1;
    QTest::newRow("wb manual") << "wb"
                               << "wb" << 5 << false << 5;
    QTest::newRow("wb unknown") << "wb"
                                << "wb" << 6 << false << -1;
    // A byte with its top bit set is negative where char is signed, so a comparison that checks
    // just an upper limit would let it through.
    QTest::newRow("wb high byte") << "wb"
                                  << "wb" << 0x80 << false << -1;
    QTest::newRow("exposure auto") << "ae"
                                   << "ae" << 0 << false << 0;
    QTest::newRow("exposure manual") << "ae"
                                     << "ae" << 3 << false << 3;
    QTest::newRow("exposure shutter") << "ae"
                                      << "ae" << 0x0A << false << 0x0A;
    QTest::newRow("exposure iris") << "ae"
                                   << "ae" << 0x0B << false << 0x0B;
    QTest::newRow("exposure gain") << "ae"
                                   << "ae" << 0x0D << false << 0x0D;
    QTest::newRow("exposure unknown") << "ae"
                                      << "ae" << 5 << false << -1;
    QTest::newRow("back light on") << "backlight"
                                   << "backlight" << 2 << false << 2;
    QTest::newRow("back light off") << "backlight"
                                    << "backlight" << 3 << false << 3;
    QTest::newRow("back light other") << "backlight"
                                      << "backlight" << 4 << false << -1;
}

void TstViscaOipControl::replyDecoding()
{
    QFETCH(QString, inquiry);
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(bool, errorForm);
    QFETCH(int, expected);
    QVERIFY(camA->set(key, value));
    QVERIFY(camA->set(QStringLiteral("powererror"), errorForm ? 1 : 0));

    QList<QSignalSpy *> spies;
    // A spy for every decoded reply signal, connected before the inquiry goes out. The unrelated
    // ones show that a reply is decoded as the kind that was asked for and nothing else.
    QSignalSpy focusMode(control, &ViscaOipControl::viscaOipControlInquiryCmdFocusModeReply);
    QSignalSpy focusPos(control, &ViscaOipControl::viscaOipControlInquiryCmdFocusPositionReply);
    QSignalSpy zoomPos(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    QSignalSpy power(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply);
    QSignalSpy wb(control, &ViscaOipControl::viscaOipControlInquiryCmdWhiteBalanceModeReply);
    QSignalSpy ae(control, &ViscaOipControl::viscaOipControlInquiryCmdExposureModeReply);
    QSignalSpy backLight(control, &ViscaOipControl::viscaOipControlInquiryCmdBackLightModeReply);

    QSignalSpy *wanted = nullptr;
    if (inquiry == QLatin1String("focusmode")) {
        QCOMPARE(control->viscaOipControlInquiryCmdFocus(CamA, 0), 0);
        wanted = &focusMode;
    } else if (inquiry == QLatin1String("focuspos")) {
        QCOMPARE(control->viscaOipControlInquiryCmdFocus(CamA, 1), 0);
        wanted = &focusPos;
    } else if (inquiry == QLatin1String("zoompos")) {
        QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
        wanted = &zoomPos;
    } else if (inquiry == QLatin1String("power")) {
        // 13 is the datagram's length, 8 bytes of header and 5 of payload. The focus and zoom
        // inquiries above return 0 for success instead.
        QCOMPARE(control->viscaOipControlInquiryCmdPowerStatus(CamA, true), 13);
        wanted = &power;
    } else if (inquiry == QLatin1String("wb")) {
        QCOMPARE(control->viscaOipControlInquiryCmdWhiteBalance(CamA, 0), 13);
        wanted = &wb;
    } else if (inquiry == QLatin1String("ae")) {
        QCOMPARE(control->viscaOipControlInquiryCmdExposure(CamA, 0), 13);
        wanted = &ae;
    } else {
        QCOMPARE(control->viscaOipControlInquiryCmdExposure(CamA, 1), 13);
        wanted = &backLight;
    }
    // The power inquiry in the error form ends in the error branch, the rest
    // as completions; either way the reply was parsed once this log shows.
    if (errorForm)
        QTRY_VERIFY_WITH_TIMEOUT(logs->contains(QStringLiteral("power inquiry answered as error reply")),
                                 WaitMs);
    else
        QVERIFY(waitForCompletions(1));
    // Checked after the wait for the log, because a count of 0 proves nothing until the reply has
    // been parsed.
    for (QSignalSpy *spy : {&focusMode, &focusPos, &zoomPos, &power, &wb, &ae, &backLight}) {
        if (spy != wanted)
            QCOMPARE(spy->count(), 0);
    }
    // For a value the decoder drops, the reply was still parsed as a completion, yet the signal
    // that was asked for must not appear either.
    if (expected < 0) {
        QCOMPARE(wanted->count(), 0);
        return;
    }
    QCOMPARE(wanted->count(), 1);
    QCOMPARE(wanted->at(0).at(0).toString(), CamA);
    QCOMPARE(wanted->at(0).at(1).toInt(), expected);
}

// Each row is one datagram sent in answer to a zoom inquiry with sequence number 0. The groups are
// type, payload length, sequence number and payload. An empty logText means that no particular
// message is required, and decoded tells whether the position signal must appear.
void TstViscaOipControl::datagramShapes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("logText");
    QTest::addColumn<bool>("decoded");

    QTest::newRow("worked reply") << hex("0111 0007 00000000 90 50 01 02 03 04 ff") << QString() << true;
    QTest::newRow("header only") << hex("0111 0003 00000000") << QString() << false;
    QTest::newRow("shorter than header") << hex("0111 0003 0000") << QString() << false;
    // Here 8 + 2 makes 10 bytes where 9 were sent. The next row declares 9 for a payload of 7, so
    // 17 bytes where 15 were sent.
    QTest::newRow("9 bytes declaring 2")
        << hex("0111 0002 00000000 90") << QStringLiteral("udp data not complete") << false;
    QTest::newRow("declared longer than sent")
        << hex("0111 0009 00000000 90 50 01 02 03 04 ff") << QStringLiteral("udp data not complete") << false;
    // From here on the length field agrees with the size, so the length itself is what gets
    // judged: 2 and 17 are refused, while 16 is decoded and the 3-byte acknowledgement gets as far
    // as its own message.
    QTest::newRow("declared 2, consistent")
        << hex("0111 0002 00000000 90 ff") << QStringLiteral("reply payload length 2 out of range") << false;
    QTest::newRow("declared 17, consistent")
        << hex("0111 0011 00000000 90 50 01 02 03 04 00 00 00 00 00 00 00 00 00 00 ff")
        << QStringLiteral("reply payload length 17 out of range") << false;
    // The longest payload accepted. The position is still read from the four bytes after 90 50,
    // and the zeros behind it are ignored.
    QTest::newRow("declared 16, consistent")
        << hex("0111 0010 00000000 90 50 01 02 03 04 00 00 00 00 00 00 00 00 00 ff") << QString() << true;
    QTest::newRow("first byte not 90")
        << hex("0111 0007 00000000 91 50 01 02 03 04 ff") << QString() << false;
    QTest::newRow("last byte not ff") << hex("0111 0007 00000000 90 50 01 02 03 04 fe") << QString() << false;
    QTest::newRow("not a reply type") << hex("0100 0007 00000000 90 50 01 02 03 04 ff") << QString() << false;
    // The same bytes as the worked reply except for number 1, while the inquiry went out as 0: a
    // well-formed answer to some other packet must not be taken for this one.
    QTest::newRow("other sequence") << hex("0111 0007 00000001 90 50 01 02 03 04 ff") << QString() << false;
    QTest::newRow("acknowledge only")
        << hex("0111 0003 00000000 90 41 ff") << QStringLiteral("VISCA_RESPONSE_ACK") << false;
    QTest::newRow("error reply") << hex("0111 0004 00000000 90 60 02 ff") << QString() << false;
}

void TstViscaOipControl::datagramShapes()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, logText);
    QFETCH(bool, decoded);
    QVERIFY(camA->set(QStringLiteral("silent"), 1));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
    QCOMPARE(camA->waitLog(1).size(), 1);
    QVERIFY(camA->sendRaw(QStringLiteral("10.77.1.1"), 52381, datagram));
    // Every datagram read is traced with its bytes first.
    const QString trace =
        QStringLiteral("from 10.77.1.2:52381 ; data: %1").arg(QString::fromLatin1(datagram.toHex(' ')));
    // The wait is for the trace because most rows have no other visible effect. The checks after
    // it run without another wait, so they rely on a datagram being traced and decoded in one pass
    // of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(logs->contains(trace), WaitMs);
    if (!logText.isEmpty())
        QVERIFY2(logs->contains(logText), qPrintable(logs->texts().join(QLatin1Char('\n'))));
    if (decoded) {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<ushort>(), ushort(0x1234));
    } else {
        QCOMPARE(spy.count(), 0);
    }
}

void TstViscaOipControl::staleReplyIgnored()
{
    QVERIFY(camA->set(QStringLiteral("zoompos"), 0x2222));
    // The delay keeps the answer back long enough for the focus command to be sent first, which
    // makes the inquiry's answer stale when it comes.
    QVERIFY(camA->set(QStringLiteral("delay"), 100));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    QCOMPARE(control->viscaOipControlInquiryCmdZoom(CamA, 0), 0);
    // A newer packet to the same camera before the answer comes.
    QCOMPARE(control->viscaOipControlCmdFocusSend(CamA, 0, 0, 0), 0);
    // The inquiry's completion and the command's completion both arrive.
    QVERIFY(waitForCompletions(2));
    // The message shows that the late completion (type 50) found no inquiry to belong to. The
    // focus command had taken the inquiry's place as the latest packet to this camera, so the
    // position 0x2222 is not reported.
    QVERIFY(logs->contains(QStringLiteral("prevCmdType: 0 ; prevViscaCmd:  ; reponseType: 50")));
    QCOMPARE(spy.count(), 0);
    // The command itself did its work: 2 is automatic focus, so ignoring the old answer did not
    // cost the newer packet its effect.
    QCOMPARE(camA->stateValue(QStringLiteral("focusmode")), 2);
}

void TstViscaOipControl::wrongSequenceIgnored()
{
    QVERIFY(camA->set(QStringLiteral("wrongseq"), 1));
    QSignalSpy spy(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply);
    QCOMPARE(control->viscaOipControlInquiryCmdPowerStatus(CamA, false), 13);
    // Waits until the misnumbered answer has been parsed before the switch is turned off. The
    // second half then shows that a mismatch does not stop later inquiries to the same camera from
    // being matched.
    QVERIFY(waitForCompletions(1));
    QCOMPARE(spy.count(), 0);
    QVERIFY(camA->set(QStringLiteral("wrongseq"), 0));
    QCOMPARE(control->viscaOipControlInquiryCmdPowerStatus(CamA, false), 13);
    QVERIFY(spy.wait(WaitMs));
    QCOMPARE(spy.count(), 1);
}

void TstViscaOipControl::invalidAddressFails()
{
    QCOMPARE(control->viscaOipCmdSend(QStringLiteral("not an address"), hex("0100000600000000 8101040002ff")),
             -1);
    // Three numbers are refused and not completed into some other address.
    QCOMPARE(control->viscaOipControlInquiryCmdPowerStatus(QStringLiteral("1.2.3"), false), -1);
}

void TstViscaOipControl::bindFailureWhenPortTaken()
{
    QUdpSocket blocker;
    // DontShareAddress makes the port exclusive, so the controller's bind on this address has to
    // fail. The other two addresses stay free, which gives the mixed state checked below.
    QVERIFY(
        blocker.bind(QHostAddress(QStringLiteral("10.77.1.1")), 52381, QAbstractSocket::DontShareAddress));
    control = ViscaOipControl::acquire();
    QVERIFY(control->isBindPortFailed());
    QVERIFY(logs->contains(QStringLiteral("FAIL: Bind visca oip control port:52381 at [10.77.1.1]")));
    int unbound = 0;
    const QList<ViscaBindState> states = control->getBindStateList();
    QCOMPARE(states.size(), 3);
    for (const ViscaBindState &s : states) {
        // A failed bind keeps its entry in the list, marked unbound, and does not hold up the
        // sockets of the other addresses.
        QCOMPARE(s.isBound, s.ip != QLatin1String("10.77.1.1"));
        unbound += s.isBound ? 0 : 1;
    }
    QCOMPARE(unbound, 1);

    // The unbound socket still sends (from a port of the system's choosing)
    // and reads the answer there.
    QSignalSpy power(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply);
    QVERIFY(control->viscaOipControlInquiryCmdPowerStatus(CamA, false) > 0);
    const QList<NetnsCamera::Datagram> log = camA->waitLog(1);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).source, QStringLiteral("10.77.1.1"));
    QVERIFY(log.at(0).port != 52381);
    QVERIFY(power.wait(WaitMs));
    // The camera answers to the port the inquiry came from, so nothing lands on 52381, where the
    // blocker would have taken it.
    QCOMPARE(blocker.hasPendingDatagrams(), false);

    // A rebind while the port is still taken reports the failure again.
    QSignalSpy failed(control, &ViscaOipControl::replyViscaOipControlBindPortFailed);
    QVERIFY(NetnsCamera::addLocalVeth(QStringLiteral("vc5a"), QStringLiteral("vc5b"),
                                      QStringLiteral("10.77.5.1/24")));
    QVERIFY(failed.wait(WaitMs));
    QCOMPARE(control->getBindStateList().size(), 4);
    QVERIFY(control->isBindPortFailed());
    // Deleting one end of a veth pair removes both, and the address goes with it. Waiting for the
    // list to shrink to 3 leaves the next part with the usual addresses.
    QVERIFY(NetnsCamera::ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("vc5a")}));
    QTRY_COMPARE_WITH_TIMEOUT(control->getBindStateList().size(), 3, WaitMs);

    // Every address taken: all listed unbound, sends still go out.
    ViscaOipControl::release();
    control = nullptr;
    QUdpSocket blockerB;
    QUdpSocket blockerC;
    QVERIFY(
        blockerB.bind(QHostAddress(QStringLiteral("10.77.2.1")), 52381, QAbstractSocket::DontShareAddress));
    QVERIFY(
        blockerC.bind(QHostAddress(QStringLiteral("10.77.3.1")), 52381, QAbstractSocket::DontShareAddress));
    control = ViscaOipControl::acquire();
    QVERIFY(control->isBindPortFailed());
    const QList<ViscaBindState> all = control->getBindStateList();
    QCOMPARE(all.size(), 3);
    for (const ViscaBindState &s : all)
        QVERIFY(!s.isBound);
    QVERIFY(camB->clearLog());
    QVERIFY(control->viscaOipControlCmdPowerSend(CamB, 0) == 0);
    QCOMPARE(camB->waitLog(1).size(), 1);
}

void TstViscaOipControl::rebindWhenAddressAppearsAndGoes()
{
    QCOMPARE(control->getBindStateList().size(), 3);
    QVERIFY(NetnsCamera::addLocalVeth(QStringLiteral("vc4a"), QStringLiteral("vc4b"),
                                      QStringLiteral("10.77.4.1/24")));
    // Makes sure the address exists before the wait, so that a timeout below points to the
    // controller and not to the link setup.
    QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.77.4.1")));
    QTRY_COMPARE_WITH_TIMEOUT(control->getBindStateList().size(), 4, WaitMs);
    bool found = false;
    for (const ViscaBindState &s : control->getBindStateList())
        found = found || (s.ip == QLatin1String("10.77.4.1") && s.isBound);
    QVERIFY(found);
    QVERIFY(logs->contains(QStringLiteral("lastViscaOipCtrlSocketSize=[3] changed! newSize =[4]")));

    // The new sockets work.
    QSignalSpy power(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply);
    // Camera B's own link never changed. The inquiry shows that the rebind on account of another
    // interface left its socket able to send and to receive.
    QVERIFY(control->viscaOipControlInquiryCmdPowerStatus(CamB, false) > 0);
    QVERIFY(power.wait(WaitMs));

    QVERIFY(NetnsCamera::ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("vc4a")}));
    QTRY_COMPARE_WITH_TIMEOUT(control->getBindStateList().size(), 3, WaitMs);
    for (const ViscaBindState &s : control->getBindStateList())
        QVERIFY(s.ip != QLatin1String("10.77.4.1"));
    QVERIFY(control->viscaOipControlInquiryCmdPowerStatus(CamB, false) > 0);
    QVERIFY(power.wait(WaitMs));
    // Two inquiries, two answers: neither rebind led to an answer being reported twice.
    QCOMPARE(power.count(), 2);
}

void TstViscaOipControl::oneCopyOnTheCameraSubnet()
{
    // The fault being guarded against: a datagram sent from another interface's
    // address does reach camera B (the kernel routes it out of B's link).
    QUdpSocket other;
    // Port 0 lets the system choose, as the controller already holds 52381 on this address.
    QVERIFY(other.bind(QHostAddress(QStringLiteral("10.77.1.1")), 0));
    QVERIFY(other.writeDatagram(hex("0100000600000000 81010406ff"), QHostAddress(CamB), 52381) > 0);
    QList<NetnsCamera::Datagram> log = camB->waitLog(1);
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).source, QStringLiteral("10.77.1.1"));
    // Without this the test's own packet would be counted among the controller's below.
    QVERIFY(camB->clearLog());

    // A relative command acts once: gain up moves the camera's gain one step.
    const int gainBefore = camB->stateValue(QStringLiteral("gain"));
    QVERIFY(control->viscaOipControlCmdAutoExposureSend(CamB, 7) > 0);
    QCOMPARE(camB->waitLog(1).size(), 1);
    // The first wait, with its long limit, makes sure that one copy has arrived. This one then
    // gives a second copy 300 ms to show up and is expected to run out, so a passing test spends
    // that time here.
    log = camB->waitLog(2, 300);
    QCOMPARE(sources(log), QStringList{QStringLiteral("10.77.2.1:52381")});
    // A second copy would move the gain by two steps. An absolute command would hide the
    // duplicate, since repeating it changes nothing.
    QCOMPARE(camB->stateValue(QStringLiteral("gain")), gainBefore + 1);

    QVERIFY(control->viscaOipControlCmdPanTileDriveSend(CamA, 0, 5, 5) == 0);
    QCOMPARE(camA->waitLog(1).size(), 1);
    QCOMPARE(sources(camA->waitLog(2, 300)), QStringList{QStringLiteral("10.77.1.1:52381")});
}

void TstViscaOipControl::oneCopyThroughTheKernelRoute()
{
    // Camera C is on no local subnet: the socket of the route's source address sends.
    QSignalSpy power(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply);
    QVERIFY(camC->set(QStringLiteral("power"), 3));
    QVERIFY(control->viscaOipControlInquiryCmdPowerStatus(CamC, false) > 0);
    QCOMPARE(camC->waitLog(1).size(), 1);
    QCOMPARE(sources(camC->waitLog(2, 300)), QStringList{QStringLiteral("10.77.3.1:52381")});
    QVERIFY(power.wait(WaitMs));
    QCOMPARE(power.at(0).at(0).toString(), CamC);
    QCOMPARE(power.at(0).at(1).toInt(), 3);
}

void TstViscaOipControl::everySocketWhenNoRouteIsKnown()
{
    // The kernel would send to 127.0.0.9 from 127.0.0.1, which has no socket
    // here: then every socket sends, as before.
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QStringLiteral("127.0.0.9")), 52381));
    QVERIFY(control->viscaOipControlCmdPowerSend(QStringLiteral("127.0.0.9"), 1) == 0);
    QStringList from;
    QDeadlineTimer deadline(WaitMs);
    while (from.size() < 3 && !deadline.hasExpired()) {
        if (!receiver.hasPendingDatagrams()) {
            // Blocks for up to 50 ms at a time, so the outer deadline is looked at again even when
            // nothing comes.
            receiver.waitForReadyRead(50);
            continue;
        }
        QHostAddress sender;
        quint16 port = 0;
        QByteArray data(64, '\0');
        data.truncate(int(receiver.readDatagram(data.data(), data.size(), &sender, &port)));
        // The copies are byte for byte the same, all with sequence number 0. The number belongs to
        // the packet and not to the socket, so sending through three sockets uses up one number.
        QCOMPARE(data.toHex(), QByteArray("01000006000000008101040003ff"));
        from.append(QStringLiteral("%1:%2").arg(sender.toString()).arg(port));
    }
    // The copies may arrive in any order, so the list is sorted before it is compared.
    from.sort();
    QCOMPARE(from, (QStringList{QStringLiteral("10.77.1.1:52381"), QStringLiteral("10.77.2.1:52381"),
                                QStringLiteral("10.77.3.1:52381")}));
}

void TstViscaOipControl::buildersOnSeveralThreadsNumberEachPacketOnce()
{
    constexpr int Threads = 4;
    constexpr int PerThread = 50;
    QList<QFuture<void>> runs;
    for (int t = 0; t < Threads; ++t) {
        runs.append(QtConcurrent::run([this] {
            for (int i = 0; i < PerThread; ++i)
                control->viscaOipControlCmdPanTileDriveSend(CamA, 8, 1, 1);
        }));
    }
    // Every builder has returned before the log is read, so the 4 * 50 = 200 packets have been
    // numbered by then.
    for (QFuture<void> &run : runs)
        run.waitForFinished();
    const QList<NetnsCamera::Datagram> log = camA->waitLog(Threads * PerThread);
    QCOMPARE(log.size(), Threads * PerThread);
    QSet<quint32> numbers;
    // Packets from different threads may arrive out of order, so the numbers are gathered in a set
    // and not compared as a sequence. The payload check shows that no thread's message was mixed
    // with another's.
    for (const NetnsCamera::Datagram &d : log) {
        QCOMPARE(d.bytes.mid(8).toHex(), QByteArray("8101060101010303ff"));
        numbers.insert(seqOf(d.bytes));
    }
    QCOMPARE(numbers.size(), Threads * PerThread);
    // 200 different numbers with a maximum of 199 can only be 0 to 199, so there are neither
    // duplicates nor gaps.
    QCOMPARE(*std::max_element(numbers.cbegin(), numbers.cend()), quint32(Threads * PerThread - 1));
}

void TstViscaOipControl::answersOnTwoSocketsAtOnceKeepFlowing()
{
    // Cameras A and B answer on the sockets of 10.77.1.1 and 10.77.2.1, and
    // both answers wait before either socket is read. Emptying one socket
    // from the other's read notice left it a notice for an empty queue, after
    // which Qt never reported that socket again: the next answer that came to
    // it alone was never read.
    QVERIFY(camA->set(QStringLiteral("zoompos"), 0x1111));
    QVERIFY(camB->set(QStringLiteral("zoompos"), 0x2222));
    QSignalSpy zoom(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply);
    // Running totals over the whole test, as neither the spy nor the camera logs are cleared
    // between rounds. ask raises them and then compares them with everything received so far.
    int expectedA = 0;
    int expectedB = 0;
    const auto answers = [&zoom](const QString &camera) {
        int count = 0;
        for (const QList<QVariant> &reply : qAsConst(zoom)) {
            if (reply.at(0).toString() == camera)
                ++count;
        }
        return count;
    };
    // Sends the inquiries, lets both answers wait together, then waits for
    // every answer; the text says what is missing.
    const auto ask = [&](bool toA, bool toB) -> QString {
        if (toA && control->viscaOipControlInquiryCmdZoom(CamA, 0) == 0)
            ++expectedA;
        if (toB && control->viscaOipControlInquiryCmdZoom(CamB, 0) == 0)
            ++expectedB;
        // A camera answers as it logs the inquiry; this thread's event loop
        // does not run meanwhile.
        if (camA->waitLog(expectedA).size() != expectedA || camB->waitLog(expectedB).size() != expectedB)
            return QStringLiteral("an inquiry did not reach its camera");
        // Sleeping without the event loop is the point: both answers pile up in their sockets, so
        // that both have something to read when the loop runs again. With qWait here the first
        // answer could be read before the second arrived.
        QThread::msleep(100);
        QDeadlineTimer deadline(WaitMs);
        // The comparison is for equality, so a surplus answer also keeps the loop going until the
        // deadline and is reported in the text.
        while (answers(CamA) != expectedA || answers(CamB) != expectedB) {
            if (deadline.hasExpired())
                return QStringLiteral("%1 of %2 answers from A, %3 of %4 from B")
                    .arg(answers(CamA))
                    .arg(expectedA)
                    .arg(answers(CamB))
                    .arg(expectedB);
            QTest::qWait(5);
        }
        return QString();
    };
    // The second round puts two waiting answers on sockets that have already been through the
    // whole sequence once.
    for (int round = 0; round < 2; ++round) {
        QString missing = ask(true, true);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        // Then an answer to each socket alone.
        missing = ask(true, false);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        missing = ask(false, true);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    // Each round asks A twice and B twice, so two rounds give 8. The loop after it checks that
    // every value came with the address of the camera holding it.
    QCOMPARE(zoom.count(), 8);
    for (const QList<QVariant> &reply : qAsConst(zoom))
        QCOMPARE(reply.at(1).value<ushort>(), ushort(reply.at(0).toString() == CamA ? 0x1111 : 0x2222));
}

// Runs the tests under a QCoreApplication, which supplies the event loop without a display. The
// moc include below is needed because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TstViscaOipControl)
#include "tst_viscaoipcontrol.moc"
