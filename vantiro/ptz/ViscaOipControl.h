#pragma once

#include "ViscaBindState.h"
#include "ViscaCmdRecord.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class NetworkInterfaceMonitor;
class QUdpSocket;

// The process-wide VISCA-over-IP transport: one UDP socket on port 52381 per
// local IPv4 address, per-camera sequence numbers, the command and inquiry
// builders, and the decoding of replies into signals.
class ViscaOipControl : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 ViscaPort = 52381;
    // Sizes of the reply message the parser accepts (90 ... FF).
    static constexpr int MinReplyPayload = 3;
    static constexpr int MaxReplyPayload = 16;

    static ViscaOipControl *acquire();
    static void release();

    bool isBindPortFailed() const;
    QList<ViscaBindState> getBindStateList() const;

    // The address text the registry and the sends use: a dotted quad without
    // leading zeros ("192.168.001.005" -> "192.168.1.5"); any other text as given.
    static QString normalizeCameraAddress(const QString &ip);

    // ---- Sending recipe ----
    quint32 registerViscaCmd(const QString &ip, const QString &viscaCmd, uchar cmdType);
    int packViscaOipPacket(const QString &typeHex, const QString &lengthHex, const QString &seqHex,
                           const QString &messageHex, QByteArray &out);
    int viscaOipCmdSend(const QString &ip, const QByteArray &datagram);

    // ---- Commands ----
    int viscaOipControlCmdPanTileDriveSend(const QString &ip, int cmd, int panSpeed, int tiltSpeed);
    int viscaOipControlCmdZoomSend(const QString &ip, int cmd, ushort directValue, uchar speed);
    int viscaOipControlCmdFocusSend(const QString &ip, int cmd, ushort directValue, uchar speed);
    int viscaOipControlCmdPresetSend(const QString &ip, int cmd, uchar preset);
    int viscaOipControlCmdPowerSend(const QString &ip, int cmd);
    int viscaOipControlCmdWDRSend(const QString &ip, int cmd);
    int viscaOipControlCmdWBSend(const QString &ip, int cmd);
    int viscaOipControlCmdAutoExposureSend(const QString &ip, int cmd);
    int viscaOipControlCmdColorSend(const QString &ip, int cmd, uchar level);

    // ---- Inquiries (answered through the reply signals) ----
    int viscaOipControlInquiryCmdFocus(const QString &ip, int cmd);
    int viscaOipControlInquiryCmdZoom(const QString &ip, int cmd);
    int viscaOipControlInquiryCmdPowerStatus(const QString &ip, bool quiet);
    int viscaOipControlInquiryCmdWhiteBalance(const QString &ip, int cmd);
    int viscaOipControlInquiryCmdExposure(const QString &ip, int cmd);

    // ---- Shared writers ----
    int writeSixDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3, uchar b4);
    int writeNineDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3, const QList<uchar> &data);
    int writeFiveDigitalVISCA(const QString &ip, uchar b1, uchar b2, uchar b3);

signals:
    void viscaOipControlInquiryCmdFocusModeReply(QString strIp, int mode);
    void viscaOipControlInquiryCmdFocusPositionReply(QString strIp, ushort position);
    void viscaOipControlInquiryCmdZoomPositionReply(QString strIp, ushort position);
    void viscaOipControlInquiryPowerStatusReply(QString strIp, int mode);
    void replyViscaOipControlBindPortFailed();
    void viscaOipControlInquiryCmdWhiteBalanceModeReply(QString strIp, int mode);
    void viscaOipControlInquiryCmdExposureModeReply(QString strIp, int mode);
    void viscaOipControlInquiryCmdBackLightModeReply(QString strIp, int mode);

private slots:
    void viscaOipCtrlRecvFunc();
    void networkInterfaceChanged();

private:
    ViscaOipControl();
    ~ViscaOipControl() override;

    // One reply header as read from the datagram.
    struct ReplyHeader
    {
        quint16 payloadType = 0;
        quint16 payloadLength = 0;
        quint32 seqNum = 0;
    };

    void bindSockets();
    void reBindViscaSocket();
    void clearBindStateList();
    void updateBindPortFailed();
    void closeSockets();
    QList<QUdpSocket *> sendSocketsFor(const QHostAddress &camera) const;

    bool lookupPrevCmd(const QString &ip, quint32 seqNum, quint8 &cmdType, QString &viscaCmd) const;
    void viscaOipCmdReplyParser(const QString &strIp, const uchar *reply, const ReplyHeader &header);
    void decodeInquiryAnswer(const QString &strIp, const QString &prevCmd, const uchar *reply);

    // Runs the sending recipe for a message given as bytes; -1 when packing
    // failed, else the send's result in sendResult.
    int sendMessage(const QString &ip, const QByteArray &message, uchar cmdType, int *sendResult = nullptr);

    NetworkInterfaceMonitor *interfaceMonitor = nullptr;
    QList<QHostAddress> localAddressList;
    QList<QUdpSocket *> socketList;
    // Prefix length of each bound address (-1 unknown), parallel to socketList.
    QList<int> socketPrefixList;
    int lastViscaOipCtrlSocketSize = 0;
    QList<ViscaCmdRecord> viscaCmdList;
    bool isInterFaceChanging = false;
    bool bindPortFailed = false;
    QList<ViscaBindState> bindStateList;
};
