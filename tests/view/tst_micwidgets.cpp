// The pieces of the microphone dialogs that need no sound: the level sink's
// arithmetic for every sample format, the level bar's drawing, and the window
// shown while sending, in both layouts.

#include "AppGlobals.h"
#include "AppUiLoader.h"
#include "AudioInfo.h"
#include "AudioTestKit.h"
#include "MicRecordingDialog.h"
#include "MicrophoneResources.h"
#include "RenderArea.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// Builds a PCM format at a fixed 48000 Hz. Leaving out the last two arguments gives little-endian
// mono.
QAudioFormat pcm(int bits, QAudioFormat::SampleType type,
                 QAudioFormat::Endian order = QAudioFormat::LittleEndian, int channels = 1)
{
    QAudioFormat f;
    f.setSampleRate(48000);
    f.setChannelCount(channels);
    f.setSampleSize(bits);
    f.setSampleType(type);
    f.setByteOrder(order);
    f.setCodec(QStringLiteral("audio/pcm"));
    return f;
}

// One sample of value v (-1..1) in the format's bytes.
QByteArray sampleBytes(const QAudioFormat &f, double v)
{
    // The buffer starts as zero bytes, and the switch below fills it for sizes 8, 16 and 32, so
    // any other size comes back as zeros.
    QByteArray b(f.sampleSize() / 8, '\0');
    uchar *p = reinterpret_cast<uchar *>(b.data());
    const bool big = f.byteOrder() == QAudioFormat::BigEndian;
    // The type of the argument decides how many bytes are written, so the casts at the calls
    // matter: a quint16 fills two bytes, a qint32 four.
    auto put = [&](auto value) {
        if (big)
            qToBigEndian(value, p);
        else
            qToLittleEndian(value, p);
    };
    switch (f.sampleSize()) {
    // One byte has no order, so it is stored directly. Unsigned samples sit around 128: v = 1
    // gives 256, held to 255. Signed ones scale by 127, so v = 0.5 gives 63.5, rounded to 64.
    case 8:
        if (f.sampleType() == QAudioFormat::UnSignedInt)
            *p = uchar(qBound(0L, std::lround(128 + v * 128), 255L));
        else
            *p = uchar(qint8(qBound(-128L, std::lround(v * 127), 127L)));
        break;
    case 16:
        // At v = 1 the sum is 65536, which would wrap to 0 in a quint16; the bound keeps it at
        // 65535.
        if (f.sampleType() == QAudioFormat::UnSignedInt)
            put(quint16(qBound(0L, std::lround(32768 + v * 32768), 65535L)));
        else
            put(qint16(qBound(-32768L, std::lround(v * 32767), 32767L)));
        break;
    case 32:
        if (f.sampleType() == QAudioFormat::Float) {
            // The float's bits are carried in an integer so that put can order them like any other
            // 32-bit value.
            const float x = float(v);
            quint32 bits;
            std::memcpy(&bits, &x, 4);
            put(bits);
        } else if (f.sampleType() == QAudioFormat::UnSignedInt) {
            // Worked in double because the top value, 4294967296 before the bound, does not fit
            // the 32-bit long that std::lround returns on some platforms.
            put(quint32(qBound(0.0, std::round(2147483648.0 + v * 2147483648.0), 4294967295.0)));
        } else {
            put(qint32(qBound(-2147483648.0, std::round(v * 2147483647.0), 2147483647.0)));
        }
        break;
    }
    return b;
}

// A block of a tone of the given peak; for peak 0, silence.
QByteArray block(const QAudioFormat &f, double peak)
{
    QByteArray out;
    // i counts samples, not frames. The integer division gives the frame, so the channels of one
    // frame carry the same value. A period is 48 frames, so ten fit in the block, and frame 12
    // hits the peak exactly: sin(2 * pi * 12 / 48) = 1.
    for (int i = 0; i < 480 * f.channelCount(); ++i)
        out += sampleBytes(f, peak * std::sin(2 * M_PI * (i / f.channelCount()) / 48.0));
    return out;
}

QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace

class TstMicWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void maxAmplitude_data();
    void maxAmplitude();
    void level_data();
    void level();
    void levelReportsWholeLength();
    void renderArea_data();
    void renderArea();
    void renderAreaFromForm();
    void micRecordingDialog_data();
    void micRecordingDialog();
    void dotsCycleWithTheTimer();
};

