#pragma once

#include <QByteArray>
#include <QString>

// The header fields of one WAV file a camera received, and whether the file is
// sound the camera could play: RIFF/WAVE with a 16-byte "fmt " chunk right
// after the RIFF header and a "data" chunk after it, the RIFF and data sizes
// matching the bytes received, and block align and byte rate matching the
// channel count, sample rate and sample size.
struct WavUploadInfo
{
    bool parsed = false; // the 44-byte header was there to read
    bool valid = false;
    QString error; // why it is not valid

    quint32 riffSize = 0;
    quint32 fmtSize = 0;
    quint16 audioFormat = 0;
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bitsPerSample = 0;
    quint32 dataSize = 0;
    int dataOffset = 44;

    static constexpr int HeaderSize = 44;

    static WavUploadInfo parse(const QByteArray &file);
    // The sample bytes of a valid file (empty otherwise).
    static QByteArray samples(const QByteArray &file, const WavUploadInfo &info);
};
