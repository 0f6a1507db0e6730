// Fuzz target: a camera's snapshot picture as the view decodes it
// (SnapshotJpegDecoder, over TurboJPEG). Checks: a decoded picture has the
// size its header gives, 1..8192 a side, as 32-bit RGB; a refused one leaves
// the caller's picture untouched and says why; a header beyond 8192 a side is
// refused as too large. Pictures whose header is within the limit but above
// 2048 x 2048 pixels are skipped: decoding them is the same code, only slower.
#include "SnapshotJpegDecoder.h"

#include <QImage>

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr qint64 MaxFuzzPixels = 2048 * 2048;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SnapshotJpegDecoder decoder;
    static const tjhandle probe = tjInitDecompress();
    check(probe != nullptr);

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    const bool headerRead = size > 0 && tjDecompressHeader3(probe, data, static_cast<unsigned long>(size),
                                                            &width, &height, &subsampling, &colorspace) == 0;
    const bool withinLimit = width >= 1 && height >= 1 && width <= SnapshotJpegDecoder::MaxSide &&
                             height <= SnapshotJpegDecoder::MaxSide;
    if (headerRead && withinLimit && qint64(width) * height > MaxFuzzPixels)
        return 0;

    const QByteArray jpeg = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(0x12345678);
    const QImage before = picture;
    const SnapshotJpegDecoder::Result result = decoder.decode(jpeg, &picture);
    if (result == SnapshotJpegDecoder::Decoded) {
        check(headerRead && withinLimit);
        check(picture.width() == width && picture.height() == height);
        check(picture.format() == QImage::Format_RGB32);
        check(decoder.lastError().isEmpty());
        return 0;
    }
    check(picture == before);
    check(!decoder.lastError().isEmpty());
    if (!headerRead)
        check(result == SnapshotJpegDecoder::BadHeader);
    else if (!withinLimit)
        check(result == SnapshotJpegDecoder::TooLarge);
    else
        check(result == SnapshotJpegDecoder::DecodeFailed || result == SnapshotJpegDecoder::NoMemory);
    return 0;
}
