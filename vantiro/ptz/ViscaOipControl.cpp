/*
 * Controls cameras with VISCA messages over UDP and turns their answers into signals. A builder
 * makes the message, and sendMessage numbers it in the registry, puts an eight-byte header before
 * it and sends it from the socket best placed to reach the camera. On the way back the receive
 * slot checks the header, the parser looks up the camera's last message by that number, and
 * decodeInquiryAnswer reads the value according to the question asked. Separate mutexes guard the
 * shared instance, the socket list and the registry. An interface change closes and rebinds all
 * sockets, while the registry and its numbers carry on.
 */
#include "ViscaOipControl.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "NetworkInterfaceMonitor.h"

#include <unistd.h>

#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {
// Guards the instance pointer and the holder count.
QMutex viscaSingletonMutex;
// Serialises sending against rebinding of the socket list.
QMutex viscaSocketMutex;
// Serialises numbering and lookups in the sequence registry.
QMutex viscaRegistryMutex;

// Null while viscaRefCount is 0; both are changed under viscaSingletonMutex.
ViscaOipControl *viscaInstance = nullptr;
int viscaRefCount = 0;

// The source address the kernel would pick for a datagram to `camera`: a UDP
// connect sends nothing, it only resolves the route.
QHostAddress kernelSourceAddressFor(const QHostAddress &camera)
{
    // Also true for an IPv4 address mapped into IPv6. Any other address gets the null result,
    // which sendSocketsFor takes as no preference.
    bool isV4 = false;
    const quint32 v4 = camera.toIPv4Address(&isV4);
    if (!isV4)
        return {};
    // SOCK_CLOEXEC keeps this short-lived descriptor from being inherited by a program started
    // meanwhile.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(ViscaOipControl::ViscaPort);
    peer.sin_addr.s_addr = htonl(v4);
    QHostAddress result;
    // After the connect the socket's own name holds the source address the route chose. With no
    // route the connect fails and the result stays null.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof(peer)) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0 &&
            local.sin_family == AF_INET && local.sin_addr.s_addr != htonl(INADDR_ANY))
            result = QHostAddress(ntohl(local.sin_addr.s_addr));
    }
    ::close(fd);
    return result;
}

// The prefix length of a local address as the system lists it, -1 when it is gone.
int prefixLengthOf(const QHostAddress &address)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            // The first interface that carries the address decides. A result of -1 makes
            // sendSocketsFor skip the subnet test for that socket.
            if (entry.ip() == address)
                return entry.prefixLength();
        }
    }
    return -1;
}

