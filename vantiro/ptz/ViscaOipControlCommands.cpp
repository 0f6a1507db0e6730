// The command and inquiry builders of ViscaOipControl and the decoding of
// inquiry answers.
#include "AppLog.h"
#include "ViscaOipControl.h"

namespace {
constexpr uchar CmdKindCommand = 1;
constexpr uchar CmdKindInquiry = 9;

// Lower-case hex of the complete inquiry messages, the form toHex produces in sendMessage.
// decodeInquiryAnswer compares prevCmd with them case-sensitively. Whoever changes the bytes of an
// inquiry builder has to change the text here too, or its answer falls through the whole chain
// undecoded.
const QLatin1String InquiryFocusMode("81090438ff");
const QLatin1String InquiryFocusPosition("81090448ff");
const QLatin1String InquiryZoomPosition("81090447ff");
const QLatin1String InquiryPower("81090400ff");
const QLatin1String InquiryWhiteBalance("81090435ff");
const QLatin1String InquiryExposure("81090439ff");
const QLatin1String InquiryBackLight("81090433ff");

// The braces in the callers refuse a narrowing conversion, so values computed as int, such as a
// shifted nibble or an ORed byte, need an explicit uchar cast there.
QByteArray bytes(std::initializer_list<uchar> list)
{
    QByteArray result;
    result.reserve(int(list.size()));
    for (uchar b : list)
        result.append(char(b));
    return result;
}

// 81 b1 b2 b3 0p 0q 0r 0s FF: a 16-bit value spread over four low nibbles.
QByteArray nibbleMessage(uchar b1, uchar b2, uchar b3, ushort value)
{
    // The highest nibble goes first: 0x1234 becomes 01 02 03 04. The mask keeps each of these
    // bytes at 0x0F or below, so none can be taken for the closing FF.
    return bytes({0x81, b1, b2, b3, uchar((value >> 12) & 0x0F), uchar((value >> 8) & 0x0F),
                  uchar((value >> 4) & 0x0F), uchar(value & 0x0F), 0xFF});
}

// Reverses nibbleMessage for an answer whose data start at byte 2: 01 02 03 04 in bytes 2 to 5
// gives 0x1234. No length is passed, so the caller has to supply at least six readable bytes.
ushort nibbleValue(const uchar *reply)
{
    return ushort(((reply[2] & 0x0F) << 12) | ((reply[3] & 0x0F) << 8) | ((reply[4] & 0x0F) << 4) |
                  (reply[5] & 0x0F));
}

// One row of the zoom and focus tables: 81 01 04 b3 b4 FF, with the speed
// nibble ORed into b4 for the variable-speed drives.
struct DriveRow
{
    uchar b3;
    uchar b4;
    bool withSpeed;
};

// The OR needs a speed that stays within the low nibble: 0x20 with speed 5 gives 0x25, but speed
// 0x10 would turn 0x20 into 0x30, the row of the opposite direction. The zoom and focus builders
// therefore limit the speed first. Rows without speed ignore the argument.
QByteArray driveMessage(const DriveRow &row, uchar speed)
{
    return bytes({0x81, 0x01, 0x04, row.b3, uchar(row.withSpeed ? (row.b4 | speed) : row.b4), 0xFF});
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}
} // namespace

// The return value tells only whether packing succeeded. The result of viscaOipCmdSend comes back
// through sendResult, which may be null, so a caller that needs the outcome of the send has to
// pass it, as the write helpers below do.
int ViscaOipControl::sendMessage(const QString &ip, const QByteArray &message, uchar cmdType, int *sendResult)
{
    const QString messageHex = QString::fromLatin1(message.toHex());
    // The header fields go to packViscaOipPacket as hex text of fixed width: a six-byte command
    // gives type 0100 and length 0006, a five-byte inquiry 0110 and 0005.
    const QString typeHex = QString::asprintf("%04x", cmdType == CmdKindInquiry ? 0x0110 : 0x0100);
    const QString lengthHex = QString::asprintf("%04x", unsigned(message.size()));
    // Numbering comes before packing: an empty message still uses a number.
    const quint32 seq = registerViscaCmd(ip, messageHex, cmdType);
    const QString seqHex = QString::asprintf("%08x", unsigned(seq));
    QByteArray datagram;
    if (packViscaOipPacket(typeHex, lengthHex, seqHex, messageHex, datagram) != 0) {
        if (sendResult)
            *sendResult = -1;
        return -1;
    }
    const int sent = viscaOipCmdSend(ip, datagram);
    if (sendResult)
        *sendResult = sent;
    return 0;
}

