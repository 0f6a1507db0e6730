// The cost of bringing one decoded 1920x1080 I420 picture to a tile as 32-bit
// RGB, by way of doing it, for the tile sizes of the view's layouts (the
// design window 1407x850 and a full-HD window):
//   Bilinear     libyuv I420Scale (bilinear) to the fitted size, then I420ToARGB;
//   Box, Linear, Nearest  the same with libyuv's other filters;
//   HalfNearest  a 2:1 box step to 960x540, then nearest to the fitted size
//                (what PictureScaler does for tiles of half the stream or less);
//   HalfOnly     the 2:1 box step alone;
//   HalfBilinear a 2:1 box step to 960x540 (libyuv's fast path), a bilinear
//                step to the fitted size, then I420ToARGB;
//   HalfConvertArgbBilinear, HalfConvertArgbNearest  the 2:1 box step,
//                I420ToARGB at 960x540, then libyuv ARGBScale to the fitted size;
//   Swscale      libswscale fast bilinear, scaling and converting in one pass;
//   ConvertOnly  I420ToARGB at 960x540 (the picture a 2:1 step leaves);
//   Session      what a session does: PictureScaler (2:1 box steps while the
//                result stays at least the tile, then its nearest step by
//                block copies), then I420ToARGB.
// One picture per iteration; items/s is pictures per second of one core.
// Run in a Release build: build-release/bench/view/bench_framescale
#include <benchmark/benchmark.h>

#include <PictureScaler.h>

#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

namespace {

constexpr int SrcW = 1920;
constexpr int SrcH = 1080;

struct Source
{
    std::vector<uint8_t> y, u, v;
    Source() : y(size_t(SrcW) * SrcH), u(size_t(SrcW / 2) * (SrcH / 2)), v(u.size())
    {
        // A picture with detail everywhere, so no path profits from flat areas.
        for (int r = 0; r < SrcH; ++r)
            for (int c = 0; c < SrcW; ++c)
                y[size_t(r) * SrcW + c] = uint8_t((r * 7 + c * 13 + (r * c >> 5)) & 0xff);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = uint8_t((i * 5) & 0xff);
            v[i] = uint8_t((i * 11 + 64) & 0xff);
        }
    }
};

const Source &source()
{
    static const Source s;
    return s;
}

struct Planes
{
    int w, h, cw, ch;
    std::vector<uint8_t> data;
    Planes(int width, int height)
        : w(width), h(height), cw((width + 1) / 2), ch((height + 1) / 2),
          data(size_t(w) * h + 2 * size_t(cw) * ch)
    {
    }
    uint8_t *y() { return data.data(); }
    uint8_t *u() { return data.data() + size_t(w) * h; }
    uint8_t *v() { return u() + size_t(cw) * ch; }
};