QString peerText(const QHostAddress &address)
{
    // A mapped IPv4 peer is written in plain dotted form, the form the registry keys have;
    // otherwise its replies would match no record.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

ViscaOipControl *ViscaOipControl::acquire()
{
    // Held through construction, so two first callers share one object. The constructor must not
    // come back to acquire or release, as the mutex is not recursive.
    QMutexLocker lock(&viscaSingletonMutex);
    if (!viscaInstance)
        viscaInstance = new ViscaOipControl();
    ++viscaRefCount;
    return viscaInstance;
}

void ViscaOipControl::release()
{
    // Deletion waits until the singleton mutex is free, because the destructor takes the socket
    // and registry mutexes.
    ViscaOipControl *toDelete = nullptr;
    {
        QMutexLocker lock(&viscaSingletonMutex);
        if (viscaRefCount <= 0)
            return;
        if (--viscaRefCount == 0) {
            toDelete = viscaInstance;
            viscaInstance = nullptr;
        }
    }
    delete toDelete;
}

ViscaOipControl::ViscaOipControl()
{
    interfaceMonitor = NetworkInterfaceMonitor::acquire();
    interfaceMonitor->getAddresses(localAddressList);
    {
        QMutexLocker lock(&viscaSocketMutex);
        bindSockets();
    }
    // No receiver can be connected during construction, so a bind failure found here has to be
    // asked for with isBindPortFailed or getBindStateList.
    updateBindPortFailed();
    // Counts the sockets whether bound or not, which equals the number of local addresses.
    lastViscaOipCtrlSocketSize = socketList.size();
    appLog(4, QStringLiteral("[%1] lastViscaOipCtrlSocketSize=[%2] ")
                  .arg(QStringLiteral("ViscaOipControl::ViscaOipControl"))
                  .arg(lastViscaOipCtrlSocketSize));
    connect(interfaceMonitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged, this,
            &ViscaOipControl::networkInterfaceChanged);
}

ViscaOipControl::~ViscaOipControl()
{
    // Cut first, so no interface change can rebind sockets while they are being torn down.
    disconnect(interfaceMonitor, nullptr, this, nullptr);
    NetworkInterfaceMonitor::release();
    interfaceMonitor = nullptr;
    {
        // Waits for a send in progress on another thread before the sockets go.
        QMutexLocker lock(&viscaSocketMutex);
        closeSockets();
    }
    QMutexLocker lock(&viscaRegistryMutex);
    viscaCmdList.clear();
}

bool ViscaOipControl::isBindPortFailed() const
{
    return bindPortFailed;
}

QList<ViscaBindState> ViscaOipControl::getBindStateList() const
{
    return bindStateList;
}

QString ViscaOipControl::normalizeCameraAddress(const QString &ip)
{
    // Decimal parts always: "010" is ten, never octal eight.
    const QString normalized = CoreUtil::normalizeIP(ip.trimmed());
    // Text that normalizeIP cannot handle is passed on unchanged; viscaOipCmdSend then refuses it
    // if QHostAddress cannot read it either.
    return normalized.isEmpty() ? ip : normalized;
}

// Called with the socket-list mutex held.
void ViscaOipControl::closeSockets()
{
    for (QUdpSocket *socket : qAsConst(socketList)) {
        // Disconnected before closing, so no slot of this object runs for a socket on its way out.
        // The deletion is immediate, which is why the receive slot holds its sockets through
        // QPointer.
        socket->disconnect();
        socket->close();
        delete socket;
    }
    socketList.clear();
    // Cleared together with socketList, since the same index in both means the same socket.
    socketPrefixList.clear();
}

void ViscaOipControl::clearBindStateList()
{
    bindStateList.clear();
    bindPortFailed = false;
}

// Called with the socket-list mutex held; binds one socket per local address.
void ViscaOipControl::bindSockets()
{
    const QString where = QStringLiteral("ViscaOipControl::bindSockets");
    // Resets the failure flag as well, so the result describes this round of binding and not an
    // earlier one.
    clearBindStateList();
    for (const QHostAddress &address : qAsConst(localAddressList)) {
        auto *socket = new QUdpSocket(this);
        // Bound exclusively: if another program holds the port on this address, the bind fails and
        // the failure is recorded, instead of two programs sharing the replies.
        const bool bound = socket->bind(address, ViscaPort, QAbstractSocket::DontShareAddress);
        bindStateList.append(ViscaBindState{address.toString(), bound});
        if (bound) {
            appLog(4, QStringLiteral("%1 bind udp success port:%2 at [%3]")
                          .arg(where)
                          .arg(ViscaPort)
                          .arg(address.toString()));
        } else {
            appLog(2, QStringLiteral("%1 FAIL: Bind visca oip control port:%2 at [%3]")
                          .arg(where)
                          .arg(ViscaPort)
                          .arg(address.toString()));
        }
        connect(socket, &QUdpSocket::readyRead, this, &ViscaOipControl::viscaOipCtrlRecvFunc);
        // A socket that failed to bind is kept too. sendSocketsFor relies on socketList,
        // socketPrefixList and localAddressList having the same order, so an entry must not be
        // skipped in just one of them.
        socketList.append(socket);
        socketPrefixList.append(prefixLengthOf(address));
    }
}

void ViscaOipControl::updateBindPortFailed()
{
    for (const ViscaBindState &state : qAsConst(bindStateList)) {
        // One failed address is enough: with three addresses of which one fails, the flag is true.
        // It is cleared only by clearBindStateList.
        if (!state.isBound)
            bindPortFailed = true;
    }
    if (bindPortFailed)
        emit replyViscaOipControlBindPortFailed();
}

void ViscaOipControl::reBindViscaSocket()
{
    {
        QMutexLocker lock(&viscaSocketMutex);
        // The old sockets must be gone before bindSockets runs, or the exclusive bind to an
        // unchanged address would collide with this object's own earlier socket.
        closeSockets();
        interfaceMonitor->getAddresses(localAddressList);
        bindSockets();
    }
    // Emitted outside the lock: a receiver may send at once.
    updateBindPortFailed();
}

void ViscaOipControl::networkInterfaceChanged()
{
    // Stays set while the failure signal is delivered, so a receiver that sends from its slot gets
    // that send logged as made during a change. The flag affects logging only and holds nothing
    // back.
    isInterFaceChanging = true;
    reBindViscaSocket();
    isInterFaceChanging = false;
    const int newSize = socketList.size();
    // The comparison serves the log alone; the rebind has already taken place.
    if (newSize != lastViscaOipCtrlSocketSize) {
        appLog(4, QStringLiteral("[%1] lastViscaOipCtrlSocketSize=[%2] changed! newSize =[%3]")
                      .arg(QStringLiteral("ViscaOipControl::networkInterfaceChanged"))
                      .arg(lastViscaOipCtrlSocketSize)
                      .arg(newSize));
    }
    lastViscaOipCtrlSocketSize = newSize;
}

quint32 ViscaOipControl::registerViscaCmd(const QString &ip, const QString &viscaCmd, uchar cmdType)
{
    // Keyed by the normalised address, so different spellings of one camera's address share one
    // record and one run of numbers.
    const QString key = normalizeCameraAddress(ip);
    QMutexLocker lock(&viscaRegistryMutex);
    // There is one record per camera and it holds the latest message only. Once a second message
    // is registered, a late reply to the first no longer matches.
    for (ViscaCmdRecord &record : viscaCmdList) {
        if (record.ip == key) {
            ++record.seqNum; // wraps at 32 bits
            record.viscaCmd = viscaCmd;
            record.cmdType = cmdType;
            return record.seqNum;
        }
    }
    // A camera's first message gets number 0, the next ones 1, 2 and so on.
    viscaCmdList.append(ViscaCmdRecord{key, viscaCmd, cmdType, 0});
    return 0;
}

int ViscaOipControl::packViscaOipPacket(const QString &typeHex, const QString &lengthHex,
                                        const QString &seqHex, const QString &messageHex, QByteArray &out)
{
    // An empty message is how the builders report an unknown command, and it is stopped here. On
    // -1 out is left as it was.
    if (typeHex.isEmpty() || lengthHex.isEmpty() || seqHex.isEmpty() || messageHex.isEmpty())
        return -1;
    // A focus mode inquiry numbered 5 becomes 01 10, 00 05, 00 00 00 05, 81 09 04 38 FF: type,
    // length, number and message, 13 bytes together.
    out = QByteArray::fromHex(typeHex.toLatin1()) + QByteArray::fromHex(lengthHex.toLatin1()) +
          QByteArray::fromHex(seqHex.toLatin1()) + QByteArray::fromHex(messageHex.toLatin1());
    return 0;
}

// Called with the socket-list mutex held. A packet sent from every socket
// reaches the camera once per socket (the kernel routes all of them out of the
// camera's interface), so relative commands would act several times: pick the
// socket on the camera's subnet, else the one the kernel would use, else all.
QList<QUdpSocket *> ViscaOipControl::sendSocketsFor(const QHostAddress &camera) const
{
    if (camera.protocol() == QAbstractSocket::IPv4Protocol) {
        for (int i = 0; i < socketList.size() && i < localAddressList.size(); ++i) {
            const int prefix = socketPrefixList.value(i, -1);
            // The first match wins, so a camera within reach of two local addresses on the same
            // subnet still receives a command once.
            if (prefix >= 0 && camera.isInSubnet(localAddressList.at(i), prefix))
                return {socketList.at(i)};
        }
        // Reached when the camera is on none of the local subnets, for example behind a router.
        const QHostAddress source = kernelSourceAddressFor(camera);
        if (!source.isNull()) {
            for (int i = 0; i < socketList.size() && i < localAddressList.size(); ++i) {
                if (localAddressList.at(i) == source)
                    return {socketList.at(i)};
            }
        }
    }
    // Used for addresses that are not IPv4 and when the route gives no source address that belongs
    // to one of the sockets.
    return socketList;
}

int ViscaOipControl::viscaOipCmdSend(const QString &ip, const QByteArray &datagram)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipCmdSend");
    const QString target = normalizeCameraAddress(ip);
    const QHostAddress address(target);
    // A null address would be sent to 0.0.0.0, which Linux delivers to this
    // host: refuse it instead of reporting a send.
    if (address.isNull()) {
        appLog(2, QStringLiteral("[%1] invalid camera address IP=[%2]").arg(where, ip));
        return -1;
    }
    // Held until the last write, so a rebind on another thread cannot delete the chosen sockets in
    // the middle of a send.
    QMutexLocker lock(&viscaSocketMutex);
    const QList<QUdpSocket *> sockets = sendSocketsFor(address);
    // Happens when there is no local address and hence no socket.
    if (sockets.isEmpty())
        return -1;
    qint64 result = -1;
    for (QUdpSocket *socket : sockets) {
        if (isInterFaceChanging) {
            appLog(2, QStringLiteral("[%1](Bind visca oip test) isInterFaceChanging, IP=[%2] buf=[%3]")
                          .arg(where, target, QString::fromLatin1(datagram.toHex())));
        }
        // Only logged: the write is still tried, and its result tells the caller how it went.
        if (socket->state() != QAbstractSocket::BoundState) {
            appLog(2,
                   QStringLiteral("[%1](Bind visca oip test) , IP=[%2] buf=[%3] state=[%4] errorString=[%5]")
                       .arg(where, target, QString::fromLatin1(datagram.toHex()))
                       .arg(int(socket->state()))
                       .arg(socket->errorString()));
        }
        // If the packet goes out of several sockets, the caller gets the result of the last write.
        result = socket->writeDatagram(datagram, address, ViscaPort);
    }
    return int(result);
}

