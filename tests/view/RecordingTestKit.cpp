/*
 * Generates small audio and video files with the ffmpeg program and measures recordings, so a test
 * can compare what went in with what was written. Fixtures are named after their parameters and
 * reused when present. They can be demuxed into one time-ordered packet list that imitates a live
 * session. A finished recording is examined through libavformat, by decoding it with libavcodec,
 * by walking its top-level boxes, or by asking ffprobe for an independent count. The functions
 * share no state; failures come back in the result, as an empty path, an error text or a negative
 * count.
 */
#include "RecordingTestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace RecordingTestKit {

namespace {
// Owns one demuxer context and closes it on every return path. It is handed on by reference,
// because a copy would close the same context a second time.
struct Input
{
    AVFormatContext *context = nullptr;
    ~Input() { avformat_close_input(&context); }
    bool open(const QString &path, QString *error)
    {
        const QByteArray name = QFile::encodeName(path);
        // On failure libavformat frees the context and leaves the pointer null, so the destructor
        // then has nothing to close.
        int ret = avformat_open_input(&context, name.constData(), nullptr, nullptr);
        if (ret < 0) {
            *error = QStringLiteral("cannot open %1 (%2)").arg(path).arg(ret);
            return false;
        }
        // MPEG-TS has no header describing its codecs, so this reads ahead to fill in the codec
        // parameters. The packets read here are buffered and still come out of av_read_frame.
        ret = avformat_find_stream_info(context, nullptr);
        if (ret < 0) {
            *error = QStringLiteral("no stream information in %1").arg(path);
            return false;
        }
        return true;
    }
};

// A packet with its sort key: time first, then the position in which it was read.
struct Timed
{
    double seconds;
    int order;
    RecordedPacket packet;
};

// Falls back to the decoding time when there is no presentation time, and to 0.0 when there is
// neither. With a time base of 1/90000, a timestamp of 180000 gives 2.0 seconds.
double secondsOf(const AVPacket *packet, const AVStream *stream)
{
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    return ts == AV_NOPTS_VALUE ? 0.0 : ts * av_q2d(stream->time_base);
}
} // namespace

bool runFfmpeg(const QStringList &arguments, QString *error)
{
    QProcess process;
    // ffmpeg reports errors on stderr; merging the channels lets the one readAll() below pick them
    // up.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                              QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                      arguments);
    // The wait also returns false when ffmpeg could not be started or is still running after two
    // minutes.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

QString makeVideoFixture(const QString &folder, const QString &codec, int rate, int seconds, bool withAdtsAac,
                         int width, int height)
{
    // Every parameter goes into the name, so different requests never share a file: h264,
    // 1280x720, 25 fps, 10 s with sound gives h264_1280x720_25fps_10s_aac.ts.
    const QString path = QStringLiteral("%1/%2_%3x%4_%5fps_%6s%7.ts")
                             .arg(folder, codec)
                             .arg(width)
                             .arg(height)
                             .arg(rate)
                             .arg(seconds)
                             .arg(withAdtsAac ? QStringLiteral("_aac") : QString());
    if (QFile::exists(path))
        return path;
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1x%2:rate=%3").arg(width).arg(height).arg(rate)};
    if (withAdtsAac) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    }
    // Both generators are endless, so this bounds the file. It has to come after the last input,
    // since ffmpeg applies -t to whichever input or output follows it.
    args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p");
    // A key frame interval equal to the rate gives one key frame per second: 25 fps for 10 s is
    // 250 frames with 10 key frames. Scene-cut detection is off so that none are added. B-frames
    // are off so that presentation order equals decoding order, which demux() needs because it
    // sorts by presentation time.
    const QString gop = QString::number(rate);
    // x265 takes its settings as one colon-separated list. Any codec name other than "hevc"
    // produces H.264.
    if (codec == QLatin1String("hevc")) {
        args << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-x265-params")
             << QStringLiteral("keyint=%1:min-keyint=%1:bframes=0:scenecut=0:log-level=error").arg(gop);
    } else {
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-g") << gop << QStringLiteral("-keyint_min")
             << gop << QStringLiteral("-sc_threshold") << QStringLiteral("0") << QStringLiteral("-bf")
             << QStringLiteral("0");
    }
    if (withAdtsAac)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("64k");
    args << QStringLiteral("-f") << QStringLiteral("mpegts") << path;
    QString error;
    if (!runFfmpeg(args, &error)) {
        qWarning("ffmpeg failed: %s", qPrintable(error));
        return QString();
    }
    return path;
}

