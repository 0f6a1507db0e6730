#pragma once

#include <QString>

#include <sys/types.h>

// Decides whether a device's frame segment and the semaphore of its lock may
// be used: each, where it exists, must have been created by this process's
// user, belong to it and grant nothing to group or others. A segment another
// local user made first (the key is predictable) would let that user read and
// replace every frame, and a semaphore of theirs would let them hold the lock
// for ever. Both are found the way QSharedMemory finds them (SysV objects of
// ftok(<native key file>, 'Q')); the guard only looks, it never attaches,
// locks or removes anything.
class NdiSegmentGuard
{
public:
    struct Verdict
    {
        // False: do not attach, create over, read or write it.
        bool trusted = false;
        // Whether the segment itself exists (the lock's semaphore may exist alone).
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

    // Looks up the segment behind a QSharedMemory native key and its lock's
    // semaphore. Missing objects are trusted (there is nothing to misuse).
    static Verdict check(const QString &segmentNativeKey);

    // Why an IPC object with this owner, creator and mode is not private to
    // user me; "" when it is. `what` names it in the text.
    static QString judge(const QString &what, uid_t owner, uid_t creator, unsigned mode, uid_t me);

    // The native key file of the semaphore QSharedMemory locks a segment with.
    static QString lockKeyOf(const QString &segmentNativeKey);
};