void ViscaOipControl::viscaOipCtrlRecvFunc()
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipCtrlRecvFunc");
    // A read notice is answered from its own socket only: emptying another
    // socket here would leave that one a notice for an empty queue, after
    // which Qt stops telling about it. Called directly, it reads them all.
    // A slot of a reply signal may run the event loop, and a rebind there
    // deletes the sockets: hold them weakly.
    QList<QPointer<QUdpSocket>> sockets;
    if (auto *origin = qobject_cast<QUdpSocket *>(sender())) {
        sockets.append(origin);
    } else {
        for (QUdpSocket *socket : qAsConst(socketList))
            sockets.append(socket);
    }
    for (const QPointer<QUdpSocket> &socket : qAsConst(sockets)) {
        // Checked again on every round, because handling the previous datagram may have run a
        // rebind that deleted this socket.
        while (socket && socket->hasPendingDatagrams()) {
            const qint64 pending = socket->pendingDatagramSize();
            // One byte at least, so that an empty datagram is also taken off the queue; it then
            // falls out at the length check below.
            QByteArray datagram(int(qMax<qint64>(pending, 1)), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            const qint64 size = socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
            // Leaves this socket after a failed read, so the loop cannot spin on one datagram.
            if (size < 0)
                break;
            datagram.truncate(int(size));
            appLog(7, QStringLiteral("%1 ; from %2:%3 ; data: %4")
                          .arg(where, sender.toString())
                          .arg(senderPort)
                          .arg(QString::fromLatin1(datagram.toHex(' '))));
            // The header alone takes eight bytes, so anything up to that size carries no message.
            // This also makes the fixed header offsets below readable.
            if (size <= 8)
                continue;
            const auto *raw = reinterpret_cast<const uchar *>(datagram.constData());
            ReplyHeader header;
            // Header fields are in network byte order: type in bytes 0 and 1, payload length in 2
            // and 3, sequence number in 4 to 7.
            header.payloadType = qFromBigEndian<quint16>(raw);
            header.payloadLength = qFromBigEndian<quint16>(raw + 2);
            header.seqNum = qFromBigEndian<quint32>(raw + 4);
            appLog(7, QStringLiteral("%1 ; payloadType: %2 ; payloadLength: %3 ; seqNum: %4")
                          .arg(where)
                          .arg(header.payloadType, 4, 16, QLatin1Char('0'))
                          .arg(header.payloadLength)
                          .arg(header.seqNum));
            // The announced length must fit the datagram exactly: a three-byte acknowledgement
            // such as 90 41 FF has to arrive as 11 bytes. Later copies and indexes rely on this.
            if (size != qint64(header.payloadLength) + 8) {
                appLog(2, QStringLiteral("%1 ; udp data not complete").arg(where));
                continue;
            }
            // Checked before any copy: the reply buffer holds one VISCA message.
            if (header.payloadLength < MinReplyPayload || header.payloadLength > MaxReplyPayload) {
                appLog(3, QStringLiteral("%1 ; reply payload length %2 out of range, dropped")
                              .arg(where)
                              .arg(header.payloadLength));
                continue;
            }
            uchar reply[MaxReplyPayload];
            // The decoder reads fixed positions up to byte 5 whatever the length, so the rest of a
            // short message must read as 0 and not as stack leftovers.
            std::memset(reply, 0, sizeof(reply));
            std::memcpy(reply, raw + 8, header.payloadLength);
            // 0x0111 marks a VISCA reply. Other payload types have been logged above and go no
            // further.
            if (header.payloadType == 0x0111)
                viscaOipCmdReplyParser(peerText(sender), reply, header);
        }
    }
}

