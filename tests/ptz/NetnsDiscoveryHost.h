#pragma once

#include "NetnsCamera.h"
#include "TreePaths.h"

// The simulator's LAN-discovery responder (camsim_discovery_host) in a network
// namespace of its own, with any number of cameras. Links and addresses are
// made as for NetnsCamera; the log holds every datagram the responder got on
// UDP 8000 (probes and whatever else arrived).
class NetnsDiscoveryHost : public NetnsCamera
{
public:
    bool start() { return NetnsCamera::start(CAMSIM_DISCOVERY_HOST); }

    // keys: "address=10.0.0.2 mac=aa:bb:cc:dd:ee:01 model=BX-K100 ..." (texts
    // percent-encoded; see camsim_discovery_host).
    bool addCamera(const QString &id, const QString &keys)
    {
        return ok(QStringLiteral("add %1 %2").arg(id, keys));
    }
    bool setCamera(const QString &id, const QString &keys)
    {
        return ok(QStringLiteral("set %1 %2").arg(id, keys));
    }
    bool removeCamera(const QString &id) { return ok(QStringLiteral("remove %1").arg(id)); }
    bool setAnswering(bool on) { return ok(QStringLiteral("answering %1").arg(on ? 1 : 0)); }
    // Answers sent so far; -1 when the host does not answer.
    int answersSent()
    {
        const QString line = command(QStringLiteral("sent")).value(0);
        return line.startsWith(QLatin1String("sent ")) ? line.mid(5).toInt() : -1;
    }
    // Raw bytes from a socket on `from` (an address of the child).
    bool sendFrom(const QString &from, const QString &to, quint16 port, const QByteArray &bytes)
    {
        const QString answer =
            command(QStringLiteral("send %1 %2 %3 %4")
                        .arg(from, to)
                        .arg(port)
                        .arg(QString::fromLatin1(bytes.isEmpty() ? QByteArray() : bytes.toHex())))
                .value(0);
        return answer == QStringLiteral("ok %1").arg(bytes.size());
    }
    QString lastAnswer() const { return last; }

private:
    bool ok(const QString &line)
    {
        last = command(line).value(0);
        return last == QLatin1String("ok");
    }
    QString last;
};
