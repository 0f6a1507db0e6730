#pragma once

#include "NdiSharedFrameHeader.h"

#include <QSharedMemory>
#include <QString>

// Lumavex's side of a device's shared-memory frame "Vantiro_<did>": creates the
// segment (read-write, byte size + 32 bytes) at the first frame and writes
// header and pixels under the segment's lock. A segment left by a crashed run
// is attached and reused when it is big enough, else detached (which removes
// the orphan) and created again. Stays attached until destroyed or released.
// Not thread-safe: one writer thread per device. Logs nothing itself.
class NdiSegmentWriter
{
public:
    struct Result
    {
        bool written = false;
        // Why nothing was written.
        QString error;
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

    QString key() const { return memory.key(); }
    bool isAttached() const { return memory.isAttached(); }
    // The attached segment's size in bytes; 0 when not attached.
    qint64 segmentSize() const { return memory.isAttached() ? memory.size() : 0; }
    // Detaches; the segment goes away with its last process.
    void release();

private:
    bool ensureSegment(qint64 needed, Result *result);

    QSharedMemory memory;
    int frameCounter = 0;
};
