#pragma once

#include <QString>

// The lock a device's frame segment is written and read under: an exclusive
// flock() on a file beside the segment's key file in the private runtime
// folder. Only this user's processes can reach the file, and a holder that
// dies lets go of the lock with its last descriptor. The file is opened at
// the first lock() and kept open; it is never removed, since a process that
// still holds the old file would lock a different one than a newcomer.
// Not thread-safe: one user per object.
class NdiSegmentLock
{
public:
    // The file at path.
    explicit NdiSegmentLock(const QString &path);
    // The file `name` in the folder open at folderFd (the descriptor must
    // outlive this object; -1: no folder, nothing can be locked); path names
    // it in texts.
    NdiSegmentLock(int folderFd, const QString &name, const QString &path);
    ~NdiSegmentLock();
    NdiSegmentLock(const NdiSegmentLock &) = delete;
    NdiSegmentLock &operator=(const NdiSegmentLock &) = delete;

    // Waits for the lock. False with *error set when the file cannot be
    // opened or locked; *refused is set when the file is not a plain file of
    // this user (nothing of it was used).
    bool lock(QString *error, bool *refused = nullptr);
    // Opens the file without locking it, so a file that is not ours is
    // refused before anything else of the segment is touched.
    bool prepare(QString *error, bool *refused = nullptr);
    void unlock();
    bool isLocked() const { return locked; }
    QString path() const { return filePath; }

private:
    QString filePath;
    // What open() is given: the name relative to the folder, or the path.
    int folder = -1;
    QString openName;
    int fd = -1;
    bool locked = false;
};
