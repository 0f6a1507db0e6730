#pragma once

#include <QByteArray>
#include <QString>

// Memory figures of one process, read from /proc/<pid>/status.
class ProcessMemory
{
public:
    bool valid = false;
    quint64 vmRssBytes = 0;
    quint64 rssAnonBytes = 0;
    quint64 vmDataBytes = 0;
    quint64 vmSwapBytes = 0;

    // Memory that belongs to the process alone (resident anonymous pages plus
    // what was swapped out): the nearest Linux figure to a private usage.
    quint64 privateBytes() const { return rssAnonBytes + vmSwapBytes; }

    static ProcessMemory read(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));
    // Parses the text of a status file; invalid when it holds no VmRSS line.
    static ProcessMemory parseStatus(const QByteArray &status);
};
