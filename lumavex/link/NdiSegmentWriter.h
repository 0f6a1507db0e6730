#pragma once

#include "NdiSegmentLock.h"
#include "NdiSharedFrameHeader.h"

#include <QSharedMemory>
#include <QString>

#include <memory>

// Lumavex's side of a device's shared-memory frame "Vantiro_<uid>_<did>":
// creates the segment (read-write, byte size + 32 bytes) at the first frame and
// writes header and pixels under the segment's lock. Key file and lock file
// are in the private runtime folder (NdiSegmentGuard::keyFileOf). A segment
// left by a crashed run of this user is attached and reused when it is big
// enough, else detached (which removes the orphan) and created again. A
// segment that another user made, or that group or others may use, is refused
// before it is attached, and the segment attached must be the one that was
// approved (NdiSegmentGuard). Stays attached until destroyed or released. Not
// thread-safe: one writer thread per device. Logs nothing itself.
class NdiSegmentWriter
{
public:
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
    QString keyFile() const { return keyPath; }
    bool isAttached() const { return memory->isAttached(); }
    // The attached segment's size in bytes; 0 when not attached.
    qint64 segmentSize() const { return memory->isAttached() ? memory->size() : 0; }
    // Detaches; the segment goes away with its last process.
    void release();

private:
    // A fresh segment object under the key file; call only while detached.
    void renew();
    bool ensureSegment(qint64 needed, Result *result);
    // Creates the segment, or takes over a stale one of ours (re-created when
    // too small).
    bool setUp(qint64 needed, Result *result);
    // False (result refused) when the segment is not ours alone; *id is the
    // SysV id of the segment approved (-1 when there is none).
    bool trusted(Result *result, int *id = nullptr);
    // Removes the segment this writer outgrew, even while a reader maps it.
    void dropSegment();

    QString name;
    // Why there is no key file (no private folder); empty when there is one.
    QString folderError;
    QString keyPath;
    // Replaced by a fresh object before every create() and attach(): with a
    // native key, Qt's object keeps an error on its (unused) lock after a
    // create() that makes every later create() and attach() fail.
    std::unique_ptr<QSharedMemory> memory;
    NdiSegmentLock segmentLock;
    int frameCounter = 0;
};
