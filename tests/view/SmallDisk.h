#pragma once

#include <QString>

// A small disk for tests that fill one: a tmpfs of a few pages mounted on a
// folder of the test, in a mount namespace of the test program's own (entered
// at the start of main), so the mount is seen by no one else and goes with
// the program. Writes past its size fail with ENOSPC, as on a full disk.
class SmallDisk
{
public:
    // At the very start of main(), before any thread: a mount namespace of
    // the program's own, its mounts private. False (the tests skip) where the
    // program may not make one.
    static bool enterPrivateMounts();
    // Whether enterPrivateMounts() succeeded.
    static bool available();
    // The size of one page: a tmpfs counts its room in pages.
    static qint64 pageSize();
    // Pages needed to hold `bytes`.
    static qint64 pagesFor(qint64 bytes);

    SmallDisk() = default;
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Mounts an empty tmpfs of `pages` pages on the folder `path`.
    bool mount(const QString &path, qint64 pages, QString *error = nullptr);
    // Takes it away again (a file still open keeps it until closed).
    void unmount();
    QString path() const { return mountPoint; }

private:
    QString mountPoint;
};