bool ViscaOipControl::lookupPrevCmd(const QString &ip, quint32 seqNum, quint8 &cmdType,
                                    QString &viscaCmd) const
{
    const QString key = normalizeCameraAddress(ip);
    QMutexLocker lock(&viscaRegistryMutex);
    for (const ViscaCmdRecord &record : viscaCmdList) {
        if (record.ip == key) {
            // Only the number of the camera's latest message counts. On a false result cmdType and
            // viscaCmd are not written, so the caller's starting values stand.
            if (record.seqNum != seqNum)
                return false;
            cmdType = record.cmdType;
            viscaCmd = record.viscaCmd;
            return true;
        }
    }
    return false;
}

void ViscaOipControl::viscaOipCmdReplyParser(const QString &strIp, const uchar *reply,
                                             const ReplyHeader &header)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipCmdReplyParser");
    // A reply opens with 0x90 and closes with 0xFF. The receive slot has checked the length, so
    // the index of the last byte stays inside the buffer.
    if (reply[0] != 0x90 || reply[header.payloadLength - 1] != 0xFF)
        return;
    quint8 prevCmdType = 0;
    QString prevViscaCmd;
    // The result is not needed: without a match the type stays 0 and the text empty, so neither
    // branch below decodes anything.
    lookupPrevCmd(strIp, header.seqNum, prevCmdType, prevViscaCmd);
    // The high nibble tells the kind of reply. The low one, a socket number in acknowledgements
    // and completions, is masked off, so 0x41 and 0x42 both read as 0x40.
    const int responseType = reply[1] & 0xF0;
    appLog(7, QStringLiteral("%1 ; prevCmdType: %2 ; prevViscaCmd: %3 ; reponseType: %4")
                  .arg(where)
                  .arg(prevCmdType)
                  .arg(prevViscaCmd)
                  .arg(responseType, 2, 16, QLatin1Char('0')));
    switch (responseType) {
    case 0x40:
        appLog(7, QStringLiteral("%1 ; VISCA_RESPONSE_ACK").arg(where));
        break;
    case 0x50:
        appLog(7, QStringLiteral("%1 ; VISCA_RESPONSE_COMPLETED reponseType: %2")
                      .arg(where)
                      .arg(responseType, 2, 16, QLatin1Char('0')));
        // Completions of plain commands carry no value, so only answers to inquiries are decoded.
        if (prevCmdType == 9)
            decodeInquiryAnswer(strIp, prevViscaCmd, reply);
        break;
    case 0x60:
        // Two camera platforms answer the power inquiry in the error form.
        if (prevCmdType == 9 && prevViscaCmd == QLatin1String("81090400ff")) {
            appLog(7, QStringLiteral("%1 ; power inquiry answered as error reply").arg(where));
            // Read like a normal answer, with the power state taken from byte 2. Error replies to
            // other messages are ignored.
            decodeInquiryAnswer(strIp, prevViscaCmd, reply);
        }
        break;
    default:
        break;
    }
}

