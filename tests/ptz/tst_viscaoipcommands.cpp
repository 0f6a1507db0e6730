// Every VISCA command and inquiry builder, checked byte for byte as the
// simulated camera (in its own network namespace) receives the datagram, and
// the camera's state where a command changes it.
#include "NetnsCamera.h"
#include "NetworkInterfaceMonitor.h"
#include "TestLogCapture.h"
#include "ViscaOipControl.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The camera's end of the link made in initTestCase(). The expected log texts below spell the same
// address out, so they must change with it. At namespace scope the builders can use it without
// capturing it.
const QString Cam = QStringLiteral("10.77.11.2");

using Builder = std::function<int(ViscaOipControl *)>;

// Lets the tables write messages with a space between bytes, as "81 01 04 00 02 FF".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

// Lets a Builder be stored in a test table and fetched again. The tables are filled before init()
// has acquired a control for the row, which is why a builder takes the control as an argument
// instead of capturing it.
Q_DECLARE_METATYPE(Builder)

class TstViscaOipCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void builderBytes_data();
    void builderBytes();
    void refusedBuilders_data();
    void refusedBuilders();
    void commandsChangeCameraState_data();
    void commandsChangeCameraState();
    void speedErrorsAreLogged();

private:
    // Declared before the camera, so it is destroyed after it and can still capture what is logged
    // while the camera goes away.
    std::unique_ptr<TestLogCapture> logs;
    // One camera serves the whole run; cleanup() empties its log between rows.
    std::unique_ptr<NetnsCamera> cam;
    // Not owned: it is valid only between acquire() in init() and release() in cleanup().
    ViscaOipControl *control = nullptr;
};

// The order matters. Log capture comes first so that nothing later is missed, the poll interval is
// set before any control is acquired, and the camera is bound only after the link has given it an
// address.
void TstViscaOipCommands::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    NetworkInterfaceMonitor::setPollInterval(20);
    cam = std::make_unique<NetnsCamera>();
    QVERIFY2(cam->start(), qPrintable(cam->error()));
    // Both ends lie in one /24 network, so this host reaches the camera directly, with no route to
    // add.
    QVERIFY(cam->addLink(QStringLiteral("vk1a"), QStringLiteral("vk1b"), QStringLiteral("10.77.11.1/24"),
                         QStringLiteral("10.77.11.2/24")));
    QVERIFY2(cam->bind(Cam), qPrintable(cam->error()));
    // The near end must be present before the first send; builderBytes() expects it as the source
    // of each datagram.
    QVERIFY(NetnsCamera::hasLocalAddress(QStringLiteral("10.77.11.1")));
}

void TstViscaOipCommands::init()
{
    // Without this a text logged by an earlier row could satisfy contains() in a later one.
    logs->clear();
    // A fresh transport per row: every first packet carries number 0.
    control = ViscaOipControl::acquire();
}

// The release must match the acquire() in init(), or the next row would not start with a fresh
// transport. The camera's log is emptied last, so that waitLog(1) in the next row counts only that
// row's own packets.
void TstViscaOipCommands::cleanup()
{
    ViscaOipControl::release();
    control = nullptr;
    cam->clearLog();
}