void TstMicWidgets::initTestCase()
{
    MicrophoneResources::ensure();
}

void TstMicWidgets::cleanup()
{
    // Qt Test calls this after every data row, so a row that set 720 does not leave that value in
    // the global for the next test.
    appResolution = 1080;
}

void TstMicWidgets::maxAmplitude_data()
{
    QTest::addColumn<QAudioFormat>("format");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("8-bit signed") << pcm(8, QAudioFormat::SignedInt) << quint32(127);
    QTest::newRow("8-bit unsigned") << pcm(8, QAudioFormat::UnSignedInt) << quint32(255);
    QTest::newRow("16-bit signed") << pcm(16, QAudioFormat::SignedInt) << quint32(32767);
    QTest::newRow("16-bit unsigned") << pcm(16, QAudioFormat::UnSignedInt) << quint32(65535);
    QTest::newRow("32-bit signed") << pcm(32, QAudioFormat::SignedInt) << quint32(2147483647);
    QTest::newRow("32-bit float") << pcm(32, QAudioFormat::Float) << quint32(2147483647);
    QTest::newRow("32-bit unsigned") << pcm(32, QAudioFormat::UnSignedInt) << quint32(4294967295u);
    // For the last three combinations of size and type the expected answer is 0, not a maximum
    // worked out from the size alone.
    QTest::newRow("24-bit signed") << pcm(24, QAudioFormat::SignedInt) << quint32(0);
    QTest::newRow("8-bit float") << pcm(8, QAudioFormat::Float) << quint32(0);
    QTest::newRow("unknown type") << pcm(16, QAudioFormat::Unknown) << quint32(0);
}

void TstMicWidgets::maxAmplitude()
{
    QFETCH(QAudioFormat, format);
    QFETCH(quint32, expected);
    QCOMPARE(AudioInfo::maxAmplitudeOf(format), expected);
    QCOMPARE(AudioInfo(format).maxAmplitude(), expected);
}

void TstMicWidgets::level_data()
{
    QTest::addColumn<QAudioFormat>("format");
    QTest::addColumn<double>("peak");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    struct F
    {
        const char *name;
        QAudioFormat format;
        // The tolerance is built from this. Signed 8-bit has 127 steps from silence to full scale;
        // unsigned has 255 over the whole swing from -1 to 1, so one step is 2.0 / 255. For 16
        // bits, 1e-4 leaves about three steps of 1 / 32767.
        double step; // one step of the format, as a level
    };
    const F formats[] = {
        {"8-bit signed", pcm(8, QAudioFormat::SignedInt), 1.0 / 127},
        {"8-bit unsigned", pcm(8, QAudioFormat::UnSignedInt), 2.0 / 255},
        {"16-bit signed", pcm(16, QAudioFormat::SignedInt), 1e-4},
        {"16-bit signed big-endian", pcm(16, QAudioFormat::SignedInt, QAudioFormat::BigEndian), 1e-4},
        {"16-bit unsigned", pcm(16, QAudioFormat::UnSignedInt), 1e-4},
        {"16-bit unsigned big-endian", pcm(16, QAudioFormat::UnSignedInt, QAudioFormat::BigEndian), 1e-4},
        {"32-bit signed", pcm(32, QAudioFormat::SignedInt), 1e-6},
        {"32-bit signed big-endian", pcm(32, QAudioFormat::SignedInt, QAudioFormat::BigEndian), 1e-6},
        {"32-bit unsigned", pcm(32, QAudioFormat::UnSignedInt), 1e-6},
        {"32-bit float", pcm(32, QAudioFormat::Float), 1e-6},
        {"32-bit float big-endian", pcm(32, QAudioFormat::Float, QAudioFormat::BigEndian), 1e-6},
        {"16-bit signed stereo", pcm(16, QAudioFormat::SignedInt, QAudioFormat::LittleEndian, 2), 1e-4},
    };
    for (const F &f : formats) {
        QTest::addRow("%s silence", f.name) << f.format << 0.0 << 0.0 << f.step;
        QTest::addRow("%s full scale", f.name) << f.format << 1.0 << 1.0 << f.step;
        // Half scale may fall between two steps, so it gets twice the tolerance: signed 8-bit
        // stores 64, and 64 / 127 is 0.5039 where 0.5 is expected.
        QTest::addRow("%s half", f.name) << f.format << 0.5 << 0.5 << 2 * f.step;
    }
}

