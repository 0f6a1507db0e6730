#pragma once

#include <QString>
#include <QtGlobal>

// The owner record that ties a frame segment to the device and the key file
// it was made for: 32 bytes after the frame area (the frame's byte size + 32
// bytes of NdiSharedFrameHeader's layout, which stays as it is), at the end
// of the segment. Little-endian: at 0 the eight bytes "BXSEGOWN", 8 the did
// (signed 32-bit), 12 zero, 16 the tag (unsigned 64-bit), 24 zero. The writer
// fills it in before any key file names the segment and never changes it; the
// tag is drawn anew for every segment and also written into the key file, so
// a reader takes the frames of a segment only when its record names the did
// and the tag of the key file it came by. A SysV id that has come round to
// another segment of ours (another device's) is then told apart.
class NdiSegmentOwner
{
public:
    static constexpr int RecordBytes = 32;

    int did = 0;
    quint64 tag = 0;

    // A tag from the system's random source; never 0.
    static quint64 newTag();
    // The size of a segment for a frame of frameBytes: the frame area and the record.
    static qint64 segmentSize(qint64 frameBytes);
    // The frame area of a segment of segmentBytes (0 when it has no room for the record).
    static qint64 frameArea(qint64 segmentBytes);

    // Writes the record into the last RecordBytes of the segment (of
    // segmentBytes, at least RecordBytes).
    void store(uchar *segment, qint64 segmentBytes) const;
    // Reads it; false when the segment is too small or holds no record.
    static bool load(const uchar *segment, qint64 segmentBytes, NdiSegmentOwner *owner);
    // Why segment `id` (of segmentBytes at segment) is not the segment whose
    // key file named did and tag; "" when it is.
    static QString mismatch(const uchar *segment, qint64 segmentBytes, int id, int did, quint64 tag);
};
