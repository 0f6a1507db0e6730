/*
 * Looks up processes of the current user in the numbered folders below procRoot, and asks the
 * kernel who listens on a Unix socket. The scan for a name and the check of one given pid share a
 * rule: not our own pid, a folder owned by our effective uid, and a matching name. That name comes
 * from the exe link, or from the shortened command name when the link gives nothing. Nothing is
 * cached, so an answer may be outdated as soon as it is returned.
 */
#include "ProcessFinder.h"

#include "LocalPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
// The kernel keeps 15 characters of the command name.
constexpr int CommandNameLength = 15;
const QString DeletedSuffix = QStringLiteral(" (deleted)");

QByteArray readSmallFile(const QString &path, qint64 limit = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(limit);
}
} // namespace

ProcessFinder::ProcessFinder(QString procRoot, qint64 ownPid)
    : procRoot(std::move(procRoot)), ownPid(ownPid > 0 ? ownPid : qint64(::getpid()))
{
}

bool ProcessFinder::isOurs(qint64 pid) const
{
    struct stat st;
    const QByteArray dir = QFile::encodeName(procRoot + QLatin1Char('/') + QString::number(pid));
    return ::stat(dir.constData(), &st) == 0 && st.st_uid == ::geteuid();
}

bool ProcessFinder::isZombie(qint64 pid) const
{
    // "<pid> (<comm>) <state> ...": the command name may itself hold ") ".
    const QByteArray stat = readSmallFile(procRoot + QStringLiteral("/%1/stat").arg(pid));
    // In "42 (a) b) S 1" the last ")" is at index 8, so the state is the "S" at index 10. A stat
    // file that cannot be read counts as no zombie, which leaves the decision to the name.
    const int close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

QString ProcessFinder::commandName(qint64 pid) const
{
    QByteArray comm = readSmallFile(procRoot + QStringLiteral("/%1/comm").arg(pid), 64);
    while (comm.endsWith('\n'))
        comm.chop(1);
    return QString::fromLocal8Bit(comm);
}

QString ProcessFinder::executableName(qint64 pid) const
{
    QString target = QFile::symLinkTarget(procRoot + QStringLiteral("/%1/exe").arg(pid));
    if (!target.isEmpty()) {
        // A program replaced on disk while it runs (a rebuild) still counts.
        if (target.endsWith(DeletedSuffix))
            target.chop(DeletedSuffix.size());
        return QFileInfo(target).fileName();
    }
    return QString();
}

bool ProcessFinder::matchesName(qint64 pid, const QString &exeName) const
{
    const QString name = executableName(pid);
    bool matches = false;
    if (!name.isEmpty()) {
        // A readable link decides alone: when it names another program, the command name is not
        // tried.
        matches = name == exeName;
    } else if (!readSmallFile(procRoot + QStringLiteral("/%1/cmdline").arg(pid), 1).isEmpty()) {
        // No readable exe link; kernel threads (empty command line) never match.
        const QString comm = commandName(pid);
        // A longer exeName is compared by its first 15 characters, so programs that share those
        // cannot be told apart here.
        matches = !comm.isEmpty() && comm == exeName.left(CommandNameLength);
    }
    return matches && !isZombie(pid);
}

qint64 ProcessFinder::findOtherProcessId(const QString &exeName) const
{
    if (exeName.isEmpty())
        return 0;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::vector<qint64> pids;
    pids.reserve(size_t(entries.size()));
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0 && pid != ownPid)
            pids.push_back(pid);
    }
    // Sorted as numbers, since the listing is in text order, where "1000" comes before "999".
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        if (isOurs(pid) && matchesName(pid, exeName))
            return pid;
    }
    return 0;
}

bool ProcessFinder::isOtherProcessNamed(qint64 pid, const QString &exeName) const
{
    return pid > 0 && pid != ownPid && !exeName.isEmpty() && isOurs(pid) && matchesName(pid, exeName);
}

qint64 ProcessFinder::listeningProcess(const QString &socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too: the zeroed address must keep a terminating zero
    // after the copied bytes.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Non-blocking, so a listener whose queue is full makes connect() fail at once, giving 0,
    // instead of holding up the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    // A connection waiting in the listener's queue is enough: the kernel
    // names the listener whether or not it ever accepts.
    qint64 pid = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        LocalPeer::Credentials peer;
        // Unlike the searches by name, this does not leave out our own pid.
        if (LocalPeer::credentials(fd, &peer) && peer.uid == ::geteuid())
            pid = peer.pid;
    }
    ::close(fd);
    return pid;
}
