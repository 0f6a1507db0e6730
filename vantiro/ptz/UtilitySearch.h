#pragma once

#include "UtilitySearchCamInfo.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

class NetworkInterfaceMonitor;
class QUdpSocket;

// The process-wide LAN discovery of cameras: one UDP socket on port 8000 per
// local IPv4 address, a probe broadcast from each of them every cycle, and the
// list of cameras that answered, aged out when they fall silent.
//
// Besides the per-address sockets one more socket listens on 0.0.0.0:8000, kept
// across rebinds: on Linux a socket bound to a unicast address receives no
// broadcast, and some cameras broadcast their answers.
//
// Every socket is read in answer to its own readyRead for as long as it
// exists, also while the search is stopped: Qt reports a socket again only
// after such a read. A stopped search holds the answers back (they change
// nothing) until it starts again.
//
// Threads: everything runs on the thread that first acquired it (the GUI
// thread); the search mutex guards only startSearch and stopSearch.
class UtilitySearch : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 SearchPort = 8000;
    static constexpr int DefaultSendIntervalMs = 30000;
    // An entry whose alive count reaches this (three cycles without an answer) goes.
    static constexpr int RemoveAliveCount = 4;
    // Room for the answers of a few hundred cameras arriving at once (the
    // system default holds about 200; the kernel may cap it lower).
    static constexpr int ReceiveBufferBytes = 1 << 20;
    // The list is logged whole at every fifth change.
    static constexpr int ListLogEvery = 4;
    // Answers kept while the search is stopped, for its next start.
    static constexpr int MaxHeldAnswers = 1024;

    static UtilitySearch *acquire();
    static void release();

    // Period of the send timer for new instances and the running one; 30 s
    // unless a test shortens it.
    static void setSendInterval(int ms);

    void startSearch();
    void stopSearch();
    // While the send timer runs: a full rebind, then the probe from every socket.
    void sendProbe();
    QTimer *getSendTimer();
    // False (out untouched) when nothing was found; otherwise out is the found
    // list without the entries that fail isValidItem.
    bool getUtilitySearchCamInfoList(QList<UtilitySearchCamInfo> &out);
    bool isValidItem(const UtilitySearchCamInfo &item);

    // For checks: whether the search runs, the address of every per-address
    // socket (bound or not) in order, whether the broadcast receiver is bound,
    // and the found list as it is (unfiltered).
    bool isRunning() const { return running != 0; }
    QList<QHostAddress> socketAddresses() const;
    bool isBroadcastReceiverBound() const;
    QList<UtilitySearchCamInfo> foundList() const { return camInfoList; }
    // How many full rebinds have run since construction.
    int rebindCount() const { return rebinds; }
    // How many answer-sized datagrams have been read from the sockets.
    int answersRead() const { return answerCount; }

signals:
    void emitUtilitySearchCamListSizeChange();

private slots:
    void utilitySearchBrcSendFuncWithTimer();
    void utilitySearchBrcRecvFunc();
    void networkInterfaceChanged();

private:
    UtilitySearch();
    ~UtilitySearch() override;

    QUdpSocket *bindSocket(const QHostAddress &address, bool logResult);
    void bindBroadcastReceiver();
    void closeSockets();
    QList<QByteArray> readPending(QUdpSocket *socket, bool &readAny);
    void takeAnswers(const QList<QByteArray> &answers);
    void writeProbe();
    void handleAnswer(const char *data, qint64 size);
    void logList();

    QMutex searchMutex;
    int running = 0;
    NetworkInterfaceMonitor *interfaceMonitor = nullptr;
    QList<QHostAddress> localAddressList;
    QList<QUdpSocket *> socketList;
    // 0.0.0.0:8000, for answers sent by broadcast; made with the first sockets.
    QUdpSocket *broadcastReceiver = nullptr;
    QList<UtilitySearchCamInfo> camInfoList;
    QByteArray probe;
    QTimer sendTimer;
    int changeCount = 0;
    int changedFlag = 0;
    int rebinds = 0;
    int answerCount = 0;
    QList<QByteArray> heldAnswers;
};
