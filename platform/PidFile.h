#pragma once

#include <QString>

// A file naming the process that serves something kept beside it (a local
// socket): written whole or not at all and readable by the user only; a
// process removes it only while it still names that process, so a newer
// registration is never lost.
class PidFile
{
public:
    static bool write(const QString &path, qint64 pid, QString *error = nullptr);
    // The id the file names; 0 when it is missing or holds anything but one
    // positive decimal number.
    static qint64 read(const QString &path);
    // Removes the file when it names `pid`; true when it was removed.
    static bool removeIfNamed(const QString &path, qint64 pid);
};
