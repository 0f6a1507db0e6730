#pragma once

#include "NdiSegmentFolder.h"
#include "NdiSegmentGuard.h"
#include "NdiSegmentLock.h"
#include "NdiSegmentMapping.h"
#include "NdiSharedFrameHeader.h"

#include <QString>

// Lumavex's side of a device's shared-memory frame "Vantiro_<uid>_<did>":
// creates the segment (read-write, byte size + 32 bytes) at the first frame and
// writes header and pixels under the segment's lock. The segment has no key
// (IPC_PRIVATE), so no other user can name it or take its place beforehand;
// its id goes into the device's key file in the private runtime folder,
// reached through the folder's descriptor (NdiSegmentFolder), where the
// reader finds it. Once mapped, the segment is marked for removal: it goes
// with its last mapping, so a crash leaves nothing behind, while the reader
// can still map it by its id. A segment of ours that the key file still names
// (a crashed run's that a reader keeps, or one a crash left before it was
// marked) is reused when big enough, else let go and made anew; whatever
// else the key file names is passed by and the key file replaced. What is
// mapped is the segment of the id approved (NdiSegmentMapping). Setting up
// runs under the segment's lock, so two writers of one device agree on one
// segment. Stays attached until destroyed or released. Not thread-safe: one
// writer thread per device. Logs nothing itself.
class NdiSegmentWriter
{
public:
    struct Result
    {
        bool written = false;
        // Why nothing was written.
        QString error;
        // The private folder or the segment's lock is not this user's alone:
        // nothing was attached or written, and trying again will not change
        // that.
        bool refused = false;
        // How the segment was set up by this call ("created", "reused a stale
        // segment of N bytes", "re-created ..."); empty when it was already there.
        QString setup;
        // Set when the key file named something that was not used (a segment
        // that is not ours alone, a key file that is not ours): what, and
        // whose. The segment was made anew beside it.
        QString passedBy;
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
    // The segment's key file; empty when there is no private folder.
    QString keyFile() const { return folder.pathOf(keyName); }
    bool isAttached() const { return mapping.isAttached(); }
    // The attached segment's size in bytes; 0 when not attached.
    qint64 segmentSize() const { return mapping.size(); }
    // Detaches; the segment goes away with its last process.
    void release();

private:
    // Under the segment's lock.
    bool ensureSegment(qint64 needed, Result *result);
    // Takes over the stale segment of ours the key file names, or replaces
    // it by a bigger one.
    bool takeOver(const NdiSegmentGuard::Verdict &stale, qint64 needed, Result *result);
    // Makes and maps a new segment, marks it for removal and names it in the
    // key file; result->setup becomes `setup` (empty: "created N bytes").
    bool create(qint64 needed, const QString &setup, Result *result);

    QString name;
    QString keyName;
    NdiSegmentFolder folder;
    NdiSegmentMapping mapping;
    NdiSegmentLock segmentLock;
    int frameCounter = 0;
};
