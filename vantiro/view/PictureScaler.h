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
    // next call. A picture of half the source size or less takes the exact 2:1
    // average first and then the nearest sample of that; a larger one is
    // scaled bilinearly.
    Planes scale(const Planes &source, QSize sourceSize, QSize outSize);

    // Whether scale() goes by way of the 2:1 average for these sizes.
    static bool halvesFirst(QSize sourceSize, QSize outSize);

    // Gives the scratch memory back (a session that ends).
    void release();

private:
    std::vector<uint8_t> m_buffer;
};
