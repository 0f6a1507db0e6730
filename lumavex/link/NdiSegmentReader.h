#pragma once

#include "NdiSharedFrameHeader.h"

#include <QSharedMemory>
#include <QString>

// Vantiro's side of a device's shared-memory frame "Vantiro_<uid>_<did>": for
// each read it checks that the segment and its lock are this user's alone
// (NdiSegmentGuard), attaches, locks, reads and checks the header, copies the
// pixels when the counter changed, unlocks and detaches, so it never keeps a
// segment alive. Not thread-safe: one reader per device thread. Logs nothing
// itself.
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

private:
    QSharedMemory memory;
};
