#pragma once

#include "NdiSegmentLock.h"
#include "NdiSharedFrameHeader.h"

#include <QSharedMemory>
#include <QString>

#include <memory>

// Vantiro's side of a device's shared-memory frame "Vantiro_<uid>_<did>": for
// each read it checks that the segment is this user's alone (NdiSegmentGuard;
// key and lock files in the private runtime folder), attaches when not
// attached yet and checks that what Qt attached is what was approved, locks,
// reads and checks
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
        Untrusted  // another user's segment or lock, open to others, or no private
                   // folder for them; not attached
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

    // "Vantiro_<uid>_<did>", for log lines.
    QString key() const { return name; }
    QString keyFile() const { return keyPath; }
    bool isAttached() const { return memory->isAttached(); }
    // Detaches (the segment goes away when nobody else maps it).
    void release();

private:
    // A fresh segment object under the key file; call only while detached.
    void renew();
    QString name;
    // Why there is no key file (no private folder); empty when there is one.
    QString folderError;
    QString keyPath;
    // Replaced by a fresh object before every create() and attach(): with a
    // native key, Qt's object keeps an error on its (unused) lock after a
    // create() that makes every later create() and attach() fail.
    std::unique_ptr<QSharedMemory> memory;
    NdiSegmentLock segmentLock;
    // The SysV id of the segment attached; -1 when not attached.
    int attachedId = -1;
};
