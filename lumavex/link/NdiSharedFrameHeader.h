#pragma once

#include <QString>
#include <QtGlobal>

// The 20-byte header in front of the pixels of a shared-memory video frame
// "Vantiro_<uid>_<did>": five signed 32-bit words in little-endian order, at 0 width,
// 4 height, 8 frames per second, 12 byte size (width × height × 4), 16 counter;
// BGRX pixels follow from byte 20, rows without gaps. The frame area is the
// byte size plus 32 bytes long; the segment's owner record follows it
// (NdiSegmentOwner).
class NdiSharedFrameHeader
{
public:
    static constexpr int HeaderBytes = 20;
    static constexpr int PixelOffset = 20;
    static constexpr int SegmentSlack = 32;
    static constexpr int BytesPerPixel = 4;
    static constexpr int MaxSide = 8192;
    // The counter runs 0..MaxCounter, then starts at 0 again.
    static constexpr int MaxCounter = 9999;

    qint32 width = 0;
    qint32 height = 0;
    qint32 fps = 0;
    qint32 byteSize = 0;
    qint32 counter = 0;

    // The name of a device's segment, "Vantiro_<uid>_<did>" with this
    // process's effective user id, so the segments of different users never
    // meet; its key file is this name with ".frame" (what keeps others out is
    // NdiSegmentGuard).
    static QString segmentKey(int did);
    // width × height × 4 in 64 bits.
    static qint64 frameBytes(qint64 width, qint64 height) { return width * height * BytesPerPixel; }
    static qint64 segmentSize(qint64 frameBytes) { return frameBytes + SegmentSlack; }
    static int nextCounter(int counter) { return counter >= MaxCounter || counter < 0 ? 0 : counter + 1; }
    static bool validSide(qint64 side) { return side >= 1 && side <= MaxSide; }

    // Writes the five words at dest (HeaderBytes bytes).
    void store(uchar *dest) const;
    // Reads the five words at src (HeaderBytes bytes).
    static NdiSharedFrameHeader load(const uchar *src);

    // Whether a reader may copy the frame: width and height 1..8192, byte size
    // exactly width × height × 4, a segment of at least byte size + 32 bytes and
    // a buffer of at least byte size. On false *reason says why; the segment
    // size refusal reads "memSizeCheck = false ; predictSize = <byte size + 32>
    // > smTotalSize <segment size>".
    bool acceptable(qint64 segmentBytes, qint64 bufferBytes, QString *reason = nullptr) const;

    bool operator==(const NdiSharedFrameHeader &other) const
    {
        return width == other.width && height == other.height && fps == other.fps &&
               byteSize == other.byteSize && counter == other.counter;
    }
};