int ViscaOipControl::writeSixDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3, uchar b4)
{
    // FF ends a VISCA message and cannot be a data byte. The white balance and exposure builders
    // use it as their mark for an unknown cmd, and such a call ends here, before sendMessage takes
    // a sequence number.
    if (b4 == 0xFF) {
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; subcmd: %3")
                      .arg(QStringLiteral("ViscaOipControl::writeSixDigitalVISCA"), ip, hex2(b3)));
        return -1;
    }
    int sent = -1;
    sendMessage(ip, bytes({0x81, b1, b2, b3, b4, 0xFF}), CmdKindCommand, &sent);
    return sent;
}

int ViscaOipControl::writeNineDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3,
                                           const QList<uchar> &data)
{
    // The color builder hands over an empty list for an unknown cmd, which stops here with no
    // sequence number used. Elements after the fourth are ignored.
    if (data.size() < 4) {
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; subcmd: %3")
                      .arg(QStringLiteral("ViscaOipControl::writeNineDigitalVISCA"), ip, hex2(b3)));
        return -1;
    }
    int sent = -1;
    sendMessage(ip, bytes({0x81, b1, b2, b3, data.at(0), data.at(1), data.at(2), data.at(3), 0xFF}),
                CmdKindCommand, &sent);
    return sent;
}

int ViscaOipControl::writeFiveDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3)
{
    // Zero marks an unknown cmd in the white balance and exposure inquiries. It also rules out an
    // inquiry whose b3 really is 00, so the power inquiry 81 09 04 00 FF goes through sendMessage
    // directly.
    if (b2 == 0 || b3 == 0)
        return -1;
    int sent = -1;
    sendMessage(ip, bytes({0x81, b1, b2, b3, 0xFF}), CmdKindInquiry, &sent);
    return sent;
}

