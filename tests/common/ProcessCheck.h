#pragma once

// Whether a process still runs, for tests that start and end programs.
#include <QFile>
#include <QString>

// True while `pid` names a process that has not ended (a zombie has).
inline bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return !status.readAll().contains("State:\tZ");
}
