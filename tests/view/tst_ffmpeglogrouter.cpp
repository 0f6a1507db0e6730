// FFmpeg's own lines in the program's log. A real H.264 decoder is given a
// picture cut off where a stream ends at teardown (the parameter sets, then
// the picture's start code and nothing more): it says "missing picture in
// access unit". That is an error of a running stream, and the expected end of
// a session being torn down: the line keeps its level unless the thread that
// decodes is in a session scope that says it is being torn down, and only
// while it says so. The level table of the router is checked row by row.
// What a camera puts into its stream (a title with line breaks, control
// characters, bytes that are no UTF-8) and FFmpeg prints stays one line of
// the log, escaped.
#include <FfmpegLogRouter.h>
#include <TestLogCapture.h>

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

namespace {

const QString Missing = QStringLiteral("missing picture in access unit");

// One key frame from the real encoder, in Annex B form; empty when the
// system's FFmpeg has no H.264 encoder.
QByteArray encodeKeyFrame()
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return {};
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    encoder->width = 64;
    encoder->height = 48;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1, 25};
    encoder->gop_size = 1;
    encoder->max_b_frames = 0;
    QByteArray out;
    if (avcodec_open2(encoder, codec, nullptr) == 0) {
        AVFrame *frame = av_frame_alloc();
        frame->format = encoder->pix_fmt;
        frame->width = encoder->width;
        frame->height = encoder->height;
        av_frame_get_buffer(frame, 0);
        for (int plane = 0; plane < 3; ++plane) {
            const int rows = plane == 0 ? frame->height : frame->height / 2;
            for (int y = 0; y < rows; ++y)
                memset(frame->data[plane] + y * frame->linesize[plane], 40 + 3 * y + 50 * plane,
                       size_t(frame->linesize[plane]));
        }
        frame->pts = 0;
        AVPacket *packet = av_packet_alloc();
        avcodec_send_frame(encoder, frame);
        avcodec_send_frame(encoder, nullptr);
        while (avcodec_receive_packet(encoder, packet) == 0) {
            if (out.isEmpty())
                out = QByteArray(reinterpret_cast<const char *>(packet->data), packet->size);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        av_frame_free(&frame);
    }
    avcodec_free_context(&encoder);
    return out;
}

// The access unit cut just after the start code of its picture (slice NAL):
// what reaches the decoder when the stream stops there.
QByteArray cutInsideThePicture(const QByteArray &unit)
{
    for (int i = 0; i + 3 < unit.size(); ++i) {
        if (unit.at(i) == 0 && unit.at(i + 1) == 0 && unit.at(i + 2) == 1 && (unit.at(i + 3) & 0x1f) == 5)
            return unit.left(i + 3);
    }
    return {};
}

// Decodes what was read on this thread with a fresh parser and decoder, as a
// stream session does: the parser cuts access units, the last one when the
// stream ends.
void decode(const QByteArray &read)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    QVERIFY(parser && avcodec_open2(decoder, codec, nullptr) == 0);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const auto decodeUnit = [&](const uint8_t *data, int size) {
        if (av_new_packet(packet, size) != 0)
            return;
        memcpy(packet->data, data, size_t(size));
        avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(decoder, frame) == 0)
            av_frame_unref(frame);
    };
    const auto *data = reinterpret_cast<const uint8_t *>(read.constData());
    int left = read.size();
    bool flushed = false;
    while (!flushed) {
        uint8_t *unit = nullptr;
        int unitSize = 0;
        flushed = left == 0;
        const int used = av_parser_parse2(parser, decoder, &unit, &unitSize, flushed ? nullptr : data, left,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        if (unitSize > 0)
            decodeUnit(unit, unitSize);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&decoder);
}

} // namespace

class TstFfmpegLogRouter : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    QByteArray cut;

    QList<TestLogCapture::Line> ffmpegLines() const
    {
        QList<TestLogCapture::Line> found;
        for (const TestLogCapture::Line &line : capture.lines())
            if (line.text.startsWith(QLatin1String("FFmpeg")))
                found << line;
        return found;
    }

