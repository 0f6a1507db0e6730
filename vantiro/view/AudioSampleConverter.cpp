/*
 * Converts interleaved PCM between two Qt audio formats through libswresample. setFormats checks
 * both formats and either selects pass-through, which needs no context, or builds a resampler
 * context; convert then runs each block through that state. layoutOf maps a Qt format to a library
 * format plus byte fixes, and adjust applies those fixes before and after resampling. The context
 * carries samples from one block to the next, so blocks must be given in stream order.
 */
#include "AudioSampleConverter.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

// The sample format libswresample works in for a Qt format, and what has to
// be done around it: the sign bit flipped (8-bit signed and 16-bit unsigned,
// which libswresample lacks) and the bytes swapped (big-endian).
struct Layout
{
    // Left at NONE for a type and size without a mapping, such as 24-bit integers; isSupported
    // refuses the format on that value.
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    bool flipSign = false;
    bool swapBytes = false;
    int bytes = 0;
};

Layout layoutOf(const QAudioFormat &f)
{
    Layout l;
    // A single byte has no byte order, so 8-bit samples are never swapped.
    l.swapBytes = f.byteOrder() == QAudioFormat::BigEndian && f.sampleSize() > 8;
    l.bytes = f.sampleSize() / 8;
    switch (f.sampleType()) {
    case QAudioFormat::SignedInt:
        if (f.sampleSize() == 8) {
            l.format = AV_SAMPLE_FMT_U8;
            // Flipping the top bit moves signed values to the unsigned range: -128 (0x80) becomes
            // 0x00 and 0 becomes 0x80, the midpoint.
            l.flipSign = true;
        } else if (f.sampleSize() == 16) {
            l.format = AV_SAMPLE_FMT_S16;
        } else if (f.sampleSize() == 32) {
            l.format = AV_SAMPLE_FMT_S32;
        }
        break;
    case QAudioFormat::UnSignedInt:
        if (f.sampleSize() == 8) {
            l.format = AV_SAMPLE_FMT_U8;
        } else if (f.sampleSize() == 16) {
            l.format = AV_SAMPLE_FMT_S16;
            l.flipSign = true;
        }
        break;
    case QAudioFormat::Float:
        if (f.sampleSize() == 32)
            l.format = AV_SAMPLE_FMT_FLT;
        break;
    default:
        break;
    }
    return l;
}

// Turns samples of layout l into libswresample's form (incoming) or back
// (outgoing): libswresample works little-endian, with the sign it expects.
void adjust(QByteArray &bytes, const Layout &l, bool incoming)
{
    if (!l.flipSign && !l.swapBytes)
        return;
    char *p = bytes.data();
    // Past the early return l.bytes is at least 1, since both fixes are set just for samples of 8
    // bits or more.
    const int count = bytes.size() / l.bytes;
    // Swapping comes first on the way in and last on the way out, so the flip finds the top byte
    // at the end both times. Big-endian unsigned silence, 80 00, is reversed to 00 80 and flipped
    // to 00 00.
    for (int i = 0; i < count; ++i, p += l.bytes) {
        if (l.swapBytes && incoming)
            std::reverse(p, p + l.bytes);
        // The sign bit sits in the most significant byte, the last one in
        // little-endian order.
        if (l.flipSign)
            p[l.bytes - 1] = static_cast<char>(static_cast<unsigned char>(p[l.bytes - 1]) ^ 0x80);
        if (l.swapBytes && !incoming)
            std::reverse(p, p + l.bytes);
    }
}

} // namespace

AudioSampleConverter::AudioSampleConverter() = default;

AudioSampleConverter::~AudioSampleConverter()
{
    freeContext();
}

void AudioSampleConverter::freeContext()
{
    if (context)
        swr_free(&context);
    context = nullptr;
}

bool AudioSampleConverter::isSupported(const QAudioFormat &format)
{
    return format.sampleRate() > 0 && format.channelCount() > 0 && format.channelCount() <= 64 &&
           layoutOf(format).format != AV_SAMPLE_FMT_NONE;
}

