#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

struct SwrContext;

// Converts interleaved PCM from one format to another (rate, channel count,
// sample type and size, byte order) with libswresample, block by block, for a
// stream: samples the resampler still holds come out with later blocks.
// Formats of the same layout pass through untouched. Handles 8-, 16- and
// 32-bit integers (signed or unsigned, either byte order) and 32-bit floats.
class AudioSampleConverter
{
public:
    AudioSampleConverter();
    ~AudioSampleConverter();
    AudioSampleConverter(const AudioSampleConverter &) = delete;
    AudioSampleConverter &operator=(const AudioSampleConverter &) = delete;

    // False (with the reason in errorText) when either format cannot be handled.
    bool setFormats(const QAudioFormat &in, const QAudioFormat &out);
    bool isValid() const { return valid; }
    bool isPassThrough() const { return passThrough; }
    QString errorText() const { return error; }
    QAudioFormat inputFormat() const { return inFormat; }
    QAudioFormat outputFormat() const { return outFormat; }

    // Converts whole input frames (a trailing part frame is ignored); empty
    // when the converter is not valid.
    QByteArray convert(const char *data, int bytes);

    // Whether a format is one the converter handles.
    static bool isSupported(const QAudioFormat &format);
    // The same format laid out alike (rate, channels, type, size, byte order).
    static bool sameLayout(const QAudioFormat &a, const QAudioFormat &b);

private:
    void freeContext();

    QAudioFormat inFormat;
    QAudioFormat outFormat;
    SwrContext *context = nullptr;
    bool valid = false;
    bool passThrough = false;
    QString error;
};
