#include "CMediaFile.h"

#include "AppLog.h"
#include "OwnMediaFolder.h"

#include <HeldFolder.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {
QString avErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// A copy of the camera's parameter sets in FFmpeg's padded allocation.
bool setExtradata(AVCodecParameters *par, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    par->extradata = static_cast<uint8_t *>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return false;
    memcpy(par->extradata, bytes.constData(), bytes.size());
    par->extradata_size = bytes.size();
    return true;
}

AVCodecID audioCodecOf(int formatTag)
{
    switch (formatTag) {
    case MediaFileParams::ALaw:
        return AV_CODEC_ID_PCM_ALAW;
    case MediaFileParams::MuLaw:
        return AV_CODEC_ID_PCM_MULAW;
    case MediaFileParams::Aac:
        return AV_CODEC_ID_AAC;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// The AudioSpecificConfig of an AAC-LC stream (what cameras send) for a stream
// whose own config is unknown, e.g. one that arrives in ADTS frames.
QByteArray aacLcConfig(int sampleRate, int channels)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};
    int index = -1;
    for (int i = 0; i < int(sizeof rates / sizeof rates[0]); ++i) {
        if (rates[i] == sampleRate)
            index = i;
    }
    const int channelConfig = channels == 8 ? 7 : channels;
    if (index < 0 || channelConfig < 1 || channelConfig > 7)
        return QByteArray();
    const int objectType = 2; // AAC LC
    QByteArray config(2, '\0');
    config[0] = char((objectType << 3) | (index >> 1));
    config[1] = char(((index & 1) << 7) | (channelConfig << 3));
    return config;
}

// The header length of an ADTS frame at data (0 when it is none): MP4 keeps
// raw AAC frames, their config once in the stream declaration.
int adtsHeaderLength(const uint8_t *data, int size)
{
    if (size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0)
        return 0;
    const int length = (data[1] & 0x01) ? 7 : 9;
    const int frameLength = ((data[3] & 0x03) << 11) | (data[4] << 3) | (data[5] >> 5);
    const int rawBlocks = data[6] & 0x03;
    if (rawBlocks != 0 || frameLength < length || frameLength > size)
        return 0;
    return length;
}

// The muxer's buffer between two writes to the file.
constexpr int OutputBufferSize = 64 * 1024;

// A recording's path as a log line or an error text holds it: the root's
// and the folders' names on the way are others' choice too (a shared disk),
// and a line break in one would start a line of its own.
QString shown(const QString &path)
{
    return HeldFolder::printableName(path);
}

// A muxer that wants a file by name (a second pass over the output, an index
// file) is refused: the recording is written only through its own descriptor.
int refuseOpenByName(AVFormatContext *, AVIOContext **, const char *url, int, AVDictionary **)
{
    appLog(2, QStringLiteral("CMediaFile ; the muxer asked to open %1 by name, refused")
                  .arg(HeldFolder::printableName(QByteArray(url ? url : ""))));
    return AVERROR(EPERM);
}
} // namespace

CMediaFile::~CMediaFile()
{
    Close();
    closeOutput();
    freeContext();
    av_packet_free(&packet);
}

int CMediaFile::writeToFile(void *opaque, uint8_t *data, int size)
{
    const int out = static_cast<CMediaFile *>(opaque)->fd;
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(out, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        if (n == 0)
            return AVERROR(EIO);
        done += int(n);
    }
    return done;
}

int64_t CMediaFile::seekInFile(void *opaque, int64_t offset, int whence)
{
    const int out = static_cast<CMediaFile *>(opaque)->fd;
    if (whence & AVSEEK_SIZE) {
        struct stat info;
        return ::fstat(out, &info) == 0 ? int64_t(info.st_size) : int64_t(AVERROR(errno));
    }
    const off_t at = ::lseek(out, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? int64_t(AVERROR(errno)) : int64_t(at);
}

bool CMediaFile::attachOutput()
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(OutputBufferSize));
    if (!buffer)
        return false;
    io = avio_alloc_context(buffer, OutputBufferSize, 1, this, nullptr, &CMediaFile::writeToFile,
                            &CMediaFile::seekInFile);
    if (!io) {
        av_free(buffer);
        return false;
    }
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

