#pragma once

#include "NdiSharedFrameHeader.h"

#include <QSharedMemory>
#include <QString>

// Vantiro's side of a device's shared-memory frame "Vantiro_<uid>_<did>": for
// each read it checks that the segment and its lock are this user's alone
// (NdiSegmentGuard), attaches when not attached yet, locks, reads and checks
// the header, copies the pixels when the counter changed and unlocks. It stays
// attached only while another process (the writer) maps the same segment:
// a segment the writer left or replaced is detached at the next read, so the
// reader never keeps a segment alive on its own. Not thread-safe: one reader
// per device thread. Logs nothing itself.
class NdiSegmentReader
{
public:
    enum Status
    {
        NoSegment, // nothing to attach to (no frame written yet, writer gone)
        Refused,   // the segment or its header fails a check; nothing copied
        Unchanged, // the counter is the last one taken; nothing copied
        Copied,    // header.byteSize bytes of pixels are in the buffer
        Untrusted  // another user's segment or lock, or open to others; not attached
    };
    struct Result
    {
        Status status = NoSegment;
        NdiSharedFrameHeader header;
        // Why the segment was refused (or could not be attached).
        QString reason;
        // The log text: "<who> ; <reason>".
        QString logText(const QString &who) const { return who + QStringLiteral(" ; ") + reason; }
    };

    explicit NdiSegmentReader(int did);
    NdiSegmentReader(const NdiSegmentReader &) = delete;
    NdiSegmentReader &operator=(const NdiSegmentReader &) = delete;

    // One read. lastCounter is the counter of the frame taken last (-1 before
    // the first); buffer holds capacity bytes.
    Result read(int lastCounter, uchar *buffer, qint64 capacity);

    // The checks and the copy on a mapped segment of segmentBytes bytes (the
    // part of read that runs under the lock).
    static Result inspect(const uchar *segment, qint64 segmentBytes, int lastCounter, uchar *buffer,
                          qint64 capacity);

    QString key() const { return memory.key(); }
    bool isAttached() const { return memory.isAttached(); }
    // Detaches (the segment goes away when nobody else maps it).
    void release();

private:
    QSharedMemory memory;
    // The SysV id of the segment attached; -1 when not attached.
    int attachedId = -1;
};
