#pragma once

#include <QString>

#include <sys/types.h>

class NdiSegmentFolder;

// Names a device's frame segment and decides whether it may be used. Its key
// file (which holds the segment's SysV id, and the did and tag of its owner
// record; the segment has no key anyone could name) and its lock file live
// in the private runtime folder, reached
// through the folder's descriptor (NdiSegmentFolder), so no other local user
// can create, replace or rename them. The segment the key file names must
// have been created by this process's user, belong to it and grant nothing to
// group or others: an id may come back to another user once ours is gone.
// What is then mapped is the segment of the id approved, checked again on
// that id (NdiSegmentMapping). The guard only looks, it never attaches, locks
// or removes anything.
class NdiSegmentGuard
{
public:
    struct Verdict
    {
        // False: do not attach, create over, read or write it.
        bool trusted = false;
        // Whether the segment exists.
        bool segmentExists = false;
        // What the key file names besides the id: the did and the tag the
        // segment's owner record must carry (NdiSegmentOwner).
        int keyDid = 0;
        quint64 tag = 0;
        // The segment's SysV id (-1 when absent) and how many mappings it has:
        // a reader that stays attached tells by these whether the writer has
        // replaced the segment or left it.
        int segmentId = -1;
        int attachments = 0;
        // The process that created the segment (0 when unknown).
        pid_t creatorPid = 0;
        // The segment's size in bytes.
        qint64 size = 0;
        // Marked for removal: it goes with its last mapping.
        bool removalMarked = false;
        // The key file is there but names no segment (it is treated as no
        // segment; reason says what it holds).
        bool malformed = false;
        // Why it is not trusted, or what is wrong with a malformed key file.
        QString reason;
    };

    // The key file of a device's segment, "<private runtime
    // folder>/Vantiro_<uid>_<did>.frame" (the folder is made when missing);
    // empty with *error set when there is no private folder.
    static QString keyFileOf(int did, QString *error = nullptr);
    // The lock file beside a key file ("….lock").
    static QString lockFileOf(const QString &keyFile);
    // Their names inside the folder.
    static QString keyFileName(int did);
    static QString lockFileName(int did);

    // Reads the key file in the folder and looks at the segment it names. A
    // missing key file or segment is trusted (there is nothing to misuse), so
    // is a key file that names no segment (malformed); a key file that is not
    // a plain file of this user is not.
    static Verdict check(const NdiSegmentFolder &folder, const QString &keyName);
    // The same by the key file's full name (its folder opened for the look).
    static Verdict check(const QString &keyFile);
    // The segment of this id.
    static Verdict inspect(int id);

    // Why an IPC object with this owner, creator and mode is not private to
    // user me; "" when it is. `what` names it in the text.
    static QString judge(const QString &what, uid_t owner, uid_t creator, unsigned mode, uid_t me);
};
