#pragma once

#include <QString>

// Finds processes of the current user by the name of their executable file,
// reading /proc (the exe link, or the command name when the link is unreadable).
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

private:
    bool isOurs(qint64 pid) const;
    bool isZombie(qint64 pid) const;
    QString commandName(qint64 pid) const;

    QString procRoot;
    qint64 ownPid = 0;
};
