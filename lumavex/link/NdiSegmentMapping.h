#pragma once

#include <QString>
#include <QtGlobal>

// One mapping of a frame segment, made by the segment's SysV id: shmat() of
// the id the guard approved, then IPC_STAT on that same id, so what is mapped
// is exactly the segment checked, whatever its key names meanwhile. A segment
// that is not this user's alone is unmapped again at once, untouched. Not
// thread-safe: one user per object.
class NdiSegmentMapping
{
public:
    NdiSegmentMapping() = default;
    ~NdiSegmentMapping();
    NdiSegmentMapping(const NdiSegmentMapping &) = delete;
    NdiSegmentMapping &operator=(const NdiSegmentMapping &) = delete;

    // Maps segment id (read-only or read-write); call only while detached.
    // False with *error set; *refused when the segment is not ours alone.
    bool attach(int id, bool readOnly, QString *error, bool *refused);
    // Unmaps; a segment nobody maps any more is removed, as Qt's detach()
    // does, so it does not outlive its users.
    void detach();
    // Unmaps and leaves the segment as it is: for one that turned out not to
    // be the segment looked for, which may be somebody else's to keep.
    void letGo();
    // Marks the segment for removal and stays mapped: it goes with its last
    // mapping, whoever that is, so a process that dies leaves nothing behind.
    // Linux still lets others map it by its id until then.
    void markForRemoval();
    // Marks the segment for removal, then unmaps.
    void remove();

    bool isAttached() const { return address != nullptr; }
    // The SysV id mapped; -1 when not attached.
    int id() const { return segmentId; }
    // Its size in bytes (0 when not attached).
    qint64 size() const { return bytes; }
    uchar *data() const { return address; }

private:
    uchar *address = nullptr;
    int segmentId = -1;
    qint64 bytes = 0;
};