void TstViscaOipCommands::builderBytes_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QByteArray>("message"); // the VISCA message the camera must receive
    QTest::addColumn<bool>("inquiry");
    // Some builders return 0 on success, others the number of bytes sent, header included. The
    // table pins down which does which, so a caller may test for a negative value but not for
    // zero.
    QTest::addColumn<int>("result");

    // The defaults fit a command whose builder returns 0; other rows give the last two arguments
    // themselves.
    auto row = [](const char *name, Builder b, const char *message, bool inquiry = false, int result = 0) {
        QTest::newRow(name) << b << hex(message) << inquiry << result;
    };
    using C = ViscaOipControl;
    // Pan-tilt: speeds outside 1..24 become 3.
    row(
        "pt up 0/30", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 0, 0, 30); },
        "81 01 06 01 03 03 03 01 FF");
    // Both limits are accepted as they are: 24 is sent as hex 18, and 1 stays 01.
    row(
        "pt up 24/1", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 0, 24, 1); },
        "81 01 06 01 18 01 03 01 FF");
    row(
        "pt down", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 1, 5, 6); },
        "81 01 06 01 05 06 03 02 FF");
    // The two bytes before FF are the pan and tilt directions: 01 is left or up, 02 right or down,
    // 03 no movement. Left is therefore 01 03, and up-left combines both as 01 01.
    row(
        "pt left", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 2, 5, 6); },
        "81 01 06 01 05 06 01 03 FF");
    row(
        "pt right", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 3, 5, 6); },
        "81 01 06 01 05 06 02 03 FF");
    row(
        "pt up-left", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 4, 5, 6); },
        "81 01 06 01 05 06 01 01 FF");
    row(
        "pt up-right", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 5, 5, 6); },
        "81 01 06 01 05 06 02 01 FF");
    row(
        "pt down-left", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 6, 5, 6); },
        "81 01 06 01 05 06 01 02 FF");
    row(
        "pt down-right", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 7, 5, 6); },
        "81 01 06 01 05 06 02 02 FF");
    // Stop is no movement on both axes. Its speeds are still checked: 25 and -1 are out of range
    // and both become 3.
    row(
        "pt stop", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 8, 25, -1); },
        "81 01 06 01 03 03 03 03 FF");
    // Home is a message of its own without speed bytes, so 5 and 6 do not appear in it.
    row(
        "pt home", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 9, 5, 6); },
        "81 01 06 04 FF");
    // Zoom.
    row(
        "zoom tele", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 0, 0, 0); }, "81 01 04 07 02 FF");
    row(
        "zoom wide", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 1, 0, 0); }, "81 01 04 07 03 FF");
    // The high digit is the direction (2 tele, 3 wide) and the low digit the speed, so tele at
    // speed 5 is 25.
    row(
        "zoom tele var 5", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 2, 0, 5); },
        "81 01 04 07 25 FF");
    // A speed above 7 is replaced by 3, not refused: 9 gives 23.
    row(
        "zoom tele var 9", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 2, 0, 9); },
        "81 01 04 07 23 FF");
    row(
        "zoom wide var 7", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 3, 0, 7); },
        "81 01 04 07 37 FF");
    // Unlike in pan-tilt, 0 is a valid speed here and is sent as it is.
    row(
        "zoom wide var 0", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 3, 0, 0); },
        "81 01 04 07 30 FF");
    row(
        "zoom stop", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 4, 0, 0); }, "81 01 04 07 00 FF");
    row(
        "zoom direct 4000", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 5, 0x4000, 0); },
        "81 01 04 47 04 00 00 00 FF");
    // The highest position accepted; refusedBuilders_data() has 0x7001, one above it.
    row(
        "zoom direct 7000", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 5, 0x7000, 0); },
        "81 01 04 47 07 00 00 00 FF");
    // Four different digits show that the highest one is sent first.
    row(
        "zoom direct 1234", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 5, 0x1234, 0); },
        "81 01 04 47 01 02 03 04 FF");
    // Focus.
    row(
        "focus auto", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 0, 0, 0); }, "81 01 04 38 02 FF");
    row(
        "focus manual", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 1, 0, 0); },
        "81 01 04 38 03 FF");
    // The codes are not laid out as for zoom: here 2 and 3 take a speed and 4 and 5 do not, while
    // for zoom 0 and 1 do not and 2 and 3 do.
    row(
        "focus far var 9", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 2, 0, 9); },
        "81 01 04 08 23 FF");
    row(
        "focus far var 6", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 2, 0, 6); },
        "81 01 04 08 26 FF");
    row(
        "focus near var 1", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 3, 0, 1); },
        "81 01 04 08 31 FF");
    row(
        "focus far", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 4, 0, 0); }, "81 01 04 08 02 FF");
    row(
        "focus near", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 5, 0, 0); }, "81 01 04 08 03 FF");
    row(
        "focus stop", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 6, 0, 0); }, "81 01 04 08 00 FF");
    // The highest focus position accepted; 0xF001 is refused. The limit differs from that for
    // zoom.
    row(
        "focus direct f000", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 7, 0xF000, 0); },
        "81 01 04 48 0F 00 00 00 FF");
    row(
        "focus direct abcd", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 7, 0xABCD, 0); },
        "81 01 04 48 0A 0B 0C 0D FF");
    row(
        "focus one-push", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 8, 0, 0); },
        "81 01 04 18 01 FF");
    // Presets: the number itself, unchecked.
    row(
        "preset reset 3", [](C *c) { return c->viscaOipControlCmdPresetSend(Cam, 0, 3); },
        "81 01 04 3F 00 03 FF");
    // Preset 255 puts an FF inside the message, just before the closing one. The length in the
    // header, 7, still tells where the message ends.
    row(
        "preset set 255", [](C *c) { return c->viscaOipControlCmdPresetSend(Cam, 1, 255); },
        "81 01 04 3F 01 FF FF");
    row(
        "preset recall 200", [](C *c) { return c->viscaOipControlCmdPresetSend(Cam, 2, 200); },
        "81 01 04 3F 02 C8 FF");
    // Power and WDR.
    row(
        "power on", [](C *c) { return c->viscaOipControlCmdPowerSend(Cam, 0); }, "81 01 04 00 02 FF");
    row(
        "power standby", [](C *c) { return c->viscaOipControlCmdPowerSend(Cam, 1); }, "81 01 04 00 03 FF");
    row(
        "wdr on", [](C *c) { return c->viscaOipControlCmdWDRSend(Cam, 0); }, "81 01 04 3D 02 FF");
    row(
        "wdr off", [](C *c) { return c->viscaOipControlCmdWDRSend(Cam, 1); }, "81 01 04 3D 03 FF");
    // White balance (shared six-byte writer: the result is the bytes sent).
    const char *wb[] = {"81 01 04 35 00 FF", "81 01 04 35 05 FF", "81 01 04 35 03 FF", "81 01 04 10 05 FF",
                        "81 01 04 03 02 FF", "81 01 04 03 03 FF", "81 01 04 04 02 FF", "81 01 04 04 03 FF"};
    // The index is the command code, so the order of the strings is part of the check. The result
    // 14 is the 8-byte header plus 6 bytes of message.
    for (int i = 0; i < 8; ++i) {
        // The lambda copies i because it runs long after the loop has ended. It is wrapped in
        // Builder explicitly, since the table checks the exact type of each value against its
        // column.
        QTest::newRow(qPrintable(QStringLiteral("wb %1").arg(i)))
            << Builder([i](C *c) { return c->viscaOipControlCmdWBSend(Cam, i); }) << hex(wb[i]) << false
            << 14;
    }
    // Codes 0 to 4 choose the exposure mode, 5 to 14 are five pairs of up (02) and down (03), and
    // 15 and 16 turn back light on and off.
    const char *ae[] = {"81 01 04 39 00 FF", "81 01 04 39 03 FF", "81 01 04 39 0A FF", "81 01 04 39 0B FF",
                        "81 01 04 39 0D FF", "81 01 04 0B 02 FF", "81 01 04 0B 03 FF", "81 01 04 0C 02 FF",
                        "81 01 04 0C 03 FF", "81 01 04 0A 02 FF", "81 01 04 0A 03 FF", "81 01 04 0E 02 FF",
                        "81 01 04 0E 03 FF", "81 01 04 0D 02 FF", "81 01 04 0D 03 FF", "81 01 04 33 02 FF",
                        "81 01 04 33 03 FF"};
    // The bound must equal the number of strings above, and 17 must stay the first refused code in
    // refusedBuilders_data().
    for (int i = 0; i < 17; ++i) {
        QTest::newRow(qPrintable(QStringLiteral("exposure %1").arg(i)))
            << Builder([i](C *c) { return c->viscaOipControlCmdAutoExposureSend(Cam, i); }) << hex(ae[i])
            << false << 14;
    }
    // Colour (shared nine-byte writer).
    row(
        "colour gain 0e", [](C *c) { return c->viscaOipControlCmdColorSend(Cam, 0, 0x0E); },
        "81 01 04 49 00 00 00 0E FF", false, 17);
    // The value goes out as four one-digit bytes, here 00 00 00 07. The result is 8 bytes of
    // header plus 9 of message, 17.
    row(
        "colour hue 07", [](C *c) { return c->viscaOipControlCmdColorSend(Cam, 1, 0x07); },
        "81 01 04 4F 00 00 00 07 FF", false, 17);
    // Inquiries.
    row(
        "inq focus mode", [](C *c) { return c->viscaOipControlInquiryCmdFocus(Cam, 0); }, "81 09 04 38 FF",
        true);
    row(
        "inq focus position", [](C *c) { return c->viscaOipControlInquiryCmdFocus(Cam, 1); },
        "81 09 04 48 FF", true);
    row(
        "inq zoom position", [](C *c) { return c->viscaOipControlInquiryCmdZoom(Cam, 0); }, "81 09 04 47 FF",
        true);
    // This inquiry returns the bytes sent, 8 + 5 = 13, while the focus and zoom inquiries above
    // return 0.
    row(
        "inq power", [](C *c) { return c->viscaOipControlInquiryCmdPowerStatus(Cam, true); },
        "81 09 04 00 FF", true, 13);
    row(
        "inq white balance", [](C *c) { return c->viscaOipControlInquiryCmdWhiteBalance(Cam, 0); },
        "81 09 04 35 FF", true, 13);
    row(
        "inq exposure", [](C *c) { return c->viscaOipControlInquiryCmdExposure(Cam, 0); }, "81 09 04 39 FF",
        true, 13);
    row(
        "inq back light", [](C *c) { return c->viscaOipControlInquiryCmdExposure(Cam, 1); }, "81 09 04 33 FF",
        true, 13);
}