int CMediaFile::closeOutput()
{
    int error = 0;
    if (io) {
        avio_flush(io);
        error = io->error < 0 ? io->error : 0;
        // The context may have replaced the buffer it was given.
        av_freep(&io->buffer);
        avio_context_free(&io);
        if (context)
            context->pb = nullptr;
    }
    if (fd >= 0) {
        // A disk that takes the bytes late (a network share) says so here.
        if (::close(fd) != 0 && error == 0)
            error = AVERROR(errno);
        fd = -1;
    }
    return error;
}

void CMediaFile::removeClaimed(const HeldFolder &folder, const QString &leaf)
{
    folder.removeFileIf(leaf, claimedDevice, claimedInode);
}

QString CMediaFile::extensionOf(int mode)
{
    switch (mode) {
    case ModeAvi:
        return QStringLiteral(".avi");
    case ModeMkv:
        return QStringLiteral(".mkv");
    default:
        return QStringLiteral(".mp4");
    }
}

bool CMediaFile::fail(const QString &text, int error)
{
    lastError = error ? QStringLiteral("%1 (%2)").arg(text, avErrorText(error)) : text;
    return false;
}

void CMediaFile::noteWriteFailure(const char *where)
{
    // A packet the muxer refused (a time stamp out of order) leaves the file
    // whole; a write the disk refused does not, and every later one would
    // fail the same way.
    if (!failure.isEmpty() || !io || io->error >= 0)
        return;
    failure = QStringLiteral("not written: %1").arg(avErrorText(io->error));
    appLog(2, QStringLiteral("%1 %2 ; %3, nothing more is written to it")
                  .arg(QString::fromLatin1(where), shown(name), failure));
}

bool CMediaFile::Create(const QString &fileBase, int mode, const MediaFileParams &params)
{
    // Reached as any folder of ours: a link another user could have put on
    // the way is not followed.
    const HeldFolder folder =
        fileBase.isEmpty() ? HeldFolder() : HeldFolder::reach(QFileInfo(fileBase).absolutePath());
    return Create(folder, fileBase, mode, params);
}

