#pragma once

#include "AudioSampleConverter.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>
#include <QMutex>

// The PCM bytes the audio output reads (pull mode), written by the feeding
// loop on another thread. Every access, the output's reads included, takes
// one mutex, and the device keeps its own read position, so the two threads
// never touch the bytes at once. Blocks arrive as 16-bit samples at the
// source's rate and channel count and are converted to the output's format
// when the output device only took a nearest format.
//
// Latency stays bounded by the trimming rule, counted in blocks of the size
// being appended: once more than 50 blocks are held, the part already played
// is dropped, or everything when more than 25 blocks are still unread.
class AudioPlaybackBuffer : public QIODevice
{
    Q_OBJECT

public:
    static constexpr int TrimBlocks = 50;
    static constexpr int DropAllUnreadBlocks = 25;

    // Opens itself for reading (unbuffered); `outFormat` is what the output
    // was opened with.
    AudioPlaybackBuffer(const QAudioFormat &inFormat, const QAudioFormat &outFormat,
                        QObject *parent = nullptr);
    ~AudioPlaybackBuffer() override;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

    // Feeding side. False for a block that is not whole input frames (nothing
    // is appended) or when the converter could not be set up.
    bool appendBlock(const char *data, int bytes);
    void clear();

    bool isConverting() const { return !converter.isPassThrough(); }
    bool isValid() const { return converter.isValid(); }
    QString errorText() const { return converter.errorText(); }
    QAudioFormat inputFormat() const { return converter.inputFormat(); }

    // For checks: bytes held, the read position, bytes read by the output so
    // far, and how often played data or everything was dropped.
    qint64 heldBytes() const;
    qint64 readPosition() const;
    qint64 totalRead() const;
    int trimCount() const;
    int dropAllCount() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    AudioSampleConverter converter;
    mutable QMutex mutex; // everything below
    QByteArray pcm;
    qint64 readPos = 0;
    qint64 readTotal = 0;
    int trims = 0;
    int dropAlls = 0;
};