int ViscaOipControl::viscaOipControlCmdPanTileDriveSend(const QString &ip, int cmd, int panSpeed,
                                                        int tiltSpeed)
{
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3 ; panSpeed: %4 ; tiltSpeed: %5")
                  .arg(QStringLiteral("ViscaOipControl::viscaOipControlCmdPanTileDriveSend"), ip)
                  .arg(cmd)
                  .arg(panSpeed)
                  .arg(tiltSpeed));
    // Pan and tilt are checked separately, and a speed outside 1 to 24 becomes 3, not the nearest
    // limit: panSpeed 30 with tiltSpeed 24 goes out as 03 18. Speed 0 therefore does not stop the
    // camera; cmd 8 does.
    const uchar vv = uchar(panSpeed >= 1 && panSpeed <= 24 ? panSpeed : 3);
    const uchar ww = uchar(tiltSpeed >= 1 && tiltSpeed <= 24 ? tiltSpeed : 3);
    // cmd is the row index; a row holds the pan byte, then the tilt byte. In VISCA 03 leaves an
    // axis at rest, so row 0 moves in tilt only, row 2 in pan only, row 4 in both, and row 8 stops
    // both. The range test below has to follow the number of rows.
    static const uchar directions[9][2] = {{0x03, 0x01}, {0x03, 0x02}, {0x01, 0x03},
                                           {0x02, 0x03}, {0x01, 0x01}, {0x02, 0x01},
                                           {0x01, 0x02}, {0x02, 0x02}, {0x03, 0x03}};
    // cmd 9 is a five-byte message without speeds. A cmd outside 0 to 9 leaves the message empty,
    // but it still goes to sendMessage, so the return value depends on what packing makes of it.
    QByteArray message;
    if (cmd >= 0 && cmd <= 8)
        message = bytes({0x81, 0x01, 0x06, 0x01, vv, ww, directions[cmd][0], directions[cmd][1], 0xFF});
    else if (cmd == 9)
        message = bytes({0x81, 0x01, 0x06, 0x04, 0xFF});
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdZoomSend(const QString &ip, int cmd, ushort directValue, uchar speed)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdZoomSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3 ; directValue: %4 ; speed: %5")
                  .arg(where, ip)
                  .arg(cmd)
                  .arg(directValue)
                  .arg(speed));
    uchar p = speed;
    // Covers the two rows that OR the speed into their byte. Too high a speed becomes 3, not 7:
    // cmd 2 with speed 9 sends 23 as its fifth byte.
    if ((cmd == 2 || cmd == 3) && speed > 7) {
        appLog(4,
               QStringLiteral("%1 ; error zoomSpeed ; IP: %2 ; cmd: %3 ; focusDirectValue %4 ; focusSpeed %5")
                   .arg(where, ip)
                   .arg(cmd)
                   .arg(directValue)
                   .arg(speed));
        p = 3;
    }
    // cmd 0 tele (standard), 1 wide (standard), 2 tele (speed), 3 wide (speed),
    // 4 stop; 5 is the direct position.
    static const DriveRow table[] = {
        {0x07, 0x02, false}, {0x07, 0x03, false}, {0x07, 0x20, true}, {0x07, 0x30, true}, {0x07, 0x00, false},
    };
    // Counted from the table, so rows is 5 and cmd 5 falls to the next branch. A sixth row would
    // catch cmd 5 first, and the direct position could no longer be reached.
    constexpr int rows = int(sizeof(table) / sizeof(table[0]));
    QByteArray message;
    if (cmd >= 0 && cmd < rows) {
        message = driveMessage(table[cmd], p);
    } else if (cmd == 5) {
        // The limit is inclusive: 0x7000 goes out as 81 01 04 47 07 00 00 00 FF. A larger value
        // leaves the message empty.
        if (directValue <= 0x7000)
            message = nibbleMessage(0x01, 0x04, 0x47, directValue);
    } else {
        appLog(4, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    }
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdFocusSend(const QString &ip, int cmd, ushort directValue, uchar speed)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdFocusSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3 ; directValue: %4 ; speed: %5")
                  .arg(where, ip)
                  .arg(cmd)
                  .arg(directValue)
                  .arg(speed));
    uchar p = speed;
    // The same limit as for zoom, with the same default: cmd 3 sends 37 for speed 7, but 33 for
    // speed 8.
    if ((cmd == 2 || cmd == 3) && speed > 7) {
        appLog(2, QStringLiteral("%1 ; error focusSpeed, set to default 3 ;  IP: %2 ; cmd: %3 ; "
                                 "focusDirectValue %4 ; focusSpeed %5")
                      .arg(where, ip)
                      .arg(cmd)
                      .arg(directValue)
                      .arg(speed));
        p = 3;
    }
    // cmd 0 auto, 1 manual, 2 far (speed), 3 near (speed), 4 far (standard),
    // 5 near (standard), 6 stop; 7 is the direct position; 8 one-push trigger.
    static const DriveRow table[] = {
        {0x38, 0x02, false}, {0x38, 0x03, false}, {0x08, 0x20, true},  {0x08, 0x30, true},
        {0x08, 0x02, false}, {0x08, 0x03, false}, {0x08, 0x00, false},
    };
    // rows is 7, which leaves cmd 7 and 8 to the branches below. A further row would take over the
    // number of the direct position.
    constexpr int rows = int(sizeof(table) / sizeof(table[0]));
    static const DriveRow onePush = {0x18, 0x01, false};
    QByteArray message;
    if (cmd >= 0 && cmd < rows) {
        message = driveMessage(table[cmd], p);
    } else if (cmd == 7) {
        if (directValue <= 0xF000) {
            message = nibbleMessage(0x01, 0x04, 0x48, directValue);
        } else {
            appLog(2,
                   QStringLiteral("%1 ; error focusDirectValue ;  IP: %2 ; cmd: %3 ; focusDirectValue %4 ; "
                                  "focusSpeed %5")
                       .arg(where, ip)
                       .arg(cmd)
                       .arg(directValue)
                       .arg(speed));
        }
    } else if (cmd == 8) {
        message = driveMessage(onePush, p);
    } else {
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    }
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdPresetSend(const QString &ip, int cmd, uchar preset)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdPresetSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3 ; preset %4").arg(where, ip).arg(cmd).arg(preset));
    QByteArray message;
    // cmd itself becomes the fifth byte, so the range test has to come before the cast: 257 would
    // otherwise be cut to 1. cmd 2 with preset 5 sends 81 01 04 3F 02 05 FF.
    if (cmd >= 0 && cmd <= 2) {
        message = bytes({0x81, 0x01, 0x04, 0x3F, uchar(cmd), preset, 0xFF});
    } else {
        appLog(2, QStringLiteral("%1 ; error cmd type, IP: %2 ; cmd: %3 ; preset %4")
                      .arg(where, ip)
                      .arg(cmd)
                      .arg(preset));
    }
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdPowerSend(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdPowerSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    QByteArray message;
    // cmd 0 and 1 become 02 and 03, the codes in which decodeInquiryAnswer reports the power
    // state. The cmd numbers and the reported values must not be mixed.
    if (cmd == 0 || cmd == 1)
        message = bytes({0x81, 0x01, 0x04, 0x00, uchar(cmd == 0 ? 0x02 : 0x03), 0xFF});
    else
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdWDRSend(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdWDRSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    QByteArray message;
    if (cmd == 0 || cmd == 1)
        message = bytes({0x81, 0x01, 0x04, 0x3D, uchar(cmd == 0 ? 0x02 : 0x03), 0xFF});
    else
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return sendMessage(ip, message, CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdWBSend(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdWBSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    // Rows hold b3 and b4, because the cmds use several function bytes: cmd 1 sends 81 01 04 35 05
    // FF, cmd 7 sends 81 01 04 04 03 FF. The cmd numbers differ from the mode codes an inquiry
    // reports; cmd 1 sets mode 05.
    static const uchar table[8][2] = {{0x35, 0x00}, {0x35, 0x05}, {0x35, 0x03}, {0x10, 0x05},
                                      {0x03, 0x02}, {0x03, 0x03}, {0x04, 0x02}, {0x04, 0x03}};
    // These defaults survive only for an unknown cmd: FF makes writeSixDigitalVISCA refuse the
    // call with -1, and 35 is the subcmd that its log line then shows.
    uchar b3 = 0x35;
    uchar b4 = 0xFF;
    if (cmd >= 0 && cmd < 8) {
        b3 = table[cmd][0];
        b4 = table[cmd][1];
    } else {
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    }
    return writeSixDigitalVISCA(ip, 0x01, 0x04, b3, b4);
}

int ViscaOipControl::viscaOipControlCmdAutoExposureSend(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdAutoExposureSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    // Rows 0 to 4 set the modes that decodeInquiryAnswer names for the exposure inquiry, so cmd 2
    // sends 39 0A, shutter priority. Rows 15 and 16 use 33, the function byte of the back light
    // inquiry. The range test below repeats the row count; both have to change together.
    static const uchar table[17][2] = {{0x39, 0x00}, {0x39, 0x03}, {0x39, 0x0A}, {0x39, 0x0B}, {0x39, 0x0D},
                                       {0x0B, 0x02}, {0x0B, 0x03}, {0x0C, 0x02}, {0x0C, 0x03}, {0x0A, 0x02},
                                       {0x0A, 0x03}, {0x0E, 0x02}, {0x0E, 0x03}, {0x0D, 0x02}, {0x0D, 0x03},
                                       {0x33, 0x02}, {0x33, 0x03}};
    uchar b3 = 0x39;
    uchar b4 = 0xFF;
    if (cmd >= 0 && cmd < 17) {
        b3 = table[cmd][0];
        b4 = table[cmd][1];
    } else {
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    }
    return writeSixDigitalVISCA(ip, 0x01, 0x04, b3, b4);
}

int ViscaOipControl::viscaOipControlCmdColorSend(const QString &ip, int cmd, uchar level)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdColorSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3 ; level: %4").arg(where, ip).arg(cmd).arg(level));
    // Left empty, the list makes writeNineDigitalVISCA refuse the call. The level fills the last
    // of four data bytes: cmd 1 with level 8 sends 81 01 04 4F 00 00 00 08 FF.
    QList<uchar> data;
    uchar b3 = 0x49;
    if (cmd == 0 || cmd == 1) {
        b3 = cmd == 0 ? 0x49 : 0x4F;
        data = {0x00, 0x00, 0x00, level};
    } else {
        appLog(2, QStringLiteral("%1 ; CMD Color error: %2").arg(where).arg(cmd));
    }
    return writeNineDigitalVISCA(ip, 0x01, 0x04, b3, data);
}

int ViscaOipControl::viscaOipControlInquiryCmdFocus(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdFocus");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    QByteArray message;
    // These messages equal InquiryFocusMode and InquiryFocusPosition byte for byte, and decoding
    // their answers depends on that.
    if (cmd == 0 || cmd == 1)
        message = bytes({0x81, 0x09, 0x04, uchar(cmd == 0 ? 0x38 : 0x48), 0xFF});
    else
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return sendMessage(ip, message, CmdKindInquiry);
}

int ViscaOipControl::viscaOipControlInquiryCmdZoom(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdZoom");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    QByteArray message;
    if (cmd == 0)
        message = bytes({0x81, 0x09, 0x04, 0x47, 0xFF});
    else
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return sendMessage(ip, message, CmdKindInquiry);
}

int ViscaOipControl::viscaOipControlInquiryCmdPowerStatus(const QString &ip, bool quiet)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdPowerStatus");
    // The periodic online checks ask quietly.
    appLog(quiet ? 7 : 4, QStringLiteral("%1 ; IP: %2").arg(where, ip));
    // Unlike the focus and zoom inquiries, this one returns the result of the send. After a
    // packing error sent is -1 as well; the separate test gives that case its own log line.
    int sent = -1;
    if (sendMessage(ip, bytes({0x81, 0x09, 0x04, 0x00, 0xFF}), CmdKindInquiry, &sent) != 0) {
        appLog(3, QStringLiteral("%1 viscaOipCmdPack error; IP: %2").arg(where, ip));
        return -1;
    }
    if (sent < 0)
        appLog(3, QStringLiteral("%1 viscaOipCmdSend error; IP: %2").arg(where, ip));
    return sent;
}

int ViscaOipControl::viscaOipControlInquiryCmdWhiteBalance(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdWhiteBalance");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    uchar b3 = 0;
    if (cmd == 0)
        b3 = 0x35;
    else
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return writeFiveDigitalVISCA(ip, 0x09, 0x04, b3);
}

int ViscaOipControl::viscaOipControlInquiryCmdExposure(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdExposure");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    // Back light is asked for here with cmd 1, but its answer has a branch of its own in
    // decodeInquiryAnswer. An unknown cmd keeps 0, which writeFiveDigitalVISCA turns into -1.
    uchar b3 = 0;
    if (cmd == 0)
        b3 = 0x39;
    else if (cmd == 1)
        b3 = 0x33;
    else
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return writeFiveDigitalVISCA(ip, 0x09, 0x04, b3);
}

// The inquiry decides what the answer means, since the data bytes alone do not tell: 03 is manual
// exposure in one branch and a power state in another. reply[2] is read before the comparisons, so
// reply must hold at least three bytes, and six for the positions. An unmatched prevCmd emits and
// logs nothing.
void ViscaOipControl::decodeInquiryAnswer(const QString &strIp, const QString &prevCmd, const uchar *reply)
{
    const QString where = QStringLiteral("ViscaOipControl::decodeInquiryAnswer");
    // White balance, exposure and back light compare byte 2 as a signed byte.
    const int signedValue = int(static_cast<signed char>(reply[2]));
    if (prevCmd == InquiryFocusMode) {
        if (reply[2] == 0x02 || reply[2] == 0x03)
            emit viscaOipControlInquiryCmdFocusModeReply(strIp, reply[2]);
        else
            appLog(7, QStringLiteral("%1 ; response parse error: FOCUS MODE").arg(where));
    } else if (prevCmd == InquiryFocusPosition) {
        emit viscaOipControlInquiryCmdFocusPositionReply(strIp, nibbleValue(reply));
    } else if (prevCmd == InquiryZoomPosition) {
        emit viscaOipControlInquiryCmdZoomPositionReply(strIp, nibbleValue(reply));
    } else if (prevCmd == InquiryPower) {
        // Whatever is not 03 counts as 2, so this branch emits its signal for an unexpected byte
        // too, which the mode branches do not.
        const int power = reply[2] == 0x03 ? 3 : 2;
        appLog(7, QStringLiteral("%1 ; STR_VISCA_CMD_INQUIRY_POWER_STATUS ; power %2").arg(where).arg(power));
        emit viscaOipControlInquiryPowerStatusReply(strIp, power);
    } else if (prevCmd == InquiryWhiteBalance) {
        switch (signedValue) {
        case 0x00:
        case 0x04:
            appLog(7, QStringLiteral("auto white blance mode :[%1]").arg(signedValue));
            emit viscaOipControlInquiryCmdWhiteBalanceModeReply(strIp, signedValue);
            break;
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x05:
            appLog(7, QStringLiteral("manual white blance mode :[%1]").arg(signedValue));
            emit viscaOipControlInquiryCmdWhiteBalanceModeReply(strIp, signedValue);
            break;
        default:
            appLog(3, QStringLiteral("Unknown white blance mode :[%1]").arg(signedValue));
            break;
        }
    } else if (prevCmd == InquiryExposure) {
        QString name;
        switch (signedValue) {
        case 0x00:
            name = QStringLiteral("VISCA_EXPOSURE_AUTO mode");
            break;
        case 0x03:
            name = QStringLiteral("VISCA_EXPOSURE_MANUAL mode");
            break;
        case 0x0A:
            name = QStringLiteral("VISCA_EXPOSURE_SHUTTER_PRIORITY mode");
            break;
        case 0x0B:
            name = QStringLiteral("VISCA_EXPOSURE_IRIS_PRIORITY mode");
            break;
        case 0x0D:
            name = QStringLiteral("VISCA_EXPOSURE_GAIN_PRIORITY mode");
            break;
        default:
            appLog(3, QStringLiteral("Unknown Exposure mode :[%1]").arg(signedValue));
            // Leaves the method, not just the switch, so an unknown mode reaches neither the log
            // line nor the signal below.
            return;
        }
        appLog(7, name);
        emit viscaOipControlInquiryCmdExposureModeReply(strIp, signedValue);
    } else if (prevCmd == InquiryBackLight) {
        if (signedValue == 0x02 || signedValue == 0x03)
            emit viscaOipControlInquiryCmdBackLightModeReply(strIp, signedValue);
        else
            appLog(7, QStringLiteral("%1 ; response parse error: BACK_LIGHT").arg(where));
    }
}
