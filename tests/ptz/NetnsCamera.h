#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// A simulated VISCA camera (or another simulator host program) in a network
// namespace of its own (a child started with `unshare -n`), joined to the
// test's namespace by veth pairs. Killing the
// child removes its namespace and with it the veth pairs.
class NetnsCamera
{
public:
    struct Datagram
    {
        QString source;
        quint16 port = 0;
        QByteArray bytes;
    };

    NetnsCamera() = default;
    ~NetnsCamera();
    NetnsCamera(const NetnsCamera &) = delete;
    NetnsCamera &operator=(const NetnsCamera &) = delete;

    // Starts the child; false (with error()) when it does not report ready.
    bool start();
    // The same with another simulator host program (one that reports
    // "ready <pid>" and speaks the clearlog / waitlog / send lines).
    bool start(const QString &hostProgram);
    void stop();
    qint64 pid() const { return childPid; }
    QString error() const { return lastError; }

    // A veth pair: `localName` with `localCidr` here, `peerName` with
    // `peerCidr` in the child; both ends up.
    bool addLink(const QString &localName, const QString &peerName, const QString &localCidr,
                 const QString &peerCidr);
    // Runs `ip args...` inside the child's namespace.
    bool ipInChild(const QStringList &args);

    // The simulator's commands (see camsim_visca_host).
    bool bind(const QString &address);
    bool set(const QString &key, qint64 value);
    QMap<QString, QString> state();
    int stateValue(const QString &key);
    bool clearLog();
    // Waits for `count` datagrams in the log (or the time-out) and returns them all.
    QList<Datagram> waitLog(int count, int timeoutMs = 10000);
    bool sendRaw(const QString &to, quint16 port, const QByteArray &bytes);

    // One command line to the host program; its answer lines.
    QStringList command(const QString &line, int timeoutMs = 15000) { return request(line, timeoutMs); }

    // Runs `ip args...` in the test's own namespace.
    static bool ip(const QStringList &args);
    // A veth pair with both ends here, both up (an address on a link without
    // carrier is not listed), `cidr` on `name` when given.
    static bool addLocalVeth(const QString &name, const QString &peer, const QString &cidr = QString());
    // Waits until a link here is up with carrier.
    static bool waitLinkUp(const QString &name, int timeoutMs = 10000);
    // Whether an address shows in `ip -o addr` here.
    static bool hasLocalAddress(const QString &address);
    // The receive queue (bytes) of every UDP socket here bound to `port`, from
    // the kernel's table; {-1} when the table cannot be read.
    static QList<int> udpReceiveQueues(quint16 port);
    // Whether there are such sockets and all their queues are empty.
    static bool udpQueuesEmpty(quint16 port);

private:
    QStringList request(const QString &line, int timeoutMs = 15000);
    QString readLine(int timeoutMs);

    QProcess process;
    qint64 childPid = 0;
    QString lastError;
};
