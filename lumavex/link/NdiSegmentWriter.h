#pragma once

#include "NdiSegmentFolder.h"
#include "NdiSegmentGuard.h"
#include "NdiSegmentLock.h"
#include "NdiSegmentMapping.h"
#include "NdiSharedFrameHeader.h"

#include <QString>

// Lumavex's side of a device's shared-memory frame "Vantiro_<uid>_<did>":
// creates the segment (read-write, byte size + 32 bytes) at the first frame and
// writes header and pixels under the segment's lock. Key file and lock file
// are in the private runtime folder, reached through its descriptor
// (NdiSegmentFolder). A segment left by a crashed run of this user is
// attached and reused when it is big enough, else removed and created again.
// What is mapped is the segment of the id approved (NdiSegmentMapping). An
// object of somebody else's (or one open to others) under the key is never
// attached: the key file is replaced by a new one, which gives a new key, a
// few times before the writer gives up. Stays attached until destroyed or
// released. Not thread-safe: one writer thread per device. Logs nothing
// itself.
class NdiSegmentWriter
{
public:
    // New key files made in one set-up before giving up on a key that
    // somebody else keeps taking.
    static constexpr int KeyRenewals = 3;

    struct Result
    {
        bool written = false;
        // Why nothing was written.
        QString error;
        // The segment or its lock is not this user's alone: nothing was
        // attached or written, and trying again will not change that.
        bool refused = false;
        // How the segment was set up by this call ("created", "reused a stale
        // segment of N bytes", "re-created ..."); empty when it was already there.
        QString setup;
        // Set when an object of somebody else's held the segment's key and a
        // new key file was made: which object, and whose.
        QString keyTaken;
    };

    explicit NdiSegmentWriter(int did);
    ~NdiSegmentWriter();
    NdiSegmentWriter(const NdiSegmentWriter &) = delete;
    NdiSegmentWriter &operator=(const NdiSegmentWriter &) = delete;

    // Writes one frame: header (width, height, fps, width × height × 4, the
    // current counter), then height rows of width × 4 bytes taken every
    // `stride` bytes from pixels. On success the counter moves on (9999 → 0).
    // Refused without touching the segment: width or height outside 1..8192,
    // stride below width × 4, no pixels.
    Result write(int width, int height, int fps, const uchar *pixels, qint64 stride);

    // The counter the next frame carries (0 at first).
    int counter() const { return frameCounter; }
    void setCounter(int counter) { frameCounter = counter; }

    // "Vantiro_<uid>_<did>", for log lines.
    QString key() const { return name; }
    // The segment's native key file; empty when there is no private folder.
    QString keyFile() const { return folder.pathOf(keyName); }
    bool isAttached() const { return mapping.isAttached(); }
    // The attached segment's size in bytes; 0 when not attached.
    qint64 segmentSize() const { return mapping.size(); }
    // Detaches; the segment goes away with its last process.
    void release();

private:
    bool ensureSegment(qint64 needed, Result *result);
    // Creates the segment, or takes over a stale one of ours (re-created when
    // too small).
    bool setUp(qint64 needed, Result *result);
    // Maps the stale segment of ours with this id, or replaces it by a
    // bigger one under the same key.
    bool takeOver(const NdiSegmentGuard::Verdict &stale, qint64 needed, Result *result);
    // Makes and maps a new segment under key; false with *code the errno of
    // the failed call (EEXIST: the key is taken).
    bool create(key_t key, qint64 needed, Result *result, int *code);

    QString name;
    QString keyName;
    NdiSegmentFolder folder;
    NdiSegmentMapping mapping;
    NdiSegmentLock segmentLock;
    int frameCounter = 0;
};