void TstMicWidgets::level()
{
    QFETCH(QAudioFormat, format);
    QFETCH(double, peak);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    AudioInfo info(format);
    info.start();
    QVERIFY(info.isOpen());
    QSignalSpy updates(&info, &AudioInfo::update);
    // A loud block first, so that a silent one must bring the level back down.
    const QByteArray loud = block(format, 0.9);
    QCOMPARE(info.write(loud), qint64(loud.size()));
    const QByteArray b = block(format, peak);
    QCOMPARE(info.write(b), qint64(b.size()));
    QCOMPARE(updates.count(), 2);
    QVERIFY2(qAbs(info.level() - expected) <= tolerance,
             qPrintable(QStringLiteral("level %1, expected %2").arg(info.level()).arg(expected)));
    // The tolerance alone would let a level such as 1.005 pass at 8 bits, so the range is checked
    // by itself.
    QVERIFY(info.level() >= 0 && info.level() <= 1);
    info.stop();
    QVERIFY(!info.isOpen());
}

void TstMicWidgets::levelReportsWholeLength()
{
    // A format it cannot measure keeps the level, still takes every byte and
    // still signals; odd tails of a block are taken too.
    AudioInfo unknown(pcm(24, QAudioFormat::SignedInt));
    // The 99 bytes are 33 loud 24-bit samples. A level still at 0 shows that they were not
    // measured, although the return value counts them all.
    unknown.start();
    QSignalSpy updates(&unknown, &AudioInfo::update);
    QCOMPARE(unknown.write(QByteArray(99, '\x7f')), qint64(99));
    QCOMPARE(unknown.level(), 0.0);
    QCOMPARE(updates.count(), 1);
    AudioInfo s16(pcm(16, QAudioFormat::SignedInt));
    s16.start();
    // 480 samples of two bytes and one stray byte make 961. The whole samples must still give the
    // peak, and the return value must include the stray byte.
    QByteArray odd = block(pcm(16, QAudioFormat::SignedInt), 1.0) + QByteArray(1, '\x7f');
    QCOMPARE(s16.write(odd), qint64(odd.size()));
    QVERIFY(s16.level() > 0.99);
    char buffer[8];
    QCOMPARE(s16.readData(buffer, 8), qint64(0));
}

void TstMicWidgets::renderArea_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<double>("level");
    QTest::newRow("1080, empty") << 1080 << 0.0;
    QTest::newRow("1080, half") << 1080 << 0.5;
    QTest::newRow("1080, full") << 1080 << 1.0;
    QTest::newRow("720, a quarter") << 720 << 0.25;
    QTest::newRow("720, full") << 720 << 1.0;
}

void TstMicWidgets::renderArea()
{
    QFETCH(int, resolution);
    QFETCH(double, level);
    // Set before the area is built, so that the area finds the row's resolution whenever it reads
    // it.
    appResolution = resolution;
    RenderArea area;
    area.resize(300, 30);
    QCOMPARE(area.minimumSize(), QSize(200, 30));
    area.setLevel(level);
    QCOMPARE(area.level(), level);
    QImage image(area.size(), QImage::Format_ARGB32);
    // Black is none of the colours looked for below, so a pixel the area leaves unpainted counts
    // neither as bar nor as gap.
    image.fill(Qt::black);
    area.render(&image);

    const QColor grey(0x8c, 0x8c, 0x8c);
    const QColor blue(0x05, 0x99, 0xff);
    // The viewport is 0..299 by 0..29: the bar ends at 299 * level.
    const int barEnd = int(299 * level);
    // Sample away from the meter's gaps and frame: the middle row, and columns
    // between gaps (every 10 px of 255, scaled to 300 columns, or every 7 of 182).
    const int y = 15;
    int checked = 0;
    for (int x = 3; x < 296; ++x) {
        const QColor c = pixel(image, x, y);
        if (c != grey && c != blue)
            continue; // a gap of the meter picture
        ++checked;
        // At level 0.5 the bar end is int(149.5) = 149: column 148 must be blue and column 149
        // grey. At level 0 no column is blue, and at 1 every sampled one is.
        QCOMPARE(c, x < barEnd ? blue : grey);
    }
    // Pixels of other colours were skipped above, so without this count a bar in a wrong colour
    // would pass unseen. The loop visits 293 columns.
    QVERIFY2(checked > 200, qPrintable(QString::number(checked)));
    // The meter picture's gaps are drawn over the bar.
    int dark = 0;
    for (int x = 3; x < 296; ++x)
        dark += pixel(image, x, y) == QColor(0x1a, 0x1a, 0x1a) ? 1 : 0;
    QVERIFY(dark >= 10);
    // Levels outside 0..1 are held to it.
    area.setLevel(3);
    QCOMPARE(area.level(), 1.0);
    area.setLevel(-1);
    QCOMPARE(area.level(), 0.0);
}

