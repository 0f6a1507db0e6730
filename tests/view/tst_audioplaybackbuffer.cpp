// The playback buffer between the feeding loop and the audio output: the
// trimming rule in units of the incoming block, refusal of blocks that are not
// whole frames, and conversion to an output format the device took instead.

#include "AudioPlaybackBuffer.h"
#include "AudioSampleConverter.h"
#include "AudioTestKit.h"

#include <QtTest>

namespace {

// Builds a PCM format whose defaults are 16-bit signed little-endian, so most rows name only a
// rate and a channel count. A frame is then channels * bits / 8 bytes: 4 for 16-bit stereo, 8 for
// 32-bit stereo.
QAudioFormat pcm(int rate, int channels, int bits = 16,
                 QAudioFormat::SampleType type = QAudioFormat::SignedInt,
                 QAudioFormat::Endian order = QAudioFormat::LittleEndian)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleSize(bits);
    f.setSampleType(type);
    f.setByteOrder(order);
    // QAudioFormat counts as valid only once a codec name is set, so a format without this line
    // would describe no usable sound.
    f.setCodec(QStringLiteral("audio/pcm"));
    return f;
}

// Asks the buffer for up to the given number of bytes and returns just what came. The array is
// allocated at full size first and then cut to the count read. A negative count becomes an empty
// array, so an error and a dry buffer look the same to the caller.
QByteArray readAll(AudioPlaybackBuffer &buffer, qint64 bytes)
{
    QByteArray out(int(bytes), '\0');
    const qint64 n = buffer.read(out.data(), bytes);
    out.resize(int(qMax<qint64>(n, 0)));
    return out;
}

} // namespace

// Each test builds its own buffer or converters, so the tests can run singly and in either order.
// The functions ending in _data fill the table for the test of the same name, which fetches one
// row per run. Sound comes from AudioTestKit::tone, and what the buffer returns is compared either
// byte for byte or, after a conversion, by its pitch and level.
class TstAudioPlaybackBuffer : public QObject
{
    Q_OBJECT

private slots:
    void trimming_data();
    void trimming();
    void blocksOfPartFrames_data();
    void blocksOfPartFrames();
    void readsWhatWasAppended();
    void convertsToNearestFormat_data();
    void convertsToNearestFormat();
    void converterRoundTrip_data();
    void converterRoundTrip();
};

void TstAudioPlaybackBuffer::trimming_data()
{
    // 48000 Hz stereo AAC frames of 1024 samples: 4096-byte blocks. The rule
    // applies while appending a block once more than 50 blocks (204800 bytes)
    // are held; more than 25 unread (102400 bytes) drops everything.
    QTest::addColumn<int>("blocksBefore");
    QTest::addColumn<int>("blocksRead");
    QTest::addColumn<qint64>("heldAfter");
    QTest::addColumn<qint64>("readPosAfter");
    QTest::addColumn<int>("trims");
    QTest::addColumn<int>("dropAlls");

    // 1024 frames of 2 channels at 2 bytes each. Both limits are tested by "more than", so the
    // rows sit in pairs on either side of 50 held and 25 unread blocks.
    const qint64 b = 4096;
    // Exactly 204800 bytes are held, which is not yet over the limit, so the new block simply
    // becomes the 51st.
    QTest::newRow("50 held: nothing dropped") << 50 << 0 << 51 * b << qint64(0) << 0 << 0;
    // All 51 blocks are unread, over the limit of 25, so they go and the new block is all that is
    // held.
    QTest::newRow("51 held, none read: all dropped") << 51 << 0 << b << qint64(0) << 0 << 1;
    // 51 - 40 leaves 11 unread blocks. The 40 played ones go, the read position returns to 0, and
    // the new block makes 12.
    QTest::newRow("51 held, 40 read: played part dropped") << 51 << 40 << 12 * b << qint64(0) << 1 << 0;
    // 51 - 26 leaves exactly 25 unread, still within the limit, so the unread sound is kept: 25 +
    // 1 = 26 blocks.
    QTest::newRow("51 held, 25 unread: played part dropped") << 51 << 26 << 26 * b << qint64(0) << 1 << 0;
    // One block less was read than in the row before, so 26 are unread and the other branch is
    // taken.
    QTest::newRow("51 held, 26 unread: all dropped") << 51 << 25 << b << qint64(0) << 0 << 1;
    // Played blocks stay in memory until the held size passes its limit, which is why the read
    // position remains at 50 blocks here and 51 are held.
    QTest::newRow("50 held, all read: kept until past 50") << 50 << 50 << 51 * b << 50 * b << 0 << 0;
}

