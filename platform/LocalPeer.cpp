/*
 * Asks the kernel which user is behind a connected socket and accepts the peer only when that uid
 * equals this process's effective uid. isOwnUser() builds on credentials() and treats a failed
 * lookup as a refusal. Refusals go through one process-wide reporter, whose sink setReporter()
 * replaces.
 */
#include "LocalPeer.h"

#include "OnceReporter.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {
OnceReporter &refusals()
{
    // A start that has no log yet (a second start asking the first to raise
    // its windows) still says why it refused.
    static OnceReporter reporter([](const QString &text) { qWarning().noquote() << text; });
    return reporter;
}
} // namespace

bool LocalPeer::credentials(qintptr descriptor, Credentials *out, QString *error)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        length != sizeof peer) {
        if (error)
            *error =
                descriptor < 0 ? QStringLiteral("no socket") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Written only on success; after a failure the caller's values are unchanged.
    if (out) {
        out->pid = peer.pid;
        out->uid = peer.uid;
        out->gid = peer.gid;
    }
    return true;
}

bool LocalPeer::isOwnUser(qintptr descriptor, const QString &place)
{
    const uid_t me = ::geteuid();
    Credentials peer;
    QString error;
    if (!credentials(descriptor, &peer, &error)) {
        // Without a uid in the key, failed lookups at one place share a single report, even when
        // their error texts differ.
        refusals().report(place + QStringLiteral(" ; unknown"),
                          QStringLiteral("%1 ; local peer refused: its user cannot be told: %2 ; connection "
                                         "dropped")
                              .arg(place, error));
        return false;
    }
    // Root gets no exception: uid 0 is refused unless this process's effective uid is 0 too.
    if (peer.uid == me)
        return true;
    // The pid is in the text but not in the key: uid 1001 connecting as pid 50 and then as pid 60
    // gives one line, naming 50.
    refusals().report(place + QStringLiteral(" ; uid %1").arg(peer.uid),
                      QStringLiteral("%1 ; local peer refused: uid %2 (pid %3) is not this user (uid %4) ; "
                                     "connection dropped, and every later one of uid %2 without a line")
                          .arg(place)
                          .arg(peer.uid)
                          .arg(peer.pid)
                          .arg(me));
    return false;
}

void LocalPeer::setReporter(std::function<void(const QString &)> reporter)
{
    refusals().setSink(std::move(reporter));
}