void TstViscaOipCommands::builderBytes()
{
    QFETCH(Builder, builder);
    QFETCH(QByteArray, message);
    QFETCH(bool, inquiry);
    QFETCH(int, result);
    // The call both sends the datagram and gives the result to check, so it must be made just once
    // per row.
    QCOMPARE(builder(control), result);
    const QList<NetnsCamera::Datagram> log = cam->waitLog(1);
    QCOMPARE(log.size(), 1);
    // The expected header is built by hand: type, two bytes of length, and sequence number 0. A
    // nine-byte pan-tilt message is preceded by 01 00 00 09 00 00 00 00.
    QByteArray expected = hex(inquiry ? "0110" : "0100");
    expected.append(char(0));
    expected.append(char(message.size()));
    expected.append(QByteArray(4, '\0'));
    expected.append(message);
    QCOMPARE(log.at(0).bytes.toHex(' '), expected.toHex(' '));
    QCOMPARE(log.at(0).source, QStringLiteral("10.77.11.1"));
    // 52381 is the standard port of VISCA over IP.
    QCOMPARE(log.at(0).port, quint16(52381));
}

// Rows sit just outside the accepted range where there is one. An empty logText means that no log
// text is checked for the row.
void TstViscaOipCommands::refusedBuilders_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QString>("logText");
    using C = ViscaOipControl;
    auto row = [](const char *name, Builder b, const char *log) { QTest::newRow(name) << b << QString(log); };
    row(
        "pt code 10", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 10, 1, 1); }, "");
    row(
        "pt code -1", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, -1, 1, 1); }, "");
    row(
        "zoom direct 7001", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 5, 0x7001, 0); }, "");
    row(
        "zoom code 6", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 6, 0, 0); }, "error cmd");
    // The log gives the value in decimal: 0xF001 is 61441.
    row(
        "focus direct f001", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 7, 0xF001, 0); },
        "error focusDirectValue ;  IP: 10.77.11.2 ; cmd: 7 ; focusDirectValue 61441");
    row(
        "focus code 9", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 9, 0, 0); }, "error cmd");
    row(
        "preset code 3", [](C *c) { return c->viscaOipControlCmdPresetSend(Cam, 3, 1); },
        "error cmd type, IP: 10.77.11.2 ; cmd: 3 ; preset 1");
    row(
        "power code 2", [](C *c) { return c->viscaOipControlCmdPowerSend(Cam, 2); },
        "CMD error ; IP: 10.77.11.2 ; cmd: 2");
    row(
        "wdr code 2", [](C *c) { return c->viscaOipControlCmdWDRSend(Cam, 2); },
        "CMD error ; IP: 10.77.11.2 ; cmd: 2");
    row(
        "wb code 8", [](C *c) { return c->viscaOipControlCmdWBSend(Cam, 8); },
        "CMD error ; IP: 10.77.11.2 ; subcmd");
    row(
        "exposure code 17", [](C *c) { return c->viscaOipControlCmdAutoExposureSend(Cam, 17); },
        "CMD error ; IP: 10.77.11.2 ; subcmd");
    row(
        "colour code 2", [](C *c) { return c->viscaOipControlCmdColorSend(Cam, 2, 1); },
        "CMD Color error: 2");
    row(
        "inq focus code 2", [](C *c) { return c->viscaOipControlInquiryCmdFocus(Cam, 2); }, "error cmd");
    row(
        "inq zoom code 1", [](C *c) { return c->viscaOipControlInquiryCmdZoom(Cam, 1); }, "error cmd");
    row(
        "inq wb code 1", [](C *c) { return c->viscaOipControlInquiryCmdWhiteBalance(Cam, 1); }, "error cmd");
    row(
        "inq exposure code 2", [](C *c) { return c->viscaOipControlInquiryCmdExposure(Cam, 2); },
        "error cmd");
    // The shared writer refuses FF as a value, since FF also ends a message. The preset builder,
    // by contrast, lets 255 through. The log gives the subcommand in hex.
    row(
        "writer six FF", [](C *c) { return c->writeSixDigitalVISCA(Cam, 1, 4, 0x35, 0xFF); }, "subcmd: 35");
    // A nine-byte message has room for four values between 49 and FF, so a list of three is
    // refused.
    row(
        "writer nine short",
        [](C *c) {
            return c->writeNineDigitalVISCA(Cam, 1, 4, 0x49, {0, 0, 0});
        },
        "subcmd: 49");
    row(
        "writer five zero", [](C *c) { return c->writeFiveDigitalVISCA(Cam, 9, 0, 0x47); }, "");
}

