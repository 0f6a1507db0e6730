#include "SingleInstanceGuard.h"

#include "LocalPeer.h"
#include "PrivateRuntimeDir.h"
#include "ProcessFinder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace {
const QByteArray RaiseRequest = "raise\n";
const QByteArray RaiseAnswer = "ok\n";
// A request is one short line; anything longer is not one of ours.
constexpr qint64 MaxRequestBytes = 64;
} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &key, QObject *parent) : QObject(parent), key(key)
{
    if (QCoreApplication::instance())
        executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString dir = PrivateRuntimeDir::path();
    // Key file and socket in a folder of this user alone: other users' copies
    // neither block nor reach ours. Without such a folder there is neither: a
    // name in a shared folder could be taken or swapped by another user.
    if (!dir.isEmpty()) {
        segmentKeyText = dir + QLatin1Char('/') + key + QStringLiteral(".key");
        socketPath = dir + QLatin1Char('/') + key;
    }
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (server)
        server->close();
    // Detaching (in QSharedMemory's destructor) removes the segment when we were
    // the last one attached, so the next start can create it again.
}

std::unique_ptr<QSharedMemory> SingleInstanceGuard::makeSegment() const
{
    auto segment = std::make_unique<QSharedMemory>();
    segment->setNativeKey(segmentKeyText);
    return segment;
}

SingleInstanceGuard::State SingleInstanceGuard::acquire()
{
    if (currentState == State::Acquired)
        return currentState;
    otherPid = 0;
    if (segmentKeyText.isEmpty()) {
        otherPid = ProcessFinder().findOtherProcessId(executableName);
        return currentState = otherPid != 0 ? State::OtherInstance : State::Unguarded;
    }
    // A fresh object for every try: after a failed create() Qt's object keeps an
    // error on its internal lock that makes every later attach() fail.
    memory = makeSegment();
    if (memory->create(SegmentSize, QSharedMemory::ReadWrite))
        return currentState = State::Acquired;

    if (memory->error() == QSharedMemory::AlreadyExists) {
        // A crashed run leaves the segment with nobody attached; the last detach
        // removes it, after which it can be created again.
        {
            const std::unique_ptr<QSharedMemory> probe = makeSegment();
            if (probe->attach(QSharedMemory::ReadOnly))
                probe->detach();
        }
        memory = makeSegment();
        if (memory->create(SegmentSize, QSharedMemory::ReadWrite))
            return currentState = State::Acquired;
    }
    memory.reset();

    otherPid = ProcessFinder().findOtherProcessId(executableName);
    if (otherPid != 0 || serverAnswers())
        return currentState = State::OtherInstance;
    // The segment is held, but by no copy of ours that we can see or reach:
    // running without the guard beats never starting again.
    return currentState = State::Unguarded;
}

bool SingleInstanceGuard::connectToRunningCopy(QLocalSocket &socket, const QString &place)
{
    if (socketPath.isEmpty())
        return false;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Only a copy of our own user is asked or believed: a listener of
    // anyone else at this path neither keeps us from starting nor hears us.
    if (!LocalPeer::isOwnUser(socket.socketDescriptor(), place)) {
        socket.abort();
        return false;
    }
    return true;
}

bool SingleInstanceGuard::serverAnswers()
{
    QLocalSocket probe;
    const bool answered = connectToRunningCopy(probe, QStringLiteral("SingleInstanceGuard::acquire"));
    probe.abort();
    return answered;
}

bool SingleInstanceGuard::listen()
{
    if (currentState != State::Acquired && currentState != State::Unguarded)
        return false;
    if (server && server->isListening())
        return true;
    if (socketPath.isEmpty())
        return false;
    if (!server) {
        server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server, &QLocalServer::newConnection, this, &SingleInstanceGuard::handleNewConnection);
    }
    // We are the only copy now: a socket file still there is a crashed run's.
    QLocalServer::removeServer(socketPath);
    return server->listen(socketPath);
}

bool SingleInstanceGuard::isListening() const
{
    return server && server->isListening();
}

void SingleInstanceGuard::handleNewConnection()
{
    while (QLocalSocket *client = server->nextPendingConnection()) {
        // Only a later start of our own user may raise our windows.
        if (!LocalPeer::isOwnUser(client->socketDescriptor(),
                                  QStringLiteral("SingleInstanceGuard::handleNewConnection"))) {
            ++refused;
            client->abort();
            client->deleteLater();
            continue;
        }
        connect(client, &QLocalSocket::readyRead, this, [this, client] { handleClientData(client); });
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that never finishes its line is dropped.
        QTimer::singleShot(timeoutMs, client, [client] {
            client->abort();
            client->deleteLater();
        });
        if (client->bytesAvailable() > 0)
            handleClientData(client);
    }
}

void SingleInstanceGuard::handleClientData(QLocalSocket *client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() >= MaxRequestBytes)
            client->abort();
        return;
    }
    const QByteArray line = client->readLine(MaxRequestBytes);
    if (line == RaiseRequest) {
        client->write(RaiseAnswer);
        client->flush();
        emit raiseRequested();
    }
    client->disconnectFromServer();
}

bool SingleInstanceGuard::requestRaise()
{
    QLocalSocket socket;
    if (!connectToRunningCopy(socket, QStringLiteral("SingleInstanceGuard::requestRaise")))
        return false;
    socket.write(RaiseRequest);
    const QDeadlineTimer deadline(timeoutMs);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        if (socket.bytesAvailable() >= MaxRequestBytes)
            return false;
    }
    return socket.readLine(MaxRequestBytes) == RaiseAnswer;
}
