#pragma once

#include <QString>

// Finds processes of the current user by the name of their executable file,
// reading /proc (the exe link, or the command name when the link is
// unreadable), and the process of ours listening on a local socket.
class ProcessFinder
{
public:
    // `procRoot` and `ownPid` are seams for tests; 0 means this process.
    explicit ProcessFinder(QString procRoot = QStringLiteral("/proc"), qint64 ownPid = 0);

    // Id of the first (lowest-numbered) live process of our user, other than
    // ourselves, whose executable is named exactly `exeName`; 0 when none.
    qint64 findOtherProcessId(const QString &exeName) const;

    // Name of the executable of `pid` ("" when unknown).
    QString executableName(qint64 pid) const;

    // Whether `pid` is a live process of our user, other than ourselves,
    // whose executable is named exactly `exeName` (a pid read from a file may
    // have been given to another program since).
    bool isOtherProcessNamed(qint64 pid, const QString &exeName) const;

    // The process of our user listening on the Unix socket at `socketPath`
    // (from the credentials the kernel gives a connection, so also one that
    // never accepts); 0 when nobody of ours listens there.
    static qint64 listeningProcess(const QString &socketPath);

private:
    bool matchesName(qint64 pid, const QString &exeName) const;
    bool isOurs(qint64 pid) const;
    bool isZombie(qint64 pid) const;
    QString commandName(qint64 pid) const;

    QString procRoot;
    qint64 ownPid = 0;
};