// A refusal must return -1 and leave the wire untouched. Silence alone would prove little, so a
// valid power-on command is sent afterwards as a marker.
void TstViscaOipCommands::refusedBuilders()
{
    QFETCH(Builder, builder);
    QFETCH(QString, logText);
    QCOMPARE(builder(control), -1);
    if (!logText.isEmpty())
        QVERIFY2(logs->contains(logText), qPrintable(logs->texts().join(QLatin1Char('\n'))));
    // Nothing reaches the camera: the next packet is the only one it sees.
    QVERIFY(control->viscaOipControlCmdPowerSend(Cam, 0) == 0);
    QCOMPARE(cam->waitLog(1).size(), 1);
    // Asking for a second packet with a limit of 200 gives a wrongly sent one time to arrive; the
    // log must still hold just the marker.
    const QList<NetnsCamera::Datagram> log = cam->waitLog(2, 200);
    QCOMPARE(log.size(), 1);
    // The first 8 bytes are the header; what remains must be the power-on message.
    QCOMPARE(log.at(0).bytes.mid(8).toHex(), QByteArray("8101040002ff"));
}

// Where builderBytes() checks the bytes, these rows check their effect. Each names one entry of
// the camera's state and the value it must have afterwards, for example white balance code 1,
// which sends 05.
void TstViscaOipCommands::commandsChangeCameraState_data()
{
    QTest::addColumn<Builder>("builder");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    using C = ViscaOipControl;
    auto row = [](const char *name, Builder b, const char *key, int value) {
        QTest::newRow(name) << b << QString(key) << value;
    };
    row(
        "standby", [](C *c) { return c->viscaOipControlCmdPowerSend(Cam, 1); }, "power", 3);
    row(
        "manual focus", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 1, 0, 0); }, "focusmode", 3);
    row(
        "focus direct", [](C *c) { return c->viscaOipControlCmdFocusSend(Cam, 7, 0x0321, 0); }, "focuspos",
        0x0321);
    row(
        "zoom direct", [](C *c) { return c->viscaOipControlCmdZoomSend(Cam, 5, 0x4000, 0); }, "zoompos",
        0x4000);
    row(
        "wb manual", [](C *c) { return c->viscaOipControlCmdWBSend(Cam, 1); }, "wb", 5);
    row(
        "exposure iris priority", [](C *c) { return c->viscaOipControlCmdAutoExposureSend(Cam, 3); }, "ae",
        0x0B);
    // Code 15 sends 33 02, so the state must read 2, not the code.
    row(
        "back light on", [](C *c) { return c->viscaOipControlCmdAutoExposureSend(Cam, 15); }, "backlight", 2);
    row(
        "wdr on", [](C *c) { return c->viscaOipControlCmdWDRSend(Cam, 0); }, "wdr", 2);
    row(
        "colour gain", [](C *c) { return c->viscaOipControlCmdColorSend(Cam, 0, 0x0E); }, "colourgain", 0x0E);
    // Pan and tilt get different speeds, so a swap of the two would show as 9.
    row(
        "pan speed", [](C *c) { return c->viscaOipControlCmdPanTileDriveSend(Cam, 3, 7, 9); }, "panspeed", 7);
}

