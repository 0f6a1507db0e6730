/*
 * Runs a simulator program in a network namespace of its own and drives it with text lines over
 * its standard input and output. start() has to succeed first, since it stores the pid through
 * which addLink() and ipInChild() reach that namespace. The simulator commands go through
 * request(), which writes one line and reads its answer before the next, so the two sides stay in
 * step. The static helpers work on the caller's own namespace and need no child.
 */
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace {
// For a child or an `ip` run to answer; generous for a loaded machine, and
// only a failing step waits this long.
constexpr int AnswerMs = 15000;
} // namespace

NetnsCamera::~NetnsCamera()
{
    stop();
}

bool NetnsCamera::start()
{
    return start(CAMSIM_VISCA_HOST);
}

bool NetnsCamera::start(const QString &hostProgram)
{
    process.setProgram(QStringLiteral("unshare"));
    process.setArguments({QStringLiteral("-n"), hostProgram});
    // Standard output carries the answers, so only the error channel is passed on to the test's
    // output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(AnswerMs)) {
        lastError = process.errorString();
        return false;
    }
    const QString line = readLine(AnswerMs);
    if (!line.startsWith(QLatin1String("ready "))) {
        lastError = QStringLiteral("no ready line: ") + line;
        return false;
    }
    // unshare execs the host, so the reported pid is the child process itself.
    childPid = line.mid(6).toLongLong();
    // A new network namespace starts with its loopback down.
    return ipInChild(
        {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
}

void NetnsCamera::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks first, by command and by end of input, and kills only after 2 s; the second wait
    // collects the killed process.
    process.write("quit\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

bool NetnsCamera::ip(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("ip"), args);
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return p.waitForFinished(AnswerMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool NetnsCamera::addLocalVeth(const QString &name, const QString &peer, const QString &cidr)
{
    const QString L = QStringLiteral("link");
    const QString S = QStringLiteral("set");
    // The chain stops at the first step that fails. The wait comes last because a veth has a
    // carrier only when both ends are up.
    return ip({L, QStringLiteral("add"), name, QStringLiteral("type"), QStringLiteral("veth"),
               QStringLiteral("peer"), QStringLiteral("name"), peer}) &&
           ip({L, S, name, QStringLiteral("up")}) && ip({L, S, peer, QStringLiteral("up")}) &&
           (cidr.isEmpty() ||
            ip({QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), name})) &&
           waitLinkUp(name);
}

bool NetnsCamera::hasLocalAddress(const QString &address)
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("addr")});
    if (!p.waitForFinished(AnswerMs))
        return false;
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    return text.contains(QStringLiteral(" inet %1/").arg(address));
}

QList<int> NetnsCamera::udpReceiveQueues(quint16 port)
{
    QList<int> queues;
    QFile table(QStringLiteral("/proc/net/udp"));
    // Differs from the empty list, which means no socket on the port, and makes udpQueuesEmpty()
    // false because -1 is not 0.
    if (!table.open(QIODevice::ReadOnly))
        return {-1};
    // The table writes ports as four upper-case hex digits: 8000 is ":1F40", 80 is ":0050".
    const QByteArray suffix = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine(); // the header
    // Files under /proc report size 0, so the loop ends on an empty read and not on the file size.
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        // sl local_address rem_address st tx_queue:rx_queue ...
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 4 holds both queues in hex: "00000000:00000300" gives a receive queue of 768
        // bytes.
        if (fields.size() > 4 && fields.at(1).endsWith(suffix))
            queues << fields.at(4).split(':').value(1).toInt(nullptr, 16);
    }
    return queues;
}

bool NetnsCamera::udpQueuesEmpty(quint16 port)
{
    const QList<int> queues = udpReceiveQueues(port);
    // all_of() is true for an empty list, so a port without a socket has to be ruled out
    // separately.
    return !queues.isEmpty() && std::all_of(queues.cbegin(), queues.cend(), [](int q) { return q == 0; });
}

