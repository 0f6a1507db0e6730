#pragma once

#include <QString>

#include <functional>
#include <sys/types.h>

// Who is at the other end of a connected local socket, in the kernel's words
// (SO_PEERCRED): taken when the connection was made, so a peer can neither
// forge nor change it, whichever path led to the socket. A socket file is
// reached by its path, and a path can still lead to another user's socket (a
// folder swapped under us, a socket renamed in): so both ends of the NDI link
// and of the single-instance socket talk only to processes of their own user.
// Inside a user namespace a peer whose uid is not mapped into it shows as the
// overflow uid, never as ours.
class LocalPeer
{
public:
    struct Credentials
    {
        pid_t pid = 0;
        uid_t uid = uid_t(-1);
        gid_t gid = gid_t(-1);
    };

    // The peer of a connected local socket; false (and *error set) when the
    // kernel names none.
    static bool credentials(qintptr descriptor, Credentials *out, QString *error = nullptr);

    // True when the peer on `descriptor` runs as this process's effective
    // user. Otherwise false: the caller drops the connection without reading
    // or writing a byte. A refusal is reported once per place and peer uid
    // (the first connection's pid named), however many connections follow;
    // `place` names the refusing end ("NDILocalServer::incomingConnection").
    static bool isOwnUser(qintptr descriptor, const QString &place);

    // Where refusals are reported; to qWarning until a program sends them to
    // its log, nowhere after setReporter(nullptr). Any thread.
    static void setReporter(std::function<void(const QString &)> reporter);
};
