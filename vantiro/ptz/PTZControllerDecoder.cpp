/*
 * Cuts a serial VISCA byte stream into frames, turns each frame into controller commands and
 * builds the short replies to inquiries. The caller takes frames off its buffer until no FF is
 * left, parses each one, then bounds what remains. Parsing first updates the address state and
 * then picks a decoder by frame length; frames that match no pattern give no output. The selected
 * address links the two directions: it decides whether a power inquiry counts as pending, and it
 * goes into the first byte of every reply.
 */
#include "PTZControllerDecoder.h"

#include "PTZControllerCmd.h"

namespace {
using C = PTZControllerCmd;

// Ends every frame, so it cannot occur as a parameter inside one that takeFrame has cut.
constexpr uchar FrameEnd = 0xFF;

bool isStartByte(uchar byte)
{
    // The low four bits carry the address, so 81 is a start byte for address 1.
    return (byte & 0xF0) == 0x80;
}

// QByteArray holds plain char, which may be signed; without the cast a byte such as FF could
// compare as -1 and miss its constant. The index must lie inside the frame, which the length
// dispatch in parseViscaCommand ensures.
uchar at(const QByteArray &frame, int index)
{
    return uchar(frame.at(index));
}

// Parameters travel as decimal texts: speeds and colour values signed, nibbles
// and preset numbers unsigned.
QString signedText(uchar byte)
{
    // Reads the byte as two's complement: FE becomes "-2", 05 becomes "5".
    return QString::number(int(qint8(byte)));
}

QString unsignedText(uchar byte)
{
    return QString::number(int(byte));
}

// 8x 01 04 <group> <value> FF: the plain commands of one value byte.
struct ValueRow
{
    // Compared with frame byte 3, while value is compared with byte 4.
    uchar group;
    uchar value;
    int cmd;
};
// Searched after the zoom group and the focus bytes 2p and 3p, which carry a speed and are handled
// in decodeSixBytes. Two values may map to one command, as 00 and 04 do for WB_AUTO.
const ValueRow CameraValueRows[] = {
    {0x08, 0x00, C::FOCUS_STOP},
    {0x08, 0x02, C::FOCUS_FAR},
    {0x08, 0x03, C::FOCUS_NEAR},
    {0x35, 0x00, C::WB_AUTO},
    {0x35, 0x04, C::WB_AUTO},
    {0x35, 0x05, C::WB_MANUAL},
    {0x35, 0x03, C::WB_ONE_PUSH_MODE},
    {0x39, 0x00, C::AE_FULL_AUTO},
    {0x39, 0x03, C::AE_MANUAL},
    {0x39, 0x0A, C::AE_SHUTTER_PRIORITY},
    {0x39, 0x0B, C::AE_IRIS_PRIORITY},
    {0x39, 0x0D, C::AE_BRIGHT},
    {0x03, 0x02, C::R_GAIN_UP},
    {0x03, 0x03, C::R_GAIN_DOWN},
    {0x04, 0x02, C::B_GAIN_UP},
    {0x04, 0x03, C::B_GAIN_DOWN},
    {0x0A, 0x02, C::SHUTTER_UP},
    {0x0A, 0x03, C::SHUTTER_DOWN},
    {0x0B, 0x02, C::IRIS_UP},
    {0x0B, 0x03, C::IRIS_DOWN},
    {0x0D, 0x02, C::BRIGHT_UP},
    {0x0D, 0x03, C::BRIGHT_DOWN},
    {0x0E, 0x02, C::EXPOSURE_COMP_UP},
    {0x0E, 0x03, C::EXPOSURE_COMP_DOWN},
    {0x33, 0x02, C::BACKLIGHT_ON},
    {0x33, 0x03, C::BACKLIGHT_OFF},
    {0x38, 0x02, C::FOCUS_MODE_AUTO},
    {0x38, 0x03, C::FOCUS_MODE_MANUAL},
    {0x3D, 0x02, C::WDR_ON},
    {0x3D, 0x03, C::WDR_OFF},
    {0x10, 0x05, C::WB_ONE_PUSH_TRIGGER},
    {0x18, 0x01, C::FOCUS_ONE_PUSH},
};

// 8x 01 06 01 VV WW <x> <y> FF.
struct DriveRow
{
    // Frame byte 6, the horizontal direction: 01 left, 02 right, 03 none.
    uchar x;
    // Frame byte 7, the vertical direction: 01 up, 02 down, 03 none.
    uchar y;
    int cmd;
};
const DriveRow DriveRows[] = {
    {0x03, 0x01, C::PAN_TILT_DRIVE_UP},       {0x03, 0x02, C::PAN_TILT_DRIVE_DOWN},
    {0x01, 0x03, C::PAN_TILT_DRIVE_LEFT},     {0x02, 0x03, C::PAN_TILT_DRIVE_RIGHT},
    {0x01, 0x01, C::PAN_TILT_DRIVE_UPLEFT},   {0x02, 0x01, C::PAN_TILT_DRIVE_UPRIGHT},
    {0x01, 0x02, C::PAN_TILT_DRIVE_DOWNLEFT}, {0x02, 0x02, C::PAN_TILT_DRIVE_DOWNRIGHT},
    {0x03, 0x03, C::PAN_TILT_DRIVE_STOP},
};

// The completion value written back for each reply id.
struct ReplyRow
{
    int cmd;
    uchar value;
};
// Ids not listed here, such as 0 and NO_REPLY, write nothing. The focus, white balance and
// exposure values are ones that CameraValueRows accepts for the same modes.
const ReplyRow ReplyRows[] = {
    {C::FOCUS_MODE_AUTO, 0x02},     {C::FOCUS_MODE_MANUAL, 0x03},   {C::WB_AUTO, 0x00},
    {C::WB_MANUAL, 0x05},           {C::AE_FULL_AUTO, 0x00},        {C::AE_MANUAL, 0x03},
    {C::AE_SHUTTER_PRIORITY, 0x0A}, {C::AE_IRIS_PRIORITY, 0x0B},    {C::AE_BRIGHT, 0x0D},
    {C::POWER_ON_REPLY, 0x02},      {C::POWER_STANDBY_REPLY, 0x03},
};

void command(PTZControllerDecoder::Outputs &out, int cmd)
{
    // With isList false the handler emits the plain signal; list() below leads to the signal with
    // parameters, even when the list is empty.
    out.append({cmd, false, {}});
}

void list(PTZControllerDecoder::Outputs &out, int cmd, const QStringList &params)
{
    out.append({cmd, true, params});
}
} // namespace