void scaleThenConvert(benchmark::State &state, libyuv::FilterMode filter)
{
    const int w = int(state.range(0)) & ~1, h = int(state.range(1)) & ~1;
    const Source &s = source();
    Planes scaled(w, h);
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    for (auto _ : state) {
        libyuv::I420Scale(s.y.data(), SrcW, s.u.data(), SrcW / 2, s.v.data(), SrcW / 2, SrcW, SrcH,
                          scaled.y(), w, scaled.u(), scaled.cw, scaled.v(), scaled.cw, w, h, filter);
        libyuv::I420ToARGB(scaled.y(), w, scaled.u(), scaled.cw, scaled.v(), scaled.cw, argb.data(), w * 4, w,
                           h);
        benchmark::DoNotOptimize(argb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Bilinear(benchmark::State &state)
{
    scaleThenConvert(state, libyuv::kFilterBilinear);
}

void BM_Box(benchmark::State &state)
{
    scaleThenConvert(state, libyuv::kFilterBox);
}

void BM_Linear(benchmark::State &state)
{
    scaleThenConvert(state, libyuv::kFilterLinear);
}

void BM_Nearest(benchmark::State &state)
{
    scaleThenConvert(state, libyuv::kFilterNone);
}

void halfThen(benchmark::State &state, libyuv::FilterMode second)
{
    const int w = int(state.range(0)) & ~1, h = int(state.range(1)) & ~1;
    const Source &s = source();
    Planes half(SrcW / 2, SrcH / 2);
    Planes scaled(w, h);
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    for (auto _ : state) {
        libyuv::I420Scale(s.y.data(), SrcW, s.u.data(), SrcW / 2, s.v.data(), SrcW / 2, SrcW, SrcH, half.y(),
                          half.w, half.u(), half.cw, half.v(), half.cw, half.w, half.h, libyuv::kFilterBox);
        libyuv::I420Scale(half.y(), half.w, half.u(), half.cw, half.v(), half.cw, half.w, half.h, scaled.y(),
                          w, scaled.u(), scaled.cw, scaled.v(), scaled.cw, w, h, second);
        libyuv::I420ToARGB(scaled.y(), w, scaled.u(), scaled.cw, scaled.v(), scaled.cw, argb.data(), w * 4, w,
                           h);
        benchmark::DoNotOptimize(argb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HalfBilinear(benchmark::State &state)
{
    halfThen(state, libyuv::kFilterBilinear);
}

void BM_HalfNearest(benchmark::State &state)
{
    halfThen(state, libyuv::kFilterNone);
}

void BM_HalfOnly(benchmark::State &state)
{
    const Source &s = source();
    Planes half(SrcW / 2, SrcH / 2);
    for (auto _ : state) {
        libyuv::I420Scale(s.y.data(), SrcW, s.u.data(), SrcW / 2, s.v.data(), SrcW / 2, SrcW, SrcH, half.y(),
                          half.w, half.u(), half.cw, half.v(), half.cw, half.w, half.h, libyuv::kFilterBox);
        benchmark::DoNotOptimize(half.y());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Swscale(benchmark::State &state)
{
    const int w = int(state.range(0)) & ~1, h = int(state.range(1)) & ~1;
    const Source &s = source();
    SwsContext *sws = sws_getContext(SrcW, SrcH, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR,
                                     nullptr, nullptr, nullptr);
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    const uint8_t *src[3] = {s.y.data(), s.u.data(), s.v.data()};
    const int srcStride[3] = {SrcW, SrcW / 2, SrcW / 2};
    uint8_t *dst[1] = {argb.data()};
    const int dstStride[1] = {w * 4};
    for (auto _ : state) {
        sws_scale(sws, src, srcStride, 0, SrcH, dst, dstStride);
        benchmark::DoNotOptimize(argb.data());
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}

// A 2:1 box step, conversion of the half-size picture, then an ARGB scaling
// step to the fitted size (libyuv's ARGB column filters are SIMD at any ratio).
void halfConvertThen(benchmark::State &state, libyuv::FilterMode second)
{
    const int w = int(state.range(0)) & ~1, h = int(state.range(1)) & ~1;
    const Source &s = source();
    Planes half(SrcW / 2, SrcH / 2);
    std::vector<uint8_t> halfArgb(size_t(half.w) * half.h * 4);
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    for (auto _ : state) {
        libyuv::I420Scale(s.y.data(), SrcW, s.u.data(), SrcW / 2, s.v.data(), SrcW / 2, SrcW, SrcH, half.y(),
                          half.w, half.u(), half.cw, half.v(), half.cw, half.w, half.h, libyuv::kFilterBox);
        libyuv::I420ToARGB(half.y(), half.w, half.u(), half.cw, half.v(), half.cw, halfArgb.data(),
                           half.w * 4, half.w, half.h);
        libyuv::ARGBScale(halfArgb.data(), half.w * 4, half.w, half.h, argb.data(), w * 4, w, h, second);
        benchmark::DoNotOptimize(argb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HalfConvertArgbBilinear(benchmark::State &state)
{
    halfConvertThen(state, libyuv::kFilterBilinear);
}

void BM_HalfConvertArgbNearest(benchmark::State &state)
{
    halfConvertThen(state, libyuv::kFilterNone);
}

void BM_ConvertOnly(benchmark::State &state)
{
    Planes half(SrcW / 2, SrcH / 2);
    std::vector<uint8_t> argb(size_t(half.w) * half.h * 4);
    for (auto _ : state) {
        libyuv::I420ToARGB(half.y(), half.w, half.u(), half.cw, half.v(), half.cw, argb.data(), half.w * 4,
                           half.w, half.h);
        benchmark::DoNotOptimize(argb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Session(benchmark::State &state)
{
    const int w = int(state.range(0)) & ~1, h = int(state.range(1)) & ~1;
    const Source &s = source();
    PictureScaler scaler;
    std::vector<uint8_t> argb(size_t(w) * h * 4);
    for (auto _ : state) {
        const PictureScaler::Planes p = scaler.scale(
            {s.y.data(), s.u.data(), s.v.data(), SrcW, SrcW / 2, SrcW / 2}, QSize(SrcW, SrcH), QSize(w, h));
        libyuv::I420ToARGB(p.y, p.yStride, p.u, p.uStride, p.v, p.vStride, argb.data(), w * 4, w, h);
        benchmark::DoNotOptimize(argb.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The sizes libyuv scales 1920x1080 to by a fixed ratio (3/4, 1/2, 3/8, 1/4).
void fastPathSizes(benchmark::internal::Benchmark *b)
{
    for (const auto &size : {std::pair<int, int>{1440, 810}, {960, 540}, {720, 405}, {480, 270}})
        b->Args({size.first, size.second});
}

// Fitted sizes of a 16:9 picture in the tiles: four and sixteen layouts of
// the design window, four and sixteen of a full-HD window, one-camera layout.
void tileSizes(benchmark::internal::Benchmark *b)
{
    for (const auto &size : {std::pair<int, int>{706, 397}, {340, 191}, {950, 534}, {470, 264}, {1120, 630}})
        b->Args({size.first, size.second});
}

} // namespace

BENCHMARK(BM_Bilinear)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Linear)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nearest)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfNearest)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfBilinear)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfConvertArgbBilinear)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfConvertArgbNearest)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Session)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Swscale)->Apply(tileSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Box)->Apply(fastPathSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bilinear)->Apply(fastPathSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