void TstAudioPlaybackBuffer::trimming()
{
    QFETCH(int, blocksBefore);
    QFETCH(int, blocksRead);
    QFETCH(qint64, heldAfter);
    QFETCH(qint64, readPosAfter);
    QFETCH(int, trims);
    QFETCH(int, dropAlls);

    AudioPlaybackBuffer buffer(pcm(48000, 2), pcm(48000, 2));
    QVERIFY(buffer.isOpen());
    QVERIFY(!buffer.isConverting());
    // Running frame number of the tone. Passing it on makes each block continue the sound of the
    // one before instead of repeating the same bytes, so the last block can be told from its
    // predecessor.
    qint64 frame = 0;
    for (int i = 0; i < blocksBefore; ++i) {
        const QByteArray block = AudioTestKit::tone(440, 48000, 2, 1024, 0.5, frame);
        frame += 1024;
        QVERIFY(buffer.appendBlock(block.constData(), block.size()));
    }
    // Nothing may have been trimmed while filling up: the rule looks at what is held before the
    // new block is added, and that is at most 50 blocks in this loop.
    QCOMPARE(buffer.heldBytes(), qint64(blocksBefore) * 4096);
    QCOMPARE(readAll(buffer, qint64(blocksRead) * 4096).size(), blocksRead * 4096);

    const QByteArray last = AudioTestKit::tone(440, 48000, 2, 1024, 0.5, frame);
    QVERIFY(buffer.appendBlock(last.constData(), last.size()));
    QCOMPARE(buffer.heldBytes(), heldAfter);
    QCOMPARE(buffer.readPosition(), readPosAfter);
    QCOMPARE(buffer.trimCount(), trims);
    QCOMPARE(buffer.dropAllCount(), dropAlls);
    // Whatever is left unread ends with the newest block.
    const QByteArray unread = readAll(buffer, 1 << 20);
    QVERIFY(unread.endsWith(last));
    QCOMPARE(buffer.bytesAvailable(), qint64(0));
}

void TstAudioPlaybackBuffer::blocksOfPartFrames_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("taken");
    // A 16-bit mono frame is 2 bytes, so an odd length ends in the middle of a sample.
    QTest::newRow("mono, odd length") << 1 << 4095 << false;
    // A stereo frame is 4 bytes and 4094 / 4 = 1023.5. The length is whole samples but not whole
    // frames, and taking it would swap left and right from then on.
    QTest::newRow("stereo, half a frame over") << 2 << 4094 << false;
    QTest::newRow("stereo, whole frames") << 2 << 4092 << true;
    // Zero is a multiple of the frame size, yet an empty block is reported as not taken.
    QTest::newRow("empty") << 2 << 0 << false;
}

void TstAudioPlaybackBuffer::blocksOfPartFrames()
{
    QFETCH(int, channels);
    QFETCH(int, bytes);
    QFETCH(bool, taken);
    AudioPlaybackBuffer buffer(pcm(48000, channels), pcm(48000, channels));
    // At least one byte long, so the empty row passes a pointer to real data and its refusal comes
    // from the length alone.
    const QByteArray block(qMax(bytes, 1), '\x11');
    QCOMPARE(buffer.appendBlock(block.constData(), bytes), taken);
    QCOMPARE(buffer.heldBytes(), taken ? qint64(bytes) : qint64(0));
    // Four bytes are whole frames in mono and in stereo, so here the null pointer is the reason
    // for the refusal.
    QVERIFY(!buffer.appendBlock(nullptr, 4));
}

void TstAudioPlaybackBuffer::readsWhatWasAppended()
{
    AudioPlaybackBuffer buffer(pcm(44100, 1), pcm(44100, 1));
    // 500 samples are 1000 bytes and the 700 of the next block are 1400. The second tone starts at
    // frame 500, where the first ends.
    const QByteArray a = AudioTestKit::tone(300, 44100, 1, 500);
    const QByteArray b = AudioTestKit::tone(300, 44100, 1, 700, 0.5, 500);
    QVERIFY(buffer.appendBlock(a.constData(), a.size()));
    QCOMPARE(readAll(buffer, 300), a.left(300));
    QVERIFY(buffer.appendBlock(b.constData(), b.size()));
    // 1000 + 1400 - 300 = 2100 bytes remain, counted across both blocks.
    QCOMPARE(buffer.bytesAvailable(), qint64(a.size() + b.size() - 300));
    // One read runs over the seam between the blocks and asks for more than is there. It must
    // return the rest of the first block and then the second, with no padding.
    QCOMPARE(readAll(buffer, 1 << 16), a.mid(300) + b);
    QCOMPARE(readAll(buffer, 100), QByteArray()); // dry: the output sees an underrun
    // The total counts bytes delivered, not bytes asked for: 2400, although the reads requested
    // far more.
    QCOMPARE(buffer.totalRead(), qint64(a.size() + b.size()));
    buffer.clear();
    QCOMPARE(buffer.heldBytes(), qint64(0));
}

