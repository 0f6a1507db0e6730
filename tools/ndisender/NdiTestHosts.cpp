/*
 * Drives `ip`, `unshare` and `nsenter` as child processes to lay out the bridge and the hosts on
 * it, then talks to each host over its standard input and output. NdiTestNetwork::create() has to
 * succeed first, because the receiving mDNS and the sender hosts are both given its bridge by
 * name. What a sender host prints passes through readLines() into one growing list, and the
 * queries about metadata, connections and drops rescan that list instead of keeping state of their
 * own. Waiting for a host's output goes through ndiWaitFor(), which delivers Qt events between
 * polls.
 */
#include "NdiTestHosts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <dlfcn.h>

namespace {
// For an `ip` run or a host to answer; generous for a loaded machine, and only
// a failing step waits this long.
constexpr int AnswerMs = 20000;

// True only when the program started, ended within AnswerMs, did not crash and returned 0. The
// merged channels put what it wrote to stderr into *error; on success *error is left alone, and a
// null error drops the text.
bool run(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(AnswerMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("%1 %2: %3")
                     .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()).trimmed());
    return ok;
}

bool ip(const QStringList &args, QString *error)
{
    return run(QStringLiteral("ip"), args, error);
}

// Polls the one-line form of `ip link show` until the link is up and has a carrier. A veth end
// gets its carrier only when its peer is up too, so this covers both ends.
bool linkUp(const QString &name)
{
    return ndiWaitFor(
        [&] {
            QProcess p;
            p.start(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show"),
                                           QStringLiteral("dev"), name});
            // A failed query counts as "not yet": the next poll starts a fresh process.
            if (!p.waitForFinished(AnswerMs))
                return false;
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            return text.contains(QLatin1String("state UP")) && !text.contains(QLatin1String("NO-CARRIER"));
        },
        AnswerMs);
}
} // namespace

namespace NdiMakerRuntime {
// A non-empty environment variable wins and is returned as it stands; whether the file exists is
// tested in unavailableReason().
QString libraryPath()
{
    const QString named = qEnvironmentVariable("BRAXEL_NDI_MAKER_RUNTIME");
    if (!named.isEmpty())
        return named;
    return QStringLiteral(BRAXEL_NDI_MAKER_RUNTIME_DIR "/libndi.so.6");
}

QString folder()
{
    return QFileInfo(libraryPath()).absolutePath();
}

// Tests in order and reports the first thing missing, so there may be more behind it.
QString unavailableReason()
{
    const QString path = libraryPath();
    if (!QFileInfo::exists(path))
        return QStringLiteral("the maker's NDI runtime is not at %1 (scripts/fetch-ndi-runtime fetches it; "
                              "it may have found the registry unreachable)")
            .arg(path);
    // What it needs to load at all.
    void *avahi = dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!avahi)
        return QStringLiteral("libavahi-client.so.3 is missing (package libavahi-client3): the maker's NDI "
                              "runtime cannot load");
    // The library was opened only to see whether it loads; the handle is not kept.
    dlclose(avahi);
    for (const char *program : {"/usr/sbin/avahi-daemon", "/usr/bin/dbus-daemon", "/usr/bin/dbus-send"}) {
        if (!QFileInfo::exists(QString::fromLatin1(program)))
            return QStringLiteral("%1 is missing (scripts/setup installs it)").arg(QLatin1String(program));
    }
    return QString();
}
} // namespace NdiMakerRuntime

