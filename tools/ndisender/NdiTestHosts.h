#pragma once

// The network the tests and benchmarks on the maker's NDI runtime run in: a
// bridge in the caller's own network namespace (made by scripts/isolated, so
// nothing leaves the machine), the caller's side being the receiving host
// (Lumavex, a receiver made directly on the runtime), and sender hosts, each a
// network, UTS and mount namespace of its own joined to the bridge by a veth
// pair, running our test sender (ndisender). Discovery goes either through
// the finder's named addresses or through mDNS: each host then runs its own
// avahi-daemon on a private system bus (ndi_host.sh). Whatever the choice, no
// program of a host reaches the machine's own system bus.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVector>

#include <functional>
#include <memory>

namespace NdiMakerRuntime {
// libndi.so.6 as scripts/fetch-ndi-runtime put it into the build folder, or the
// file BRAXEL_NDI_MAKER_RUNTIME names.
QString libraryPath();
// Its folder, for NDI_RUNTIME_DIR_V6.
QString folder();
// Why it cannot be used here ("" when it can): not fetched, or a library it
// needs (libavahi-client3) is missing.
QString unavailableReason();
} // namespace NdiMakerRuntime

// Waits for done while Qt events are delivered; true once done.
bool ndiWaitFor(const std::function<bool()> &done, int ms);

// The bridge and the receiving host's side of it.
class NdiTestNetwork
{
public:
    static constexpr const char *Bridge = "ndibr0";

    NdiTestNetwork() = default;
    ~NdiTestNetwork();
    NdiTestNetwork(const NdiTestNetwork &) = delete;
    NdiTestNetwork &operator=(const NdiTestNetwork &) = delete;

    bool create(QString *error);
    // The receiving host's address and that of sender host n (1, 2, ...).
    static QString receiverAddress() { return QStringLiteral("10.86.0.1"); }
    static QString hostAddress(int n) { return QStringLiteral("10.86.0.%1").arg(10 + n); }

private:
    bool created = false;
};

// mDNS of the receiving host: a private bus with avahi-daemon on the bridge,
// in a mount namespace of its own. Programs of the receiving host reach it
// through busAddress().
class NdiReceivingMdns
{
public:
    NdiReceivingMdns() = default;
    ~NdiReceivingMdns() { stop(); }
    NdiReceivingMdns(const NdiReceivingMdns &) = delete;
    NdiReceivingMdns &operator=(const NdiReceivingMdns &) = delete;

    // folder holds the bus socket and the daemons' files.
    bool start(const QString &folder, QString *error);
    void stop();
    // DBUS_SYSTEM_BUS_ADDRESS for the receiving host's programs.
    QString busAddress() const;
    // A bus address where no bus answers (a receiving host without mDNS).
    static QString noBusAddress(const QString &folder);

private:
    QProcess process;
    QString folderPath;
};

// One sender host running ndisender with one or more sources.
class NdiSenderHost
{
public:
    struct Source
    {
        QString name;
        int senderId = 1;
    };
    struct Options
    {
        // 1, 2 ...: its address is NdiTestNetwork::hostAddress(number).
        int number = 1;
        QString hostName;
        bool mdns = false;
        int width = 320;
        int height = 180;
        int fps = 30;
        QString fourcc = QStringLiteral("BGRX");
        bool audio = false;
        bool ptz = false;
        // Each source's first receiver connection is cut this long after it
        // came (ndisender --drop-first); -1: never.
        int dropFirstMs = -1;
        QVector<Source> sources;
    };

    NdiSenderHost() = default;
    ~NdiSenderHost() { stop(); }
    NdiSenderHost(const NdiSenderHost &) = delete;
    NdiSenderHost &operator=(const NdiSenderHost &) = delete;

    // Starts the host in folder and waits until every source sends.
    bool start(const Options &options, const QString &folder, QString *error);
    void stop();
    bool isRunning() const { return process.state() == QProcess::Running; }

    QString address() const { return NdiTestNetwork::hostAddress(opts.number); }
    // The full NDI name of source i ("HOST (NAME)").
    QString fullName(int i) const { return fullNames.value(i); }
    // The sender's lines so far (read while events are delivered or any wait
    // of this class runs).
    QStringList lines();
    // The same, each after the time of day it was read ("HH:mm:ss.zzz line").
    QStringList timedLines();
    // The metadata texts source i got.
    QStringList metadata(int i);
    // Source i's receivers as it last reported them; -1 before any report.
    int connections(int i);
    // Whether source i was ever left with no receiver after the sender's
    // line fromLine (as lines().size() gave it), having had one then.
    bool lostEveryConnection(int i, int fromLine);
    // How many connections of source i the sender cut (--drop-first); -1
    // before it did. When, on the monotonic clock (ms, as the frames' stamps).
    int droppedConnections(int i);
    quint32 droppedAtMs(int i);
    // Frames each source has sent so far ("stats").
    QVector<quint64> framesSent(int ms = 10000);
    // The sender's process id (for its CPU time), 0 when not running.
    qint64 pid() const { return process.processId(); }

private:
    void readLines();
    bool waitForLine(const QString &prefix, int ms, QString *line = nullptr);

    Options opts;
    QProcess process;
    QStringList received;
    QStringList receivedAt;
    int consumed = 0;
    QStringList fullNames;
    QByteArray partial;
};
