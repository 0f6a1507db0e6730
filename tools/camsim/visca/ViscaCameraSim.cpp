/*
 * Plays the camera's side of VISCA over UDP. readPending drains the socket, records and announces
 * each datagram, and handleDatagram checks its 8-byte header and message frame before passing the
 * message by payload type to answerCommand or answerInquiry. Those work on cameraState and return
 * bare messages, which sendAnswers wraps with the request's sequence number and returns to the
 * sender. Commands take effect at once, so no motion is simulated over time and the completion
 * goes out right behind its ACK. There is no locking: everything runs in the thread that owns the
 * object.
 */
#include "ViscaCameraSim.h"

#include <QTimer>
#include <QtEndian>

namespace {
// The low nibble of 41 and 51 is the VISCA socket number, fixed at 1 here even when commands
// overlap.
const QByteArray AckMessage = QByteArray::fromHex("9041ff");
const QByteArray CompletionMessage = QByteArray::fromHex("9051ff");
// Syntax error: the camera does not know the message.
const QByteArray SyntaxErrorMessage = QByteArray::fromHex("906002ff");

// Drive steps and direct positions received over VISCA are held to these limits; setState() does
// not apply them.
constexpr int ZoomMax = 0x7000;
constexpr int FocusMax = 0xF000;

// Bytes past the end read as 0, so callers can fetch fixed offsets before they know the message's
// length. The index must not be negative.
quint8 at(const QByteArray &message, int i)
{
    return i < message.size() ? quint8(message.at(i)) : 0;
}

// Joins four bytes that carry one hex digit each, high digit first: 01 02 03 04 gives 0x1234. The
// upper half of each byte is dropped.
quint16 nibbles(const QByteArray &m, int from)
{
    return quint16(((at(m, from) & 0x0F) << 12) | ((at(m, from + 1) & 0x0F) << 8) |
                   ((at(m, from + 2) & 0x0F) << 4) | (at(m, from + 3) & 0x0F));
}

// The reverse of nibbles(): 0x1234 becomes 90 50 01 02 03 04 FF. Splitting into digits keeps the
// value bytes clear of the FF terminator.
QByteArray nibbleAnswer(quint16 value)
{
    QByteArray answer = QByteArray::fromHex("9050");
    answer.append(char((value >> 12) & 0x0F));
    answer.append(char((value >> 8) & 0x0F));
    answer.append(char((value >> 4) & 0x0F));
    answer.append(char(value & 0x0F));
    answer.append(char(0xFF));
    return answer;
}

// Just the low byte of the value is sent, so a state value of 0x102 would go out as 02.
QByteArray byteAnswer(int value)
{
    QByteArray answer = QByteArray::fromHex("9050");
    answer.append(char(value));
    answer.append(char(0xFF));
    return answer;
}

// The sum is made in int, so a step below zero is clamped instead of wrapping: 0x200 with a step
// of -0x400 gives 0.
int clampStep(int value, int step, int low, int high)
{
    return qBound(low, value + step, high);
}

// 02 up, 03 down; anything else leaves the value.
bool upDown(quint8 code, int &value, int low, int high)
{
    if (code == 0x02)
        value = clampStep(value, 1, low, high);
    else if (code == 0x03)
        value = clampStep(value, -1, low, high);
    else
        return false;
    // A step against a limit also counts as understood: iris 0x11 with code 02 stays 0x11 and is
    // still acknowledged.
    return true;
}
} // namespace

ViscaCameraSim::ViscaCameraSim(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent), cameraAddress(address), cameraPort(port), socket(this)
{
    connect(&socket, &QUdpSocket::readyRead, this, &ViscaCameraSim::readPending);
}

ViscaCameraSim::~ViscaCameraSim() = default;

bool ViscaCameraSim::start()
{
    // A repeated start keeps the present binding and reports success.
    if (socket.state() == QAbstractSocket::BoundState)
        return true;
    // DontShareAddress makes the binding exclusive, so a second socket cannot join this address
    // and port and take part of the traffic.
    return socket.bind(cameraAddress, cameraPort, QAbstractSocket::DontShareAddress);
}

void ViscaCameraSim::stop()
{
    // State, records and fault settings outlive the close; a later start() goes on with them.
    socket.close();
}

bool ViscaCameraSim::isRunning() const
{
    return socket.state() == QAbstractSocket::BoundState;
}

QString ViscaCameraSim::errorString() const
{
    return socket.errorString();
}

// Adds no header and ignores the fault settings, so it sends at once even from a silent camera.
// Returns the bytes written, or -1 on failure.
qint64 ViscaCameraSim::sendRaw(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    return socket.writeDatagram(datagram, to, port);
}

