#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// Modes of what a program keeps private. Tests that check them run under the
// umask 002 of desktops that give each user a group of its own, where a file
// made by the umask alone is writable by the group and readable by everyone.
namespace FileModes {

// The permission bits of `path` itself (a link is not followed); -1 when missing.
inline int of(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The same in octal ("600"), so that a failed comparison reads as a mode;
// "missing" when there is nothing.
inline QString octal(const QString &path)
{
    const int mode = of(path);
    return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8);
}

// The umask of a user with a group of its own; for the whole test program.
inline void useGroupUmask()
{
    ::umask(002);
}

// What the umask 002 gives a new file and a new folder that ask for everything.
inline QString umaskFile()
{
    return QStringLiteral("664");
}
inline QString umaskFolder()
{
    return QStringLiteral("775");
}

} // namespace FileModes
