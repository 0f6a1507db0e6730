// Scaling a decoded picture to a tile: the sizes, the path taken, fine detail
// averaged rather than aliased, and the geometry kept (a gradient lands where
// it was, also from a source with padded rows).

#include <PictureScaler.h>

#include <libyuv.h>

#include <QtTest>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// I420 planes with padded rows, as a decoder hands them out.
struct Source
{
    int w, h, ys, cs;
    std::vector<uint8_t> y, u, v;
    Source(int width, int height)
        : w(width), h(height), ys(width + 32), cs((width + 1) / 2 + 16), y(size_t(ys) * height, 0),
          u(size_t(cs) * ((height + 1) / 2), 128), v(u.size(), 128)
    {
    }
    PictureScaler::Planes planes() const { return {y.data(), u.data(), v.data(), ys, cs, cs}; }
    // Every sample from a fixed pseudo-random sequence.
    void fillNoise()
    {
        uint32_t seed = 12345;
        const auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return uint8_t(seed >> 24);
        };
        for (auto *plane : {&y, &u, &v})
            for (auto &b : *plane)
                b = noise();
    }
};

} // namespace

class TstPictureScaler : public QObject
{
    Q_OBJECT

private slots:
    void fineDetailIsAveraged_data();
    void fineDetailIsAveraged();
    void gradientStaysInPlace_data();
    void gradientStaysInPlace();
    void sameAsLibyuvSteps_data();
    void sameAsLibyuvSteps();
};

void TstPictureScaler::fineDetailIsAveraged_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("out");
    QTest::newRow("exact half") << QSize(640, 360) << QSize(320, 180);
    QTest::newRow("four-layout tile of 1080p") << QSize(1920, 1080) << QSize(950, 534);
    QTest::newRow("sixteen-layout tile of 1080p") << QSize(1920, 1080) << QSize(340, 190);
    QTest::newRow("just under half") << QSize(640, 360) << QSize(316, 178);
}

// A checkerboard of single pixels is grey to the eye at half size or less:
// every sample of the picture must be that grey, not a mix of black and white
// that moves with the scaling ratio.
void TstPictureScaler::fineDetailIsAveraged()
{
    QFETCH(QSize, source);
    QFETCH(QSize, out);
    QVERIFY(PictureScaler::halvesFirst(source, out));
    Source s(source.width(), source.height());
    for (int r = 0; r < s.h; ++r)
        for (int c = 0; c < s.w; ++c)
            s.y[size_t(r) * s.ys + c] = ((r + c) % 2) ? 235 : 16;
    PictureScaler scaler;
    const PictureScaler::Planes p = scaler.scale(s.planes(), source, out);
    QCOMPARE(p.yStride, out.width());
    int lo = 255, hi = 0;
    for (int r = 0; r < out.height(); ++r)
        for (int c = 0; c < out.width(); ++c) {
            const int value = p.y[size_t(r) * p.yStride + c];
            lo = qMin(lo, value);
            hi = qMax(hi, value);
        }
    QVERIFY2(lo >= 124 && hi <= 127, qPrintable(QStringLiteral("luma from %1 to %2").arg(lo).arg(hi)));
    for (int r = 0; r < (out.height() + 1) / 2; ++r)
        for (int c = 0; c < (out.width() + 1) / 2; ++c) {
            QCOMPARE(int(p.u[size_t(r) * p.uStride + c]), 128);
            QCOMPARE(int(p.v[size_t(r) * p.vStride + c]), 128);
        }
}

void TstPictureScaler::gradientStaysInPlace_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("out");
    QTest::addColumn<bool>("viaHalf");
    QTest::newRow("exact half") << QSize(640, 360) << QSize(320, 180) << true;
    QTest::newRow("under half") << QSize(1920, 1080) << QSize(950, 534) << true;
    QTest::newRow("over half") << QSize(1920, 1080) << QSize(1120, 630) << false;
    QTest::newRow("odd-sized source") << QSize(641, 361) << QSize(300, 168) << false;
    QTest::newRow("taller than half") << QSize(640, 360) << QSize(300, 190) << false;
}

// A ramp across (luma), another down (blue difference): each output sample
// holds the value of the place it shows, within what scaling can blur.
void TstPictureScaler::gradientStaysInPlace()
{
    QFETCH(QSize, source);
    QFETCH(QSize, out);
    QFETCH(bool, viaHalf);
    QCOMPARE(PictureScaler::halvesFirst(source, out), viaHalf);
    Source s(source.width(), source.height());
    for (int r = 0; r < s.h; ++r)
        for (int c = 0; c < s.w; ++c)
            s.y[size_t(r) * s.ys + c] = uint8_t(16 + c * 219 / (s.w - 1));
    const int ch = (s.h + 1) / 2, cw = (s.w + 1) / 2;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c)
            s.u[size_t(r) * s.cs + c] = uint8_t(16 + r * 224 / (ch - 1));
    // Garbage in the padding, so a stride mix-up shows.
    for (int r = 0; r < s.h; ++r)
        for (int c = s.w; c < s.ys; ++c)
            s.y[size_t(r) * s.ys + c] = 255;

    PictureScaler scaler;
    const PictureScaler::Planes p = scaler.scale(s.planes(), source, out);
    const double sx = double(s.w) / out.width();
    for (int r = 0; r < out.height(); ++r)
        for (int c = 0; c < out.width(); ++c) {
            const double expected = 16 + ((c + 0.5) * sx - 0.5) * 219.0 / (s.w - 1);
            const int got = p.y[size_t(r) * p.yStride + c];
            if (std::abs(got - expected) > 2.0)
                QFAIL(qPrintable(QStringLiteral("luma at %1,%2 is %3, not about %4").arg(c).arg(r).arg(got).arg(expected)));
        }
    const int ow = (out.width() + 1) / 2, oh = (out.height() + 1) / 2;
    for (int r = 0; r < oh; ++r)
        for (int c = 0; c < ow; ++c) {
            const double expected = 16 + ((r + 0.5) * (double(ch) / oh) - 0.5) * 224.0 / (ch - 1);
            const int got = p.u[size_t(r) * p.uStride + c];
            if (std::abs(got - expected) > 2.5)
                QFAIL(qPrintable(QStringLiteral("blue difference at %1,%2 is %3, not about %4").arg(c).arg(r).arg(got).arg(expected)));
        }
    scaler.release();
}