QString makeAudioFixture(const QString &folder, const QString &codec, int seconds, int sampleRate,
                         int channels)
{
    // AAC goes into Matroska, which keeps the decoder configuration apart from the raw frames,
    // unlike the ADTS framing in the transport stream fixtures. The G.711 codecs go into WAV.
    const bool aac = codec == QLatin1String("aac");
    const QString path = QStringLiteral("%1/%2_%3hz_%4ch_%5s.%6")
                             .arg(folder, codec)
                             .arg(sampleRate)
                             .arg(channels)
                             .arg(seconds)
                             .arg(aac ? QStringLiteral("mkv") : QStringLiteral("wav"));
    if (QFile::exists(path))
        return path;
    // The sine source is mono; -ac spreads it over the requested channels.
    QStringList args{
        QStringLiteral("-f"),  QStringLiteral("lavfi"),
        QStringLiteral("-i"),  QStringLiteral("sine=frequency=440:sample_rate=%1").arg(sampleRate),
        QStringLiteral("-t"),  QString::number(seconds),
        QStringLiteral("-ac"), QString::number(channels)};
    if (aac) {
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
             << QStringLiteral("64k") << QStringLiteral("-f") << QStringLiteral("matroska");
    } else {
        // Every name other than "aac" and "alaw" ends up as mu-law.
        args << QStringLiteral("-c:a")
             << (codec == QLatin1String("alaw") ? QStringLiteral("pcm_alaw") : QStringLiteral("pcm_mulaw"))
             << QStringLiteral("-f") << QStringLiteral("wav");
    }
    args << path;
    QString error;
    if (!runFfmpeg(args, &error)) {
        qWarning("ffmpeg failed: %s", qPrintable(error));
        return QString();
    }
    return path;
}

// Reads all packets into memory, sorts them by time and counts them. When a file cannot be opened,
// the error is set and the packet list stays empty. A separate audio file replaces any sound in
// the video file.
Demuxed demux(const QString &videoPath, int frameRate, const QString &audioPath)
{
    Demuxed result;
    Input video;
    if (!video.open(videoPath, &result.error))
        return result;
    // Negative when there is no video; no packet's stream index matches that, so such a file
    // simply yields no video packets.
    const int videoIndex = av_find_best_stream(video.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    Input separateAudio;
    Input *audioInput = &video;
    if (!audioPath.isEmpty()) {
        if (!separateAudio.open(audioPath, &result.error))
            return result;
        audioInput = &separateAudio;
    }
    const int audioIndex = av_find_best_stream(audioInput->context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    result.params = MediaFileParams::fromStreams(
        frameRate, videoIndex >= 0 ? video.context->streams[videoIndex]->codecpar : nullptr,
        audioIndex >= 0 ? audioInput->context->streams[audioIndex]->codecpar : nullptr);

    QList<Timed> timed;
    AVPacket *packet = av_packet_alloc();
    // The two flags are needed because stream indices only have meaning within one file. Video and
    // a separate WAV's sound can both be stream 0, and without the flags the WAV's packets would
    // be taken for video.
    const auto readAll = [&](Input &input, bool takeVideo, bool takeAudio) {
        while (av_read_frame(input.context, packet) >= 0) {
            const bool isVideo = takeVideo && packet->stream_index == videoIndex;
            const bool isAudio = takeAudio && packet->stream_index == audioIndex;
            if (isVideo || isAudio) {
                const AVStream *stream = input.context->streams[packet->stream_index];
                timed.append(
                    {secondsOf(packet, stream), static_cast<int>(timed.size()),
                     RecordedPacket(isVideo ? RecordedPacket::Video : RecordedPacket::Audio, packet->data,
                                    packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0)});
            }
            // Needed for skipped packets too: each read fills the same packet anew, and its old
            // buffer would leak.
            av_packet_unref(packet);
        }
    };
    readAll(video, true, audioPath.isEmpty());
    if (!audioPath.isEmpty())
        readAll(separateAudio, false, true);
    av_packet_free(&packet);
    // An RTSP session reads both in arrival (time) order.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) {
        // Equal times keep reading order. With separate files the video is read first, so a video
        // and an audio packet both at 0.0 come out video first.
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.order < b.order;
    });
    for (const Timed &t : qAsConst(timed)) {
        result.packets.append(t.packet);
        if (t.packet.kind == RecordedPacket::Video) {
            ++result.videoPackets;
            if (t.packet.keyFrame)
                ++result.videoKeyFrames;
        } else {
            ++result.audioPackets;
        }
    }
    return result;
}

