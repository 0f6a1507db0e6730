#pragma once

#include <QByteArray>
#include <QString>

// Pictures a simulated camera serves as snapshots.
namespace SnapshotImage {

// A small valid JPEG with a pattern that differs per seed (no fonts needed).
QByteArray generate(int seed, int width = 320, int height = 180);
// Reads a JPEG file; false with a reason when it is missing or not a JPEG.
bool load(const QString &path, QByteArray *jpeg, QString *error);
// Whether the bytes start and end like a JPEG (SOI ... EOI).
bool looksLikeJpeg(const QByteArray &bytes);

} // namespace SnapshotImage