void TstPictureScaler::sameAsLibyuvSteps_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("out");
    QTest::addColumn<int>("averages");
    QTest::newRow("four-layout tile") << QSize(1920, 1080) << QSize(950, 534) << 1;
    QTest::newRow("exact half") << QSize(1920, 1080) << QSize(960, 540) << 1;
    QTest::newRow("sixteen-layout tile") << QSize(1920, 1080) << QSize(470, 264) << 2;
    QTest::newRow("exact quarter") << QSize(1920, 1080) << QSize(480, 270) << 2;
    QTest::newRow("ratio near 2 after one average") << QSize(1920, 1080) << QSize(490, 276) << 1;
    QTest::newRow("small stream, tiny tile") << QSize(640, 360) << QSize(76, 42) << 3;
    // Ratios of 1.3-1.4 after the averages: sampled by byte shuffles, with a
    // remainder of outputs picked one by one.
    QTest::newRow("four-layout tile of a full-HD window") << QSize(1920, 1080) << QSize(704, 396) << 1;
    QTest::newRow("sixteen-layout tile of the design window") << QSize(1920, 1080) << QSize(340, 190) << 2;
    QTest::newRow("ratio 1.4, width not a multiple of 16") << QSize(1920, 1080) << QSize(686, 386) << 1;
}

// The nearest step after the averages picks exactly the samples libyuv's
// point sampling picks, in every plane, from a picture of noise (a wrong
// column or row anywhere shows); the averages are libyuv's box steps.
void TstPictureScaler::sameAsLibyuvSteps()
{
    QFETCH(QSize, source);
    QFETCH(QSize, out);
    QFETCH(int, averages);
    Source s(source.width(), source.height());
    s.fillNoise();

    // The reference: libyuv's box steps (4:1 where two halvings follow each
    // other), then its point sampling.
    std::vector<std::vector<uint8_t>> keep;
    PictureScaler::Planes from = s.planes();
    QSize fromSize = source;
    for (int i = 0; i < averages; ++i) {
        const bool twice = i + 1 < averages;
        if (twice)
            ++i;
        const QSize half = fromSize / (twice ? 4 : 2);
        const int cw = (half.width() + 1) / 2, ch = (half.height() + 1) / 2;
        keep.emplace_back(size_t(half.width()) * half.height() + 2 * size_t(cw) * ch);
        uint8_t *y = keep.back().data(), *u = y + size_t(half.width()) * half.height(), *v = u + size_t(cw) * ch;
        libyuv::I420Scale(from.y, from.yStride, from.u, from.uStride, from.v, from.vStride, fromSize.width(),
                          fromSize.height(), y, half.width(), u, cw, v, cw, half.width(), half.height(),
                          libyuv::kFilterBox);
        from = {y, u, v, half.width(), cw, cw};
        fromSize = half;
    }
    QCOMPARE(PictureScaler::averagedSize(source, out), fromSize);
    const int ow = out.width(), oh = out.height(), ocw = (ow + 1) / 2, och = (oh + 1) / 2;
    std::vector<uint8_t> expected(size_t(ow) * oh + 2 * size_t(ocw) * och);
    uint8_t *ey = expected.data(), *eu = ey + size_t(ow) * oh, *ev = eu + size_t(ocw) * och;
    libyuv::I420Scale(from.y, from.yStride, from.u, from.uStride, from.v, from.vStride, fromSize.width(),
                      fromSize.height(), ey, ow, eu, ocw, ev, ocw, ow, oh, libyuv::kFilterNone);

    PictureScaler scaler;
    // Twice: the second call runs on the maps the first one made.
    for (int pass = 0; pass < 2; ++pass) {
        const PictureScaler::Planes p = scaler.scale(s.planes(), source, out);
        const auto samePlane = [](const uint8_t *got, int gotStride, const uint8_t *want, int w, int h) {
            for (int r = 0; r < h; ++r)
                if (std::memcmp(got + size_t(r) * gotStride, want + size_t(r) * w, size_t(w)) != 0)
                    return r;
            return -1;
        };
        QCOMPARE(samePlane(p.y, p.yStride, ey, ow, oh), -1);
        QCOMPARE(samePlane(p.u, p.uStride, eu, ocw, och), -1);
        QCOMPARE(samePlane(p.v, p.vStride, ev, ocw, och), -1);
    }
}

QTEST_GUILESS_MAIN(TstPictureScaler)
#include "tst_picturescaler.moc"
