#pragma once

#include "NDIServiceHandler.h"

#include <NdiSocketMessage.h>

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class NDILocalSocket;

// Lumavex's end of the NDI link. The object lives on the main thread and owns
// the NDI engine; its thread (run) listens on the link's path in the user's
// private runtime folder and accepts connections, each on a thread of its own
// (NDILocalServer, NDILocalSocket). Frames read on those threads reach
// socketReadyReadHandler queued, one at a time and in order per connection, and
// are dispatched to the engine here. A connection's kind comes from its type-0
// frame (did 1 video, 2 audio, anything else command); replies and notices are
// queued on the registered connection of their kind and dropped while that
// channel is down.
//
// Threads: everything but run and the signals of the local server runs on the
// main thread, including every engine call. stopServer ends the server thread's
// event loop (no polling) and closes the engine; the owner then waits for the
// thread to finish before it deletes the server.
class NDIServer : public QThread
{
    Q_OBJECT

public:
    // The process's runtime and the engine's default timing.
    explicit NDIServer(QObject *parent = nullptr);
    NDIServer(const NDIServiceHandler::Timing &timing, const NdiRuntime *runtime, QObject *parent = nullptr);
    // Stops the server when nobody did; then waits for its thread (the owner
    // has waited already) and deletes the engine.
    ~NDIServer() override;

    // Ends the server thread's loop (connections are closed and their threads
    // stopped there) and closes the engine (bounded by its own waits). From now
    // on nothing is dispatched or sent.
    void stopServer();
    // The NDI runtime's version text; "" without an engine.
    QString getNDIVersion() const;
    // Type 19 on the command connection (the tray's Quit).
    void sendAppQuit();
    // Queue on the registered command / video connection; dropped while down.
    void sendCmdMessage(const NdiSocketMessage &message);
    void sendVideoMessage(const NdiSocketMessage &message);

    bool isCommandDown() const { return commandDown; }
    bool isVideoDown() const { return videoDown; }
    bool isAudioDown() const { return audioDown; }

    // For checks.
    NDIServiceHandler *engine() const { return handler; }
    // Whether run is listening, and where (set before listening begins).
    bool isListening() const { return listening.load(); }
    QString listenPath() const;

signals:
    // run has ended its loop and is closing the connections.
    void emitReadyToClose();
    // run listens (true), or could not (false).
    void emitListenResult(bool listening);
    // A dropped connection may go (to the local server, on the server thread).
    void emitReleaseConnection(NDILocalSocket *socket);

public slots:
    void serverNewConnectionHandler(int id);
    // One frame of a connection: registration or a request for the engine.
    void socketReadyReadHandler(NDILocalSocket *socket, const NdiSocketMessage &message);
    // A connection has ended: only its own channel goes down; video or audio
    // also stops every receiver.
    void removeClientObj(NDILocalSocket *socket);

    // Receivers of the engine's signals.
    void handleDeviceStatusUpdate(int did, QString strInfo);
    // The engine took new sources: a list whose sources differ from those
    // Vantiro got last goes out at once (type 5, did 9999), not at its next
    // query (every 30 s).
    void handleDeviceListUpdate();
    void handleNDIRunFail(int did, int errorCode);
    void handleGetVideoData(int did, int objUid);
    void handleGetAudioInfo(int ndiIdx);
    void handleGetAudioData(int did, int objUid);

    // Type 16: the whole group list ("GroupInfoCnt" is not relied on).
    void setNDIGroupInfoList(const QString &payload);

protected:
    void run() override;

private:
    void registerSocket(NDILocalSocket *socket, int kind);
    // The sources of a device list body (names, addresses, indexes) as one text.
    static QString sourcesOf(const QString &deviceListBody);
    void dispatch(const NdiSocketMessage &message);
    // The did's receiver when it is running and has that serial number.
    NDIObj *currentReceiver(int did, int objUid) const;

    const QString serverName = QStringLiteral("NDIServer");
    // Main thread only.
    bool commandDown = true;
    bool videoDown = true;
    bool audioDown = true;
    NDIServiceHandler *handler = nullptr;
    NDILocalSocket *commandSocket = nullptr;
    NDILocalSocket *videoSocket = nullptr;
    NDILocalSocket *audioSocket = nullptr;
    // Set by stopServer; frames and drops that were queued before are ignored
    // (their sockets may have gone with the server thread).
    bool stopping = false;
    // The device list body Vantiro got last (types 5 and 15).
    QString sentDeviceList;
    // Set by stopServer (read by run).
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> listening{false};
    // Guards path.
    mutable QMutex pathMutex;
    QString path;
};
