#pragma once

#include <QSize>

#include <cstdint>
#include <vector>

// Brings a decoded I420 picture down to a tile's size, on the session's thread.
class PictureScaler
{
public:
    struct Planes
    {
        const uint8_t *y = nullptr;
        const uint8_t *u = nullptr;
        const uint8_t *v = nullptr;
        int yStride = 0;
        int uStride = 0;
        int vStride = 0;
    };
    // The picture at outSize (not larger than sourceSize, both even-sized
    // where the stream is): the returned planes live in this scaler until the
    // next call. A picture of half the source size or less is averaged 2:1 as
    // often as the result stays at least outSize (every source pixel counts)
    // and then sampled at the nearest pixel; a larger one is scaled bilinearly.
    Planes scale(const Planes &source, QSize sourceSize, QSize outSize);
    // Whether scale() goes by way of the 2:1 average for these sizes.
    static bool halvesFirst(QSize sourceSize, QSize outSize);
    // The size the 2:1 averages leave before the nearest step (sourceSize
    // when none applies).
    static QSize averagedSize(QSize sourceSize, QSize outSize);
    // Gives the scratch memory back (a session that ends).
    void release();

    // The source sample each of `to` output samples shows when `from`
    // samples are brought to `to` by the nearest step (centred, as libyuv's
    // point sampling).
    static std::vector<int> nearestIndices(int from, int to);

private:
    // Output columns that show neighbouring source columns form one run:
    // where the ratio is below 2 most do, so a row is a few block copies.
    struct Run
    {
        int out = 0;
        int in = 0;
        int length = 0;
    };
    // One plane's nearest step, kept while the sizes stay.
    struct PlaneMap
    {
        QSize from;
        QSize to;
        std::vector<Run> runs;
        std::vector<int> columns;
        std::vector<int> rows;
        // The columns as byte shuffles, 16 outputs each from a 32-sample
        // window starting at shuffleIn[k]: 16 masks for the window's first
        // half, then 16 for its second. Empty where the CPU or the ratio
        // does not allow them; outputs past the last shuffle are picked one
        // by one.
        std::vector<int> shuffleIn;
        std::vector<uint8_t> shuffleMasks;
    };
    // The nearest step from a plane of size `from`; with factor > 1, src is
    // that plane before a factor:1 box step, done here for the rows kept.
    void nearest(const uint8_t *src, int srcStride, QSize from, uint8_t *dst, int dstStride, QSize to,
                 PlaneMap &map, int factor);
    static void prepareMap(PlaneMap &map, QSize from, QSize to);
    // Output row r of the nearest step (the map prepared).
    void nearestRow(const uint8_t *src, int srcStride, const PlaneMap &map, int r, int factor, uint8_t *out);
    // The factor of the single box step that scale() fuses with the nearest
    // step for these sizes; 0 when it takes another path.
    static int fusedFactor(QSize sourceSize, QSize outSize);

    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_row;
    PlaneMap m_lumaMap;
    PlaneMap m_chromaMap;
};