// The command and inquiry builders of ViscaOipControl and the decoding of
// inquiry answers.

namespace {
// These values are stored in the registry as cmdType; sendMessage also picks the header type by
// them.
constexpr uchar CmdKindCommand = 1;
constexpr uchar CmdKindInquiry = 9;

// Compared as whole texts with what sendMessage registered, so they must match the builders' bytes
// in lowercase hex. An inquiry changed in its builder but not here would be sent and answered, yet
// never decoded.
const QLatin1String InquiryFocusMode("81090438ff");
const QLatin1String InquiryFocusPosition("81090448ff");
const QLatin1String InquiryZoomPosition("81090447ff");
const QLatin1String InquiryPower("81090400ff");
const QLatin1String InquiryWhiteBalance("81090435ff");
const QLatin1String InquiryExposure("81090439ff");
const QLatin1String InquiryBackLight("81090433ff");

QByteArray bytes(std::initializer_list<uchar> list)
{
    QByteArray result;
    result.reserve(int(list.size()));
    for (uchar b : list)
        result.append(char(b));
    return result;
}

// An on (0) / off (1) switch of camera item `item`, logged as the caller; empty
// for any other cmd, which is logged as an error.
QByteArray switchCommand(const QString &where, const QString &ip, int cmd, uchar item)
{
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    // With item 0x3D, cmd 0 gives 81 01 04 3D 02 FF and cmd 1 gives 81 01 04 3D 03 FF.
    if (cmd == 0 || cmd == 1)
        return bytes({0x81, 0x01, 0x04, item, uchar(cmd == 0 ? 0x02 : 0x03), 0xFF});
    appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return QByteArray();
}

// 81 b1 b2 b3 0p 0q 0r 0s FF: a 16-bit value spread over four low nibbles.
QByteArray nibbleMessage(uchar b1, uchar b2, uchar b3, ushort value)
{
    // With 01 04 47 and the value 0x1234 the result is 81 01 04 47 01 02 03 04 FF. Splitting into
    // nibbles keeps the data bytes below 0x10, so none can look like the closing 0xFF.
    return bytes({0x81, b1, b2, b3, uchar((value >> 12) & 0x0F), uchar((value >> 8) & 0x0F),
                  uchar((value >> 4) & 0x0F), uchar(value & 0x0F), 0xFF});
}

ushort nibbleValue(const uchar *reply)
{
    // The reverse of nibbleMessage, for answers whose data begins at byte 2: 90 50 01 02 03 04 FF
    // reads as 0x1234.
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

QByteArray driveMessage(const DriveRow &row, uchar speed)
{
    // A row value of 0x20 with speed 5 becomes 0x25. The speed must already be 0 to 7, or it would
    // spill out of the range VISCA gives it; the zoom and focus builders see to that.
    return bytes({0x81, 0x01, 0x04, row.b3, uchar(row.withSpeed ? (row.b4 | speed) : row.b4), 0xFF});
}

QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}
} // namespace

