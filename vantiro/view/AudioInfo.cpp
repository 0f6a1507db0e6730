/*
 * Measures the peak level of each audio block written to it. The constructor fixes the full-scale
 * value for the format; writeData then runs every whole-frame sample through magnitude, divides
 * the largest by that value and emits update() so that listeners can read level(). The device must
 * be opened with start() before blocks are written.
 */
#include "AudioInfo.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

AudioInfo::AudioInfo(const QAudioFormat &format, QObject *parent)
    : QIODevice(parent), m_format(format), m_maxAmplitude(maxAmplitudeOf(format))
{
}

AudioInfo::~AudioInfo() = default;

quint32 AudioInfo::maxAmplitudeOf(const QAudioFormat &format)
{
    switch (format.sampleSize()) {
    case 8:
        if (format.sampleType() == QAudioFormat::SignedInt)
            return 127;
        if (format.sampleType() == QAudioFormat::UnSignedInt)
            return 255;
        break;
    case 16:
        if (format.sampleType() == QAudioFormat::SignedInt)
            return 32767;
        if (format.sampleType() == QAudioFormat::UnSignedInt)
            return 65535;
        break;
    case 32:
        // Float shares the signed full scale because magnitude multiplies float samples by
        // 2147483648.
        if (format.sampleType() == QAudioFormat::SignedInt || format.sampleType() == QAudioFormat::Float)
            return 0x7fffffff;
        if (format.sampleType() == QAudioFormat::UnSignedInt)
            return 0xffffffff;
        break;
    default:
        break;
    }
    // Zero marks a format without a scale; writeData then skips measuring, which also avoids
    // dividing by zero.
    return 0;
}

void AudioInfo::start()
{
    open(QIODevice::WriteOnly);
}

void AudioInfo::stop()
{
    close();
}

qint64 AudioInfo::readData(char *data, qint64 maxlen)
{
    Q_UNUSED(data);
    Q_UNUSED(maxlen);
    return 0;
}

namespace {

// The size of one sample in the units of maxAmplitude. An unsigned sample
// counts by its distance from the middle of its range, stretched to the whole
// range, so that silence (the middle) is 0 and either end is full scale.
quint64 magnitude(const uchar *p, const QAudioFormat &f)
{
    const bool big = f.byteOrder() == QAudioFormat::BigEndian;
    switch (f.sampleSize()) {
    case 8:
        // Byte 128 gives 0, byte 0 gives 128 * 255 / 128 = 255, and byte 255 gives 127 * 255 / 128
        // = 253.
        if (f.sampleType() == QAudioFormat::UnSignedInt)
            return quint64(std::abs(int(*p) - 128)) * 255 / 128;
        return quint64(std::abs(int(qint8(*p))));
    case 16:
        if (f.sampleType() == QAudioFormat::UnSignedInt) {
            const quint16 v = big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
            return quint64(std::abs(int(v) - 32768)) * 65535 / 32768;
        } else {
            const qint16 v = big ? qFromBigEndian<qint16>(p) : qFromLittleEndian<qint16>(p);
            return quint64(std::abs(int(v)));
        }
    case 32:
        if (f.sampleType() == QAudioFormat::Float) {
            const quint32 bits = big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
            float x;
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x))
                return 0;
            // 0.5 becomes 1073741824, about half of full scale. The cap keeps huge samples within
            // range before the conversion to an integer.
            return quint64(std::min(std::fabs(double(x)) * 2147483648.0, 4294967295.0));
        }
        if (f.sampleType() == QAudioFormat::UnSignedInt) {
            const quint32 v = big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
            const qint64 d = std::abs(qint64(v) - qint64(0x80000000LL));
            return quint64(d) * 0xffffffffULL / 0x80000000ULL;
        } else {
            const qint32 v = big ? qFromBigEndian<qint32>(p) : qFromLittleEndian<qint32>(p);
            return quint64(std::abs(qint64(v)));
        }
    default:
        return 0;
    }
}

} // namespace

qint64 AudioInfo::writeData(const char *data, qint64 len)
{
    const int sampleBytes = m_format.sampleSize() / 8;
    const int channels = qMax(1, m_format.channelCount());
    if (m_maxAmplitude && sampleBytes > 0 && data) {
        // The division drops an incomplete last frame: 10 bytes of 16-bit stereo are 2 frames, and
        // the last 2 bytes are not read.
        const qint64 frames = len / (sampleBytes * channels);
        quint64 maxValue = 0;
        const uchar *p = reinterpret_cast<const uchar *>(data);
        for (qint64 i = 0; i < frames * channels; ++i, p += sampleBytes)
            maxValue = std::max(maxValue, magnitude(p, m_format));
        // A signed 16-bit sample of -32768 has magnitude 32768, one above the maximum of 32767;
        // the cap keeps the level at 1.
        maxValue = std::min<quint64>(maxValue, m_maxAmplitude);
        m_level = double(maxValue) / m_maxAmplitude;
    }
    emit update();
    // Reports the whole block as taken, even if it was not measured, so the writer has nothing
    // left to resend.
    return len;
}