// The condition is tested before the deadline, so it runs at least once even with ms = 0. The
// deadline is looked at only between calls: a condition that blocks, as the one in linkUp() can,
// extends the wait beyond ms.
bool ndiWaitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    for (;;) {
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        // QProcess takes in output and notices its child's end through events; without this the
        // conditions would never see anything new. Other slots of the caller's thread may run here
        // as well.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

NdiTestNetwork::~NdiTestNetwork()
{
    // A bridge this object did not add, because the name was taken for instance, is left in place.
    if (created)
        ip({QStringLiteral("link"), QStringLiteral("del"), QLatin1String(Bridge)}, nullptr);
}

bool NdiTestNetwork::create(QString *error)
{
    const QString bridge = QLatin1String(Bridge);
    // Records the first step alone: if the address or the "up" step fails afterwards, the
    // destructor still removes the bridge.
    created = ip({QStringLiteral("link"), QStringLiteral("add"), bridge, QStringLiteral("type"),
                  QStringLiteral("bridge")},
                 error);
    return created &&
           ip({QStringLiteral("addr"), QStringLiteral("add"), receiverAddress() + QStringLiteral("/24"),
               QStringLiteral("dev"), bridge},
              error) &&
           ip({QStringLiteral("link"), QStringLiteral("set"), bridge, QStringLiteral("up")}, error);
}

// error must not be null here, unlike in run().
bool NdiReceivingMdns::start(const QString &folder, QString *error)
{
    folderPath = folder;
    QDir().mkpath(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("unshare"),
                  {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral(NDI_HOST_SCRIPT), QStringLiteral("--folder"), folder, QStringLiteral("--mdns"),
                   QLatin1String(NdiTestNetwork::Bridge)});
    if (!process.waitForStarted(AnswerMs)) {
        *error = process.errorString();
        return false;
    }
    // Collected over all polls, since the marker may arrive in pieces.
    QByteArray output;
    const bool ready = ndiWaitFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains("mdns ready") || process.state() == QProcess::NotRunning;
        },
        AnswerMs);
    // The wait also ends when the process does, so that an early exit does not cost the full
    // AnswerMs; the marker is therefore checked again.
    if (!ready || !output.contains("mdns ready")) {
        *error = QStringLiteral("the receiving host's avahi-daemon did not start: ") + QString::fromUtf8(output);
        return false;
    }
    return true;
}

// Does nothing when the process is not running, so an explicit call followed by the destructor's
// is fine. The end of its input is the request to finish; kill() follows only after AnswerMs.
void NdiReceivingMdns::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(AnswerMs)) {
        process.kill();
        process.waitForFinished(AnswerMs);
    }
}

// Meaningful only after start(), which sets the folder.
QString NdiReceivingMdns::busAddress() const
{
    return QStringLiteral("unix:path=%1/system_bus_socket").arg(folderPath);
}

QString NdiReceivingMdns::noBusAddress(const QString &folder)
{
    return QStringLiteral("unix:path=%1/no_bus_here").arg(folder);
}