bool CMediaFile::Create(const HeldFolder &folder, const QString &fileBase, int mode,
                        const MediaFileParams &params)
{
    Close();
    closeOutput();
    freeContext();
    lastError.clear();
    failure.clear();
    fileParams = params;
    byteCount = 0;
    videoFrames = 0;
    audioSamples = 0;
    videoIndex = -1;
    audioIndex = -1;
    audioReady = false;
    frameRate = params.nominalFrameRate();
    // HEVC has no place in an AVI file.
    if (params.videoCodecId == AV_CODEC_ID_HEVC && mode == ModeAvi)
        mode = ModeMp4;
    containerMode = (mode == ModeAvi || mode == ModeMkv) ? mode : ModeMp4;
    name = fileBase.isEmpty() ? QString() : fileBase + extensionOf(containerMode);
    appLog(7, QStringLiteral("%1 %2").arg(QStringLiteral("CMediaFile::Create"), shown(name)));
    if (name.isEmpty())
        return fail(QStringLiteral("no file name"));

    // Claim the name first: an existing file (a recording of the same minute)
    // is never replaced, and a name taken meanwhile fails here. The claim
    // sets the mode: the user's alone in the program's own folder, as the
    // umask allows in one the operator chose; the folder held tells which,
    // not the path it was reached by. It is made in the folder held open,
    // and its descriptor is the only way in: the name, or a folder on its
    // way, may lead elsewhere a moment later.
    const QString leaf = name.section(QLatin1Char('/'), -1);
    {
        if (!folder.isValid()) {
            return fail(QStringLiteral("cannot create %1: %2")
                            .arg(shown(name), QString::fromLocal8Bit(std::strerror(folder.errorCode()))));
        }
        fd = folder.createFile(leaf, OwnMediaFolder::holds(folder) ? 0600 : 0666);
        if (fd < 0)
            return fail(QStringLiteral("cannot create %1: %2")
                            .arg(shown(name), QString::fromLocal8Bit(std::strerror(errno))));
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            const int why = errno;
            closeOutput();
            folder.removeFile(leaf);
            return fail(QStringLiteral("cannot keep %1 open").arg(shown(name)), AVERROR(why));
        }
        claimedDevice = quint64(info.st_dev);
        claimedInode = quint64(info.st_ino);
        claimedFolder = std::make_unique<HeldFolder>(folder.duplicate());
        claimedName = leaf;
    }
    const auto abandon = [this, &folder, &leaf](const QString &text, int error) {
        closeOutput();
        freeContext();
        removeClaimed(folder, leaf);
        claimedFolder.reset();
        return fail(text, error);
    };

    const QByteArray nativeName = QFile::encodeName(name);
    int ret = avformat_alloc_output_context2(&context, nullptr, nullptr, nativeName.constData());
    if (ret < 0 || !context)
        ret = avformat_alloc_output_context2(&context, nullptr, "mpeg", nativeName.constData());
    if (ret < 0 || !context)
        return abandon(QStringLiteral("no output format"), ret);

    // MP4 has no place for A-law or µ-law; the QuickTime form of the same
    // file structure has, so such a camera keeps its sound.
    const AVCodecID wantedAudio = audioCodecOf(params.audioFormatTag);
    if (containerMode == ModeMp4 && wantedAudio != AV_CODEC_ID_NONE &&
        avformat_query_codec(context->oformat, wantedAudio, FF_COMPLIANCE_NORMAL) != 1) {
        const AVOutputFormat *mov = av_guess_format("mov", nullptr, nullptr);
        if (mov && avformat_query_codec(mov, wantedAudio, FF_COMPLIANCE_NORMAL) == 1) {
            freeContext();
            ret = avformat_alloc_output_context2(&context, mov, nullptr, nativeName.constData());
            if (ret < 0 || !context)
                return abandon(QStringLiteral("no output format"), ret);
        }
    }
    const AVOutputFormat *format = context->oformat;
    if (params.videoCodecId != 0 && format->video_codec != AV_CODEC_ID_NONE) {
        if (!AddVideoStream(context))
            return abandon(lastError, 0);
    }
    if (params.audioFormatTag != MediaFileParams::NoAudio && format->audio_codec != AV_CODEC_ID_NONE) {
        const AVCodecID audioCodec = audioCodecOf(params.audioFormatTag);
        if (audioCodec != AV_CODEC_ID_NONE) {
            if (avformat_query_codec(format, audioCodec, FF_COMPLIANCE_NORMAL) != 1) {
                // The video is worth more than a file that cannot be made.
                appLog(3, QStringLiteral("CMediaFile::Create %1 ; %2 audio is not stored in this container, "
                                         "video only")
                              .arg(shown(name), QString::fromLatin1(avcodec_get_name(audioCodec))));
            } else if (!AddAudioStream(context, audioCodec)) {
                return abandon(lastError, 0);
            }
        }
    }
    if (context->nb_streams == 0)
        return abandon(QStringLiteral("no stream to record"), 0);

    // The dump names the file only for the log, where FFmpeg's lines go.
    av_dump_format(context, 0, shown(name).toUtf8().constData(), 1);

    if (!(format->flags & AVFMT_NOFILE) && !attachOutput())
        return abandon(QStringLiteral("out of memory"), 0);
    // Whatever the format, a file it asks for by name (all of them, for one
    // that writes through no I/O context) is refused.
    context->io_open = &refuseOpenByName;

    AVDictionary *options = nullptr;
    // Every packet reaches the file when written, so a crash loses at most what
    // the muxer still holds.
    av_dict_set(&options, "flush_packets", "1", 0);
    if (containerMode == ModeMp4) {
        // Fragments at every video key frame: a file cut short stays readable
        // up to its last fragment. The moov goes out with the first fragment,
        // so parameter sets carried only in the key frames are declared, and
        // the audio's start one frame before zero is kept as an edit.
        const QByteArray flags = "frag_keyframe+empty_moov+default_base_moof+delay_moov";
        av_dict_set(&options, "movflags", flags.constData(), 0);
    }
    ret = avformat_write_header(context, &options);
    av_dict_free(&options);
    // The header goes to the disk now: one that has no room for it (full)
    // refuses the file here, which then leaves nothing behind.
    if (ret >= 0 && io) {
        avio_flush(io);
        if (io->error < 0)
            ret = io->error;
    }
    if (ret < 0)
        return abandon(QStringLiteral("cannot write the header of %1").arg(shown(name)), ret);

    // A file without video counts its packets on its first stream.
    if (videoIndex < 0 && audioIndex < 0)
        videoIndex = static_cast<int>(context->nb_streams) - 1;
    if (!packet)
        packet = av_packet_alloc();
    if (!packet) {
        av_write_trailer(context);
        return abandon(QStringLiteral("out of memory"), 0);
    }
    open = true;
    return true;
}

