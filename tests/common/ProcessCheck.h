#pragma once

// Whether a process still runs, for tests that start and end programs.
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QTest>

// True while `pid` names a process that has not ended. A zombie has ended, and
// so has one the kernel is tearing down ("X"): it shows for a moment between
// the zombie and no entry at all.
inline bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    const int at = text.indexOf("State:\t");
    if (at < 0)
        return false;
    const char state = text.size() > at + 7 ? text.at(at + 7) : 'X';
    return state != 'Z' && state != 'X' && state != 'x';
}

// Waits, running events, until `pid` has ended or `timeoutMs` passed. Once seen
// ended it stays ended: on a busy machine its number may soon go to a new
// process, which must not read as the old one come back.
inline bool waitProcessEnded(qint64 pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (!processAlive(pid))
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
}