// The length field counts the message without the header. An ACK to sequence 5 becomes 01 11 00 03
// 00 00 00 05 90 41 FF.
QByteArray ViscaCameraSim::packReply(quint32 seqNum, const QByteArray &message)
{
    QByteArray datagram(8, '\0');
    qToBigEndian<quint16>(0x0111, datagram.data());
    qToBigEndian<quint16>(quint16(message.size()), datagram.data() + 2);
    qToBigEndian<quint32>(seqNum, datagram.data() + 4);
    return datagram + message;
}

void ViscaCameraSim::readPending()
{
    // One readyRead can stand for several datagrams, and leaving one unread can hold back further
    // signals, so the queue is emptied here.
    while (socket.hasPendingDatagrams()) {
        const qint64 pending = socket.pendingDatagramSize();
        ViscaDatagramRecord record;
        // An empty datagram must be read too, or it would stay at the head of the queue. The
        // buffer gets at least one byte for that, and the truncate below brings it back to the
        // size received.
        record.bytes.resize(int(qMax<qint64>(pending, 1)));
        const qint64 size =
            socket.readDatagram(record.bytes.data(), record.bytes.size(), &record.source, &record.sourcePort);
        if (size < 0)
            break;
        record.bytes.truncate(int(size));
        // A source given as an IPv4-mapped IPv6 address is turned into plain IPv4, so that records
        // show it in dotted form.
        bool isV4 = false;
        const quint32 v4 = record.source.toIPv4Address(&isV4);
        if (isV4)
            record.source = QHostAddress(v4);
        // Recording comes before validation, so malformed datagrams appear in the records as well.
        // Directly connected listeners run before the command has changed the state.
        recordList.append(record);
        emit datagramReceived(record);
        handleDatagram(record);
    }
}

void ViscaCameraSim::handleDatagram(const ViscaDatagramRecord &record)
{
    const QByteArray &data = record.bytes;
    // A broken datagram gets no answer, as on the cameras.
    if (data.size() < 8)
        return;
    const auto *raw = reinterpret_cast<const uchar *>(data.constData());
    const quint16 type = qFromBigEndian<quint16>(raw);
    const quint16 length = qFromBigEndian<quint16>(raw + 2);
    const quint32 seqNum = qFromBigEndian<quint32>(raw + 4);
    // The size must match the header exactly. Three bytes are the least a message can have:
    // address, one content byte and terminator.
    if (data.size() != length + 8 || length < 3)
        return;
    const QByteArray message = data.mid(8);
    // 0x81 is a message from the controller to camera 1; other VISCA addresses get no answer.
    if (quint8(message.at(0)) != 0x81 || quint8(message.at(message.size() - 1)) != 0xFF)
        return;
    QList<QByteArray> answers;
    if (type == 0x0100)
        answers = answerCommand(message);
    else if (type == 0x0110)
        answers = answerInquiry(message);
    else
        return;
    // Tested after the message was carried out, so a silent camera still changes its state and
    // emits stateChanged().
    if (silent)
        return;
    sendAnswers(answers, seqNum, record.source, record.sourcePort);
}

void ViscaCameraSim::sendAnswers(const QList<QByteArray> &answers, quint32 seqNum, const QHostAddress &to,
                                 quint16 port)
{
    // The offset leaves the low 16 bits alone: request 5 is answered as 0x00010005, so a check of
    // the whole field is needed to notice it.
    const quint32 replySeq = wrongSequence ? seqNum + 0x10000 : seqNum;
    QList<QByteArray> datagrams;
    for (const QByteArray &answer : answers)
        datagrams.append(packReply(replySeq, answer));
    // The datagrams are complete by now and captured by value, so switching wrongSequence during a
    // delay does not alter replies already waiting.
    auto send = [this, datagrams, to, port] {
        for (const QByteArray &datagram : datagrams)
            socket.writeDatagram(datagram, to, port);
    };
    // ACK and completion leave together after the delay. With this as the timer's context, replies
    // still pending are dropped when the camera is destroyed.
    if (replyDelayMs > 0)
        QTimer::singleShot(replyDelayMs, this, send);
    else
        send();
}

