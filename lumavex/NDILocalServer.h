#pragma once

#include <NdiSocketMessage.h>

#include <QList>
#include <QLocalServer>
#include <QMap>

#include <atomic>

class NDILocalSocket;
class QThread;

// The local socket server of Lumavex's link, living on the server thread: every
// accepted connection of our own user gets a thread of its own with an
// NDILocalSocket on it; one of another user is closed at once (LocalPeer).
// The sockets' frames and drops are passed on through this object's signals,
// emitted on the connection threads, so a receiver on another thread gets them
// queued and in order per connection. The threads are owned here: a dropped
// connection's thread is stopped when the server is told to release it, and the
// rest when the server is destroyed. Each socket is deleted on its own thread
// as that thread finishes.
class NDILocalServer : public QLocalServer
{
    Q_OBJECT

public:
    // How long the destructor waits for each connection thread.
    static constexpr int ThreadStopWaitMs = 5000;

    explicit NDILocalServer(QObject *parent = nullptr);
    // Stops every connection thread (a thread that outlives its wait is left).
    ~NDILocalServer() override;

    // For checks: the connections not yet released.
    int connectionCount() const { return socketTable.size(); }
    // For checks, from any thread: connections closed because their peer is
    // not of our user.
    int refusedConnections() const { return refused.load(); }

public slots:
    // Stops the connection's thread (deleting the socket) and forgets it; for a
    // socket whose drop has been handled.
    void releaseConnection(NDILocalSocket *socket);

signals:
    // A connection was accepted, with its id.
    void emitNewConnection(int id);
    // Passed on from the sockets (emitted on their threads).
    void emitFrameRead(NDILocalSocket *socket, const NdiSocketMessage &message);
    void emitConnectionDropped(NDILocalSocket *socket);

protected:
    void incomingConnection(quintptr socketDescriptor) override;

private:
    struct Connection
    {
        NDILocalSocket *socket = nullptr;
        QThread *thread = nullptr;
    };
    // Quits and waits for the thread; deletes it once it has finished, else
    // keeps it in threadList.
    void stopThread(QThread *thread, int id);

    // The accepted connections by id.
    QMap<int, Connection> socketTable;
    // Threads that were not finished within their wait: never deleted.
    QList<QThread *> threadList;
    int nextId = 0;
    std::atomic<int> refused{0};
};
