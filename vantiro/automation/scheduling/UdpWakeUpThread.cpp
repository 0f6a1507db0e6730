/*
 * Builds a wake-up datagram from a camera's MAC text and broadcasts it from a thread of its own.
 * run() first builds the packet and gives up on a malformed MAC; otherwise it lists the address
 * entries on each pass, filters them through broadcastTargets and sends to each result. Failures
 * are only counted and reported in one log line at the end. The two replaceable functions are read
 * when run() begins, so they must be set before the thread starts.
 */
#include "UdpWakeUpThread.h"

#include <AppLog.h>
#include <HeldFolder.h>

#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUdpSocket>

namespace {
constexpr int MacBytes = 6;
constexpr int MacRepeats = 16;
} // namespace

UdpWakeUpThread::UdpWakeUpThread(PTZDevice camera) : device(std::move(camera))
{
    // Deleted through the event loop of the thread that created it.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

UdpWakeUpThread::~UdpWakeUpThread()
{
    // Only reached after finished: run() has returned.
    wait();
}

QByteArray UdpWakeUpThread::buildMagicPacket(const QString &mac)
{
    // One octet plus exactly five more with a colon each. Single digits are accepted, so "A"
    // counts as 0A.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{1,2}(:[0-9A-Fa-f]{1,2}){%1}$").arg(MacBytes - 1));
    if (!form.match(mac).hasMatch())
        return QByteArray();
    // The pattern has already limited each part to one or two hex digits, so the conversion cannot
    // fail and the value, at most 255, fits one byte.
    QByteArray address;
    for (const QString &part : mac.split(QLatin1Char(':')))
        address.append(char(part.toUInt(nullptr, 16)));
    QByteArray packet(MacBytes, char(0xFF));
    packet.reserve(MacBytes + MacRepeats * MacBytes);
    for (int i = 0; i < MacRepeats; ++i)
        packet.append(address);
    return packet;
}

QList<QHostAddress> UdpWakeUpThread::broadcastTargets(const QList<QNetworkAddressEntry> &entries)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    QList<QHostAddress> targets;
    // An IPv6 entry has no broadcast address and drops out here. Equal addresses are not merged:
    // two entries on one network get two datagrams per pass.
    for (const QNetworkAddressEntry &entry : entries) {
        const QHostAddress broadcast = entry.broadcast();
        if (broadcast.isNull() || entry.ip().protocol() != QAbstractSocket::IPv4Protocol ||
            entry.ip() == loopback)
            continue;
        targets.append(broadcast);
    }
    return targets;
}

QList<QNetworkAddressEntry> UdpWakeUpThread::systemEntries()
{
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        entries.append(interface.addressEntries());
    return entries;
}

void UdpWakeUpThread::run()
{
    const QString where = QStringLiteral("UdpWakeUpThread::run");
    const QByteArray packet = buildMagicPacket(device.cameraMAC);
    // Returning early still ends the thread normally, so finished is emitted and the object
    // deletes itself as after a full run.
    if (packet.isEmpty()) {
        appLog(2, QStringLiteral("%1 ; invalid MAC, no packet sent ; name = %2 ; mac = %3")
                      .arg(where, HeldFolder::printableName(device.cameraName),
                           HeldFolder::printableName(device.cameraMAC)));
        return;
    }

    // Created inside run() so that the socket belongs to this thread and not to the one that
    // constructed the object. The default sender refers to it, which works because both live until
    // run() returns.
    QUdpSocket socket;
    const DatagramSender send =
        sender ? sender
               : DatagramSender([&socket](const QByteArray &datagram, const QHostAddress &to, quint16 port) {
                     return socket.writeDatagram(datagram, to, port);
                 });
    const EntrySource entries = entrySource ? entrySource : EntrySource(&UdpWakeUpThread::systemEntries);

    int sent = 0;
    int failed = 0;
    QString lastError;
    for (int pass = 0; pass < Passes; ++pass) {
        for (const QHostAddress &target : broadcastTargets(entries())) {
            appLog(4, where);
            // Counts attempts, failed ones included: two targets over ten passes make 20. Zero
            // therefore means that no target was found.
            ++sent;
            // A short write counts as a failure just like -1.
            if (send(packet, target, WakePort) != packet.size()) {
                ++failed;
                lastError = sender ? QStringLiteral("send failed") : socket.errorString();
            }
        }
    }

    if (sent == 0)
        appLog(2, QStringLiteral("%1 ; no IPv4 broadcast address, nothing sent ; name = %2")
                      .arg(where, HeldFolder::printableName(device.cameraName)));
    else if (failed > 0)
        appLog(2, QStringLiteral("%1 ; %2 of %3 datagrams not sent ; name = %4 ; error = %5")
                      .arg(where, QString::number(failed), QString::number(sent),
                           HeldFolder::printableName(device.cameraName), lastError));
}