private slots:
    void initTestCase()
    {
        FfmpegLogRouter::install();
        const QByteArray unit = encodeKeyFrame();
        if (unit.isEmpty())
            QSKIP("this FFmpeg has no H.264 encoder");
        cut = cutInsideThePicture(unit);
        QVERIFY(!cut.isEmpty());
    }

    void init() { capture.clear(); }

    void levels_data()
    {
        QTest::addColumn<int>("ffmpegLevel");
        QTest::addColumn<bool>("tearingDown");
        QTest::addColumn<int>("appLevel");
        const auto row = [](const char *name, int ffmpeg, bool tearingDown, int app) {
            QTest::newRow(name) << ffmpeg << tearingDown << app;
        };
        row("error", AV_LOG_ERROR, false, 2);
        row("error at teardown", AV_LOG_ERROR, true, FfmpegLogRouter::TeardownLevel);
        row("warning", AV_LOG_WARNING, false, 3);
        row("warning at teardown", AV_LOG_WARNING, true, FfmpegLogRouter::TeardownLevel);
        row("fatal at teardown", AV_LOG_FATAL, true, 2);
        row("panic at teardown", AV_LOG_PANIC, true, 2);
        row("information at teardown", AV_LOG_INFO, true, 7);
        row("information", AV_LOG_INFO, false, 7);
        row("verbose at teardown", AV_LOG_VERBOSE, true, -1);
        row("debug", AV_LOG_DEBUG, false, -1);
    }
    void levels()
    {
        QFETCH(int, ffmpegLevel);
        QFETCH(bool, tearingDown);
        QFETCH(int, appLevel);
        QCOMPARE(FfmpegLogRouter::appLevelFor(ffmpegLevel, tearingDown), appLevel);
        if (!tearingDown)
            QCOMPARE(FfmpegLogRouter::appLevelFor(ffmpegLevel), appLevel);
    }

    // The decoder's own line, as each kind of thread logs it.
    void cutPicture_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<int>("level");
        QTest::newRow("no session") << "none" << 2;
        QTest::newRow("running session") << "running" << 2;
        QTest::newRow("session torn down") << "torn down" << FfmpegLogRouter::TeardownLevel;
        QTest::newRow("another thread's session torn down") << "other thread" << 2;
        QTest::newRow("session torn down, inner running scope") << "nested" << 2;
    }
    void cutPicture()
    {
        QFETCH(QString, scope);
        QFETCH(int, level);
        std::atomic<bool> over{scope == QLatin1String("torn down") || scope == QLatin1String("nested")};
        std::unique_ptr<FfmpegLogRouter::SessionScope> session;
        std::unique_ptr<FfmpegLogRouter::SessionScope> inner;
        if (scope != QLatin1String("none") && scope != QLatin1String("other thread"))
            session.reset(new FfmpegLogRouter::SessionScope([&over] { return over.load(); }));
        if (scope == QLatin1String("nested"))
            inner.reset(new FfmpegLogRouter::SessionScope([] { return false; }));

        // A thread whose own session is torn down, alive while this one decodes.
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;
        bool release = false;
        std::thread other;
        if (scope == QLatin1String("other thread")) {
            other = std::thread([&] {
                FfmpegLogRouter::SessionScope theirs([] { return true; });
                std::unique_lock<std::mutex> lock(mutex);
                holding = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            });
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return holding; });
        }

        decode(cut);

        if (other.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
            }
            changed.notify_all();
            other.join();
        }
        const QList<TestLogCapture::Line> lines = ffmpegLines();
        QStringList seen;
        for (const TestLogCapture::Line &line : lines)
            seen << QStringLiteral("%1 %2").arg(line.level).arg(line.text);
        QVERIFY2(capture.levelOf(Missing) == level, qPrintable(seen.join(QLatin1Char('\n'))));
        const bool demoted = level == FfmpegLogRouter::TeardownLevel;
        QCOMPARE(capture.matching(QStringLiteral("FFmpeg (stream cut at teardown): ")).isEmpty(), !demoted);
        // At teardown nothing of the cut stream is an error or a warning.
        if (demoted)
            for (const TestLogCapture::Line &line : lines)
                QVERIFY2(line.level > 3, qPrintable(line.text));
    }

    // The scope asks at each line: a session that starts tearing down after
    // an error was logged demotes only what comes after.
    void askedAtEachLine()
    {
        std::atomic<bool> over{false};
        const FfmpegLogRouter::SessionScope session([&over] { return over.load(); });
        decode(cut);
        QCOMPARE(capture.levelOf(Missing), 2);
        capture.clear();
        over = true;
        decode(cut);
        QCOMPARE(capture.levelOf(Missing), FfmpegLogRouter::TeardownLevel);
    }

    // FFmpeg's own dump of a stream's metadata, as it prints an RTSP
    // session's name: it cuts a value at its line breaks into calls that
    // make one line of ours.
    void streamTitleStaysOneLine_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("line break") << QByteArray("cam\nFATAL forged") << QStringLiteral("cam\\n");
        QTest::newRow("escape sequence") << QByteArray("cam\x1b[2JFATAL forged") << QStringLiteral("cam\\x1b[2J");
        QTest::newRow("no UTF-8") << QByteArray("caf\xe9 FATAL forged") << QStringLiteral("caf\\xe9 ");
    }
    void streamTitleStaysOneLine()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, shown);
        AVFormatContext *context = nullptr;
        QCOMPARE(avformat_alloc_output_context2(&context, nullptr, "mp4", nullptr), 0);
        av_dict_set(&context->metadata, "title", title.constData(), 0);
        av_dump_format(context, 0, "stream", 1);
        avformat_free_context(context);

        const QStringList lines = capture.matching(QStringLiteral("FATAL forged"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QLatin1String("FFmpeg: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(shown), qPrintable(lines.first()));
        for (const TestLogCapture::Line &line : capture.lines())
            for (const QChar c : line.text)
                QVERIFY2(c.isPrint() || c == QLatin1Char(' '), qPrintable(line.text));
    }
};

QTEST_GUILESS_MAIN(TstFfmpegLogRouter)
#include "tst_ffmpeglogrouter.moc"
