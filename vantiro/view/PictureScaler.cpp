#include "PictureScaler.h"

#include <libyuv.h>

namespace {

struct OwnPlanes
{
    uint8_t *y, *u, *v;
    int w, cw;
};

size_t i420Bytes(QSize size)
{
    const size_t cw = size_t(size.width() + 1) / 2, ch = size_t(size.height() + 1) / 2;
    return size_t(size.width()) * size_t(size.height()) + 2 * cw * ch;
}

OwnPlanes carve(uint8_t *at, QSize size)
{
    const int cw = (size.width() + 1) / 2, ch = (size.height() + 1) / 2;
    uint8_t *y = at;
    uint8_t *u = y + size_t(size.width()) * size_t(size.height());
    uint8_t *v = u + size_t(cw) * size_t(ch);
    return {y, u, v, size.width(), cw};
}

} // namespace

bool PictureScaler::halvesFirst(QSize sourceSize, QSize outSize)
{
    // libyuv's 2:1 box step is its cheapest path and averages every source
    // pixel; the step after it, from half size to a tile just under it, is
    // then a cheap nearest sample instead of a general bilinear pass (which
    // costs about three times as much at tiles like 950x534 and only samples
    // a quarter of the source).
    return sourceSize.width() % 2 == 0 && sourceSize.height() % 2 == 0 &&
           2 * outSize.width() <= sourceSize.width() && 2 * outSize.height() <= sourceSize.height();
}

PictureScaler::Planes PictureScaler::scale(const Planes &source, QSize sourceSize, QSize outSize)
{
    const QSize half = sourceSize / 2;
    const bool viaHalf = halvesFirst(sourceSize, outSize);
    const bool exactHalf = viaHalf && outSize == half;
    const size_t outBytes = i420Bytes(outSize);
    m_buffer.resize(outBytes + (viaHalf && !exactHalf ? i420Bytes(half) : 0));
    const OwnPlanes out = carve(m_buffer.data(), outSize);

    if (viaHalf) {
        const OwnPlanes mid = exactHalf ? out : carve(m_buffer.data() + outBytes, half);
        libyuv::I420Scale(source.y, source.yStride, source.u, source.uStride, source.v, source.vStride,
                          sourceSize.width(), sourceSize.height(), mid.y, mid.w, mid.u, mid.cw, mid.v, mid.cw,
                          half.width(), half.height(), libyuv::kFilterBox);
        if (!exactHalf)
            libyuv::I420Scale(mid.y, mid.w, mid.u, mid.cw, mid.v, mid.cw, half.width(), half.height(), out.y,
                              out.w, out.u, out.cw, out.v, out.cw, outSize.width(), outSize.height(),
                              libyuv::kFilterNone);
    } else {
        libyuv::I420Scale(source.y, source.yStride, source.u, source.uStride, source.v, source.vStride,
                          sourceSize.width(), sourceSize.height(), out.y, out.w, out.u, out.cw, out.v, out.cw,
                          outSize.width(), outSize.height(), libyuv::kFilterBilinear);
    }
    return {out.y, out.u, out.v, out.w, out.cw, out.cw};
}

void PictureScaler::release()
{
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}
