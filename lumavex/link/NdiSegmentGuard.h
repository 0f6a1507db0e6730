#pragma once

#include <QString>

#include <sys/types.h>

class NdiSegmentFolder;

// Names a device's frame segment and decides whether it may be used. Its key
// file (whose ftok key, with 'Q', is the SysV key, as for Qt's native keys)
// and its lock file live in the private runtime folder, reached through the
// folder's descriptor (NdiSegmentFolder), so no other local user can create,
// replace or rename them. The segment found under the key must have been
// created by this process's user, belong to it and grant nothing to group or
// others: anyone can plant an object under a key they guess. A key names a
// segment only for the look-up: what is then mapped is the segment of the id
// approved, checked again on that id (NdiSegmentMapping). The guard only
// looks, it never attaches, locks or removes anything.
class NdiSegmentGuard
{
public:
    struct Verdict
    {
        // False: do not attach, create over, read or write it.
        bool trusted = false;
        // Whether the segment exists.
        bool segmentExists = false;
        // The segment's SysV id (-1 when absent) and how many mappings it has:
        // a reader that stays attached tells by these whether the writer has
        // replaced the segment or left it.
        int segmentId = -1;
        int attachments = 0;
        // The process that created the segment (0 when unknown).
        pid_t creatorPid = 0;
        // The segment's size in bytes.
        qint64 size = 0;
        // The SysV key looked up (-1 when there was none).
        key_t key = -1;
        // Why it is not trusted.
        QString reason;
    };

    // The native key file of a device's segment, "<private runtime
    // folder>/Vantiro_<uid>_<did>.frame" (the folder is made when missing);
    // empty with *error set when there is no private folder.
    static QString keyFileOf(int did, QString *error = nullptr);
    // The lock file beside a key file ("….lock").
    static QString lockFileOf(const QString &keyFile);
    // Their names inside the folder.
    static QString keyFileName(int did);
    static QString lockFileName(int did);

    // Looks up the key file in the folder and the segment behind it. A
    // missing key file or segment is trusted (there is nothing to misuse); a
    // key file that is not a plain file of this user is not.
    static Verdict check(const NdiSegmentFolder &folder, const QString &keyName);
    // The same by the key file's full name (its folder opened for the look).
    static Verdict check(const QString &keyFile);
    // The segment under a key.
    static Verdict lookUp(key_t key);
    // The segment of this id, whatever key it has now (the one a mapping of
    // the id maps).
    static Verdict inspect(int id);

    // Why an IPC object with this owner, creator and mode is not private to
    // user me; "" when it is. `what` names it in the text.
    static QString judge(const QString &what, uid_t owner, uid_t creator, unsigned mode, uid_t me);
};
