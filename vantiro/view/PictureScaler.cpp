#include "PictureScaler.h"

#include <libyuv.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PICTURE_SCALER_SHUFFLES 1
#endif

namespace {

struct OwnPlanes
{
    uint8_t *y, *u, *v;
    int w, cw;
};

QSize chromaSize(QSize size)
{
    return QSize((size.width() + 1) / 2, (size.height() + 1) / 2);
}

size_t i420Bytes(QSize size)
{
    const QSize c = chromaSize(size);
    return size_t(size.width()) * size_t(size.height()) + 2 * size_t(c.width()) * size_t(c.height());
}

OwnPlanes carve(uint8_t *at, QSize size)
{
    const QSize c = chromaSize(size);
    uint8_t *y = at;
    uint8_t *u = y + size_t(size.width()) * size_t(size.height());
    uint8_t *v = u + size_t(c.width()) * size_t(c.height());
    return {y, u, v, size.width(), c.width()};
}

bool halves(QSize from, QSize to)
{
    return from.width() % 2 == 0 && from.height() % 2 == 0 && 2 * to.width() <= from.width() &&
           2 * to.height() <= from.height();
}

// The next box step towards `averaged`: two halvings in a row are one 4:1
// step (libyuv's 4:1 path reads the source once instead of writing and
// reading the half-size picture).
QSize boxStep(QSize from, QSize averaged)
{
    return from / 2 != averaged && halves(from / 2, averaged) ? from / 4 : from / 2;
}

#ifdef PICTURE_SCALER_SHUFFLES
bool hasShuffles()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// 16 output samples per step: each picked from a 32-sample window of `in` by
// two byte shuffles (one per half of the window) joined.
__attribute__((target("ssse3"))) void pickByShuffles(const uint8_t *in, uint8_t *out, const int *starts,
                                                       const uint8_t *masks, size_t count)
{
    for (size_t k = 0; k < count; ++k, masks += 32) {
        const uint8_t *window = in + starts[k];
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + 16));
        const __m128i a = _mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i *>(masks)));
        const __m128i b =
            _mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i *>(masks + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * k), _mm_or_si128(a, b));
    }
}
#else
bool hasShuffles()
{
    return false;
}

void pickByShuffles(const uint8_t *, uint8_t *, const int *, const uint8_t *, size_t) {}
#endif

} // namespace

bool PictureScaler::halvesFirst(QSize sourceSize, QSize outSize)
{
    // libyuv's 2:1 box step is its cheapest path and averages every source
    // pixel; the step after it, to a tile just under the averaged size, is
    // then a cheap nearest sample instead of a general bilinear pass (which
    // costs about three times as much at tiles like 950x534 and only samples
    // a quarter of the source).
    return halves(sourceSize, outSize);
}

QSize PictureScaler::averagedSize(QSize sourceSize, QSize outSize)
{
    QSize size = sourceSize;
    while (halves(size, outSize))
        size /= 2;
    return size;
}

std::vector<int> PictureScaler::nearestIndices(int from, int to)
{
    // The centred point sample libyuv takes (16.16 fixed point): output i
    // shows source (dx / 2 + i * dx), dx = from / to.
    std::vector<int> at(size_t(qMax(0, to)));
    if (to <= 0 || from <= 0)
        return at;
    const int64_t dx = (int64_t(from) << 16) / to;
    int64_t x = dx >> 1;
    for (int i = 0; i < to; ++i, x += dx)
        at[size_t(i)] = int(qBound<int64_t>(0, x >> 16, from - 1));
    return at;
}

void PictureScaler::prepareMap(PlaneMap &map, QSize from, QSize to)
{
    if (map.from == from && map.to == to)
        return;
    map.runs.clear();
    map.columns = nearestIndices(from.width(), to.width());
    for (int i = 0; i < to.width(); ++i) {
        const int column = map.columns[size_t(i)];
        if (!map.runs.empty() && map.runs.back().in + map.runs.back().length == column)
            ++map.runs.back().length;
        else
            map.runs.push_back({i, column, 1});
    }
    map.rows = nearestIndices(from.height(), to.height());
    map.from = from;
    map.to = to;
    // Shuffles for whole groups of 16 outputs whose samples lie within 32 of
    // the group's first one, while the window stays inside the row (a ratio
    // below 2, as after the box steps, always allows them).
    map.shuffleIn.clear();
    map.shuffleMasks.clear();
    if (!hasShuffles())
        return;
    for (int i = 0; i + 16 <= to.width(); i += 16) {
        const int start = map.columns[size_t(i)];
        if (start + 32 > from.width() || map.columns[size_t(i + 15)] - start >= 32)
            break;
        map.shuffleIn.push_back(start);
        const size_t at = map.shuffleMasks.size();
        map.shuffleMasks.resize(at + 32, 0x80); // 0x80: this half gives a zero
        for (int j = 0; j < 16; ++j) {
            const int offset = map.columns[size_t(i + j)] - start;
            map.shuffleMasks[at + size_t(offset < 16 ? j : 16 + j)] = uint8_t(offset & 15);
        }
    }
}