QByteArray PTZControllerDecoder::takeFrame(QByteArray &buffer)
{
    // Stays -1 until a start byte is seen, which tells an FF after mere noise from the end of a
    // frame.
    int start = -1;
    for (int i = 0; i < buffer.size(); ++i) {
        const uchar byte = uchar(buffer.at(i));
        if (byte == FrameEnd) {
            QByteArray frame;
            if (start >= 0)
                frame = buffer.mid(start, i - start + 1);
            // Removed even when no frame was found, so a caller looping while an FF remains always
            // makes progress.
            buffer.remove(0, i + 1);
            return frame;
        }
        // A later start byte replaces an earlier one, which drops a truncated frame: 81 01 81 09
        // 04 38 FF yields 81 09 04 38 FF.
        if (isStartByte(byte))
            start = i;
    }
    return QByteArray();
}

void PTZControllerDecoder::boundBuffer(QByteArray &buffer)
{
    if (buffer.size() <= MaxBufferedBytes)
        return;
    // Searches from the back, as only the latest start byte can begin the frame still arriving.
    // With 70 bytes and that byte at index 60, the last 10 are kept; at index 3 the remaining 67
    // are over the limit and all go.
    int start = -1;
    for (int i = buffer.size() - 1; i >= 0; --i) {
        if (isStartByte(uchar(buffer.at(i)))) {
            start = i;
            break;
        }
    }
    if (start < 0 || buffer.size() - start > MaxBufferedBytes)
        buffer.clear();
    else
        buffer.remove(0, start);
}

