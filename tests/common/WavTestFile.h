#pragma once

#include <QByteArray>
#include <QtEndian>

// WAV files as the program sends them to a camera (a 44-byte header, then
// PCM samples), for the tests that upload sound or break a header on purpose.
// Each field is put together in a small array of its own and then replaced
// in the file: written straight through a QByteArray's data(), GCC 12 cannot
// tell the bytes from Qt's shared empty array and warns of an overflow at -O2.
namespace WavTestFile {

constexpr int HeaderSize = 44;

// Overwrites the little-endian field at offset at.
inline void put32(QByteArray &file, int at, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    file.replace(at, 4, bytes, 4);
}

inline void put16(QByteArray &file, int at, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    file.replace(at, 2, bytes, 2);
}

// The header of a file holding dataBytes bytes of samples.
inline QByteArray header(quint32 dataBytes, quint16 channels = 1, quint32 rate = 48000, quint16 bits = 16)
{
    const quint16 align = quint16(channels * bits / 8);
    QByteArray h(HeaderSize, '\0');
    h.replace(0, 4, "RIFF");
    put32(h, 4, 36 + dataBytes);
    h.replace(8, 8, "WAVEfmt ");
    put32(h, 16, 16);
    put16(h, 20, 1); // PCM
    put16(h, 22, channels);
    put32(h, 24, rate);
    put32(h, 28, rate * align);
    put16(h, 32, align);
    put16(h, 34, bits);
    h.replace(36, 4, "data");
    put32(h, 40, dataBytes);
    return h;
}

// A whole file: the header, then the samples.
inline QByteArray file(const QByteArray &samples, quint16 channels = 1, quint32 rate = 48000, quint16 bits = 16)
{
    return header(quint32(samples.size()), channels, rate, bits) + samples;
}

} // namespace WavTestFile
