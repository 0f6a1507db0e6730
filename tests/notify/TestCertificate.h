/*
 * Has openssl write a key and a certificate into a temporary directory and loads the certificate
 * back, so certificate() is null until create() succeeds and both files vanish with the object.
 */
#pragma once

// A throw-away self-signed certificate for one loopback address, made at test
// time with openssl and trusted only by the test that made it.
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

class TestCertificate
{
public:
    bool create(const QString &ipAddress)
    {
        if (!dir.isValid())
            return false;
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so a server can load it unattended. The
        // address is also given as subjectAltName, where TLS clients look when they connect to an
        // IP address.
        openssl.start(QStringLiteral("/usr/bin/openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                       keyFile(), QStringLiteral("-out"), certificateFile(), QStringLiteral("-days"),
                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=%1").arg(ipAddress),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:%1").arg(ipAddress)});
        // Also false when openssl cannot be started or takes longer than 30 seconds.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return false;
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificateFile());
        if (certs.size() != 1)
            return false;
        cert = certs.first();
        return true;
    }
    QString certificateFile() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return dir.filePath(QStringLiteral("key.pem")); }
    QSslCertificate certificate() const { return cert; }

private:
    QTemporaryDir dir;
    QSslCertificate cert;
};