bool CMediaFile::AddVideoStream(AVFormatContext *out)
{
    AVStream *stream = avformat_new_stream(out, nullptr);
    if (!stream)
        return fail(QStringLiteral("cannot add the video stream"));
    stream->id = static_cast<int>(out->nb_streams) - 1;
    AVCodecParameters *par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = static_cast<AVCodecID>(fileParams.videoCodecId);
    par->width = fileParams.width;
    par->height = fileParams.height;
    par->format = AV_PIX_FMT_YUV420P;
    if (!setExtradata(par, fileParams.videoExtradata))
        return fail(QStringLiteral("out of memory"));
    stream->time_base = AVRational{1, frameRate};
    stream->avg_frame_rate = AVRational{frameRate, 1};
    videoIndex = stream->index;
    return true;
}

bool CMediaFile::AddAudioStream(AVFormatContext *out, int codecId)
{
    AVStream *stream = avformat_new_stream(out, nullptr);
    if (!stream)
        return fail(QStringLiteral("cannot add the audio stream"));
    stream->id = static_cast<int>(out->nb_streams) - 1;
    AVCodecParameters *par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = static_cast<AVCodecID>(codecId);
    const int channels = fileParams.channels > 0 ? fileParams.channels : 1;
    av_channel_layout_default(&par->ch_layout, channels);
    par->sample_rate = fileParams.sampleRate > 0 ? fileParams.sampleRate : 8000;
    if (codecId == AV_CODEC_ID_AAC) {
        par->format = AV_SAMPLE_FMT_FLTP;
        par->frame_size = fileParams.audioFrameSize > 0 ? fileParams.audioFrameSize : 1024;
    } else {
        par->format = AV_SAMPLE_FMT_S16;
        par->bits_per_coded_sample = 8;
        par->frame_size = 0;
    }
    QByteArray config = fileParams.audioExtradata;
    if (codecId == AV_CODEC_ID_AAC && config.isEmpty())
        config = aacLcConfig(par->sample_rate, channels);
    if (!setExtradata(par, config))
        return fail(QStringLiteral("out of memory"));
    stream->time_base = AVRational{1, par->sample_rate};
    audioIndex = stream->index;
    audioReady = true;
    // The first packet is stamped one frame before zero.
    audioSamples = -par->frame_size;
    return true;
}

