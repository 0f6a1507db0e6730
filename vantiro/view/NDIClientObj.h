#pragma once

#include "NdiAudioBlock.h"

#include <NdiFrameReader.h>
#include <NdiSocketMessage.h>

#include <QList>
#include <QLocalSocket>
#include <QMutex>
#include <QObject>
#include <QScopedPointer>

#include <atomic>
#include <functional>

// One connection of Vantiro to Lumavex's link server: owns the local socket,
// reads the frames of its kind (0 command, 1 video, 2 audio) and raises a
// signal for each. Lives in its NDIClientSocket's thread.
class NDIClientObj : public QObject
{
    Q_OBJECT

public:
    // Connection states.
    enum State
    {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
    };

    NDIClientObj(int kind, QString serverPath, QObject *parent = nullptr);
    ~NDIClientObj() override;

    int kind() const { return socketKind; }
    int state() const { return connectionState; }
    QLocalSocket *socket() const { return localSocket.data(); }

    // One connection attempt: waits up to timeoutMs in slices of sliceMs,
    // giving up early when stopRequested says so. The state is 2 after a
    // success, else 0; a listener of another user counts as no success
    // (nothing is written to it, LocalPeer reports it).
    void connectToServer(int timeoutMs, int sliceMs, const std::function<bool()> &stopRequested);
    // Writes one frame with the byte-string magic and flushes.
    bool writeMessage(const NdiSocketMessage &message);

    // Takes the oldest audio block; when more than 200 were queued, trims the
    // rest to the 10 newest. False when the queue is empty.
    bool takeAudioData(NdiAudioBlock &out);
    int audioQueueSize();

    // Above this many queued blocks a take trims the queue ...
    static constexpr int AudioQueueLimit = 200;
    // ... down to this many.
    static constexpr int AudioQueueKeep = 10;

signals:
    void emitObjContorl_App_Quit(int did, QString payload);
    void emitObjServerConnected();
    void emitObjServerDisconnect();
    void emitObjControl_QueryAllDevice_Reply(int did, QString payload);
    void emitObjControl_QueryDevice_Reply(int did, QString payload);
    void emitObjControl_QueryAllGroupInfo_Request(int did, QString payload);
    void emitObjVideoInfoReply(int did, QString payload);
    void emitObjVideoDataReply(int did, int w, int h, int fps);
    void emitObjAudioInfoReply(int did, int noSample, int noChannel, int sampleRate);
    void emitObjAudioDataReply();
    void emitObjNDIErrorNotify(int inDid, int inType);

public slots:
    void socketConnectedHandler();
    void socketDisConnectedHandler();
    void socketReadyReadHandler();
    void socketErrorHandler(QLocalSocket::LocalSocketError error);

private:
    void handleCommand(const NdiSocketMessage &message);
    void handleVideo(const NdiSocketMessage &message);
    void handleAudio(const NdiSocketMessage &message);
    // Drops a connection whose bytes are no frame of the link.
    void abortMalformed(const QString &reason);
    static QString errorName(int code);

    const int socketKind;
    const QString serverPath;
    QScopedPointer<QLocalSocket> localSocket;
    NdiFrameReader reader;
    std::atomic<int> connectionState{Disconnected};
    // The peer of the connection under way is not of our user.
    bool peerRefused = false;
    bool reading = false;

    QMutex audioMutex;
    QList<NdiAudioBlock> audioQueue;
};