// Works as a handshake: the host prints "netns PID", the veth pair is made and its far end placed
// in that process's namespace, "go" is written, and "ready" comes back once the sources are
// started. error must not be null.
bool NdiSenderHost::start(const Options &options, const QString &folder, QString *error)
{
    // Kept first because address(), framesSent() and stop() read it.
    opts = options;
    QDir().mkpath(folder);
    QStringList args{QStringLiteral("-n"),
                     QStringLiteral("-u"),
                     QStringLiteral("-m"),
                     QStringLiteral("--propagation"),
                     QStringLiteral("private"),
                     QStringLiteral(NDI_HOST_SCRIPT),
                     QStringLiteral("--wait-link"),
                     QStringLiteral("--hostname"),
                     options.hostName,
                     QStringLiteral("--folder"),
                     folder};
    if (options.mdns)
        args << QStringLiteral("--mdns") << QStringLiteral("eth0");
    args << QStringLiteral("--") << QStringLiteral(NDISENDER_PROGRAM) << QStringLiteral("--runtime")
         << NdiMakerRuntime::libraryPath() << QStringLiteral("--width") << QString::number(options.width)
         << QStringLiteral("--height") << QString::number(options.height) << QStringLiteral("--fps")
         << QString::number(options.fps) << QStringLiteral("--fourcc") << options.fourcc;
    if (options.audio)
        args << QStringLiteral("--audio");
    if (options.ptz)
        args << QStringLiteral("--ptz");
    // 0 is a valid time and is passed on; only a negative value leaves the option out.
    if (options.dropFirstMs >= 0)
        args << QStringLiteral("--drop-first") << QString::number(options.dropFirstMs);
    // ndisender splits at the last colon, so a name may contain one: "Cam:A" with id 7 becomes
    // "Cam:A:7" and is read back as "Cam:A" and 7.
    for (const Source &source : options.sources)
        args << QStringLiteral("--source") << QStringLiteral("%1:%2").arg(source.name).arg(source.senderId);

    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
    process.start(QStringLiteral("unshare"), args);
    if (!process.waitForStarted(AnswerMs)) {
        *error = process.errorString();
        return false;
    }
    QString line;
    if (!waitForLine(QStringLiteral("netns "), AnswerMs, &line)) {
        *error = QStringLiteral("host %1 did not start: %2").arg(options.hostName, lines().join(QLatin1Char('\n')));
        return false;
    }
    // "netns 4711" gives "4711".
    const QString pid = line.section(QLatin1Char(' '), 1, 1);
    const QString local = QStringLiteral("ndiv%1").arg(options.number);
    const QString cidr = address() + QStringLiteral("/24");
    // Enters only the network namespace of the host, so `ip` is still the one from the caller's
    // file system.
    auto inHost = [&](const QStringList &ipArgs) {
        return run(QStringLiteral("nsenter"),
                   QStringList{QStringLiteral("-t"), pid, QStringLiteral("-n"), QStringLiteral("ip")} + ipArgs,
                   error);
    };
    // The order matters: the pair must exist before either end can be set up, and linkUp() comes
    // last because the carrier needs both ends up. The chain stops at the first failure.
    const bool linked =
        ip({QStringLiteral("link"), QStringLiteral("add"), local, QStringLiteral("type"), QStringLiteral("veth"),
            QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("eth0"), QStringLiteral("netns"), pid},
           error) &&
        ip({QStringLiteral("link"), QStringLiteral("set"), local, QStringLiteral("master"),
            QLatin1String(NdiTestNetwork::Bridge)},
           error) &&
        ip({QStringLiteral("link"), QStringLiteral("set"), local, QStringLiteral("up")}, error) &&
        inHost({QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), QStringLiteral("eth0")}) &&
        inHost({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("eth0"), QStringLiteral("up")}) &&
        linkUp(local);
    if (!linked)
        return false;
    // Held back until eth0 has its address and the link carries traffic.
    process.write("go\n");
    if (!waitForLine(QStringLiteral("ready "), AnswerMs)) {
        *error = QStringLiteral("the sender of %1 did not start: %2")
                     .arg(options.hostName, lines().join(QLatin1Char('\n')));
        return false;
    }
    // ndisender prints its "source" lines before "ready", so they are all in by now, in index
    // order. Taking everything from field 3 on keeps spaces: "source 0 7 HOST (Cam 1)" gives "HOST
    // (Cam 1)".
    fullNames.clear();
    for (const QString &l : lines()) {
        if (l.startsWith(QLatin1String("source ")))
            fullNames << l.section(QLatin1Char(' '), 3);
    }
    return fullNames.size() == options.sources.size();
}

void NdiSenderHost::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // ndisender stops on "quit" as well as on the end of its input; QProcess closes the channel
    // only after the pending text is written.
    process.write("quit\n");
    process.closeWriteChannel();
    if (!process.waitForFinished(AnswerMs)) {
        process.kill();
        process.waitForFinished(AnswerMs);
    }
    // The kernel frees the host's namespace, and the veth pair with it, some
    // time later: deleted here (unless already gone), so the next host of that
    // number can be made at once.
    ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("ndiv%1").arg(opts.number)}, nullptr);
}

// Moves complete lines into received and leaves an unfinished tail in partial: "sent 0 12\nsen"
// adds one line and keeps "sen" for the next call. Decoding whole lines keeps a UTF-8 character
// that was split between two reads intact. received and receivedAt grow together, so one index
// fits both.
void NdiSenderHost::readLines()
{
    partial += process.readAllStandardOutput();
    int end = 0;
    while ((end = partial.indexOf('\n')) >= 0) {
        received << QString::fromUtf8(partial.left(end));
        receivedAt << QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        partial.remove(0, end + 1);
    }
}

QStringList NdiSenderHost::lines()
{
    readLines();
    return received;
}