bool CMediaFile::WriteData(const void *data, int size, bool keyFrame)
{
    if (!open || videoIndex < 0 || !data || size <= 0 || !failure.isEmpty())
        return false;
    AVStream *stream = context->streams[videoIndex];
    av_packet_unref(packet);
    packet->stream_index = videoIndex;
    packet->data = static_cast<uint8_t *>(const_cast<void *>(data));
    packet->size = size;
    packet->flags = keyFrame ? AV_PKT_FLAG_KEY : 0;
    packet->pts = av_rescale_q_rnd(videoFrames, AVRational{1, frameRate}, stream->time_base,
                                   AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    packet->dts = packet->pts;
    packet->duration = 0;
    packet->pos = -1;
    ++videoFrames;
    // The muxer copies a packet it does not own before keeping it.
    const int ret = av_interleaved_write_frame(context, packet);
    if (ret < 0) {
        noteWriteFailure("CMediaFile::WriteData");
        return false;
    }
    byteCount += size;
    return true;
}

bool CMediaFile::WritePacket(const void *data, int size)
{
    if (!open || !audioReady || audioIndex < 0 || !data || size <= 0 || !failure.isEmpty())
        return false;
    AVStream *stream = context->streams[audioIndex];
    const AVCodecParameters *par = stream->codecpar;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    int length = size;
    if (par->codec_id == AV_CODEC_ID_AAC) {
        const int header = adtsHeaderLength(bytes, size);
        bytes += header;
        length -= header;
        if (length <= 0)
            return false;
    }
    av_packet_unref(packet);
    packet->stream_index = audioIndex;
    packet->data = const_cast<uint8_t *>(bytes);
    packet->size = length;
    packet->flags = AV_PKT_FLAG_KEY;
    packet->pts = av_rescale_q_rnd(audioSamples, AVRational{1, par->sample_rate}, stream->time_base,
                                   AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    packet->dts = packet->pts;
    packet->duration = 0;
    packet->pos = -1;
    const int ret = av_interleaved_write_frame(context, packet);
    if (ret < 0)
        noteWriteFailure("CMediaFile::WritePacket");
    if (videoIndex < 0)
        ++videoFrames;
    // A-law and µ-law carry one byte per sample and channel.
    const int channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : 1;
    audioSamples += par->frame_size > 0 ? par->frame_size : size / channels;
    byteCount += size;
    return ret >= 0;
}

void CMediaFile::Close()
{
    if (!open)
        return;
    open = false;
    videoIndex = -1;
    audioReady = false;
    audioIndex = -1;
    videoFrames = 0;
    audioSamples = 0;
    const int ret = av_write_trailer(context);
    if (ret < 0) {
        appLog(2, QStringLiteral("CMediaFile::Close %1 ; trailer not written: %2")
                      .arg(shown(name), avErrorText(ret)));
        if (failure.isEmpty())
            failure = QStringLiteral("trailer not written: %1").arg(avErrorText(ret));
    }
    const int closed = closeOutput();
    if (closed < 0) {
        appLog(2, QStringLiteral("CMediaFile::Close %1 ; the end of the file was not written: %2")
                      .arg(shown(name), avErrorText(closed)));
        if (failure.isEmpty())
            failure = QStringLiteral("the end of the file was not written: %1").arg(avErrorText(closed));
    }
    // A full disk may take the file's name but none of its bytes (an MP4
    // header waits for the first fragment): such a file holds nothing.
    if (!failure.isEmpty() && claimedFolder &&
        claimedFolder->removeFileIf(claimedName, claimedDevice, claimedInode, true))
        appLog(2, QStringLiteral("CMediaFile::Close %1 ; nothing of it reached the disk, removed")
                      .arg(shown(name)));
    claimedFolder.reset();
    freeContext();
}

void CMediaFile::freeContext()
{
    if (context) {
        avformat_free_context(context);
        context = nullptr;
    }
}
