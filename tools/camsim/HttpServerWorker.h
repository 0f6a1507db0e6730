#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

class HttpDouble;

// The listening socket of an HttpDouble; lives on the double's server thread and
// makes one HttpConnection per accepted socket (TLS when configured).
class HttpServerWorker : public QTcpServer
{
    Q_OBJECT

public:
    explicit HttpServerWorker(HttpDouble *owner);

    void setTls(const QSslCertificate &certificate, const QSslKey &key);
    // Closes the listening socket and every open connection.
    void shutdown();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    HttpDouble *owner;
    bool tls = false;
    QSslCertificate certificate;
    QSslKey key;
};
