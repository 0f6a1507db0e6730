// Scaling a decoded picture to a tile: the sizes, the path taken, fine detail
// averaged rather than aliased, and the geometry kept (a gradient lands where
// it was, also from a source with padded rows).

#include <PictureScaler.h>

#include <QtTest>

#include <cmath>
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
    const double sx = double(s.w) / out.width(), sy = double(s.h) / out.height();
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

QTEST_GUILESS_MAIN(TstPictureScaler)
#include "tst_picturescaler.moc"
