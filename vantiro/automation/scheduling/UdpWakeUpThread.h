#pragma once

#include <PTZDevice.h>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QThread>

#include <functional>

// Wakes one camera that is switched off: sends its Wake-on-LAN magic packet to
// the broadcast address of every IPv4 network of the computer (UDP port 9),
// ten passes over the interfaces, each pass enumerating them afresh, then ends.
// Create it with new and start it; it deletes itself when it has finished
// (never create one on the stack). Only the camera's MAC is read.
class UdpWakeUpThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int Passes = 10;
    static constexpr quint16 WakePort = 9;

    // Every address entry of every interface, in the order the system reports them.
    using EntrySource = std::function<QList<QNetworkAddressEntry>()>;
    // Sends one datagram; the bytes written, or -1.
    using DatagramSender =
        std::function<qint64(const QByteArray &datagram, const QHostAddress &to, quint16 port)>;

    explicit UdpWakeUpThread(PTZDevice device);
    ~UdpWakeUpThread() override;

    // Test seams, set before start(): where the address entries come from, and
    // what sends a datagram (by default one UDP socket of the run).
    void setEntrySource(EntrySource source) { entrySource = std::move(source); }
    void setSender(DatagramSender send) { sender = std::move(send); }

    // 6 bytes 0xFF, then the six MAC bytes 16 times (102 bytes). Empty when the
    // text is not six ":"-separated hexadecimal octets.
    static QByteArray buildMagicPacket(const QString &mac);
    // The broadcast address of each IPv4 entry that has one, except 127.0.0.1,
    // in entry order.
    static QList<QHostAddress> broadcastTargets(const QList<QNetworkAddressEntry> &entries);
    // The address entries of all interfaces of the computer.
    static QList<QNetworkAddressEntry> systemEntries();

protected:
    void run() override;

private:
    PTZDevice device;
    EntrySource entrySource;
    DatagramSender sender;
};