void TstAudioPlaybackBuffer::convertsToNearestFormat_data()
{
    QTest::addColumn<int>("inRate");
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<QAudioFormat>("out");
    QTest::newRow("22050 mono to 48000 stereo float") << 22050 << 1 << pcm(48000, 2, 32, QAudioFormat::Float);
    QTest::newRow("48000 stereo to 44100 mono") << 48000 << 2 << pcm(44100, 1);
    QTest::newRow("16000 mono to 48000 stereo 32-bit") << 16000 << 1 << pcm(48000, 2, 32);
    // Rate and channel count are equal here, so the sample format alone must be enough to switch
    // the conversion on.
    QTest::newRow("48000 stereo to 48000 stereo 8-bit unsigned")
        << 48000 << 2 << pcm(48000, 2, 8, QAudioFormat::UnSignedInt);
}

void TstAudioPlaybackBuffer::convertsToNearestFormat()
{
    QFETCH(int, inRate);
    QFETCH(int, inChannels);
    QFETCH(QAudioFormat, out);

    AudioPlaybackBuffer buffer(pcm(inRate, inChannels), out);
    QVERIFY(buffer.isValid());
    QVERIFY(buffer.isConverting());
    // Two seconds of 440 Hz in blocks of 1024 frames, read back as the output would.
    QByteArray played;
    const int blockFrames = 1024;
    // The loop ends on a whole block, so slightly more than two seconds go in: at 16000 Hz 32
    // blocks are 32768 frames, or 2.05 s. That still fits under the upper bound of 2.1 s below.
    for (qint64 frame = 0; frame < 2 * inRate; frame += blockFrames) {
        const QByteArray block = AudioTestKit::tone(440, inRate, inChannels, blockFrames, 0.5, frame);
        QVERIFY(buffer.appendBlock(block.constData(), block.size()));
        // Draining after each block leaves no backlog of unread sound, so the rule that drops
        // everything has no cause to cut the tone.
        played += readAll(buffer, 1 << 20);
    }
    // The output's frames: rate and channel count of the output, not the source.
    const double seconds = double(played.size()) / out.bytesPerFrame() / out.sampleRate();
    QVERIFY2(seconds > 1.9 && seconds < 2.1, qPrintable(QString::number(seconds)));

    // Back to 16-bit at the output's rate to look at the sound itself.
    AudioSampleConverter back;
    QVERIFY(back.setFormats(out, pcm(out.sampleRate(), out.channelCount())));
    const QByteArray s16 = back.convert(played.constData(), played.size());
    for (int c = 0; c < out.channelCount(); ++c) {
        const QVector<double> x = AudioTestKit::channel(s16, out.channelCount(), c);
        // Whole windows of a tenth of a second at 44100 and 48000 Hz hold whole cycles of 440 Hz.
        const int window = out.sampleRate() / 10;
        const int windows = x.size() / window;
        // At least 1.9 s of output gives 19 windows, so 18 leaves one to spare.
        QVERIFY(windows >= 18);
        // One window may miss the tone, which leaves room for the edge of the stream where a
        // resampler has no neighbouring samples.
        QVERIFY2(AudioTestKit::windowsWithTone(x, out.sampleRate(), 440, window, 0.9) >= windows - 1,
                 qPrintable(QStringLiteral("channel %1").arg(c)));
        // 880 Hz is the octave above: it would show up if the sound were played at double speed or
        // badly distorted.
        QCOMPARE(AudioTestKit::windowsWithTone(x, out.sampleRate(), 880, window, 0.1), 0);
        // Measured in the second window, away from the start of the stream. A level doubled by
        // adding channels (0.71) or halved (0.18) falls outside the bounds.
        const double level = AudioTestKit::rms(x.mid(window, window));
        QVERIFY2(level > 0.3 && level < 0.42, qPrintable(QString::number(level))); // 0.5 / sqrt(2)
    }
}