// Length and leading bytes choose a branch, which checks the value byte before it touches the
// state. A refused command therefore changes nothing and earns one syntax error instead of the ACK
// and completion pair.
QList<QByteArray> ViscaCameraSim::answerCommand(const QByteArray &m)
{
    ViscaCameraState &s = cameraState;
    bool known = false;
    const quint8 b1 = at(m, 1);
    const quint8 b2 = at(m, 2);
    const quint8 b3 = at(m, 3);
    const quint8 b4 = at(m, 4);
    if (b1 == 0x01 && b2 == 0x04 && m.size() == 6) {
        known = true;
        switch (b3) {
        case 0x00: // power
            known = b4 == 0x02 || b4 == 0x03;
            if (known)
                s.power = b4;
            break;
        case 0x07: // zoom drive
            // A drive command is one jump, not a motion that runs until stop. Codes 2p and 3p
            // scale it by speed: 0x27 moves by 0x100 * 8 = 0x800. Stop (00) is accepted and
            // changes nothing.
            if (b4 == 0x02)
                s.zoomPosition = quint16(clampStep(s.zoomPosition, 0x400, 0, ZoomMax));
            else if (b4 == 0x03)
                s.zoomPosition = quint16(clampStep(s.zoomPosition, -0x400, 0, ZoomMax));
            else if ((b4 & 0xF0) == 0x20)
                s.zoomPosition = quint16(clampStep(s.zoomPosition, 0x100 * ((b4 & 0x0F) + 1), 0, ZoomMax));
            else if ((b4 & 0xF0) == 0x30)
                s.zoomPosition = quint16(clampStep(s.zoomPosition, -0x100 * ((b4 & 0x0F) + 1), 0, ZoomMax));
            else
                known = b4 == 0x00;
            break;
        case 0x08: // focus drive
            // Same steps as zoom, up to FocusMax. The focus mode is not consulted, so the drive
            // also works in auto focus.
            if (b4 == 0x02)
                s.focusPosition = quint16(clampStep(s.focusPosition, 0x400, 0, FocusMax));
            else if (b4 == 0x03)
                s.focusPosition = quint16(clampStep(s.focusPosition, -0x400, 0, FocusMax));
            else if ((b4 & 0xF0) == 0x20)
                s.focusPosition = quint16(clampStep(s.focusPosition, 0x100 * ((b4 & 0x0F) + 1), 0, FocusMax));
            else if ((b4 & 0xF0) == 0x30)
                s.focusPosition =
                    quint16(clampStep(s.focusPosition, -0x100 * ((b4 & 0x0F) + 1), 0, FocusMax));
            else
                known = b4 == 0x00;
            break;
        case 0x38: // focus mode
            known = b4 == 0x02 || b4 == 0x03;
            if (known)
                s.focusMode = b4;
            break;
        case 0x18: // one-push auto focus
            // The trigger moves neither focusPosition nor focusMode; the counter is its only
            // trace.
            known = b4 == 0x01;
            if (known)
                ++s.onePushFocusCount;
            break;
        case 0x3D:
            known = b4 == 0x02 || b4 == 0x03;
            if (known)
                s.wdr = b4;
            break;
        case 0x35:
            known = b4 <= 0x05;
            if (known)
                s.whiteBalance = b4;
            break;
        case 0x10: // one-push white balance trigger
            known = b4 == 0x05;
            if (known)
                ++s.onePushWhiteBalanceCount;
            break;
        case 0x03:
            // upDown() refuses codes other than 02 and 03, here and for the other relative
            // settings, so those get a syntax error.
            known = upDown(b4, s.redGain, 0, 0xFF);
            break;
        case 0x04:
            known = upDown(b4, s.blueGain, 0, 0xFF);
            break;
        case 0x39:
            known = b4 == 0x00 || b4 == 0x03 || b4 == 0x0A || b4 == 0x0B || b4 == 0x0D;
            if (known)
                s.exposure = b4;
            break;
        case 0x0B:
            known = upDown(b4, s.iris, 0, 0x11);
            break;
        case 0x0C:
            known = upDown(b4, s.gain, 0, 0x0F);
            break;
        case 0x0A:
            known = upDown(b4, s.shutter, 0, 0x15);
            break;
        case 0x0E:
            known = upDown(b4, s.exposureCompensation, 0, 0x0E);
            break;
        case 0x0D:
            known = upDown(b4, s.bright, 0, 0x1F);
            break;
        case 0x33:
            known = b4 == 0x02 || b4 == 0x03;
            if (known)
                s.backLight = b4;
            break;
        default:
            known = false;
            break;
        }
    } else if (b1 == 0x01 && b2 == 0x04 && b3 == 0x47 && m.size() == 9) {
        // A position beyond the range is clamped, not refused: 0F 0F 0F 0F ends at 0x7000 and is
        // acknowledged.
        s.zoomPosition = qMin<quint16>(nibbles(m, 4), ZoomMax);
        known = true;
    } else if (b1 == 0x01 && b2 == 0x04 && b3 == 0x48 && m.size() == 9) {
        s.focusPosition = qMin<quint16>(nibbles(m, 4), FocusMax);
        known = true;
    } else if (b1 == 0x01 && b2 == 0x04 && (b3 == 0x49 || b3 == 0x4F) && m.size() == 9) {
        // Bytes 4 and 5 do not count towards the level; 01 in byte 6 and 04 in byte 7 give 0x14.
        const int level = ((at(m, 6) & 0x0F) << 4) | at(m, 7);
        (b3 == 0x49 ? s.colourGain : s.hue) = level;
        known = true;
    } else if (b1 == 0x01 && b2 == 0x04 && b3 == 0x3F && m.size() == 7) {
        // Byte 4 holds the action (00 clear, 01 store, 02 recall) and byte 5 the preset number.
        // Storing again overwrites the earlier preset.
        const int preset = at(m, 5);
        known = true;
        if (b4 == 0x00) {
            s.presets.remove(preset);
        } else if (b4 == 0x01) {
            s.presets.insert(preset, ViscaCameraState::Preset{s.zoomPosition, s.focusPosition, s.panPosition,
                                                              s.tiltPosition});
        } else if (b4 == 0x02) {
            // Noted even when the preset was never stored; such a recall is acknowledged but moves
            // nothing.
            s.lastRecalledPreset = preset;
            if (s.presets.contains(preset)) {
                const ViscaCameraState::Preset p = s.presets.value(preset);
                s.zoomPosition = p.zoomPosition;
                s.focusPosition = p.focusPosition;
                s.panPosition = p.panPosition;
                s.tiltPosition = p.tiltPosition;
            }
        } else {
            known = false;
        }
    } else if (b1 == 0x01 && b2 == 0x06 && b3 == 0x01 && m.size() == 9) {
        const quint8 panDir = at(m, 6);
        const quint8 tiltDir = at(m, 7);
        // Rows follow the tilt code and columns the pan code, both less one: pan 1 with tilt 3 is
        // names[2][0], "left". The range check below keeps the indexes inside the table.
        static const char *const names[3][3] = {
            {"up-left", "up-right", "up"}, {"down-left", "down-right", "down"}, {"left", "right", "stop"}};
        known = panDir >= 1 && panDir <= 3 && tiltDir >= 1 && tiltDir <= 3;
        if (known) {
            s.panTiltDrive = QString::fromLatin1(names[tiltDir - 1][panDir - 1]);
            s.panSpeed = b4;
            s.tiltSpeed = at(m, 5);
            // The counters move by one whatever the speed, left and down being negative, and have
            // no end stops.
            s.panPosition += panDir == 1 ? -1 : panDir == 2 ? 1 : 0;
            s.tiltPosition += tiltDir == 1 ? 1 : tiltDir == 2 ? -1 : 0;
        }
    } else if (b1 == 0x01 && b2 == 0x06 && b3 == 0x04 && m.size() == 5) {
        s.panPosition = 0;
        s.tiltPosition = 0;
        s.panTiltDrive = QStringLiteral("home");
        known = true;
    }
    if (!known)
        return {SyntaxErrorMessage};
    // Emitted before the reply is sent, and also for accepted commands that changed nothing, such
    // as a zoom stop.
    emit stateChanged();
    return {AckMessage, CompletionMessage};
}

QList<QByteArray> ViscaCameraSim::answerInquiry(const QByteArray &m)
{
    const ViscaCameraState &s = cameraState;
    if (m.size() != 5 || at(m, 1) != 0x09 || at(m, 2) != 0x04)
        return {SyntaxErrorMessage};
    switch (at(m, 3)) {
    case 0x00:
        // The power code takes the place of the error code. With power 2 the bytes are 90 60 02
        // FF, the same as a syntax error; with 3 they are 90 60 03 FF.
        if (powerErrorForm)
            return {QByteArray::fromHex("9060") + char(s.power) + char(0xFF)};
        return {byteAnswer(s.power)};
    case 0x38:
        return {byteAnswer(s.focusMode)};
    case 0x48:
        return {nibbleAnswer(s.focusPosition)};
    case 0x47:
        return {nibbleAnswer(s.zoomPosition)};
    case 0x35:
        return {byteAnswer(s.whiteBalance)};
    case 0x39:
        return {byteAnswer(s.exposure)};
    case 0x33:
        return {byteAnswer(s.backLight)};
    case 0x3D:
        return {byteAnswer(s.wdr)};
    default:
        // Settings such as iris or hue can be changed by command but have no inquiry here.
        return {SyntaxErrorMessage};
    }
}