// Selects an address once it has kept coming without interruption. After a change of address the
// count is 0, the next three frames raise it to 3, and the fifth frame in a row selects it. A
// single frame from another address restarts the count but leaves the selection alone.
void PTZControllerDecoder::trackAddress(quint8 address)
{
    current = address;
    if (current == last) {
        if (repeat < RepeatThreshold)
            ++repeat;
        else
            selected = current;
    } else {
        repeat = 0;
    }
    last = current;
}

PTZControllerDecoder::Outputs PTZControllerDecoder::parseViscaCommand(const QByteArray &frame)
{
    Outputs out;
    if (frame.isEmpty())
        return out;
    // Must come before decoding, since the power inquiry and the address selection in the decoders
    // below read the current address.
    trackAddress(quint8(at(frame, 0) & 0x0F));
    // The length includes the start byte and the FF, and each decoder relies on it for the indexes
    // it reads.
    switch (frame.size()) {
    case 5:
        decodeFiveBytes(frame, out);
        break;
    case 6:
        decodeSixBytes(frame, out);
        break;
    case 7:
        decodeSevenBytes(frame, out);
        break;
    case 9:
        decodeNineBytes(frame, out);
        break;
    default:
        break;
    }
    return out;
}

void PTZControllerDecoder::decodeFiveBytes(const QByteArray &frame, Outputs &out)
{
    const uchar b1 = at(frame, 1), b2 = at(frame, 2), b3 = at(frame, 3);
    if (b1 == 0x09) {
        if (b2 != 0x04)
            return;
        switch (b3) {
        case 0x35:
            command(out, C::Query_WHITE_BALANCE_MODE);
            break;
        case 0x38:
            command(out, C::Query_FOCUS_MODE);
            break;
        case 0x39:
            command(out, C::Query_EXPOSURE_MODE);
            break;
        case 0x00:
            // Only an inquiry to the camera the controller works with is answered.
            if (current == selected)
                powerInquiryPending.store(true);
            // Reported for any address; only the pending flag depends on the selection.
            command(out, C::Query_POWER_MODE);
            break;
        default:
            break;
        }
        return;
    }
    if (b1 == 0x01 && b2 == 0x06 && (b3 == 0x04 || b3 == 0x05))
        command(out, C::PAN_TILT_DRIVE_HOME);
}

void PTZControllerDecoder::decodeSixBytes(const QByteArray &frame, Outputs &out)
{
    const uchar b1 = at(frame, 1), b2 = at(frame, 2), b3 = at(frame, 3), b4 = at(frame, 4);
    if (b1 == 0x01 && b2 == 0x04 && b3 == 0x07) {
        const QStringList nibble{unsignedText(b4 & 0x0F)};
        if (b4 == 0x00) {
            command(out, C::ZOOM_STOP);
            // Zoom stop goes out in both forms, so listeners to either signal see it.
            list(out, C::ZOOM_STOP, {});
        } else if (b4 == 0x02) {
            command(out, C::ZOOM_TELE);
        } else if (b4 == 0x03) {
            command(out, C::ZOOM_WIDE);
        } else if ((b4 & 0xF0) == 0x20) {
            // The low nibble is the speed: 25 gives ZOOM_TELE with "5". The plain 02 and 03 above
            // carry none.
            list(out, C::ZOOM_TELE, nibble);
        } else if ((b4 & 0xF0) == 0x30) {
            list(out, C::ZOOM_WIDE, nibble);
        }
        return;
    }
    if (b1 == 0x01 && b2 == 0x04) {
        // Focus with a speed has no table row, so it is tested before the search.
        if (b3 == 0x08 && (b4 & 0xF0) == 0x20) {
            list(out, C::FOCUS_FAR, {unsignedText(b4 & 0x0F)});
            return;
        }
        if (b3 == 0x08 && (b4 & 0xF0) == 0x30) {
            list(out, C::FOCUS_NEAR, {unsignedText(b4 & 0x0F)});
            return;
        }
        for (const ValueRow &row : CameraValueRows) {
            if (row.group == b3 && row.value == b4) {
                command(out, row.cmd);
                return;
            }
        }
        return;
    }
    if (b1 == 0x09 && b2 == 0x7E && b3 == 0x7E && b4 == 0x01)
        selected = current;
}