namespace {
// Lists the types of an MP4 file's outermost boxes by hopping from header to header, without
// needing a file that libavformat accepts. Each header is a 32-bit big-endian size, counting the
// header itself, and a four-character type.
QStringList topLevelBoxes(const QString &path)
{
    QStringList boxes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const qint64 total = file.size();
    qint64 offset = 0;
    while (offset + 8 <= total) {
        file.seek(offset);
        // Sixteen bytes cover the longer header with a 64-bit size; near the end of the file fewer
        // may arrive, and eight are enough for an ordinary box.
        const QByteArray head = file.read(16);
        if (head.size() < 8)
            break;
        const auto u32 = [&head](int at) {
            // Going through quint8 keeps bytes from 0x80 up from being sign-extended into the
            // higher bits.
            return (quint64(quint8(head[at])) << 24) | (quint64(quint8(head[at + 1])) << 16) |
                   (quint64(quint8(head[at + 2])) << 8) | quint64(quint8(head[at + 3]));
        };
        quint64 size = u32(0);
        const QString type = QString::fromLatin1(head.mid(4, 4));
        // Size 1 means that the real size follows the type as 64 bits; size 0 means that the box
        // runs to the end of the file.
        if (size == 1 && head.size() >= 16)
            size = (u32(8) << 32) | u32(12);
        else if (size == 0)
            size = quint64(total - offset);
        // A size smaller than the header cannot be stepped over properly. This also catches a size
        // of 1 whose 64-bit field is missing.
        if (size < 8)
            break;
        // A box cut short by a crash is listed with a mark.
        boxes << (offset + qint64(size) > total ? type + QStringLiteral("(cut)") : type);
        // A cut box moves the offset past the end and so ends the loop: an mdat at 32 claiming
        // 5000 bytes in a 1000-byte file is the last entry.
        offset += qint64(size);
    }
    return boxes;
}
} // namespace

