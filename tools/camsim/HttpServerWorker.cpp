/*
 * Wraps each descriptor that QTcpServer accepts in a plain or TLS socket and gives it to a new
 * HttpConnection, which becomes a child of the worker. shutdown() depends on that parentage to
 * find what is still open, and setTls() affects only the sockets accepted after it.
 */
#include "HttpServerWorker.h"

#include "HttpConnection.h"

#include <QSslSocket>

HttpServerWorker::HttpServerWorker(HttpDouble *owner) : owner(owner) {}

void HttpServerWorker::setTls(const QSslCertificate &cert, const QSslKey &privateKey)
{
    tls = true;
    certificate = cert;
    key = privateKey;
}

void HttpServerWorker::shutdown()
{
    QTcpServer::close();
    // Connections are children of the worker; deleting them closes their sockets.
    const auto connections = findChildren<HttpConnection *>(QString(), Qt::FindDirectChildrenOnly);
    for (HttpConnection *c : connections)
        delete c;
}

void HttpServerWorker::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (tls) {
        auto *ssl = new QSslSocket;
        // On failure the socket is deleted here, as no HttpConnection exists yet to take it.
        if (!ssl->setSocketDescriptor(socketDescriptor)) {
            delete ssl;
            return;
        }
        ssl->setLocalCertificate(certificate);
        ssl->setPrivateKey(key);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // The handshake needs the certificate and key set above.
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
    }
    new HttpConnection(socket, owner, tls, this);
}