bool AudioSampleConverter::sameLayout(const QAudioFormat &a, const QAudioFormat &b)
{
    return a.sampleRate() == b.sampleRate() && a.channelCount() == b.channelCount() &&
           a.sampleType() == b.sampleType() && a.sampleSize() == b.sampleSize() &&
           (a.byteOrder() == b.byteOrder() || a.sampleSize() == 8);
}

bool AudioSampleConverter::setFormats(const QAudioFormat &in, const QAudioFormat &out)
{
    // Dropping the old context also discards samples it still held, so a new stream doesn't begin
    // with the tail of the previous one.
    freeContext();
    inFormat = in;
    outFormat = out;
    valid = false;
    passThrough = false;
    error.clear();
    if (!isSupported(in) || !isSupported(out)) {
        error =
            QStringLiteral("unsupported sample format (in: %1 Hz, %2 ch, %3 bit, type %4; out: %5 Hz, %6 ch, "
                           "%7 bit, type %8)")
                .arg(in.sampleRate())
                .arg(in.channelCount())
                .arg(in.sampleSize())
                .arg(int(in.sampleType()))
                .arg(out.sampleRate())
                .arg(out.channelCount())
                .arg(out.sampleSize())
                .arg(int(out.sampleType()));
        return false;
    }
    // The context stays null on this path, so convert has to test passThrough before it reaches
    // the resampler.
    if (sameLayout(in, out)) {
        passThrough = true;
        valid = true;
        return true;
    }
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, in.channelCount());
    av_channel_layout_default(&outLayout, out.channelCount());
    const int rc = swr_alloc_set_opts2(&context, &outLayout, layoutOf(out).format, out.sampleRate(),
                                       &inLayout, layoutOf(in).format, in.sampleRate(), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // A mono source goes to every output channel at full level (not the -3 dB
    // of a centre speaker spread over two).
    if (rc >= 0 && context && in.channelCount() == 1 && out.channelCount() > 1) {
        // One input column with a row per output channel, hence the stride of 1; stereo output
        // gets {1.0, 1.0}. The matrix must be set before swr_init, which builds the mixing from
        // it.
        const std::vector<double> matrix(size_t(out.channelCount()), 1.0);
        swr_set_matrix(context, matrix.data(), 1);
    }
    if (rc < 0 || !context || swr_init(context) < 0) {
        freeContext();
        error = QStringLiteral("the resampler could not be set up");
        return false;
    }
    valid = true;
    return true;
}

QByteArray AudioSampleConverter::convert(const char *data, int bytes)
{
    if (!valid || !data || bytes <= 0)
        return QByteArray();
    const int inFrameBytes = inFormat.bytesPerFrame();
    // Integer division drops a part frame: 1027 bytes of 4-byte frames give 256 frames, and the
    // last 3 bytes are not kept for the next call.
    const int inFrames = bytes / inFrameBytes;
    if (inFrames <= 0)
        return QByteArray();
    if (passThrough)
        return QByteArray(data, inFrames * inFrameBytes);

    const Layout inL = layoutOf(inFormat);
    const Layout outL = layoutOf(outFormat);
    // A copy of its own, because adjust edits in place and the caller's data is const.
    QByteArray input(data, inFrames * inFrameBytes);
    adjust(input, inL, true);

    // An upper bound that counts samples held from earlier blocks as well as the new ones, so the
    // output buffer can take whatever this call yields.
    const int outCapacity = swr_get_out_samples(context, inFrames);
    if (outCapacity <= 0)
        return QByteArray();
    QByteArray output(outCapacity * outFormat.bytesPerFrame(), Qt::Uninitialized);
    const uint8_t *inPlanes[1] = {reinterpret_cast<const uint8_t *>(input.constData())};
    uint8_t *outPlanes[1] = {reinterpret_cast<uint8_t *>(output.data())};
    const int frames = swr_convert(context, outPlanes, outCapacity, inPlanes, inFrames);
    // Covers both an error and a block the resampler has kept entirely; the caller gets an empty
    // array for either.
    if (frames <= 0)
        return QByteArray();
    // Cut to the frames really written before adjusting, as the rest of the buffer is
    // uninitialized. 900 frames of 16-bit stereo leave 3600 bytes.
    output.resize(frames * outFormat.bytesPerFrame());
    adjust(output, outL, false);
    return output;
}
