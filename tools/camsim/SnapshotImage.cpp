/*
 * Supplies JPEG bytes, either drawn from a seed or read from a file. load() hands a file on
 * unchanged once looksLikeJpeg() has matched its first and last two bytes; the picture is not
 * decoded.
 */
#include "SnapshotImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace SnapshotImage {

QByteArray generate(int seed, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Any seed (a hash, say) gives a shift; wrapping is what unsigned does.
    const int shift = int((uint(seed) * 47u) % 256u);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Squares of 20 pixels alternate, and an odd seed swaps the two shades.
            const bool tile = ((uint(x / 20) + uint(y / 20) + uint(seed)) % 2u) == 0;
            // Seed 3 shifts by 141, so at width 320 the last column is (255 + 141) % 256 = 140.
            // qMax() avoids dividing by zero for a width of 1.
            const int r = (x * 255 / qMax(1, width - 1) + shift) % 256;
            const int g = (y * 255 / qMax(1, height - 1)) % 256;
            const int b = tile ? 200 : 60;
            line[x] = qRgb(r, g, b);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

bool looksLikeJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 4 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 &&
           quint8(bytes[bytes.size() - 2]) == 0xFF && quint8(bytes[bytes.size() - 1]) == 0xD9;
}

bool load(const QString &path, QByteArray *jpeg, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the snapshot %1: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Extra bytes after the end marker are enough to refuse a file.
    if (!looksLikeJpeg(bytes)) {
        *error = QStringLiteral("the snapshot %1 is not a JPEG file").arg(path);
        return false;
    }
    *jpeg = bytes;
    return true;
}

} // namespace SnapshotImage
