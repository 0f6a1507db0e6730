#pragma once

// The picture our test sender sends, and how a receiver reads back whose frame
// it holds, which, and when it was sent: a band of 16 × 16 blocks at the top,
// each black or white for one bit (sender id 8 bits, frame number 24 bits, the
// monotonic clock's milliseconds at sending 32 bits, check 8 bits), over a
// gradient tinted by the sender id. NDI compresses video, so pixels come back
// near, not equal; a block's centre stays far on its side of the threshold, so
// the numbers survive compression at any bandwidth the runtime offers.
// Plain C++: the sender, the tests and the benchmark share it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace NdiTestPattern {

constexpr int Block = 16;
constexpr int IdBits = 8;
constexpr int FrameBits = 24;
constexpr int TimeBits = 32;
constexpr int CheckBits = 8;
constexpr int Bits = IdBits + FrameBits + TimeBits + CheckBits;
constexpr uint32_t FrameMask = (1u << FrameBits) - 1;
constexpr uint8_t White = 235;
constexpr uint8_t Black = 16;

struct Stamp
{
    int senderId = -1;
    uint32_t frameNumber = 0;
    // CLOCK_MONOTONIC in milliseconds (its low 32 bits) when the frame was
    // handed to the runtime; network namespaces share that clock.
    uint32_t sentMs = 0;
};

inline uint8_t checkOf(const Stamp &s)
{
    uint32_t sum = uint32_t(s.senderId);
    for (int shift = 0; shift < 32; shift += 8)
        sum += ((s.frameNumber >> shift) & 0xFF) * 3 + ((s.sentMs >> shift) & 0xFF) * 7;
    return uint8_t((sum ^ 0x5A) & 0xFF);
}

inline int blocksPerRow(int width)
{
    return width / Block;
}

// Whether a picture of that size has room for the band and some gradient.
inline bool fits(int width, int height)
{
    const int perRow = blocksPerRow(width);
    return perRow >= 4 && height >= ((Bits + perRow - 1) / perRow + 1) * Block && width % 2 == 0;
}

inline bool bitOf(const Stamp &s, int bit)
{
    if (bit < IdBits)
        return (uint32_t(s.senderId) >> bit) & 1u;
    bit -= IdBits;
    if (bit < FrameBits)
        return (s.frameNumber >> bit) & 1u;
    bit -= FrameBits;
    if (bit < TimeBits)
        return (s.sentMs >> bit) & 1u;
    return (checkOf(s) >> (bit - TimeBits)) & 1u;
}

// The rows the band takes: a sender renders the whole picture once and then
// only these rows for every frame.
inline int bandRows(int width)
{
    const int perRow = blocksPerRow(width);
    return perRow > 0 ? (Bits + perRow - 1) / perRow * Block : 0;
}

// Fills rows [firstRow, endRow) (all by default) of a BGRX picture (stride
// bytes a row) with the pattern of that frame.
inline void renderBgrx(uint8_t *pixels, int width, int height, int stride, Stamp stamp, int firstRow = 0,
                       int endRow = -1)
{
    stamp.frameNumber &= FrameMask;
    const int senderId = stamp.senderId;
    const int perRow = blocksPerRow(width);
    if (endRow < 0 || endRow > height)
        endRow = height;
    for (int y = firstRow; y < endRow; ++y) {
        uint8_t *row = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            uint8_t *p = row + size_t(x) * 4;
            const int blockIndex = (y / Block) * perRow + x / Block;
            if (x / Block < perRow && blockIndex < Bits) {
                const uint8_t v = bitOf(stamp, blockIndex) ? White : Black;
                p[0] = p[1] = p[2] = v;
            } else {
                p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
                p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
                p[2] = uint8_t(40 + (senderId * 53) % 180);
            }
            p[3] = 0xFF;
        }
    }
}

// The same picture as UYVY (BT.601, limited range), two pixels in four bytes.
inline void bgrxToUyvy(const uint8_t *bgrx, int width, int height, int bgrxStride, uint8_t *uyvy, int uyvyStride)
{
    auto luma = [](const uint8_t *p) { return (66 * p[2] + 129 * p[1] + 25 * p[0] + 128) / 256 + 16; };
    for (int y = 0; y < height; ++y) {
        const uint8_t *in = bgrx + size_t(y) * size_t(bgrxStride);
        uint8_t *out = uyvy + size_t(y) * size_t(uyvyStride);
        for (int x = 0; x + 1 < width; x += 2) {
            const uint8_t *a = in + size_t(x) * 4;
            const uint8_t *b = a + 4;
            const int r = (a[2] + b[2]) / 2;
            const int g = (a[1] + b[1]) / 2;
            const int bl = (a[0] + b[0]) / 2;
            out[size_t(x) * 2 + 0] = uint8_t((-38 * r - 74 * g + 112 * bl + 128) / 256 + 128);
            out[size_t(x) * 2 + 1] = uint8_t(luma(a));
            out[size_t(x) * 2 + 2] = uint8_t((112 * r - 94 * g - 18 * bl + 128) / 256 + 128);
            out[size_t(x) * 2 + 3] = uint8_t(luma(b));
        }
    }
}

// Reads the band of a BGRX (or BGRA) picture: false when it holds no stamp of
// ours (a block in between, or the check does not match).
inline bool read(const uint8_t *pixels, int width, int height, int stride, Stamp *stamp)
{
    if (!fits(width, height))
        return false;
    const int perRow = blocksPerRow(width);
    Stamp got;
    got.senderId = 0;
    uint32_t check = 0;
    for (int bit = 0; bit < Bits; ++bit) {
        const int bx = (bit % perRow) * Block + Block / 4;
        const int by = (bit / perRow) * Block + Block / 4;
        int sum = 0;
        for (int y = by; y < by + Block / 2; ++y) {
            const uint8_t *row = pixels + size_t(y) * size_t(stride);
            for (int x = bx; x < bx + Block / 2; ++x) {
                const uint8_t *p = row + size_t(x) * 4;
                sum += (p[0] + p[1] + p[2]) / 3;
            }
        }
        const int mean = sum / ((Block / 2) * (Block / 2));
        // Far from both levels: not our band.
        if (mean > 90 && mean < 160)
            return false;
        const uint32_t one = mean >= 128 ? 1u : 0u;
        if (bit < IdBits)
            got.senderId |= int(one << bit);
        else if (bit < IdBits + FrameBits)
            got.frameNumber |= one << (bit - IdBits);
        else if (bit < IdBits + FrameBits + TimeBits)
            got.sentMs |= one << (bit - IdBits - FrameBits);
        else
            check |= one << (bit - IdBits - FrameBits - TimeBits);
    }
    if (check != checkOf(got))
        return false;
    *stamp = got;
    return true;
}

// Differences between two BGRX pictures of one size (fourth byte left out):
// the largest and the mean per channel value.
struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

inline Difference compare(const uint8_t *a, const uint8_t *b, int width, int height, int strideA, int strideB)
{
    Difference d;
    uint64_t total = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t *ra = a + size_t(y) * size_t(strideA);
        const uint8_t *rb = b + size_t(y) * size_t(strideB);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(ra[x * 4 + c]) - int(rb[x * 4 + c]));
                total += uint64_t(diff);
                if (diff > d.largest)
                    d.largest = diff;
            }
        }
    }
    d.mean = width > 0 && height > 0 ? double(total) / (double(width) * height * 3) : 0.0;
    return d;
}

} // namespace NdiTestPattern
