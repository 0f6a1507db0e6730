#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes a camera's JPEG snapshot into a 32-bit RGB picture with TurboJPEG.
// Pictures whose header claims more than MaxSide pixels a side are refused
// before anything is allocated, sizes are computed in 64 bits, and a picture
// whose pixels cannot be allocated is refused too. A truncated JPEG that
// TurboJPEG can still decode (a warning, not an error) is given back as far as
// it was read. One decoder per tile; not shared between threads.
class SnapshotJpegDecoder
{
public:
    static constexpr int MaxSide = 8192;

    enum Result
    {
        Decoded = 0,
        NoDecompressor, // the TurboJPEG handle could not be created
        BadHeader,      // not a JPEG, or no readable header
        TooLarge,       // a side is 0, negative or above MaxSide
        NoMemory,       // the pixels could not be allocated
        DecodeFailed    // TurboJPEG reported an error (not a warning)
    };

    SnapshotJpegDecoder();
    ~SnapshotJpegDecoder();
    SnapshotJpegDecoder(const SnapshotJpegDecoder &) = delete;
    SnapshotJpegDecoder &operator=(const SnapshotJpegDecoder &) = delete;

    // Leaves *out untouched unless it returns Decoded.
    Result decode(const QByteArray &jpeg, QImage *out);
    // TurboJPEG's text for the last failure (empty when there was none).
    QString lastError() const { return errorText; }

    // The bytes a width x height picture of 4-byte pixels needs; -1 when a side
    // is outside 1..MaxSide.
    static qint64 pixelBytes(int width, int height);

private:
    void *handle = nullptr; // tjhandle
    QString errorText;
};
