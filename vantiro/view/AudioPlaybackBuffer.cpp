/*
 * Queues PCM between a feeding thread and an audio output. appendBlock converts before it takes
 * the lock, then trims and appends under it. readData copies from readPos and advances it without
 * removing bytes, so played data is given back by a later appendBlock or by clear.
 */
#include "AudioPlaybackBuffer.h"

#include <QMutexLocker>

#include <cstring>

AudioPlaybackBuffer::AudioPlaybackBuffer(const QAudioFormat &inFormat, const QAudioFormat &outFormat,
                                         QObject *parent)
    : QIODevice(parent)
{
    converter.setFormats(inFormat, outFormat);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

AudioPlaybackBuffer::~AudioPlaybackBuffer() = default;

qint64 AudioPlaybackBuffer::bytesAvailable() const
{
    QMutexLocker lock(&mutex);
    return pcm.size() - readPos + QIODevice::bytesAvailable();
}

bool AudioPlaybackBuffer::appendBlock(const char *data, int bytes)
{
    const int frameBytes = converter.inputFormat().bytesPerFrame();
    if (!converter.isValid() || !data || bytes <= 0 || frameBytes <= 0 || bytes % frameBytes != 0)
        return false;
    // The converter is used by this (the feeding) thread only.
    const QByteArray block =
        converter.isPassThrough() ? QByteArray::fromRawData(data, bytes) : converter.convert(data, bytes);
    const qint64 n = block.size();
    QMutexLocker lock(&mutex);
    // Sizes are in converted bytes. With 640-byte blocks trimming starts above 32000 held: at
    // 32640 held and 19200 played, 13440 are unread, within the 16000 limit, so just the played
    // part goes. An empty conversion result skips this.
    if (n > 0 && pcm.size() > n * TrimBlocks) {
        qint64 cut = readPos;
        if (pcm.size() - readPos > n * DropAllUnreadBlocks) {
            cut = pcm.size();
            ++dropAlls;
        } else {
            ++trims;
        }
        pcm.remove(0, int(cut));
        readPos = 0;
    }
    // A pass-through block merely wraps the caller's memory, so its bytes are copied here, before
    // the caller can reuse them.
    pcm.append(block.constData(), block.size());
    return true;
}

void AudioPlaybackBuffer::clear()
{
    QMutexLocker lock(&mutex);
    pcm.clear();
    readPos = 0;
}

qint64 AudioPlaybackBuffer::heldBytes() const
{
    QMutexLocker lock(&mutex);
    return pcm.size();
}

qint64 AudioPlaybackBuffer::readPosition() const
{
    QMutexLocker lock(&mutex);
    return readPos;
}

qint64 AudioPlaybackBuffer::totalRead() const
{
    QMutexLocker lock(&mutex);
    return readTotal;
}

int AudioPlaybackBuffer::trimCount() const
{
    QMutexLocker lock(&mutex);
    return trims;
}

int AudioPlaybackBuffer::dropAllCount() const
{
    QMutexLocker lock(&mutex);
    return dropAlls;
}

qint64 AudioPlaybackBuffer::readData(char *data, qint64 maxSize)
{
    QMutexLocker lock(&mutex);
    const qint64 n = qMin(maxSize, qint64(pcm.size()) - readPos);
    // Zero tells the reader that nothing is there for now; it is not an error.
    if (n <= 0)
        return 0;
    std::memcpy(data, pcm.constData() + readPos, size_t(n));
    readPos += n;
    readTotal += n;
    return n;
}

qint64 AudioPlaybackBuffer::writeData(const char *, qint64)
{
    return -1;
}