void PTZControllerDecoder::decodeSevenBytes(const QByteArray &frame, Outputs &out)
{
    const uchar b1 = at(frame, 1), b2 = at(frame, 2), b3 = at(frame, 3), b4 = at(frame, 4), b5 = at(frame, 5);
    if (b1 != 0x01 || b2 != 0x04)
        return;
    if (b3 == 0x3F) {
        static const int presetCmds[] = {C::PRESET_RESET, C::PRESET_SET, C::PRESET_RECALL};
        // The check keeps b4 inside the three-entry array, which is ordered by that byte: 00
        // reset, 01 set, 02 recall.
        if (b4 <= 0x02)
            list(out, presetCmds[b4], {unsignedText(b5)});
        return;
    }
    if (b3 == 0x7D && b5 == 0x00) {
        if (b4 == 0x02)
            command(out, C::TRACKING_ON);
        else if (b4 == 0x03)
            command(out, C::TRACKING_OFF);
    }
}

void PTZControllerDecoder::decodeNineBytes(const QByteArray &frame, Outputs &out)
{
    const uchar b1 = at(frame, 1), b2 = at(frame, 2), b3 = at(frame, 3);
    if (b1 == 0x01 && b2 == 0x06 && b3 == 0x01) {
        const uchar x = at(frame, 6), y = at(frame, 7);
        for (const DriveRow &row : DriveRows) {
            if (row.x == x && row.y == y) {
                // Bytes 4 and 5 are the two speeds, passed in frame order; a stop carries them
                // too.
                list(out, row.cmd, {signedText(at(frame, 4)), signedText(at(frame, 5))});
                return;
            }
        }
        return;
    }
    if (b1 == 0x01 && b2 == 0x04 && at(frame, 4) == 0x00 && at(frame, 5) == 0x00 && at(frame, 6) == 0x00) {
        if (b3 == 0x49)
            list(out, C::COLOR_GAIN, {signedText(at(frame, 7))});
        else if (b3 == 0x4F)
            list(out, C::COLOR_HUE, {signedText(at(frame, 7))});
    }
}

int PTZControllerDecoder::replyValue(int id)
{
    for (const ReplyRow &row : ReplyRows) {
        if (row.cmd == id)
            return row.value;
    }
    // Not 0, because 0 is a real value, written for WB_AUTO and AE_FULL_AUTO.
    return -1;
}

QByteArray PTZControllerDecoder::buildReply(int id)
{
    const int value = replyValue(id);
    if (value < 0)
        return QByteArray();
    // Comes after the check above, so an id that writes nothing leaves the inquiry pending.
    if (id == C::POWER_ON_REPLY || id == C::POWER_STANDBY_REPLY)
        powerInquiryPending.store(false);
    QByteArray reply(4, '\0');
    // Address 1 gives 90, so a reply of FOCUS_MODE_AUTO is 90 50 02 FF.
    reply[0] = char(((selected + 8) << 4) & 0xFF);
    reply[1] = char(0x50);
    reply[2] = char(value);
    reply[3] = char(FrameEnd);
    return reply;
}

void PTZControllerDecoder::reset()
{
    current = last = selected = repeat = 0;
    powerInquiryPending.store(false);
}
