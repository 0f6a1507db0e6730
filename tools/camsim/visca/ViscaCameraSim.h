#pragma once

#include "ViscaCameraState.h"
#include "ViscaDatagramRecord.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

// A simulated VISCA-over-IP camera: answers on <address>:52381 to each
// datagram's source (ACK then completion for commands, one completion for
// inquiries), keeps its state, records every datagram, and can be told to
// misbehave the ways real cameras do.
class ViscaCameraSim : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 52381;

    explicit ViscaCameraSim(const QHostAddress &address, quint16 port = DefaultPort,
                            QObject *parent = nullptr);
    ~ViscaCameraSim() override;

    // Binds the camera's socket; false with errorString() when the port is taken.
    bool start();
    void stop();
    bool isRunning() const;
    QString errorString() const;
    QHostAddress address() const { return cameraAddress; }
    quint16 port() const { return cameraPort; }

    ViscaCameraState state() const { return cameraState; }
    void setState(const ViscaCameraState &state) { cameraState = state; }

    QList<ViscaDatagramRecord> records() const { return recordList; }
    void clearRecords() { recordList.clear(); }

    // Faults: no answer at all; answers after a delay; the power inquiry
    // answered in the error form (90 6y pp FF); answers carrying another
    // sequence number than the request's.
    void setSilent(bool on) { silent = on; }
    void setReplyDelayMs(int ms) { replyDelayMs = qMax(0, ms); }
    void setPowerErrorForm(bool on) { powerErrorForm = on; }
    void setWrongSequence(bool on) { wrongSequence = on; }

    // Sends raw bytes from the camera's socket (to reply with broken datagrams).
    qint64 sendRaw(const QByteArray &datagram, const QHostAddress &to, quint16 port);

    // Builds the over-IP reply datagram: type 0x0111, length, sequence, message.
    static QByteArray packReply(quint32 seqNum, const QByteArray &message);

signals:
    void datagramReceived(const ViscaDatagramRecord &record);
    void stateChanged();

private slots:
    void readPending();

private:
    void handleDatagram(const ViscaDatagramRecord &record);
    // The answers to one VISCA message; empty for none.
    QList<QByteArray> answerCommand(const QByteArray &message);
    QList<QByteArray> answerInquiry(const QByteArray &message);
    void sendAnswers(const QList<QByteArray> &answers, quint32 seqNum, const QHostAddress &to, quint16 port);

    QHostAddress cameraAddress;
    quint16 cameraPort = DefaultPort;
    QUdpSocket socket;
    ViscaCameraState cameraState;
    QList<ViscaDatagramRecord> recordList;
    bool silent = false;
    int replyDelayMs = 0;
    bool powerErrorForm = false;
    bool wrongSequence = false;
};