void PictureScaler::nearestRow(const uint8_t *src, int srcStride, const PlaneMap &map, int r, int factor,
                               uint8_t *out)
{
    const int fromWidth = map.from.width();
    const uint8_t *in = src + size_t(map.rows[size_t(r)]) * size_t(factor) * size_t(srcStride);
    if (factor > 1) {
        m_row.resize(size_t(fromWidth));
        libyuv::ScalePlane(in, srcStride, fromWidth * factor, factor, m_row.data(), fromWidth, fromWidth, 1,
                           libyuv::kFilterBox);
        in = m_row.data();
    }
    // Long runs are block copies; short ones (a ratio well above 1) are
    // picked sample by sample.
    const int width = map.to.width();
    if (map.runs.size() * 8 <= size_t(width)) {
        for (const Run &run : map.runs)
            std::memcpy(out + run.out, in + run.in, size_t(run.length));
    } else {
        const size_t shuffles = map.shuffleIn.size();
        pickByShuffles(in, out, map.shuffleIn.data(), map.shuffleMasks.data(), shuffles);
        const int *columns = map.columns.data();
        for (int i = int(16 * shuffles); i < width; ++i)
            out[i] = in[columns[i]];
    }
}

void PictureScaler::nearest(const uint8_t *src, int srcStride, QSize from, uint8_t *dst, int dstStride,
                            QSize to, PlaneMap &map, int factor)
{
    prepareMap(map, from, to);
    for (int r = 0; r < to.height(); ++r)
        nearestRow(src, srcStride, map, r, factor, dst + size_t(r) * size_t(dstStride));
}

int PictureScaler::fusedFactor(QSize sourceSize, QSize outSize)
{
    if (!halves(sourceSize, outSize))
        return 0;
    const QSize averaged = averagedSize(sourceSize, outSize);
    const int factor = sourceSize.width() / averaged.width();
    if (averaged == outSize || boxStep(sourceSize, averaged) != averaged ||
        factor * chromaSize(averaged).height() > chromaSize(sourceSize).height())
        return 0;
    return factor;
}

PictureScaler::Planes PictureScaler::scale(const Planes &source, QSize sourceSize, QSize outSize)
{
    if (!halves(sourceSize, outSize)) {
        m_buffer.resize(i420Bytes(outSize));
        const OwnPlanes out = carve(m_buffer.data(), outSize);
        libyuv::I420Scale(source.y, source.yStride, source.u, source.uStride, source.v, source.vStride,
                          sourceSize.width(), sourceSize.height(), out.y, out.w, out.u, out.cw, out.v, out.cw,
                          outSize.width(), outSize.height(), libyuv::kFilterBilinear);
        return {out.y, out.u, out.v, out.w, out.cw, out.cw};
    }
    // Room for the output and for each averaged size on the way (the last
    // of them is the output itself when the averages land on it).
    const QSize averaged = averagedSize(sourceSize, outSize);
    const bool exact = averaged == outSize;
    const auto step = [&averaged](QSize from) { return boxStep(from, averaged); };
    // One box step before the nearest one: only the rows the nearest step
    // keeps are averaged (about three in four at the view's tiles), each
    // into a row buffer that the nearest step picks from at once.
    if (const int factor = fusedFactor(sourceSize, outSize)) {
        m_buffer.resize(i420Bytes(outSize));
        const OwnPlanes out = carve(m_buffer.data(), outSize);
        nearest(source.y, source.yStride, averaged, out.y, out.w, outSize, m_lumaMap, factor);
        nearest(source.u, source.uStride, chromaSize(averaged), out.u, out.cw, chromaSize(outSize),
                m_chromaMap, factor);
        nearest(source.v, source.vStride, chromaSize(averaged), out.v, out.cw, chromaSize(outSize),
                m_chromaMap, factor);
        return {out.y, out.u, out.v, out.w, out.cw, out.cw};
    }
    size_t bytes = i420Bytes(outSize);
    for (QSize size = step(sourceSize);; size = step(size)) {
        if (!(exact && size == averaged))
            bytes += i420Bytes(size);
        if (size == averaged)
            break;
    }
    m_buffer.resize(bytes);
    const OwnPlanes out = carve(m_buffer.data(), outSize);
    size_t at = i420Bytes(outSize);
    Planes from = source;
    QSize fromSize = sourceSize;
    while (fromSize != averaged) {
        const QSize smaller = step(fromSize);
        OwnPlanes to = out;
        if (!(exact && smaller == averaged)) {
            to = carve(m_buffer.data() + at, smaller);
            at += i420Bytes(smaller);
        }
        libyuv::I420Scale(from.y, from.yStride, from.u, from.uStride, from.v, from.vStride, fromSize.width(),
                          fromSize.height(), to.y, to.w, to.u, to.cw, to.v, to.cw, smaller.width(),
                          smaller.height(), libyuv::kFilterBox);
        from = {to.y, to.u, to.v, to.w, to.cw, to.cw};
        fromSize = smaller;
    }
    if (!exact) {
        nearest(from.y, from.yStride, fromSize, out.y, out.w, outSize, m_lumaMap, 1);
        nearest(from.u, from.uStride, chromaSize(fromSize), out.u, out.cw, chromaSize(outSize), m_chromaMap,
                1);
        nearest(from.v, from.vStride, chromaSize(fromSize), out.v, out.cw, chromaSize(outSize), m_chromaMap,
                1);
    }
    return {out.y, out.u, out.v, out.w, out.cw, out.cw};
}

void PictureScaler::release()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_row = std::vector<uint8_t>();
    m_lumaMap = PlaneMap();
    m_chromaMap = PlaneMap();
}
