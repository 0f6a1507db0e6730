// The NDI link's own costs, apart from any socket or runtime: encoding and
// reading back the two frames that come often (a type 25 notice per video
// frame, a type 27 block of 480 samples × 2 channels per audio block, with its
// JSON body each time), and moving one 1920×1080 frame into and out of a
// shared-memory segment (lock, header, pixels). items/s is frames per second.
// Run in a Release build; the segment lives below the temp folder:
//   scripts/testenv build/bench/lumavex/bench_ndilink
#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>
#include <NdiSegmentReader.h>
#include <NdiSegmentWriter.h>

#include <benchmark/benchmark.h>

#include <QBuffer>

namespace {
constexpr int Width = 1920;
constexpr int Height = 1080;

// Encode with its body, then read the frame and decode the body again.
template<typename Decode>
void roundTrip(benchmark::State &state, const NdiSocketMessage &message, NdiFrameWriter::MagicForm magic,
               bool withSamples, Decode decode)
{
    NdiFrameReader reader(withSamples);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(NdiFrameWriter::encode(message, magic));
        buffer.open(QIODevice::ReadOnly);
        NdiSocketMessage read;
        if (reader.read(&buffer, &read) != NdiFrameReader::Frame) {
            state.SkipWithError("frame not read back");
            return;
        }
        benchmark::DoNotOptimize(decode(read.payload));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_VideoNoticeRoundTrip(benchmark::State &state)
{
    const NdiSocketMessage notice(7, Video_Data_Notify,
                                  NdiMessageBody::encodeVideoNotify({Width, Height, 30}));
    roundTrip(state, notice, NdiFrameWriter::ByteStringMagic, false,
              [](const QString &payload) { return NdiMessageBody::decodeVideoNotify(payload).width; });
}

void BM_AudioBlockRoundTrip(benchmark::State &state)
{
    const QByteArray samples(480 * 2 * 2, '\x11');
    const NdiSocketMessage block(7, Audio_Data_Notify, NdiMessageBody::encodeAudioData(samples.size()),
                                 samples);
    roundTrip(state, block, NdiFrameWriter::Utf16Magic, true,
              [](const QString &payload) { return NdiMessageBody::decodeAudioData(payload); });
}

void BM_SegmentWrite1080p(benchmark::State &state)
{
    NdiSegmentWriter writer(9001);
    const QByteArray pixels(Width * Height * 4, '\x42');
    const uchar *data = reinterpret_cast<const uchar *>(pixels.constData());
    if (!writer.write(Width, Height, 30, data, Width * 4).written) {
        state.SkipWithError("no segment");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(writer.write(Width, Height, 30, data, Width * 4).written);
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * pixels.size());
}

void BM_SegmentRead1080p(benchmark::State &state)
{
    NdiSegmentWriter writer(9002);
    const QByteArray pixels(Width * Height * 4, '\x42');
    if (!writer.write(Width, Height, 30, reinterpret_cast<const uchar *>(pixels.constData()), Width * 4)
             .written) {
        state.SkipWithError("no segment");
        return;
    }
    NdiSegmentReader reader(9002);
    QByteArray buffer(pixels.size(), '\0');
    uchar *out = reinterpret_cast<uchar *>(buffer.data());
    // A different last counter each time, so every read copies the frame.
    int last = 1;
    for (auto _ : state) {
        const NdiSegmentReader::Result result = reader.read(last, out, buffer.size());
        if (result.status != NdiSegmentReader::Copied) {
            state.SkipWithError("frame not copied");
            return;
        }
        last = last == 1 ? 2 : 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * pixels.size());
}

// A read that finds the counter it already has: attach, lock, header, detach.
void BM_SegmentReadUnchanged1080p(benchmark::State &state)
{
    NdiSegmentWriter writer(9003);
    const QByteArray pixels(Width * Height * 4, '\x42');
    if (!writer.write(Width, Height, 30, reinterpret_cast<const uchar *>(pixels.constData()), Width * 4)
             .written) {
        state.SkipWithError("no segment");
        return;
    }
    NdiSegmentReader reader(9003);
    QByteArray buffer(pixels.size(), '\0');
    for (auto _ : state) {
        if (reader.read(0, reinterpret_cast<uchar *>(buffer.data()), buffer.size()).status !=
            NdiSegmentReader::Unchanged) {
            state.SkipWithError("frame not seen as unchanged");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(BM_VideoNoticeRoundTrip);
BENCHMARK(BM_AudioBlockRoundTrip);
BENCHMARK(BM_SegmentWrite1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentRead1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentReadUnchanged1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
