/*
 * Turns JPEG bytes into a QImage through one TurboJPEG handle, made in the constructor and
 * destroyed with the object. A decode reads the header first, checks the claimed size, allocates
 * the picture and only then decompresses into it; each failing step leaves its text for lastError.
 * The caller's picture is assigned as the very last step, so a failure never touches it.
 */
#include "SnapshotJpegDecoder.h"

#include <QSysInfo>

#include <turbojpeg.h>

SnapshotJpegDecoder::SnapshotJpegDecoder() : handle(tjInitDecompress()) {}

SnapshotJpegDecoder::~SnapshotJpegDecoder()
{
    if (handle)
        tjDestroy(static_cast<tjhandle>(handle));
}

qint64 SnapshotJpegDecoder::pixelBytes(int width, int height)
{
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        return -1;
    // Both sides are widened before the multiplication: the largest picture, 8192 x 8192, takes
    // 268435456 bytes.
    return qint64(width) * qint64(height) * 4;
}

SnapshotJpegDecoder::Result SnapshotJpegDecoder::decode(const QByteArray &jpeg, QImage *out)
{
    errorText.clear();
    if (!handle) {
        errorText = QStringLiteral("no TurboJPEG decompressor");
        return NoDecompressor;
    }
    auto *tj = static_cast<tjhandle>(handle);
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (jpeg.isEmpty() ||
        tjDecompressHeader3(tj, data, size, &width, &height, &subsampling, &colorspace) != 0) {
        errorText =
            jpeg.isEmpty() ? QStringLiteral("empty picture") : QString::fromLatin1(tjGetErrorStr2(tj));
        return BadHeader;
    }
    if (pixelBytes(width, height) < 0) {
        errorText = QStringLiteral("picture of %1 x %2 pixels refused").arg(width).arg(height);
        return TooLarge;
    }
    // QImage gives back a null image when its pixels cannot be allocated; its
    // rows of 4-byte pixels are packed, as TurboJPEG writes them.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() || image.sizeInBytes() < pixelBytes(width, height)) {
        errorText = QStringLiteral("no memory for %1 x %2 pixels").arg(width).arg(height);
        return NoMemory;
    }
    // Format_RGB32 keeps each pixel as 0xffRRGGBB in native byte order.
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    // A non-zero result alone is no failure: with TJERR_WARNING the part decoded so far is kept
    // and the call still ends in Decoded.
    if (tjDecompress2(tj, data, size, image.bits(), width, int(image.bytesPerLine()), height, pixelFormat,
                      0) != 0 &&
        tjGetErrorCode(tj) != TJERR_WARNING) {
        errorText = QString::fromLatin1(tjGetErrorStr2(tj));
        return DecodeFailed;
    }
    *out = image;
    return Decoded;
}
