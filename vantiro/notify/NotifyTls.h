#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// TLS settings of the program's outgoing web-service requests (mail relay,
// statistics uploads). Peers are always verified against the system's CA set;
// tests add the certificate of their own local server to that set.
class NotifyTls
{
public:
    // The configuration every request of this area uses.
    static QSslConfiguration configuration();
    // Extra trusted certificates (tests); an empty list restores the defaults.
    static void setExtraCaCertificates(const QList<QSslCertificate> &certificates);
    static QList<QSslCertificate> extraCaCertificates();
};
