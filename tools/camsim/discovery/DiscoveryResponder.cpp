/*
 * Listens for discovery probes on one shared UDP socket and answers each from the sockets of the
 * simulated cameras. Cameras live in a vector whose entries own a socket bound to the camera's
 * address, so the source address of an answer is that camera's. readPending() records and reports
 * every datagram it reads, then hands those of probe size to answerProbe(), which walks the vector
 * in order. Cameras can be added before start() or while running, since their sockets do not
 * depend on the listener.
 */
#include "DiscoveryResponder.h"

#include "DiscoveryAnswerBuilder.h"

DiscoveryResponder::DiscoveryResponder(quint16 port, QObject *parent) : QObject(parent), listenPort(port)
{
    // Connected once for the life of the object, so start() and stop() can alternate without
    // connecting the slot twice.
    connect(&listener, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
}

DiscoveryResponder::~DiscoveryResponder()
{
    stop();
}

bool DiscoveryResponder::start()
{
    if (isRunning())
        return true;
    if (!listener.bind(QHostAddress(QHostAddress::AnyIPv4), listenPort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        lastError = listener.errorString();
        return false;
    }
    return true;
}

void DiscoveryResponder::stop()
{
    listener.close();
}

bool DiscoveryResponder::isRunning() const
{
    return listener.state() == QAbstractSocket::BoundState;
}

// The pointer goes into the vector, so it holds only until a camera is added or removed.
DiscoveryResponder::Entry *DiscoveryResponder::find(const QString &id)
{
    for (Entry &e : cameras) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

const DiscoveryResponder::Entry *DiscoveryResponder::find(const QString &id) const
{
    for (const Entry &e : cameras) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

std::unique_ptr<QUdpSocket> DiscoveryResponder::bindOn(const QString &address, QString *error)
{
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("not an IPv4 address: \"%1\"").arg(address);
        return nullptr;
    }
    auto socket = std::make_unique<QUdpSocket>();
    // Port 0: several cameras may share one address (a duplicate-address case).
    if (!socket->bind(host, 0)) {
        if (error)
            *error = QStringLiteral("cannot bind %1: %2").arg(address, socket->errorString());
        return nullptr;
    }
    return socket;
}

bool DiscoveryResponder::addCamera(const QString &id, const DiscoveryCameraRecord &camera, QString *error)
{
    if (find(id)) {
        if (error)
            *error = QStringLiteral("camera \"%1\" exists").arg(id);
        return false;
    }
    // The socket is bound before the entry is stored, so an address that cannot be bound leaves
    // the list unchanged.
    std::unique_ptr<QUdpSocket> socket = bindOn(camera.address, error);
    if (!socket)
        return false;
    cameras.push_back(Entry{id, camera, std::move(socket)});
    return true;
}

bool DiscoveryResponder::updateCamera(const QString &id, const DiscoveryCameraRecord &camera, QString *error)
{
    Entry *entry = find(id);
    if (!entry) {
        if (error)
            *error = QStringLiteral("no camera \"%1\"").arg(id);
        return false;
    }
    // An unchanged address keeps its socket and source port. For a new one the replacement is
    // bound first, so a failure leaves the camera with its old socket and old record.
    if (camera.address != entry->record.address) {
        std::unique_ptr<QUdpSocket> socket = bindOn(camera.address, error);
        if (!socket)
            return false;
        entry->socket = std::move(socket);
    }
    entry->record = camera;
    return true;
}

bool DiscoveryResponder::removeCamera(const QString &id)
{
    for (auto it = cameras.begin(); it != cameras.end(); ++it) {
        if (it->id == id) {
            cameras.erase(it);
            return true;
        }
    }
    return false;
}

bool DiscoveryResponder::hasCamera(const QString &id) const
{
    return find(id) != nullptr;
}

DiscoveryCameraRecord DiscoveryResponder::camera(const QString &id) const
{
    const Entry *entry = find(id);
    return entry ? entry->record : DiscoveryCameraRecord();
}

QStringList DiscoveryResponder::cameraIds() const
{
    QStringList ids;
    for (const Entry &e : cameras)
        ids << e.id;
    return ids;
}

qint64 DiscoveryResponder::sendRaw(const QString &fromAddress, const QByteArray &bytes,
                                   const QHostAddress &to, quint16 port)
{
    // A socket for this one datagram, closed on return. A failed bind gives -1, the same value as
    // a failed write.
    std::unique_ptr<QUdpSocket> socket = bindOn(fromAddress, nullptr);
    if (!socket)
        return -1;
    return socket->writeDatagram(bytes, to, port);
}

void DiscoveryResponder::readPending()
{
    // One readyRead can stand for several datagrams, so the queue is drained here.
    while (listener.hasPendingDatagrams()) {
        const qint64 pending = listener.pendingDatagramSize();
        // An empty datagram has size 0 and still has to be read to leave the queue, so the buffer
        // has at least one byte; truncate() below brings it back to the length read.
        QByteArray bytes(int(qBound<qint64>(1, pending, 65536)), '\0');
        Datagram datagram;
        const qint64 length =
            listener.readDatagram(bytes.data(), bytes.size(), &datagram.source, &datagram.port);
        if (length < 0)
            break;
        bytes.truncate(int(length));
        datagram.bytes = bytes;
        // Reported as IPv4 even when the kernel hands a mapped address.
        bool isV4 = false;
        const quint32 v4 = datagram.source.toIPv4Address(&isV4);
        if (isV4)
            datagram.source = QHostAddress(v4);
        // Appended before the signal, so a slot that counts records() already sees this datagram.
        recordList.append(datagram);
        emit datagramReceived(datagram);
        if (datagram.bytes.size() == DiscoveryAnswerBuilder::ProbeSize && answering)
            answerProbe(datagram);
    }
}

void DiscoveryResponder::answerProbe(const Datagram &probe)
{
    // The loop holds a reference into the vector while answered() is emitted, so a directly
    // connected slot must not add or remove cameras.
    for (Entry &e : cameras) {
        if (e.record.silent)
            continue;
        const QHostAddress to = e.record.broadcast ? QHostAddress(QHostAddress::Broadcast) : probe.source;
        const qint64 written =
            e.socket->writeDatagram(DiscoveryAnswerBuilder::build(e.record), to, probe.port);
        // A failed send is still reported through answered(), with its -1, but not counted.
        if (written >= 0)
            ++answerCount;
        emit answered(e.id, to, probe.port, written);
    }
}
