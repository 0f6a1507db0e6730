/*
 * Builds each TLS configuration afresh from Qt's default plus a mutex-guarded list of extra
 * certificates, so a change to the list reaches only configurations requested afterwards.
 */
#include "NotifyTls.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex extraMutex;
QList<QSslCertificate> extraCertificates;
} // namespace

QSslConfiguration NotifyTls::configuration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QList<QSslCertificate> extra = extraCaCertificates();
    if (!extra.isEmpty()) {
        // The extras are appended to a copy of the default list, so the existing authorities stay
        // trusted and Qt's process-wide default is unchanged.
        QList<QSslCertificate> cas = config.caCertificates();
        cas += extra;
        config.setCaCertificates(cas);
    }
    return config;
}

void NotifyTls::setExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    QMutexLocker lock(&extraMutex);
    extraCertificates = certificates;
}

QList<QSslCertificate> NotifyTls::extraCaCertificates()
{
    QMutexLocker lock(&extraMutex);
    return extraCertificates;
}
