// Another local user at the other end of a local socket, for the tests of
// who may talk to whom: run by a test as a second uid (setpriv).
//   local_stranger listen <socket> [swap <folder> <other folder>]
//     listens on <socket> (made 0777, its folder 0755 when missing) and takes
//     every connection, keeping whatever the peer writes. With "swap" it also
//     exchanges the two folders (renameat2 RENAME_EXCHANGE) as fast as the
//     kernel allows whenever both are there. Says "ready" once listening, a
//     line "connection" for each one taken; when its input closes it says
//     "connections <n> bytes <read> swaps <done>", removes the socket and ends.
//   local_stranger connect <socket> <hex bytes> [--keep]
//     connects, writes the bytes and reads until the peer closes (at most
//     20 s), then says "answer <bytes read> closed <0|1>"; with --keep it
//     says "written" and waits for its input to close instead. Exit 3 when it
//     cannot connect.
#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
[[noreturn]] void die(const char *what)
{
    std::fprintf(stderr, "local_stranger: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void say(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

sockaddr_un addressOf(const char *path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        die("socket path");
    }
    std::strcpy(address.sun_path, path);
    return address;
}

int listenOn(const char *path)
{
    QByteArray folder(path);
    folder.truncate(folder.lastIndexOf('/'));
    // Ours alone: whoever else uses the folder cannot take the socket away.
    if (!folder.isEmpty())
        ::mkdir(folder.constData(), 0755);
    ::unlink(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(path, 0777) != 0 || ::listen(fd, 64) != 0)
        die("listening");
    return fd;
}

int listenMode(int argc, char **argv)
{
    const char *path = argv[2];
    const int listener = listenOn(path);
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper;
    // The swapper's names live as long as it runs.
    const bool swapping = argc == 6 && std::strcmp(argv[3], "swap") == 0;
    const QByteArray one(swapping ? argv[4] : "");
    const QByteArray other(swapping ? argv[5] : "");
    if (swapping) {
        swapper = std::thread([&] {
            while (!stop.load()) {
                if (::syscall(SYS_renameat2, AT_FDCWD, one.constData(), AT_FDCWD, other.constData(),
                              RENAME_EXCHANGE) == 0)
                    swaps.fetch_add(1);
                else // nothing to swap yet: no core burnt waiting for it
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    say("ready");

    std::vector<pollfd> fds{{0, POLLIN, 0}, {listener, POLLIN, 0}};
    long connections = 0;
    long bytes = 0;
    // Every connection waiting in the backlog, not one per wake-up: a peer
    // may have connected (and given up) several times before we look.
    const auto acceptWaiting = [&] {
        for (;;) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            ++connections;
            fds.push_back({client, POLLIN, 0});
            say("connection");
        }
    };
    for (bool open = true; open;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            die("poll");
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            char buffer[4096];
            if (i == 0) {
                if (::read(0, buffer, sizeof buffer) <= 0)
                    open = false;
            } else if (i == 1) {
                acceptWaiting();
            } else {
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    bytes += n;
                } else {
                    ::close(fds[i].fd);
                    fds[i].fd = -fds[i].fd - 1; // poll skips it from now on
                }
            }
            fds[i].revents = 0;
        }
    }
    // Connections made before the input closed count even when not taken yet.
    acceptWaiting();
    stop.store(true);
    if (swapper.joinable())
        swapper.join();
    ::unlink(path);
    std::printf("connections %ld bytes %ld swaps %ld\n", connections, bytes, swaps.load());
    std::fflush(stdout);
    return 0;
}

int connectMode(int argc, char **argv)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(argv[2]);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "local_stranger: cannot connect: %s\n", std::strerror(errno));
        return 3;
    }
    const QByteArray bytes = QByteArray::fromHex(argv[3]);
    // A peer that closed at once makes this fail: that is an answer too.
    if (::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0)
        std::fprintf(stderr, "local_stranger: write: %s\n", std::strerror(errno));
    if (argc > 4 && std::strcmp(argv[4], "--keep") == 0) {
        say("written");
        char buffer[256];
        while (::read(0, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
        return 0;
    }
    long answer = 0;
    bool closed = false;
    pollfd pfd{fd, POLLIN, 0};
    while (!closed && ::poll(&pfd, 1, 20000) > 0) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            answer += n;
        else
            closed = true;
    }
    ::close(fd);
    std::printf("answer %ld closed %d\n", answer, closed ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "listen") == 0 && (argc == 3 || argc == 6))
        return listenMode(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "connect") == 0)
        return connectMode(argc, argv);
    std::fprintf(stderr, "usage: local_stranger listen <socket> [swap <folder> <other folder>] | "
                         "connect <socket> <hex bytes> [--keep]\n");
    return 2;
}