// The return value tells only whether a packet could be made: 0 also when the network send failed.
// Callers that need the outcome of the send pass sendResult, which receives the byte count or -1.
int ViscaOipControl::sendMessage(const QString &ip, const QByteArray &message, uchar cmdType, int *sendResult)
{
    // One hex text serves twice: it is remembered in the registry for matching the reply and
    // packed as the payload.
    const QString messageHex = QString::fromLatin1(message.toHex());
    const QString typeHex = QString::asprintf("%04x", cmdType == CmdKindInquiry ? 0x0110 : 0x0100);
    // Counts the message bytes without the header.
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
    // The command tables hand over 0xFF for an unknown cmd. It ends a VISCA message and so cannot
    // be a data byte here. Returning before sendMessage leaves the camera's sequence number
    // unused.
    if (b4 == 0xFF) {
        appLog(2, QStringLiteral("%1 ; CMD error ; IP: %2 ; subcmd: %3")
                      .arg(QStringLiteral("ViscaOipControl::writeSixDigitalVISCA"), ip, hex2(b3)));
        return -1;
    }
    int sent = -1;
    sendMessage(ip, bytes({0x81, b1, b2, b3, b4, 0xFF}), CmdKindCommand, &sent);
    // The byte count of the whole datagram, 14 for the six message bytes behind the eight of the
    // header, or -1.
    return sent;
}

