#pragma once

#include "NdiSegmentFolder.h"
#include "NdiSegmentGuard.h"
#include "NdiSegmentLock.h"
#include "NdiSegmentMapping.h"
#include "NdiSharedFrameHeader.h"

#include <QString>

// Lumavex's side of a device's shared-memory frame "Vantiro_<uid>_<did>":
// creates the segment (read-write, byte size + 32 bytes, and the owner record
// after them) at the first frame and writes header and pixels under the
// segment's lock. The segment has no key (IPC_PRIVATE), so no other user can
// name it or take its place beforehand; its id goes into the device's key
// file in the private runtime folder, reached through the folder's descriptor
// (NdiSegmentFolder), where the reader finds it. Each writer makes a segment
// of its own and never takes over one a previous writer left: SysV ids come
// round again, so the id a stale key file names may by now be another
// device's segment. The segment's owner record (NdiSegmentOwner) and the key
// file both carry the did and a tag drawn for the segment, and the reader
// maps only a segment whose record matches its key file. Once mapped, the
// segment is marked for removal: it goes with its last mapping, so a crash
// leaves nothing behind, while the reader can still map it by its id. A key
// file that names somebody else's object is replaced (said in passedBy); one
// another writer of the did put in place or removed is put back at the next
// frame; the key file goes when the writer is released. Key files change
// only under the segment's lock. Stays attached until destroyed or released.
// Not thread-safe: one writer thread per device. Logs nothing itself.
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
        // The system gave no segment: its table of segments or its shared
        // memory is full (ENOSPC), memory ran short (ENOMEM) or making one
        // was denied (EACCES). Nothing was written; the next frame tries again.
        bool systemRefused = false;
        // How the segment was set up by this call ("created N bytes", or its
        // key file named it again); empty when it was already there.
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
    // Removes the key file while it still names this writer's segment, and
    // detaches; the segment goes away with its last process.
    void release();

private:
    // Under the segment's lock.
    bool ensureSegment(qint64 needed, Result *result);
    // Makes and maps a new segment, marks it for removal, writes its owner
    // record and names it in the key file.
    bool create(qint64 needed, Result *result);
    // Puts the key file back when it no longer is the one this writer wrote.
    bool keepNamed(Result *result);

    const int did;
    QString name;
    QString keyName;
    NdiSegmentFolder folder;
    NdiSegmentMapping mapping;
    NdiSegmentLock segmentLock;
    // The tag of the mapped segment's owner record.
    quint64 tag = 0;
    // The key file this writer put in place (invalid: none).
    NdiSegmentFolder::FileId keyFileWritten;
    int frameCounter = 0;
};
