#pragma once

#include <QString>

#include <sys/types.h>

// Names a device's frame segment and decides whether it may be used. Its key
// file (QSharedMemory's native key) and its lock file live in the private
// runtime folder, so no other local user can create, replace or rename them:
// in a shared temporary folder another user could swap the key file between
// this check and Qt's own look-up and have frames written into, or read from,
// a segment of theirs. The segment found through the key file (the SysV
// object of ftok(<key file>, 'Q'), as QSharedMemory finds it) must have been
// created by this process's user, belong to it and grant nothing to group or
// others: anyone can plant an object under a key they guess. The guard only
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
        // Why it is not trusted.
        QString reason;
    };

    // The native key file of a device's segment, "<private runtime
    // folder>/Vantiro_<uid>_<did>.frame" (the folder is made when missing);
    // empty with *error set when there is no private folder.
    static QString keyFileOf(int did, QString *error = nullptr);
    // The lock file beside a key file ("….lock").
    static QString lockFileOf(const QString &keyFile);

    // Looks up the key file and the segment behind it. A missing key file or
    // segment is trusted (there is nothing to misuse); a key file that is
    // not a plain file of this user is not.
    static Verdict check(const QString &keyFile);

    // Why an IPC object with this owner, creator and mode is not private to
    // user me; "" when it is. `what` names it in the text.
    static QString judge(const QString &what, uid_t owner, uid_t creator, unsigned mode, uid_t me);
};