int ViscaOipControl::writeNineDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3,
                                           const QList<uchar> &data)
{
    // An unknown color command arrives here with an empty list and ends without using a number.
    // Entries beyond the fourth are not sent.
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
    // The inquiry builders pass b3 as 0 for an unknown cmd. The power inquiry has 0x00 in that
    // place as a real value, so it cannot go through here and is built in its own method.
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
    // A speed outside 1 to 24 is replaced by 3 and not clamped: 30 becomes 3, not 24.
    const uchar vv = uchar(panSpeed >= 1 && panSpeed <= 24 ? panSpeed : 3);
    const uchar ww = uchar(tiltSpeed >= 1 && tiltSpeed <= 24 ? tiltSpeed : 3);
    // The first byte of a pair is pan (1 left, 2 right, 3 none), the second tilt (1 up, 2 down, 3
    // none). So cmd 0 to 3 are up, down, left and right, 4 to 7 the diagonals up-left, up-right,
    // down-left and down-right, and 8 is stop.
    static const uchar directions[9][2] = {{0x03, 0x01}, {0x03, 0x02}, {0x01, 0x03},
                                           {0x02, 0x03}, {0x01, 0x01}, {0x02, 0x01},
                                           {0x01, 0x02}, {0x02, 0x02}, {0x03, 0x03}};
    QByteArray message;
    // Command 9 sends the home position and ignores the speeds. Any other number leaves the
    // message empty, for which sendMessage returns -1.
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
    // Only the two variable-speed drives use the speed, so for other commands an odd value is
    // neither reported nor replaced.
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
    constexpr int rows = int(sizeof(table) / sizeof(table[0]));
    QByteArray message;
    if (cmd >= 0 && cmd < rows) {
        // Command 2 at speed 5 gives 81 01 04 07 25 FF; command 0 gives 81 01 04 07 02 FF whatever
        // the speed.
        message = driveMessage(table[cmd], p);
    } else if (cmd == 5) {
        // A position above 0x7000 leaves the message empty, so nothing is sent and the caller gets
        // -1.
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
    // As with zoom, 8 and above becomes 3 and is not cut to the highest speed 7.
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
    constexpr int rows = int(sizeof(table) / sizeof(table[0]));
    // Kept outside the table because its number, 8, comes after the direct position 7, while the
    // table is indexed by cmd without gaps.
    static const DriveRow onePush = {0x18, 0x01, false};
    QByteArray message;
    if (cmd >= 0 && cmd < rows) {
        // Command 3 at speed 4 gives 81 01 04 08 34 FF. Commands 0 and 1 address item 0x38, the
        // focus mode, and the rest of the table 0x08, the focus drive.
        message = driveMessage(table[cmd], p);
    } else if (cmd == 7) {
        // The upper limit differs from that of zoom: 0xF000 is still sent, while 0xF001 is logged
        // and ends in -1.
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
    if (cmd >= 0 && cmd <= 2) {
        // cmd goes into the message as it is: 0 clears, 1 stores and 2 recalls the preset.
        // Recalling preset 5 gives 81 01 04 3F 02 05 FF.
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
    // Item 0x00 is power: cmd 0 switches on with 02, cmd 1 off with 03. For any other cmd the
    // empty message makes sendMessage return -1.
    return sendMessage(
        ip, switchCommand(QStringLiteral("ViscaOipControl::viscaOipControlCmdPowerSend"), ip, cmd, 0x00),
        CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdWDRSend(const QString &ip, int cmd)
{
    // Works like the power switch, but on item 0x3D. As there, a result of 0 means the packet was
    // made, not that it left.
    return sendMessage(
        ip, switchCommand(QStringLiteral("ViscaOipControl::viscaOipControlCmdWDRSend"), ip, cmd, 0x3D),
        CmdKindCommand);
}

int ViscaOipControl::viscaOipControlCmdWBSend(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlCmdWBSend");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    // Rows 0 to 2 set the mode through item 0x35: automatic, manual and one-push. Row 3 triggers
    // one-push, 4 and 5 step the red gain up and down, and 6 and 7 the blue gain.
    static const uchar table[8][2] = {{0x35, 0x00}, {0x35, 0x05}, {0x35, 0x03}, {0x10, 0x05},
                                      {0x03, 0x02}, {0x03, 0x03}, {0x04, 0x02}, {0x04, 0x03}};
    uchar b3 = 0x35;
    // Stays 0xFF for an unknown cmd, which writeSixDigitalVISCA refuses.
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
    // Rows 0 to 4 set the exposure mode with the same values decodeInquiryAnswer accepts. Rows 5
    // to 14 are pairs that step one item up (02) or down (03), and 15 and 16 switch back light
    // compensation on and off.
    static const uchar table[17][2] = {{0x39, 0x00}, {0x39, 0x03}, {0x39, 0x0A}, {0x39, 0x0B}, {0x39, 0x0D},
                                       {0x0B, 0x02}, {0x0B, 0x03}, {0x0C, 0x02}, {0x0C, 0x03}, {0x0A, 0x02},
                                       {0x0A, 0x03}, {0x0E, 0x02}, {0x0E, 0x03}, {0x0D, 0x02}, {0x0D, 0x03},
                                       {0x33, 0x02}, {0x33, 0x03}};
    uchar b3 = 0x39;
    uchar b4 = 0xFF;
    // The limit must follow the number of rows. Command 7, for example, picks 0C 02 and sends 81
    // 01 04 0C 02 FF.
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
    QList<uchar> data;
    uchar b3 = 0x49;
    if (cmd == 0 || cmd == 1) {
        b3 = cmd == 0 ? 0x49 : 0x4F;
        // The level travels whole in the last of the four data bytes: cmd 0 with level 8 gives 81
        // 01 04 49 00 00 00 08 FF.
        data = {0x00, 0x00, 0x00, level};
    } else {
        appLog(2, QStringLiteral("%1 ; CMD Color error: %2").arg(where).arg(cmd));
    }
    // With an unknown cmd the data list is still empty, and the length check there turns the call
    // into -1.
    return writeNineDigitalVISCA(ip, 0x01, 0x04, b3, data);
}

int ViscaOipControl::viscaOipControlInquiryCmdFocus(const QString &ip, int cmd)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdFocus");
    appLog(4, QStringLiteral("%1 ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    QByteArray message;
    // Command 0 asks for the focus mode and 1 for the position. The bytes must stay equal to
    // InquiryFocusMode and InquiryFocusPosition, by which the answer is recognised.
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
    // Returns 0 once the inquiry is packed; the position itself arrives later through the zoom
    // position signal.
    return sendMessage(ip, message, CmdKindInquiry);
}

int ViscaOipControl::viscaOipControlInquiryCmdPowerStatus(const QString &ip, bool quiet)
{
    const QString where = QStringLiteral("ViscaOipControl::viscaOipControlInquiryCmdPowerStatus");
    // The periodic online checks ask quietly.
    appLog(quiet ? 7 : 4, QStringLiteral("%1 ; IP: %2").arg(where, ip));
    int sent = -1;
    // Unlike the focus and zoom inquiries, this one reports the send itself: 13 for a sent
    // datagram, -1 if packing or sending failed.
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
    // 0 stands for an unknown cmd and makes writeFiveDigitalVISCA return -1 without sending.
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
    // Command 0 asks for the exposure mode and 1 for back light compensation; a value left at 0 is
    // refused by writeFiveDigitalVISCA.
    uchar b3 = 0;
    if (cmd == 0)
        b3 = 0x39;
    else if (cmd == 1)
        b3 = 0x33;
    else
        appLog(2, QStringLiteral("%1 ; error cmd ; IP: %2 ; cmd: %3").arg(where, ip).arg(cmd));
    return writeFiveDigitalVISCA(ip, 0x09, 0x04, b3);
}

void ViscaOipControl::decodeInquiryAnswer(const QString &strIp, const QString &prevCmd, const uchar *reply)
{
    // The same answer bytes mean different things depending on the question, so the text of the
    // inquiry chooses the branch. An inquiry text that is not listed here produces no signal.
    const QString where = QStringLiteral("ViscaOipControl::decodeInquiryAnswer");
    // White balance, exposure and back light compare byte 2 as a signed byte.
    const int signedValue = int(static_cast<signed char>(reply[2]));
    if (prevCmd == InquiryFocusMode) {
        // 2 is automatic and 3 manual focus. Another value is logged and not signalled, so
        // receivers see just these two.
        if (reply[2] == 0x02 || reply[2] == 0x03)
            emit viscaOipControlInquiryCmdFocusModeReply(strIp, reply[2]);
        else
            appLog(7, QStringLiteral("%1 ; response parse error: FOCUS MODE").arg(where));
    } else if (prevCmd == InquiryFocusPosition) {
        emit viscaOipControlInquiryCmdFocusPositionReply(strIp, nibbleValue(reply));
    } else if (prevCmd == InquiryZoomPosition) {
        emit viscaOipControlInquiryCmdZoomPositionReply(strIp, nibbleValue(reply));
    } else if (prevCmd == InquiryPower) {
        // Whatever is not 3 counts as on, including a value that only the error form of the answer
        // would carry.
        const int power = reply[2] == 0x03 ? 3 : 2;
        appLog(7, QStringLiteral("%1 ; STR_VISCA_CMD_INQUIRY_POWER_STATUS ; power %2").arg(where).arg(power));
        emit viscaOipControlInquiryPowerStatusReply(strIp, power);
    } else if (prevCmd == InquiryWhiteBalance) {
        // Both groups send the same signal with the raw value; the split into automatic and manual
        // matters for the log text only. An unknown value, such as 0xFF read as -1, is logged
        // without a signal.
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
            // Leaves the method and not just the switch, so the signal below is not sent for an
            // unknown mode.
            return;
        }
        appLog(7, name);
        emit viscaOipControlInquiryCmdExposureModeReply(strIp, signedValue);
    } else if (prevCmd == InquiryBackLight) {
        // 2 means on and 3 off, the same values the exposure builder sends in its last two rows.
        if (signedValue == 0x02 || signedValue == 0x03)
            emit viscaOipControlInquiryCmdBackLightModeReply(strIp, signedValue);
        else
            appLog(7, QStringLiteral("%1 ; response parse error: BACK_LIGHT").arg(where));
    }
}