void TstViscaOipCommands::commandsChangeCameraState()
{
    QFETCH(Builder, builder);
    QFETCH(QString, key);
    QFETCH(int, value);
    // Success is 0 for some builders and a byte count for others, so only a negative result fails.
    QVERIFY(builder(control) >= 0);
    // The state is read only once the camera has logged the datagram; read earlier, it could still
    // hold the old value.
    QCOMPARE(cam->waitLog(1).size(), 1);
    QCOMPARE(cam->stateValue(key), value);
}

// A speed out of range is logged and replaced, while a direct position out of range is refused
// with -1. Both calls here therefore return 0 and both packets reach the camera.
void TstViscaOipCommands::speedErrorsAreLogged()
{
    QCOMPARE(control->viscaOipControlCmdFocusSend(Cam, 2, 0, 9), 0);
    QVERIFY(logs->contains(
        QStringLiteral("2 ViscaOipControl::viscaOipControlCmdFocusSend ; error focusSpeed, set to "
                       "default 3 ;  IP: 10.77.11.2 ; cmd: 2 ; focusDirectValue 0 ; focusSpeed 9")));
    // 8 is the first speed above the range. The expected text has the labels focusDirectValue and
    // focusSpeed for zoom too, so they must stay as they are.
    QCOMPARE(control->viscaOipControlCmdZoomSend(Cam, 3, 0, 8), 0);
    QVERIFY(
        logs->contains(QStringLiteral("4 ViscaOipControl::viscaOipControlCmdZoomSend ; error zoomSpeed ; IP: "
                                      "10.77.11.2 ; cmd: 3 ; focusDirectValue 0 ; focusSpeed 8")));
    const QList<NetnsCamera::Datagram> log = cam->waitLog(2);
    QCOMPARE(log.size(), 2);
    // The low digit is the default speed 3 in both messages: 9 became 23 for focus far, and 8
    // became 33 for zoom wide.
    QCOMPARE(log.at(0).bytes.mid(8).toHex(), QByteArray("8101040823ff"));
    QCOMPARE(log.at(1).bytes.mid(8).toHex(), QByteArray("8101040733ff"));
}

// The tests need an event loop but no display, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(TstViscaOipCommands)
#include "tst_viscaoipcommands.moc"
