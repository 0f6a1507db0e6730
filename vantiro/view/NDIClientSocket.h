#pragma once

#include "NdiAudioBlock.h"

#include <NdiSocketMessage.h>

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class NDIClientObj;

// The thread of one connection to Lumavex (kind 0 command, 1 video, 2 audio):
// connects and reconnects, says hello on every connection, writes its queue one
// frame per turn, and relays what its NDIClientObj reads.
class NDIClientSocket : public QThread
{
    Q_OBJECT

public:
    // The waits of the loop; tests shorten them.
    struct Timing
    {
        int connectWaitMs = 5000; // one connection attempt
        int connectSliceMs = 200; // the attempt checks the stop flag this often
        int reconnectSteps = 100; // pause after a failed attempt: steps ...
        int reconnectStepMs = 50; // ... of this many ms
        int commandTurnMs = 100;  // wait of a turn on the command connection
        int streamTurnMs = 10;    // ... on the video and audio connections
        int destructorWaitSteps = 100;
        int destructorStepMs = 10;
    };

    // serverPath empty: the link's own server path.
    explicit NDIClientSocket(int kind, QString serverPath = QString(), QObject *parent = nullptr);
    ~NDIClientSocket() override;

    void setTiming(const Timing &value) { timing = value; }
    int kind() const { return socketKind; }
    QString serverPath() const { return serverName; }

    // Queues a message unless the socket was stopped.
    void sendMessage(const NdiSocketMessage &message);
    // The loop ends at its next turn; later messages are dropped.
    void stop();
    // The oldest received audio block (see NDIClientObj::takeAudioData).
    bool takeAudioData(NdiAudioBlock &out);
    // Blocks waiting in the audio queue; 0 without a client object.
    int audioQueueSize();
    int queuedMessages();
    bool isLooping() const { return inLoop; }

    // The hello text of a kind.
    static QString helloText(int kind);

signals:
    void emitServerConnected(int kind);
    void emitServerDisconnect(int kind);
    void emitVideoInfoReply(int did, QString payload);
    void emitVideoDataReply(int did, int w, int h, int fps);
    void emitAudioInfoReply(int did, int noSample, int noChannel, int sampleRate);
    void emitAudioDataReply();
    void emitControl_App_Quit(int did, QString payload);
    void emitControl_QueryAllDevice_Reply(int did, QString payload);
    void emitControl_QueryDevice_Reply(int did, QString payload);
    void emitControl_QueryAllGroupInfo_Request(int did, QString payload);
    void emitNDIErrorNotify(int inDid, int inType);

protected:
    void run() override;

private:
    void attemptConnection();
    void queueHello();
    void writeOne();
    bool stopRequested() const { return stopFlag; }

    const int socketKind;
    QString serverName;
    Timing timing;

    QMutex queueMutex;
    QList<NdiSocketMessage> sendQueue;

    // Guards the pointer against takeAudioData while the thread creates or
    // deletes the object.
    QMutex clientMutex;
    NDIClientObj *clientObj = nullptr;

    std::atomic<bool> runningFlag{false};
    std::atomic<bool> inLoop{false};
    std::atomic<bool> stopFlag{false};
};
