// ndi_conntrace: which side of an NDI link on the maker's runtime listens on
// what and connects to what. Builds the test network of the maker-runtime
// tests (a bridge in the caller's namespace, which is the receiving host, and
// one namespace per sender host: host 1 with two sources, host 2 with one),
// receives every source, and watches two ways from before the first host
// starts to the end:
// - every IP packet the receiving host sends or gets on the bridge (a packet
//   socket on it): each TCP connection attempt, by who sent the SYN to which
//   port and whether it was answered (SYN-ACK) or refused (RST), and each UDP
//   flow, by who sent its first packet. This catches what is too short for
//   `ss`. Packets between two sender hosts are not seen.
// - `ss -tuanp` in the receiving host's and in every sender host's namespace
//   about every 50 ms: which program listens on what and owns which socket.
// Prints each connection attempt, UDP flow and socket once, with when it was
// first seen and in which phase.
//
//   scripts/isolated scripts/testenv build/bench/lumavex/ndi_conntrace MODE [SECONDS]
// MODE:
//   lumavex-avahi   Lumavex, avahi-daemon on every host (requests by full name
//                   and address, as Vantiro sends them: the finder then also
//                   names the addresses)
//   lumavex-named   Lumavex, no avahi-daemon anywhere (found only through the
//                   finder's named addresses)
//   direct-avahi    receivers made in this process on the runtime, found
//                   through avahi-daemon only (no named address)
//   direct-named    the same, found only through named addresses
// Environment:
//   BLOCK_IN=udp:5960,tcp:6961  the receiving host drops what comes in to
//                   these ports (a host firewall that does not let them in)
//   VANISH=N        (Lumavex modes) host 2 is not received; after the
//                   streaming its link goes down and the list is read every
//                   5 s for N seconds
// By hand, not in CI; needs the runtime (scripts/fetch-ndi-runtime).
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <NdiMessageBody.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Seen
{
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    QString firstPhase;
    int samples = 0;
};

