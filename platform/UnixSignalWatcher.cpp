/*
 * Carries signals out of signal context through a socket pair. The handler writes the signal
 * number as one byte to fds[0]; a notifier on fds[1] then lets the event loop run readSignals(),
 * which emits it. The write end sits in a process-wide atomic that doubles as the mark of an
 * active watcher.
 */
#include "UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<int> signalWriteFd{-1};

// Runs in signal context: only write(2), which is async-signal-safe.
void forwardSignal(int signalNumber)
{
    // write(2) may change errno, and the interrupted code may be about to read its own.
    const int savedErrno = errno;
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent), watched(signalNumbers)
{
    // While another watcher is active this one stays inert: without a notifier its destructor
    // leaves the signal actions alone.
    if (signalWriteFd.load() >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        fds[0] = fds[1] = -1;
        return;
    }
    // A burst of signals must never block the handler.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    signalWriteFd.store(fds[0]);
    notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignals);

    // Installed last, so the first signal already finds the socket and the notifier in place.
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : qAsConst(watched))
        ::sigaction(number, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    if (!notifier)
        return;
    // Handlers go first, then the shared descriptor, then the sockets; closing earlier would leave
    // the handler a descriptor number that may be reused.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : qAsConst(watched))
        ::sigaction(number, &action, nullptr);
    signalWriteFd.store(-1);
    delete notifier;
    ::close(fds[0]);
    ::close(fds[1]);
}

void UnixSignalWatcher::readSignals()
{
    unsigned char bytes[32];
    // One activation can stand for several bytes, so read until the non-blocking socket is empty.
    for (;;) {
        const ssize_t count = ::read(fds[1], bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit signalReceived(int(bytes[i]));
    }
}