void TstAudioPlaybackBuffer::converterRoundTrip_data()
{
    QTest::addColumn<QAudioFormat>("via");
    QTest::addColumn<double>("tolerance"); // of a full-scale sample
    // 1/64 is two steps of an 8-bit sample (1/128 each), and the 1/16384 of the other rows is two
    // steps of a 16-bit one. The wider formats cannot do better, since source and result are both
    // 16-bit.
    QTest::newRow("8-bit signed") << pcm(48000, 1, 8, QAudioFormat::SignedInt) << 1.0 / 64;
    QTest::newRow("8-bit unsigned") << pcm(48000, 1, 8, QAudioFormat::UnSignedInt) << 1.0 / 64;
    QTest::newRow("16-bit unsigned") << pcm(48000, 1, 16, QAudioFormat::UnSignedInt) << 1.0 / 16384;
    QTest::newRow("16-bit big-endian")
        << pcm(48000, 1, 16, QAudioFormat::SignedInt, QAudioFormat::BigEndian) << 1.0 / 16384;
    QTest::newRow("32-bit signed") << pcm(48000, 1, 32) << 1.0 / 16384;
    QTest::newRow("32-bit big-endian")
        << pcm(48000, 1, 32, QAudioFormat::SignedInt, QAudioFormat::BigEndian) << 1.0 / 16384;
    QTest::newRow("float") << pcm(48000, 1, 32, QAudioFormat::Float) << 1.0 / 16384;
}

void TstAudioPlaybackBuffer::converterRoundTrip()
{
    QFETCH(QAudioFormat, via);
    QFETCH(double, tolerance);
    // At 48000 Hz a 1000 Hz cycle is 48 samples, so the first peak is at sample 12. The checks at
    // the end read it at byte 12 in 8-bit formats and at byte 24 in 16-bit ones.
    const QByteArray source = AudioTestKit::tone(1000, 48000, 1, 4800, 0.9);
    AudioSampleConverter there;
    AudioSampleConverter back;
    QVERIFY(there.setFormats(pcm(48000, 1), via));
    QVERIFY(back.setFormats(via, pcm(48000, 1)));
    const QByteArray converted = there.convert(source.constData(), source.size());
    // The rate is the same on both sides, so the sample count must be exact: 4800 samples become
    // 4800 bytes in 8-bit and 19200 in 32-bit.
    QCOMPARE(converted.size(), 4800 * via.bytesPerFrame());
    const QByteArray result = back.convert(converted.constData(), converted.size());
    QCOMPARE(result.size(), source.size());
    const QVector<double> a = AudioTestKit::channel(source, 1);
    const QVector<double> b = AudioTestKit::channel(result, 1);
    for (int i = 0; i < a.size(); ++i)
        QVERIFY2(qAbs(a[i] - b[i]) <= tolerance,
                 qPrintable(QStringLiteral("sample %1: %2 / %3").arg(i).arg(a[i]).arg(b[i])));
    // The converted samples themselves are of the format: the first peak of
    // the tone is positive and near full scale in that format's terms.
    if (via.sampleType() == QAudioFormat::UnSignedInt && via.sampleSize() == 8)
        QVERIFY(uchar(converted.at(12)) > 200); // a quarter cycle in: 128 + 0.9 * 127
    // Looking at the converted bytes themselves catches two errors that cancel out on the way
    // back, such as a wrong sign offset in both directions. The peak should be near 0.9 * 127 =
    // 114.
    if (via.sampleType() == QAudioFormat::SignedInt && via.sampleSize() == 8)
        QVERIFY(qint8(converted.at(12)) > 100);
    // The peak is near 0.9 * 32767 = 29490 when the bytes are read in big-endian order.
    if (via.sampleSize() == 16 && via.byteOrder() == QAudioFormat::BigEndian)
        QVERIFY(qFromBigEndian<qint16>(converted.constData() + 24) > 29000);
    // Unsigned samples have their zero at 32768, so the peak is near 32768 + 29490 = 62258.
    if (via.sampleType() == QAudioFormat::UnSignedInt && via.sampleSize() == 16)
        QVERIFY(qFromLittleEndian<quint16>(converted.constData() + 24) > 32768 + 29000);
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TstAudioPlaybackBuffer)
#include "tst_audioplaybackbuffer.moc"