bool NetnsCamera::ipInChild(const QStringList &args)
{
    // The pid is 0 until start() has read the ready line.
    if (childPid <= 0)
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("nsenter"), QStringList{QStringLiteral("-t"), QString::number(childPid),
                                                   QStringLiteral("-n"), QStringLiteral("ip")} +
                                           args);
    return p.waitForFinished(AnswerMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool NetnsCamera::addLink(const QString &localName, const QString &peerName, const QString &localCidr,
                          const QString &peerCidr)
{
    const QString L = QStringLiteral("link");
    // "netns" with the pid creates the peer directly in the child's namespace, so its address and
    // state must be set through ipInChild().
    return ip({L, QStringLiteral("add"), localName, QStringLiteral("type"), QStringLiteral("veth"),
               QStringLiteral("peer"), QStringLiteral("name"), peerName, QStringLiteral("netns"),
               QString::number(childPid)}) &&
           ip({QStringLiteral("addr"), QStringLiteral("add"), localCidr, QStringLiteral("dev"), localName}) &&
           ip({L, QStringLiteral("set"), localName, QStringLiteral("up")}) &&
           ipInChild(
               {QStringLiteral("addr"), QStringLiteral("add"), peerCidr, QStringLiteral("dev"), peerName}) &&
           ipInChild({L, QStringLiteral("set"), peerName, QStringLiteral("up")}) && waitLinkUp(localName);
}

bool NetnsCamera::waitLinkUp(const QString &name, int timeoutMs)
{
    // The kernel reports a new veth's carrier a little later; a packet sent
    // before that is dropped without an error.
    const QDeadlineTimer deadline(timeoutMs);
    // Looks at least once, even with a time-out of 0.
    do {
        QProcess p;
        p.start(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"),
                                       QStringLiteral("dev"), name});
        if (p.waitForFinished(AnswerMs)) {
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            if (text.contains(QLatin1String("state UP")) && !text.contains(QLatin1String("NO-CARRIER")))
                return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

QString NetnsCamera::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Complete lines are taken before the process state is looked at, so a last answer is still
    // returned after the child exits. An empty result stands for a time-out or exit.
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return {};
        // At least 1 ms, as a negative time would mean waiting without limit.
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

QStringList NetnsCamera::request(const QString &line, int timeoutMs)
{
    process.write(line.toUtf8() + '\n');
    process.waitForBytesWritten(AnswerMs);
    QStringList lines;
    const QString first = readLine(timeoutMs);
    lines.append(first);
    // A log answer announces its length: "log 2" is followed by two more lines, giving a list of
    // three. They must all be read here, or the next request would take them for its answer. The
    // time-out applies to each line, not to the whole.
    if (first.startsWith(QLatin1String("log "))) {
        const int count = first.mid(4).toInt();
        for (int i = 0; i < count; ++i)
            lines.append(readLine(timeoutMs));
    }
    return lines;
}

bool NetnsCamera::bind(const QString &address)
{
    const QStringList answer = request(QStringLiteral("bind %1").arg(address));
    // Holds the answer in either case, so after a success error() returns "ok".
    lastError = answer.value(0);
    return answer.value(0) == QLatin1String("ok");
}

bool NetnsCamera::set(const QString &key, qint64 value)
{
    return request(QStringLiteral("set %1 %2").arg(key).arg(value)).value(0) == QLatin1String("ok");
}

QMap<QString, QString> NetnsCamera::state()
{
    QMap<QString, QString> result;
    const QString line = request(QStringLiteral("state")).value(0);
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const int eq = word.indexOf(QLatin1Char('='));
        // Skips words without "=" or with nothing before it; a value may itself contain "=".
        if (eq > 0)
            result.insert(word.left(eq), word.mid(eq + 1));
    }
    return result;
}

int NetnsCamera::stateValue(const QString &key)
{
    const QMap<QString, QString> s = state();
    // -9999 marks a missing key; a value that is not a number gives 0.
    return s.contains(key) ? s.value(key).toInt() : -9999;
}

bool NetnsCamera::clearLog()
{
    return request(QStringLiteral("clearlog")).value(0) == QLatin1String("ok");
}

QList<NetnsCamera::Datagram> NetnsCamera::waitLog(int count, int timeoutMs)
{
    QList<Datagram> result;
    // Waits 5 s longer than the child does, so that the child's own time-out answer still arrives
    // here and is not left over for the next request.
    const QStringList lines =
        request(QStringLiteral("waitlog %1 %2").arg(count).arg(timeoutMs), timeoutMs + 5000);
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList words = lines.at(i).split(QLatin1Char(' '));
        if (words.size() < 2)
            continue;
        // The words are source, port and hex bytes; value(2) gives empty bytes when the third is
        // absent.
        result.append(Datagram{words.at(0), quint16(words.at(1).toUInt()),
                               QByteArray::fromHex(words.value(2).toLatin1())});
    }
    return result;
}

bool NetnsCamera::sendRaw(const QString &to, quint16 port, const QByteArray &bytes)
{
    const QString answer =
        request(QStringLiteral("send %1 %2 %3").arg(to).arg(port).arg(QString::fromLatin1(bytes.toHex())))
            .value(0);
    // The answer carries the number of bytes sent, so "ok 3" for a datagram of 5 bytes counts as a
    // failure.
    return answer.startsWith(QLatin1String("ok ")) && answer.mid(3).toInt() == bytes.size();
}
