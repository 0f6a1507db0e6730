#pragma once

#include <NdiLinkEndpoint.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <memory>

// A real connection of the NDI link: a local server at the link's path in the
// test's private runtime folder, a client connected to it, and the server's
// end of that connection.
class LinkSocketPair
{
public:
    ~LinkSocketPair() { close(); }

    // A fresh connection (any earlier one is closed first).
    bool open()
    {
        close();
        path = NdiLinkEndpoint::serverPath();
        if (path.isEmpty())
            return false;
        QLocalServer::removeServer(path);
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(path))
            return false;
        client = std::make_unique<QLocalSocket>();
        client->connectToServer(path);
        if (!client->waitForConnected(10000) || !server->waitForNewConnection(10000))
            return false;
        peer.reset(server->nextPendingConnection());
        if (peer)
            peer->setParent(nullptr); // owned here, not by the server
        return peer != nullptr;
    }

    void close()
    {
        peer.reset();
        client.reset();
        server.reset();
    }

    // Writes bytes from the client and flushes them into the connection.
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }

    // Waits until the server's end holds at least n bytes (10 s at most).
    bool waitForAvailable(qint64 n)
    {
        QDeadlineTimer deadline(10000);
        while (peer->bytesAvailable() < n) {
            if (deadline.hasExpired() ||
                !peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return peer->bytesAvailable() >= n;
        }
        return true;
    }

    QString path;
    std::unique_ptr<QLocalServer> server;
    std::unique_ptr<QLocalSocket> client;
    std::unique_ptr<QLocalSocket> peer; // the server's end
};
