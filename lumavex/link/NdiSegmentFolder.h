#pragma once

#include <QString>

#include <sys/types.h>

// The private runtime folder of the frame segments, held open: key files and
// lock files are reached through its descriptor, checked once to be a folder
// of ours that nobody else may enter, so no folder renamed or swapped above
// it later can send a look-up somewhere else. Not thread-safe: one user per
// object.
class NdiSegmentFolder
{
public:
    // A key file as found in the folder.
    struct KeyFile
    {
        enum State
        {
            Missing, // no such name
            Ours,    // a plain file of ours: key is its SysV key
            NotOurs, // anything else under the name; never followed
            Failed   // no folder, or the look-up failed
        };
        State state = Failed;
        key_t key = -1;
        // Why it is not Ours or Missing.
        QString error;
    };

    // The private runtime folder (PrivateRuntimeDir::path).
    NdiSegmentFolder();
    // A given folder; it must be a folder of ours closed to everybody else.
    explicit NdiSegmentFolder(const QString &folder);
    ~NdiSegmentFolder();
    NdiSegmentFolder(const NdiSegmentFolder &) = delete;
    NdiSegmentFolder &operator=(const NdiSegmentFolder &) = delete;

    bool isOpen() const { return fd >= 0; }
    // The descriptor for the *at() calls; -1 when not open.
    int descriptor() const { return fd; }
    // Its name, for texts; empty when there is none.
    QString path() const { return folderPath; }
    // "<path>/<name>"; empty when not open.
    QString pathOf(const QString &name) const;
    // Why it is not open.
    QString error() const { return why; }

    // The key file `name`, made (empty, mode 0600) when missing and `create`
    // is set.
    KeyFile keyFile(const QString &name, bool create) const;
    // Puts a new key file in place of `name` (a new inode, so a new key other
    // than `old`): the way past an object somebody else planted under the old
    // key. False with *error set.
    bool renewKeyFile(const QString &name, key_t old, QString *error) const;

    // The SysV key of a file, exactly as ftok(file, 'Q') gives it (the key
    // Qt's native keys use): inode and device bits of the file's status.
    static key_t keyOf(dev_t device, ino_t inode);

private:
    void open(const QString &folder);

    int fd = -1;
    QString folderPath;
    QString why;
};