// Samples the sockets of namespaces (label -> pid whose namespace, 0: this
// one) and captures the packets on the bridge.
class Sampler
{
public:
    ~Sampler() { stop(); }
    // Starts the clock and the capture; the bridge must exist.
    bool startCapture(QString *error)
    {
        clock.start();
        const unsigned bridge = ::if_nametoindex(NdiTestNetwork::Bridge);
        captureSocket = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = int(bridge);
        if (bridge == 0 || captureSocket < 0 ||
            ::bind(captureSocket, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
            *error = QStringLiteral("no capture on the bridge: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        capturer = std::thread([this] { capture(); });
        return true;
    }
    void add(const QString &label, qint64 pid) { spaces.push_back({label, pid}); }
    void setPhase(const QString &phase)
    {
        std::lock_guard<std::mutex> lock(mutex);
        currentPhase = phase;
        std::printf("%7lld ms  phase %s\n", clock.elapsed(), qPrintable(phase));
        std::fflush(stdout);
    }
    void start()
    {
        worker = std::thread([this] {
            while (!stopping.load()) {
                for (const auto &space : spaces)
                    sample(space.first, space.second);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void stop()
    {
        stopping.store(true);
        if (worker.joinable())
            worker.join();
        if (capturer.joinable())
            capturer.join();
        if (captureSocket >= 0)
            ::close(captureSocket);
        captureSocket = -1;
    }
    void print()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::printf("packets on the bridge: %lld\n", packets);
        std::printf("TCP connection attempts (SYN sender -> listener:port):\n");
        std::map<QString, std::pair<Seen, std::array<int, 3>>> attempts;
        for (const auto &entry : connections) {
            auto &summary = attempts[entry.first.summary];
            if (summary.first.samples == 0 || entry.second.seen.firstMs < summary.first.firstMs) {
                summary.first.firstMs = entry.second.seen.firstMs;
                summary.first.firstPhase = entry.second.seen.firstPhase;
            }
            summary.first.lastMs = std::max(summary.first.lastMs, entry.second.seen.lastMs);
            ++summary.first.samples;
            summary.second[0] += entry.second.accepted ? 1 : 0;
            summary.second[1] += entry.second.refused ? 1 : 0;
            summary.second[2] += entry.second.accepted || entry.second.refused ? 0 : 1;
        }
        for (const auto &entry : attempts)
            std::printf("  %-44s x%-3d accepted %d refused %d unanswered %d  first %7lld [%s]\n",
                        qPrintable(entry.first), entry.second.first.samples, entry.second.second[0],
                        entry.second.second[1], entry.second.second[2], entry.second.first.firstMs,
                        qPrintable(entry.second.first.firstPhase));
        std::printf("UDP flows (first packet's sender -> its destination; packets each way):\n");
        for (const auto &entry : udpFlows) {
            const UdpFlow &flow = entry.second;
            const QString other = flow.opener == entry.first.first ? entry.first.second : entry.first.first;
            std::printf("  %-48s there %6d back %6d  first %7lld last %7lld [%s]\n",
                        qPrintable(flow.opener + QStringLiteral(" -> ") + other), flow.there, flow.back,
                        flow.seen.firstMs, flow.seen.lastMs, qPrintable(flow.seen.firstPhase));
        }
        std::printf("other packets:\n");
        for (const auto &entry : flows)
            std::printf("  %-44s %6d  first %7lld last %7lld [%s]\n", qPrintable(entry.first), entry.second.samples,
                        entry.second.firstMs, entry.second.lastMs, qPrintable(entry.second.firstPhase));
        std::printf("sockets (ss):\n");
        for (const auto &entry : seen)
            std::printf("  %-10s first %7lld last %7lld n %4d [%s]  %s\n", qPrintable(entry.first.first),
                        entry.second.firstMs, entry.second.lastMs, entry.second.samples,
                        qPrintable(entry.second.firstPhase), qPrintable(entry.first.second));
    }
    int rounds() const { return sampleRounds.load(); }

private:
    struct Connection
    {
        QString summary;
        QString tuple;
        bool operator<(const Connection &other) const { return tuple < other.tuple; }
    };
    struct UdpFlow
    {
        Seen seen;
        QString opener;
        int there = 0;
        int back = 0;
    };
    struct Attempt
    {
        Seen seen;
        bool accepted = false;
        bool refused = false;
    };

    void note(Seen &entry, qint64 now)
    {
        if (entry.samples == 0) {
            entry.firstMs = now;
            entry.firstPhase = currentPhase;
        }
        entry.lastMs = now;
        ++entry.samples;
    }

    void capture()
    {
        unsigned char packet[65536];
        while (!stopping.load()) {
            pollfd ready{captureSocket, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            sockaddr_ll from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(captureSocket, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (n > 0)
                record(ntohs(from.sll_protocol), packet, size_t(n));
        }
    }

    // One IPv4 or IPv6 packet (no IPv6 extension headers: none is sent here).
    void record(int etherType, const unsigned char *p, size_t n)
    {
        int protocol = -1;
        size_t header = 0;
        char source[INET6_ADDRSTRLEN] = {};
        char destination[INET6_ADDRSTRLEN] = {};
        if (etherType == ETH_P_IP && n >= 20) {
            header = size_t(p[0] & 0x0f) * 4;
            protocol = p[9];
            ::inet_ntop(AF_INET, p + 12, source, sizeof source);
            ::inet_ntop(AF_INET, p + 16, destination, sizeof destination);
        } else if (etherType == ETH_P_IPV6 && n >= 40) {
            header = 40;
            protocol = p[6];
            ::inet_ntop(AF_INET6, p + 8, source, sizeof source);
            ::inet_ntop(AF_INET6, p + 24, destination, sizeof destination);
        } else {
            return; // ARP and the like
        }
        std::lock_guard<std::mutex> lock(mutex);
        const qint64 now = clock.elapsed();
        ++packets;
        const QString from = QString::fromLatin1(source);
        const QString to = QString::fromLatin1(destination);
        if ((protocol == 6 || protocol == 17) && n >= header + 8) {
            const int sourcePort = (p[header] << 8) | p[header + 1];
            const int destinationPort = (p[header + 2] << 8) | p[header + 3];
            if (protocol == 17) {
                // Keyed by both ends; the first packet names the opener.
                const QString a = QStringLiteral("%1:%2").arg(from).arg(sourcePort);
                const QString b = QStringLiteral("%1:%2").arg(to).arg(destinationPort);
                UdpFlow &flow = udpFlows[a < b ? qMakePair(a, b) : qMakePair(b, a)];
                if (flow.seen.samples == 0)
                    flow.opener = a;
                note(flow.seen, now);
                ++(flow.opener == a ? flow.there : flow.back);
                return;
            }
            if (n < header + 14)
                return;
            const int flags = p[header + 13];
            const bool syn = flags & 0x02, ack = flags & 0x10, rst = flags & 0x04;
            // Keyed by who sent the SYN: for an answer that is the destination.
            const bool answer = (syn && ack) || rst;
            const QString client = answer ? to : from, server = answer ? from : to;
            const int clientPort = answer ? destinationPort : sourcePort;
            const int serverPort = answer ? sourcePort : destinationPort;
            const QString tuple = QStringLiteral("%1:%2 %3:%4").arg(client).arg(clientPort).arg(server).arg(serverPort);
            const Connection key{QStringLiteral("%1 -> %2:%3").arg(client, server).arg(serverPort), tuple};
            if (syn && !ack) {
                note(connections[key].seen, now);
            } else if (answer) {
                auto it = connections.find(key);
                if (it == connections.end())
                    return; // a reset of a link made before the capture, or by the other side
                if (syn)
                    it->second.accepted = true;
                else if (!it->second.accepted)
                    it->second.refused = true;
            }
            return;
        }
        note(flows[QStringLiteral("IP protocol %1 %2 -> %3").arg(protocol).arg(from, to)], now);
    }

    void sample(const QString &label, qint64 pid)
    {
        const QByteArray command = pid == 0 ? QByteArray("ss -tuanpH 2>/dev/null")
                                            : QByteArray("nsenter -t ") + QByteArray::number(pid) +
                                                  " -n ss -tuanpH 2>/dev/null";
        FILE *pipe = ::popen(command.constData(), "r");
        if (!pipe)
            return;
        QByteArray output;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, int(n));
        ::pclose(pipe);
        std::lock_guard<std::mutex> lock(mutex);
        const qint64 now = clock.elapsed();
        for (const QByteArray &raw : output.split('\n')) {
            const QList<QByteArray> fields = raw.simplified().split(' ');
            if (fields.size() < 6)
                continue;
            // Protocol, state, local, peer, and the programs holding the socket. The
            // runtime's sockets are inherited by the shell and ss this
            // sampler starts: those are left out.
            QStringList programs;
            if (fields.size() > 6) {
                const QByteArray users = fields.at(6);
                for (int open = users.indexOf("(\""); open >= 0; open = users.indexOf("(\"", open + 2)) {
                    const int close = users.indexOf('"', open + 2);
                    const QString name = QString::fromUtf8(users.mid(open + 2, close - open - 2));
                    if (close > open && !programs.contains(name) &&
                        !QStringList{"ss", "sh", "nsenter"}.contains(name))
                        programs << name;
                }
            }
            const QString line = QStringLiteral("%1 %2 %3 -> %4 %5")
                                     .arg(QString::fromUtf8(fields.at(0)))
                                     .arg(QString::fromUtf8(fields.at(1)), -10)
                                     .arg(QString::fromUtf8(fields.at(4)), -21)
                                     .arg(QString::fromUtf8(fields.at(5)), -21)
                                     .arg(programs.join(QLatin1Char(',')));
            note(seen[{label, line}], now);
        }
        sampleRounds.fetch_add(1);
    }

    std::vector<std::pair<QString, qint64>> spaces;
    std::thread worker;
    std::thread capturer;
    int captureSocket = -1;
    std::atomic<bool> stopping{false};
    std::atomic<int> sampleRounds{0};
    std::mutex mutex;
    QElapsedTimer clock;
    QString currentPhase = QStringLiteral("setup");
    std::map<std::pair<QString, QString>, Seen> seen;
    std::map<Connection, Attempt> connections;
    std::map<QString, Seen> flows;
    std::map<QPair<QString, QString>, UdpFlow> udpFlows;
    long long packets = 0;
};

void pause(int ms)
{
    ndiWaitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NdiMakerKit::keepOffTheSystemBus();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int seconds = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 10;
    const bool avahi = mode.endsWith(QLatin1String("avahi"));
    const bool direct = mode.startsWith(QLatin1String("direct"));
    const int vanishSeconds = qEnvironmentVariableIntValue("VANISH");
    const bool vanish = vanishSeconds > 0;
    if (!QStringList{"lumavex-avahi", "lumavex-named", "direct-avahi", "direct-named"}.contains(mode)) {
        std::fprintf(stderr, "usage: ndi_conntrace lumavex-avahi|lumavex-named|direct-avahi|direct-named [SECONDS]\n");
        return 2;
    }
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    QTemporaryDir folder;
    NdiTestNetwork network;
    QString error;
    if (!network.create(&error)) {
        std::fprintf(stderr, "no private network (run under scripts/isolated): %s\n", qPrintable(error));
        return 1;
    }
    // BLOCK_IN=udp:5960,tcp:6961 ...: the receiving host drops what comes in
    // from the bridge to those ports, as a host firewall that does not let
    // them in would. A routing rule does it (no netfilter needed); it must
    // come before the lookup of local addresses.
    const QStringList blocked = qEnvironmentVariable("BLOCK_IN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!blocked.isEmpty()) {
        QStringList rules{QStringLiteral("ip rule add pref 100 lookup local"), QStringLiteral("ip rule del pref 0")};
        for (const QString &entry : blocked)
            rules << QStringLiteral("ip rule add pref 10 iif %1 ipproto %2 dport %3 blackhole")
                         .arg(QLatin1String(NdiTestNetwork::Bridge), entry.section(QLatin1Char(':'), 0, 0),
                              entry.section(QLatin1Char(':'), 1, 1));
        for (const QString &rule : rules) {
            if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), rule}) != 0) {
                std::fprintf(stderr, "failed: %s\n", qPrintable(rule));
                return 1;
            }
        }
        std::printf("the receiving host drops what comes in to %s\n", qPrintable(blocked.join(QLatin1Char(' '))));
    }
    Sampler traced;
    if (!traced.startCapture(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    traced.setPhase(QStringLiteral("hosts start"));
    NdiReceivingMdns mdns;
    QString bus = NdiReceivingMdns::noBusAddress(folder.path());
    if (avahi) {
        if (!mdns.start(folder.filePath(QStringLiteral("receiver")), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        bus = mdns.busAddress();
    }

    std::vector<std::unique_ptr<NdiSenderHost>> hosts;
    for (int h = 1; h <= 2; ++h) {
        NdiSenderHost::Options options;
        options.number = h;
        options.hostName = QStringLiteral("camhost%1").arg(h);
        options.mdns = avahi;
        options.audio = true;
        options.ptz = true;
        if (h == 1)
            options.sources = {{QStringLiteral("CAM1"), 1}, {QStringLiteral("CAM2"), 2}};
        else
            options.sources = {{QStringLiteral("CAM3"), 3}};
        auto host = std::make_unique<NdiSenderHost>();
        if (!host->start(options, folder.filePath(QStringLiteral("host%1").arg(h)), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        hosts.push_back(std::move(host));
    }
    traced.add(QStringLiteral("receiver"), 0);
    for (size_t h = 0; h < hosts.size(); ++h)
        traced.add(QStringLiteral("camhost%1").arg(h + 1), hosts[h]->pid());
    traced.start();
    traced.setPhase(QStringLiteral("senders up"));
    pause(3000);

    struct Target
    {
        NdiSenderHost *host;
        int index;
        int did;
    };
    const std::vector<Target> targets{{hosts[0].get(), 0, 1}, {hosts[0].get(), 1, 2}, {hosts[1].get(), 0, 3}};
    int result = 0;
    if (direct) {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.toUtf8());
        NdiRuntime runtime(NdiMakerRuntime::libraryPath());
        if (!runtime.isLoaded() || !runtime.initialize()) {
            std::fprintf(stderr, "the runtime did not load\n");
            return 1;
        }
        QByteArray extra;
        if (!avahi)
            extra = (hosts[0]->address() + QLatin1Char(',') + hosts[1]->address()).toUtf8();
        traced.setPhase(QStringLiteral("find"));
        NDIlib_find_instance_t finder = runtime.findCreate(QByteArray(), extra, true);
        NdiSourceList sources;
        ndiWaitFor(
            [&] {
                runtime.findWaitForSources(finder, 100);
                sources = runtime.findGetCurrentSources(finder);
                return sources.size() >= 3;
            },
            30000);
        std::printf("found %d sources\n", int(sources.size()));
        traced.setPhase(QStringLiteral("connect"));
        std::vector<std::unique_ptr<NdiMakerKit::DirectReceiver>> receivers;
        for (const NdiSource &source : sources) {
            receivers.push_back(std::make_unique<NdiMakerKit::DirectReceiver>(runtime));
            receivers.back()->start(source.ndiName, source.urlAddress);
        }
        ndiWaitFor(
            [&] {
                for (const auto &r : receivers) {
                    if (r->framesReceived() == 0)
                        return false;
                }
                return true;
            },
            30000);
        traced.setPhase(QStringLiteral("streaming"));
        pause(seconds * 1000);
        for (const auto &r : receivers)
            std::printf("receiver got %d frames\n", r->framesReceived());
        traced.setPhase(QStringLiteral("stopping"));
        receivers.clear();
        runtime.findDestroy(finder);
    } else {
        LumavexProcessKit::Lumavex lumavex;
        LumavexProcessKit::Options options =
            NdiMakerKit::lumavexOptions(bus, QStringLiteral("search=30000,findWait=2000,capture=5000,check=1500,checkPoll=100"));
        options.logLevel = 4;
        traced.setPhase(QStringLiteral("lumavex start"));
        if (!lumavex.startAndServe(options)) {
            std::fprintf(stderr, "lumavex did not start\n");
            return 1;
        }
        LinkTestClient command(NdiCommandConnection);
        LinkTestClient video(NdiVideoConnection);
        LinkTestClient audio(NdiAudioConnection);
        if (!command.connectAndRegister(lumavex.serverPath()) || !video.connectAndRegister(lumavex.serverPath()) ||
            !audio.connectAndRegister(lumavex.serverPath())) {
            std::fprintf(stderr, "no link\n");
            return 1;
        }
        if (avahi) {
            // Listed through mDNS alone, before any request names an address.
            const bool listed = command.waitForListed(
                {hosts[0]->fullName(0), hosts[0]->fullName(1), hosts[1]->fullName(0)}, 30000);
            std::printf("listed before any request: %s\n", listed ? "yes" : "no");
            traced.setPhase(QStringLiteral("listed, checks"));
            pause(4000);
        }
        traced.setPhase(QStringLiteral("connect"));
        std::vector<Target> asked = targets;
        if (vanish)
            asked.pop_back();
        for (const Target &t : asked)
            command.send(t.did, Control_StartReceive_Request,
                         NdiMakerKit::startBody(t.host->address(), t.host->fullName(t.index)));
        std::vector<std::unique_ptr<NdiMakerKit::SegmentWatch>> watches;
        for (const Target &t : asked)
            watches.push_back(std::make_unique<NdiMakerKit::SegmentWatch>(t.did, lumavex.runtimeDir()));
        std::vector<bool> got(asked.size(), false);
        const bool all = ndiWaitFor(
            [&] {
                bool every = true;
                for (size_t i = 0; i < asked.size(); ++i) {
                    got[i] = got[i] || watches[i]->read().stamped;
                    every = every && got[i];
                }
                return every;
            },
            60000);
        std::printf("every did shows frames: %s\n", all ? "yes" : "no");
        traced.setPhase(QStringLiteral("streaming"));
        command.send(1, Control_PanTilt_Request, NdiMessageBody::encodePanTilt({1, 0}));
        pause(seconds * 1000);
        if (vanish) {
            // Host 2's source is listed and not received; its host leaves the
            // network without a word. What does the list say of it?
            traced.setPhase(QStringLiteral("host 2 gone"));
            QProcess::execute(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::number(hosts[1]->pid()),
                                                          QStringLiteral("-n"), QStringLiteral("ip"), QStringLiteral("link"),
                                                          QStringLiteral("set"), QStringLiteral("eth0"), QStringLiteral("down")});
            QElapsedTimer gone;
            gone.start();
            while (gone.elapsed() < vanishSeconds * 1000) {
                const int did = 6000 + command.frames.size();
                command.roundTrip(did);
                QString state = QStringLiteral("not listed");
                for (const NdiDeviceRecord &record :
                     NdiMessageBody::decodeDeviceList(command.framesOf(Control_QueryAllDevice_Reply, did).last().message.payload)
                         .list) {
                    if (record.ndiFullName == hosts[1]->fullName(0))
                        state = QStringLiteral("listed, OnlineStatus %1").arg(record.onlineStatus);
                }
                std::printf("%5lld s after host 2 left: %s\n", gone.elapsed() / 1000, qPrintable(state));
                std::fflush(stdout);
                pause(5000);
            }
        }
        traced.setPhase(QStringLiteral("stopping"));
        command.roundTrip();
        std::printf("failures reported: %d\n", command.countOf(Control_NDIError_Notify));
        result = lumavex.stop();
    }
    pause(1000);
    traced.stop();
    std::printf("sample rounds: %d\n", traced.rounds());
    traced.print();
    return result;
}