QStringList NdiSenderHost::timedLines()
{
    readLines();
    QStringList timed;
    for (int i = 0; i < received.size(); ++i)
        timed << receivedAt.value(i) + QLatin1Char(' ') + received.at(i);
    return timed;
}

// Searches from consumed on and moves it past the match, so a later wait cannot find the same line
// again. Lines skipped on the way stay in received for the other queries. Gives up early when the
// process has ended.
bool NdiSenderHost::waitForLine(const QString &prefix, int ms, QString *line)
{
    bool found = false;
    ndiWaitFor(
        [&] {
            readLines();
            for (int i = consumed; i < received.size() && !found; ++i) {
                if (received.at(i).startsWith(prefix)) {
                    consumed = i + 1;
                    found = true;
                    if (line)
                        *line = received.at(i);
                }
            }
            return found || process.state() == QProcess::NotRunning;
        },
        ms);
    // One last look at what arrived after the final poll.
    if (!found) {
        readLines();
        for (int i = consumed; i < received.size() && !found; ++i) {
            found = received.at(i).startsWith(prefix);
            if (found && line)
                *line = received.at(i);
        }
    }
    return found;
}

QStringList NdiSenderHost::metadata(int i)
{
    QStringList texts;
    // The space after the number keeps source 1 from matching "metadata 10 ...".
    const QString prefix = QStringLiteral("metadata %1 ").arg(i);
    for (const QString &l : lines()) {
        if (l.startsWith(prefix))
            texts << l.mid(prefix.size());
    }
    return texts;
}

int NdiSenderHost::connections(int i)
{
    int last = -1;
    const QString prefix = QStringLiteral("connections %1 ").arg(i);
    for (const QString &l : lines()) {
        if (l.startsWith(prefix))
            last = l.mid(prefix.size()).toInt();
    }
    return last;
}

int NdiSenderHost::droppedConnections(int i)
{
    const QString prefix = QStringLiteral("dropped %1 ").arg(i);
    for (const QString &l : lines()) {
        // "dropped 0 2 81500" means two connections of source 0 cut at 81500 ms: field 2 is the
        // count, field 3 the time read by droppedAtMs().
        if (l.startsWith(prefix))
            return l.section(QLatin1Char(' '), 2, 2).toInt();
    }
    return -1;
}

quint32 NdiSenderHost::droppedAtMs(int i)
{
    const QString prefix = QStringLiteral("dropped %1 ").arg(i);
    for (const QString &l : lines()) {
        if (l.startsWith(prefix))
            return l.section(QLatin1Char(' '), 3, 3).toUInt();
    }
    // 0 could also be a clock reading; droppedConnections() returning -1 is what tells that no cut
    // was reported.
    return 0;
}

bool NdiSenderHost::lostEveryConnection(int i, int fromLine)
{
    int count = 0;
    const QString prefix = QStringLiteral("connections %1 ").arg(i);
    const QStringList all = lines();
    for (int k = 0; k < all.size(); ++k) {
        if (!all.at(k).startsWith(prefix))
            continue;
        const int now = all.at(k).mid(prefix.size()).toInt();
        if (k >= fromLine && count > 0 && now == 0)
            return true;
        count = now;
    }
    return false;
}

// Sources that have not answered within ms keep the count 0.
QVector<quint64> NdiSenderHost::framesSent(int ms)
{
    readLines();
    // Only lines after this point are read, so answers to an earlier "stats" are not taken for new
    // ones.
    const int from = received.size();
    process.write("stats\n");
    QVector<quint64> counts(opts.sources.size(), 0);
    int got = 0;
    ndiWaitFor(
        [&] {
            readLines();
            // Each poll scans again from the same line, so the tally has to restart too.
            got = 0;
            for (int k = from; k < received.size(); ++k) {
                const QString &l = received.at(k);
                if (!l.startsWith(QLatin1String("sent ")))
                    continue;
                const int index = l.section(QLatin1Char(' '), 1, 1).toInt();
                if (index >= 0 && index < counts.size()) {
                    counts[index] = l.section(QLatin1Char(' '), 2, 2).toULongLong();
                    ++got;
                }
            }
            return got >= counts.size();
        },
        ms);
    return counts;
}