void TstMicWidgets::renderAreaFromForm()
{
    QVERIFY(AppUiLoader::isRegistered(QStringLiteral("RenderArea")));
    AppUiLoader loader;
    // The class is found by its name as a string, and no parent is given, so the test must delete
    // the widget itself.
    QWidget *widget = loader.createWidget(QStringLiteral("RenderArea"), nullptr, QStringLiteral("canvas"));
    QVERIFY(qobject_cast<RenderArea *>(widget));
    QCOMPARE(widget->objectName(), QStringLiteral("canvas"));
    QCOMPARE(widget->backgroundRole(), QPalette::Base);
    QVERIFY(widget->autoFillBackground());
    delete widget;
}

void TstMicWidgets::micRecordingDialog_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("iconSize");
    QTest::newRow("1080") << 1080 << QSize(400, 100) << QSize(50, 50);
    QTest::newRow("720") << 720 << QSize(290, 70) << QSize(34, 34);
}

void TstMicWidgets::micRecordingDialog()
{
    QFETCH(int, resolution);
    QFETCH(QSize, size);
    QFETCH(QSize, iconSize);
    // Set before the dialog is built, because the expected sizes and font depend on it: at 720 the
    // 12-point font becomes int(12 * 0.6666667) = 8, at 1080 it stays 12.
    appResolution = resolution;
    MicRecordingDialog dialog;
    QCOMPARE(dialog.size(), size);
    QCOMPARE(dialog.minimumSize(), size);
    QCOMPARE(dialog.maximumSize(), size);
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The window types share bits, for example Qt::Tool contains those of Qt::Popup, so the type
    // is masked out and compared whole.
    QCOMPARE(dialog.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Audio recording and sending"));
    auto *icon = dialog.findChild<QLabel *>(QStringLiteral("labelIcon"));
    QVERIFY(icon);
    QCOMPARE(icon->minimumSize(), iconSize);
    QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    auto *text = dialog.findChild<QLabel *>(QStringLiteral("labelText"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Audio recording and sending"));
    // The language font, when the program's font is there to give it.
    if (QFile::exists(QStringLiteral(":/fonts/resource/fonts/Roboto-Regular.ttf")))
        QCOMPARE(text->font().pointSize(), int(12 * (resolution == 1080 ? 1.0 : 0.6666667)));
    // The timer runs, but this test does not enter the event loop, so the dots below move only
    // through the direct calls of updateText.
    QVERIFY(dialog.isTicking());

    // Seven states: no dots, one to six dots, then over again.
    QStringList seen;
    for (int i = 0; i < 14; ++i) {
        // The text is read before the step, so the first entry is the one without dots; fourteen
        // reads make two rounds, and entry 7 must be bare again.
        seen << dialog.text();
        dialog.updateText();
    }
    const QString base = QStringLiteral("Audio recording and sending");
    for (int i = 0; i < 14; ++i)
        QCOMPARE(seen[i], base + QString(i % 7, QLatin1Char('.')));
}

void TstMicWidgets::dotsCycleWithTheTimer()
{
    MicRecordingDialog dialog(nullptr, 5);
    // These waits run the event loop, which the timer needs. Reaching 6 and then 0 shows the wrap
    // after the last state. No events run between the second match and the reading of the text, so
    // no tick can slip in.
    QTRY_COMPARE_WITH_TIMEOUT(dialog.dotCount(), 6, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.dotCount(), 0, 10000);
    QCOMPARE(dialog.text(), QStringLiteral("Audio recording and sending"));
}

// Gives the program a QApplication, which widgets need. The moc include follows because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstMicWidgets)
#include "tst_micwidgets.moc"
