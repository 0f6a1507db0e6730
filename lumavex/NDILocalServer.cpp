#include "NDILocalServer.h"

#include "NDILocalSocket.h"
#include "Util.h"

#include <LocalPeer.h>

#include <QDeadlineTimer>
#include <QThread>

#include <unistd.h>

NDILocalServer::NDILocalServer(QObject *parent) : QLocalServer(parent) {}

NDILocalServer::~NDILocalServer()
{
    close();
    for (auto it = socketTable.cbegin(); it != socketTable.cend(); ++it) {
        it.value().socket->setClosing();
        stopThread(it.value().thread, it.key());
    }
    socketTable.clear();
}

void NDILocalServer::stopThread(QThread *thread, int id)
{
    thread->quit();
    if (!thread->wait(QDeadlineTimer(ThreadStopWaitMs))) {
        Util::writeLog(2, QStringLiteral("%1 ; the thread of connection %2 still runs after %3 ms ; left")
                              .arg(QStringLiteral("NDILocalServer::stopThread"))
                              .arg(id)
                              .arg(ThreadStopWaitMs));
        threadList.append(thread);
        return;
    }
    delete thread;
}

void NDILocalServer::incomingConnection(quintptr socketDescriptor)
{
    const QString who = QStringLiteral("NDILocalServer::incomingConnection");
    // Only a Vantiro of our own user may steer cameras and read frames: a
    // peer of another user (who found a way to the socket's path) is closed
    // before a byte is read or written.
    if (!LocalPeer::isOwnUser(qintptr(socketDescriptor), who)) {
        refused.fetch_add(1);
        ::close(int(socketDescriptor));
        return;
    }
    const int id = nextId;
    auto *socket = new NDILocalSocket(id);
    if (!socket->setSocketDescriptor(qintptr(socketDescriptor), QLocalSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        Util::writeLog(2, QStringLiteral("%1 ; connection %2 not taken over: %3")
                              .arg(who)
                              .arg(id)
                              .arg(socket->errorString()));
        delete socket;
        return;
    }
    ++nextId;
    // Wired before the thread runs, so no frame can come before its receiver.
    // Direct: the server's signals are emitted on the connection's thread and
    // reach their receivers as they are connected there (queued across threads).
    connect(socket, &NDILocalSocket::frameRead, this, &NDILocalServer::emitFrameRead, Qt::DirectConnection);
    connect(socket, &NDILocalSocket::connectionDropped, this, &NDILocalServer::emitConnectionDropped,
            Qt::DirectConnection);

    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("ndilink%1").arg(id));
    // The socket goes with its thread's end, on that thread.
    connect(thread, &QThread::finished, socket, &QObject::deleteLater);
    socket->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    socketTable.insert(id, {socket, thread});
    Util::writeLog(7, QStringLiteral("%1 ; connection %2 accepted").arg(who).arg(id));
    emit emitNewConnection(id);
}

void NDILocalServer::releaseConnection(NDILocalSocket *socket)
{
    for (auto it = socketTable.begin(); it != socketTable.end(); ++it) {
        if (it.value().socket != socket)
            continue;
        const Connection connection = it.value();
        const int id = it.key();
        socketTable.erase(it);
        connection.socket->setClosing();
        stopThread(connection.thread, id);
        Util::writeLog(7, QStringLiteral("%1 ; connection %2 released")
                              .arg(QStringLiteral("NDILocalServer::releaseConnection"))
                              .arg(id));
        return;
    }
}