// Collects the boxes before opening the file, so they are reported even when libavformat rejects
// it.
FileFacts readFile(const QString &path)
{
    FileFacts facts;
    facts.boxes = topLevelBoxes(path);
    Input input;
    if (!input.open(path, &facts.error))
        return facts;
    facts.opened = true;
    facts.formatName = QString::fromLatin1(input.context->iformat->name);
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        const AVCodecParameters *par = input.context->streams[i]->codecpar;
        StreamFacts s;
        s.codecId = par->codec_id;
        s.width = par->width;
        s.height = par->height;
        s.sampleRate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
        // The bytes are copied, since the context that owns them is closed on return.
        if (par->extradata && par->extradata_size > 0)
            s.extradata = QByteArray(reinterpret_cast<const char *>(par->extradata), par->extradata_size);
        facts.streams << s;
        // The first stream of each kind wins; later ones are still listed in streams.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && facts.videoIndex < 0)
            facts.videoIndex = int(i);
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && facts.audioIndex < 0)
            facts.audioIndex = int(i);
    }
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(input.context, packet) >= 0) {
        // Works as an index because the loop above added exactly one entry per stream, in order.
        StreamFacts &s = facts.streams[packet->stream_index];
        const double t = secondsOf(packet, input.context->streams[packet->stream_index]);
        if (s.packets == 0)
            s.firstPts = t;
        // This is the last packet in file order, which need not have the highest time if frames
        // are reordered.
        s.lastPts = t;
        ++s.packets;
        const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (key)
            ++s.keyFrames;
        s.pts << t;
        s.keys << key;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return facts;
}

// Counts the frames the best video stream decodes to, or gives -1 if it cannot be opened or any
// step of decoding reports an error.
int decodeVideoFrames(const QString &path)
{
    Input input;
    QString error;
    if (!input.open(path, &error))
        return -1;
    const AVCodec *codec = nullptr;
    const int index = av_find_best_stream(input.context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return -1;
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, input.context->streams[index]->codecpar);
    // Makes the decoder report damage it detects as an error instead of concealing it and
    // delivering a frame anyway. It must be set before the decoder is opened.
    decoder->err_recognition = AV_EF_EXPLODE;
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return -1;
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int frames = 0;
    bool failed = false;
    // Takes out every frame that is ready. EAGAIN means the decoder wants more input, EOF that it
    // has been flushed; other negative results are real errors. Emptying it after each packet
    // keeps the next send from being refused.
    const auto drain = [&] {
        for (;;) {
            const int ret = avcodec_receive_frame(decoder, frame);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return;
            if (ret < 0) {
                failed = true;
                return;
            }
            ++frames;
        }
    };
    while (!failed && av_read_frame(input.context, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) < 0)
            failed = true;
        av_packet_unref(packet);
        drain();
    }
    // A null packet starts the flush. Without it, frames the decoder still holds back would be
    // missing from the count.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return failed ? -1 : frames;
}

// Has ffprobe decode and count the frames of all streams; the result stays at its initial values
// when ffprobe fails or takes over a minute.
ProbedFrames ffprobeStreamFrames(const QString &path)
{
    // One process for both streams: starting ffprobe is most of its cost.
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type,nb_read_frames"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ProbedFrames probed;
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return probed;
    // Each stream gives a line such as "video,250".
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString type = line.section(QLatin1Char(','), 0, 0).trimmed();
        bool ok = false;
        const int frames = line.section(QLatin1Char(','), 1, 1).trimmed().toInt(&ok);
        int *slot = type == QLatin1String("video") ? &probed.video
                    : type == QLatin1String("audio") ? &probed.audio
                                                      : nullptr;
        // Only a slot that is still negative is filled, so the first stream of each kind counts. A
        // count that is not a number is passed over.
        if (slot && ok && *slot < 0)
            *slot = frames;
    }
    return probed;
}

// Counts the frames of the streams that an ffprobe specifier such as "v:0" selects, or gives -1.
// The optional output receives the error text on failure, and on success the count followed by any
// messages, so a caller can see complaints about a file that was still readable.
int ffprobeFrames(const QString &path, const QString &stream, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), stream,
                   QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                   path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardError());
        return -1;
    }
    const QString text = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (output)
        *output = text + QString::fromLocal8Bit(process.readAllStandardError());
    bool ok = false;
    // Only the first line is used, should the specifier match several streams.
    const int frames = text.section(QLatin1Char('\n'), 0, 0).trimmed().toInt(&ok);
    return ok ? frames : -1;
}

} // namespace RecordingTestKit
