#pragma once

#include "DiscoveryCameraRecord.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>

#include <memory>
#include <vector>

// The LAN-discovery answerer of a simulator process: one UDP socket on
// 0.0.0.0:8000 (shared, so a client on the same host can bind the port too)
// takes every datagram; each 240-byte one is a probe, answered by every
// camera that is not silent with its 253-byte answer, sent from a socket on
// the camera's own address to the probe's source (or by broadcast to the
// probe's port). Every datagram received is recorded.
class DiscoveryResponder : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 8000;

    struct Datagram
    {
        QHostAddress source;
        quint16 port = 0;
        QByteArray bytes;
    };

    explicit DiscoveryResponder(quint16 port = DefaultPort, QObject *parent = nullptr);
    ~DiscoveryResponder() override;

    // Binds 0.0.0.0:<port>; false with errorString() when it cannot.
    bool start();
    void stop();
    bool isRunning() const;
    QString errorString() const { return lastError; }
    quint16 port() const { return listenPort; }

    // Cameras by an id of the caller's choosing, answered in the order added.
    // A camera's socket is bound to its address; false (with a reason) when
    // that is not an address of this host or the id is taken / unknown.
    bool addCamera(const QString &id, const DiscoveryCameraRecord &camera, QString *error = nullptr);
    // Replaces the camera's values; a new address moves its socket there.
    bool updateCamera(const QString &id, const DiscoveryCameraRecord &camera, QString *error = nullptr);
    bool removeCamera(const QString &id);
    bool hasCamera(const QString &id) const;
    DiscoveryCameraRecord camera(const QString &id) const;
    QStringList cameraIds() const;

    // Stops or resumes answering for every camera (probes are still recorded).
    void setAnswering(bool on) { answering = on; }
    bool isAnswering() const { return answering; }

    QList<Datagram> records() const { return recordList; }
    void clearRecords() { recordList.clear(); }
    int answersSent() const { return answerCount; }

    // Raw bytes from a socket on fromAddress (e.g. a broken answer).
    qint64 sendRaw(const QString &fromAddress, const QByteArray &bytes, const QHostAddress &to, quint16 port);

signals:
    void datagramReceived(const DiscoveryResponder::Datagram &datagram);
    // One answer went out (written: bytes handed to the kernel, -1 on failure).
    void answered(const QString &id, const QHostAddress &to, quint16 port, qint64 written);

private slots:
    void readPending();

private:
    struct Entry
    {
        QString id;
        DiscoveryCameraRecord record;
        std::unique_ptr<QUdpSocket> socket;
    };

    Entry *find(const QString &id);
    const Entry *find(const QString &id) const;
    std::unique_ptr<QUdpSocket> bindOn(const QString &address, QString *error);
    void answerProbe(const Datagram &probe);

    quint16 listenPort = DefaultPort;
    QUdpSocket listener;
    std::vector<Entry> cameras;
    QList<Datagram> recordList;
    QString lastError;
    bool answering = true;
    int answerCount = 0;
};
