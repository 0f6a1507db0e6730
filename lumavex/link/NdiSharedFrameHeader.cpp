/*
 * Converts a frame header between its fields and their 20 bytes, and judges a header before its
 * frame is copied. store() and load() must keep the same offsets, or one would misread what the
 * other wrote. load() takes the words as they stand, so acceptable() has to pass before the sizes
 * are used.
 */
#include "NdiSharedFrameHeader.h"

#include <QtEndian>

#include <unistd.h>

QString NdiSharedFrameHeader::segmentKey(int did)
{
    return QStringLiteral("Vantiro_%1_%2").arg(uint(::geteuid())).arg(did);
}

void NdiSharedFrameHeader::store(uchar *dest) const
{
    qToLittleEndian<qint32>(width, dest);
    qToLittleEndian<qint32>(height, dest + 4);
    qToLittleEndian<qint32>(fps, dest + 8);
    qToLittleEndian<qint32>(byteSize, dest + 12);
    qToLittleEndian<qint32>(counter, dest + 16);
}

NdiSharedFrameHeader NdiSharedFrameHeader::load(const uchar *src)
{
    NdiSharedFrameHeader header;
    header.width = qFromLittleEndian<qint32>(src);
    header.height = qFromLittleEndian<qint32>(src + 4);
    header.fps = qFromLittleEndian<qint32>(src + 8);
    header.byteSize = qFromLittleEndian<qint32>(src + 12);
    header.counter = qFromLittleEndian<qint32>(src + 16);
    return header;
}

bool NdiSharedFrameHeader::acceptable(qint64 segmentBytes, qint64 bufferBytes, QString *reason) const
{
    // Leaves *reason alone on success; a null reason is allowed.
    auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Comes first: with both sides at most 8192, the product is at most 268435456, which fits the
    // qint32 byteSize.
    if (!validSide(width) || !validSide(height))
        return refuse(QStringLiteral("frame size %1 x %2 outside 1..%3").arg(width).arg(height).arg(MaxSide));
    const qint64 expected = frameBytes(width, height);
    if (qint64(byteSize) != expected)
        return refuse(
            QStringLiteral("byte size %1 is not width x height x 4 = %2").arg(byteSize).arg(expected));
    // 1920 x 1080 gives 8294400 bytes, so the segment must hold 8294432.
    const qint64 predicted = segmentSize(byteSize);
    if (predicted > segmentBytes)
        return refuse(QStringLiteral("memSizeCheck = false ; predictSize = %1 > smTotalSize %2")
                          .arg(predicted)
                          .arg(segmentBytes));
    if (qint64(byteSize) > bufferBytes)
        return refuse(
            QStringLiteral("byte size %1 exceeds the buffer of %2 bytes").arg(byteSize).arg(bufferBytes));
    return true;
}
