/*
 * Checks an uploaded WAV file against one fixed layout, a 44-byte header with the samples right
 * behind it, and reports the first thing that does not fit. parse() reads the fields before
 * judging them, so they can be looked at even when error is set; valid becomes true only if every
 * check passes. samples() then cuts the audio out of the same bytes.
 */
#include "WavUploadInfo.h"

#include <QtEndian>

namespace {
// Does no bounds check: four bytes from at on must exist. The size test in parse() ensures this,
// as its last read ends at byte 43.
quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(b.constData() + at));
}
quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(b.constData() + at));
}
} // namespace

WavUploadInfo WavUploadInfo::parse(const QByteArray &file)
{
    WavUploadInfo w;
    if (file.size() < HeaderSize) {
        w.error = QStringLiteral("shorter than a 44-byte WAV header (%1 bytes)").arg(file.size());
        return w;
    }
    w.parsed = true;
    w.riffSize = u32(file, 4);
    w.fmtSize = u32(file, 16);
    w.audioFormat = u16(file, 20);
    w.channels = u16(file, 22);
    w.sampleRate = u32(file, 24);
    w.byteRate = u32(file, 28);
    w.blockAlign = u16(file, 32);
    w.bitsPerSample = u16(file, 34);
    w.dataSize = u32(file, 40);

    // Signed 64-bit, so the size comparisons cannot wrap. A file of 1044 bytes needs RIFF size
    // 1036 and data size 1000. The order of the checks matters: once channels and bits are known
    // to be non-zero and the block align to match them, the final modulo cannot divide by zero.
    // Two channels of 16 bits need block align 4, and at 48000 Hz a byte rate of 192000.
    const qint64 received = file.size();
    if (file.mid(0, 4) != "RIFF" || file.mid(8, 4) != "WAVE")
        w.error = QStringLiteral("not a RIFF/WAVE file");
    else if (file.mid(12, 4) != "fmt " || w.fmtSize != 16)
        w.error = QStringLiteral("no 16-byte \"fmt \" chunk after the RIFF header");
    else if (file.mid(36, 4) != "data")
        w.error = QStringLiteral("no \"data\" chunk after \"fmt \"");
    else if (qint64(w.riffSize) != received - 8)
        w.error =
            QStringLiteral("RIFF size %1 does not match %2 bytes received").arg(w.riffSize).arg(received);
    else if (qint64(w.dataSize) != received - HeaderSize)
        w.error = QStringLiteral("data size %1 does not match %2 sample bytes received")
                      .arg(w.dataSize)
                      .arg(received - HeaderSize);
    else if (w.audioFormat != 1 || w.channels == 0 || w.sampleRate == 0 || w.bitsPerSample == 0 ||
             w.bitsPerSample % 8 != 0)
        w.error = QStringLiteral("not a PCM format (format %1, %2 channels, %3 Hz, %4 bits)")
                      .arg(w.audioFormat)
                      .arg(w.channels)
                      .arg(w.sampleRate)
                      .arg(w.bitsPerSample);
    else if (w.blockAlign != w.channels * w.bitsPerSample / 8)
        w.error = QStringLiteral("block align %1 does not match %2 channels of %3 bits")
                      .arg(w.blockAlign)
                      .arg(w.channels)
                      .arg(w.bitsPerSample);
    else if (w.byteRate != w.sampleRate * w.blockAlign)
        w.error = QStringLiteral("byte rate %1 is not %2 Hz x %3")
                      .arg(w.byteRate)
                      .arg(w.sampleRate)
                      .arg(w.blockAlign);
    else if (w.dataSize % w.blockAlign != 0)
        w.error =
            QStringLiteral("data size %1 is not whole frames of %2 bytes").arg(w.dataSize).arg(w.blockAlign);
    else
        w.valid = true;
    return w;
}

QByteArray WavUploadInfo::samples(const QByteArray &file, const WavUploadInfo &info)
{
    // Pass the bytes that info was parsed from: only for those does valid mean that dataSize is
    // right.
    if (!info.valid)
        return QByteArray();
    return file.mid(info.dataOffset, int(info.dataSize));
}
