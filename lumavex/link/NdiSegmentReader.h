#pragma once

#include "NdiSegmentFolder.h"
#include "NdiSegmentLock.h"
#include "NdiSegmentMapping.h"
#include "NdiSharedFrameHeader.h"

#include <QString>

// Vantiro's side of a device's shared-memory frame "Vantiro_<uid>_<did>": for
// each read it takes the segment's id from the key file in the private
// runtime folder (reached through the folder's descriptor) and checks that
// the segment of that id is this user's alone (NdiSegmentGuard), maps it when
// not mapped yet (NdiSegmentMapping, which checks that very id again) and
// takes it only when its owner record names the did and the tag of the key
// file (NdiSegmentOwner): an id that has come round to another device's
// segment is let go untouched before a byte of its frame is read. Then it
// locks, reads and checks the header, copies the pixels when the counter
// changed and unlocks. A key file that names no segment counts as no segment. It
// stays attached only while another process (the writer) maps the same
// segment: a segment the writer left or replaced is detached at the next
// read, so the reader never keeps a segment alive on its own. Not
// thread-safe: one reader per device thread. Logs nothing itself.
class NdiSegmentReader
{
public:
    enum Status
    {
        NoSegment, // nothing to attach to (no frame written yet, writer gone)
        Refused,   // the segment or its header fails a check; nothing copied
        Unchanged, // the counter is the last one taken; nothing copied
        Copied,    // header.byteSize bytes of pixels are in the buffer
        Untrusted  // another user's segment or lock, open to others, no private
                   // folder for them, or a segment whose owner record is not the
                   // key file's; not attached
    };
    struct Result
    {
        Status status = NoSegment;
        NdiSharedFrameHeader header;
        // The size of the segment the header was read from (0 when none was read).
        qint64 segmentBytes = 0;
        // Why the segment was refused (or could not be attached).
        QString reason;
        // NoSegment because the key file names no segment (reason says what
        // is wrong with it).
        bool malformedKeyFile = false;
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

    // "Vantiro_<uid>_<did>", for log lines.
    QString key() const { return name; }
    QString keyFile() const { return folder.pathOf(keyName); }
    bool isAttached() const { return mapping.isAttached(); }
    // Detaches (the segment goes away when nobody else maps it).
    void release();

private:
    const int did;
    QString name;
    QString keyName;
    NdiSegmentFolder folder;
    NdiSegmentMapping mapping;
    NdiSegmentLock segmentLock;
    // The tag of the key file the mapped segment was taken by.
    quint64 mappedTag = 0;
};
