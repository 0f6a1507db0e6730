#pragma once

#include <QByteArray>
#include <QString>

// The private runtime folder of the frame segments, held open: key files and
// lock files are reached through its descriptor, checked once to be a folder
// of ours that nobody else may enter, so no folder renamed or swapped above
// it later can send a look-up somewhere else. A device's key file holds the
// SysV id of its segment, the did and the tag of the segment's owner record
// (NdiSegmentOwner) as one line: decimal id, a space, decimal did, a space,
// 16 lower-case hex digits, a line end ("123 7 00c0ffee00c0ffee\n"); the
// segment itself has no key (IPC_PRIVATE), so nobody can name it, take its
// name first or plant an object under it. Not thread-safe: one user per
// object.
class NdiSegmentFolder
{
public:
    // A key file as found in the folder.
    struct KeyFile
    {
        enum State
        {
            Missing,   // no such name
            Ours,      // a plain file of ours naming segmentId
            Malformed, // a plain file of ours that names no segment id
            NotOurs,   // anything else under the name; never read
            Failed     // no folder, or the look-up failed
        };
        State state = Failed;
        int segmentId = -1;
        // The did and the tag the segment's owner record must carry (when Ours).
        int did = 0;
        quint64 tag = 0;
        // Why it is not Ours or Missing.
        QString error;
    };

    // Which file a name led to (device and inode); invalid when none.
    struct FileId
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool isValid() const { return inode != 0; }
        bool operator==(const FileId &other) const { return device == other.device && inode == other.inode; }
        bool operator!=(const FileId &other) const { return !(*this == other); }
    };

    // A key file is never longer than this; a longer one is Malformed.
    static constexpr int MaxKeyFileBytes = 64;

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

    // The key file `name` and the id it names. Opened without following a
    // link or waiting on a pipe, and read only when it is a plain file of
    // this user.
    KeyFile readKeyFile(const QString &name) const;
    // Puts a key file naming segmentId, did and tag in place of `name`,
    // whatever was there: written beside it and renamed over it in one step,
    // so a reader finds the old one or the new one, never a part. *written
    // (when given) becomes the file put in place. False with *error set.
    bool writeKeyFile(const QString &name, int segmentId, int did, quint64 tag, QString *error,
                      FileId *written = nullptr) const;
    // The file under `name` (not following a link); invalid when there is none.
    FileId fileId(const QString &name) const;
    // Removes the key file `name` when it is still the file `expected`, not
    // one another writer has put in its place since. False with *error set
    // when it is and could not be removed.
    bool removeKeyFile(const QString &name, const FileId &expected, QString *error) const;

    // What a key file's bytes name: the id (decimal digits without sign or
    // leading zero, a lone "0" is fine, up to INT_MAX), one space, the did
    // (the same, with "-" before a negative one, within int), one space, the
    // tag (exactly 16 lower-case hex digits), then one "\n", nothing else.
    // False for anything else.
    static bool parseKeyFile(const QByteArray &bytes, int *segmentId, int *did, quint64 *tag);
    // The bytes of a key file naming segmentId (>= 0), did and tag.
    static QByteArray keyFileBytes(int segmentId, int did, quint64 tag);

private:
    void open(const QString &folder);

    int fd = -1;
    QString folderPath;
    QString why;
};
