#include "ViscaOipControl.h"

#include "AppLog.h"
#include "NetworkInterfaceMonitor.h"
#include "Util.h"

#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {
// Guards the instance pointer and the holder count.
QMutex viscaSingletonMutex;
// Serialises sending against rebinding of the socket list.
QMutex viscaSocketMutex;
// Serialises numbering and lookups in the sequence registry.
QMutex viscaRegistryMutex;

ViscaOipControl *viscaInstance = nullptr;
int viscaRefCount = 0;

// The source address the kernel would pick for a datagram to `camera`: a UDP
// connect sends nothing, it only resolves the route.
QHostAddress kernelSourceAddressFor(const QHostAddress &camera)
{
    bool isV4 = false;
    const quint32 v4 = camera.toIPv4Address(&isV4);
    if (!isV4)
        return {};
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(ViscaOipControl::ViscaPort);
    peer.sin_addr.s_addr = htonl(v4);
    QHostAddress result;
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
            if (entry.ip() == address)
                return entry.prefixLength();
        }
    }
    return -1;
}

QString peerText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}
} // namespace

ViscaOipControl *ViscaOipControl::acquire()
{
    QMutexLocker lock(&viscaSingletonMutex);
    if (!viscaInstance)
        viscaInstance = new ViscaOipControl();
    ++viscaRefCount;
    return viscaInstance;
}

void ViscaOipControl::release()
{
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
    updateBindPortFailed();
    lastViscaOipCtrlSocketSize = socketList.size();
    appLog(4, QStringLiteral("[%1] lastViscaOipCtrlSocketSize=[%2] ")
                  .arg(QStringLiteral("ViscaOipControl::ViscaOipControl"))
                  .arg(lastViscaOipCtrlSocketSize));
    connect(interfaceMonitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged, this,
            &ViscaOipControl::networkInterfaceChanged);
}

ViscaOipControl::~ViscaOipControl()
{
    disconnect(interfaceMonitor, nullptr, this, nullptr);
    NetworkInterfaceMonitor::release();
    interfaceMonitor = nullptr;
    {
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
    const QString normalized = Util::normalizeIP(ip.trimmed());
    return normalized.isEmpty() ? ip : normalized;
}

// Called with the socket-list mutex held.
void ViscaOipControl::closeSockets()
{
    for (QUdpSocket *socket : qAsConst(socketList)) {
        socket->disconnect();
        socket->close();
        delete socket;
    }
    socketList.clear();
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
    clearBindStateList();
    for (const QHostAddress &address : qAsConst(localAddressList)) {
        auto *socket = new QUdpSocket(this);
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
        socketList.append(socket);
        socketPrefixList.append(prefixLengthOf(address));
    }
}

void ViscaOipControl::updateBindPortFailed()
{
    for (const ViscaBindState &state : qAsConst(bindStateList)) {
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
        closeSockets();
        interfaceMonitor->getAddresses(localAddressList);
        bindSockets();
    }
    // Emitted outside the lock: a receiver may send at once.
    updateBindPortFailed();
}

void ViscaOipControl::networkInterfaceChanged()
{
    isInterFaceChanging = true;
    reBindViscaSocket();
    isInterFaceChanging = false;
    const int newSize = socketList.size();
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
    const QString key = normalizeCameraAddress(ip);
    QMutexLocker lock(&viscaRegistryMutex);
    for (ViscaCmdRecord &record : viscaCmdList) {
        if (record.ip == key) {
            ++record.seqNum; // wraps at 32 bits
            record.viscaCmd = viscaCmd;
            record.cmdType = cmdType;
            return record.seqNum;
        }
    }
    viscaCmdList.append(ViscaCmdRecord{key, viscaCmd, cmdType, 0});
    return 0;
}

int ViscaOipControl::packViscaOipPacket(const QString &typeHex, const QString &lengthHex,
                                        const QString &seqHex, const QString &messageHex, QByteArray &out)
{
    if (typeHex.isEmpty() || lengthHex.isEmpty() || seqHex.isEmpty() || messageHex.isEmpty())
        return -1;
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
            if (prefix >= 0 && camera.isInSubnet(localAddressList.at(i), prefix))
                return {socketList.at(i)};
        }
        const QHostAddress source = kernelSourceAddressFor(camera);
        if (!source.isNull()) {
            for (int i = 0; i < socketList.size() && i < localAddressList.size(); ++i) {
                if (localAddressList.at(i) == source)
                    return {socketList.at(i)};
            }
        }
    }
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
    QMutexLocker lock(&viscaSocketMutex);
    const QList<QUdpSocket *> sockets = sendSocketsFor(address);
    if (sockets.isEmpty())
        return -1;
    qint64 result = -1;
    for (QUdpSocket *socket : sockets) {
        if (isInterFaceChanging) {
            appLog(2, QStringLiteral("[%1](Bind visca oip test) isInterFaceChanging, IP=[%2] buf=[%3]")
                          .arg(where, target, QString::fromLatin1(datagram.toHex())));
        }
        if (socket->state() != QAbstractSocket::BoundState) {
            appLog(2,
                   QStringLiteral("[%1](Bind visca oip test) , IP=[%2] buf=[%3] state=[%4] errorString=[%5]")
                       .arg(where, target, QString::fromLatin1(datagram.toHex()))
                       .arg(int(socket->state()))
                       .arg(socket->errorString()));
        }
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
        while (socket && socket->hasPendingDatagrams()) {
            const qint64 pending = socket->pendingDatagramSize();
            QByteArray datagram(int(qMax<qint64>(pending, 1)), '\0');
            QHostAddress sender;
            quint16 senderPort = 0;
            const qint64 size = socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
            if (size < 0)
                break;
            datagram.truncate(int(size));
            appLog(7, QStringLiteral("%1 ; from %2:%3 ; data: %4")
                          .arg(where, sender.toString())
                          .arg(senderPort)
                          .arg(QString::fromLatin1(datagram.toHex(' '))));
            if (size <= 8)
                continue;
            const auto *raw = reinterpret_cast<const uchar *>(datagram.constData());
            ReplyHeader header;
            header.payloadType = qFromBigEndian<quint16>(raw);
            header.payloadLength = qFromBigEndian<quint16>(raw + 2);
            header.seqNum = qFromBigEndian<quint32>(raw + 4);
            appLog(7, QStringLiteral("%1 ; payloadType: %2 ; payloadLength: %3 ; seqNum: %4")
                          .arg(where)
                          .arg(header.payloadType, 4, 16, QLatin1Char('0'))
                          .arg(header.payloadLength)
                          .arg(header.seqNum));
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
            std::memset(reply, 0, sizeof(reply));
            std::memcpy(reply, raw + 8, header.payloadLength);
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
    if (reply[0] != 0x90 || reply[header.payloadLength - 1] != 0xFF)
        return;
    quint8 prevCmdType = 0;
    QString prevViscaCmd;
    lookupPrevCmd(strIp, header.seqNum, prevCmdType, prevViscaCmd);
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
        if (prevCmdType == 9)
            decodeInquiryAnswer(strIp, prevViscaCmd, reply);
        break;
    case 0x60:
        // Two camera platforms answer the power inquiry in the error form.
        if (prevCmdType == 9 && prevViscaCmd == QLatin1String("81090400ff")) {
            appLog(7, QStringLiteral("%1 ; power inquiry answered as error reply").arg(where));
            decodeInquiryAnswer(strIp, prevViscaCmd, reply);
        }
        break;
    default:
        break;
    }
}
