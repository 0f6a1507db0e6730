/*
 * Turns the demuxer's codec parameters into a self-contained recording description. fromStreams()
 * fills the video and audio parts independently, so a missing or mismatched stream leaves that
 * part at its defaults.
 */
#include "MediaFileParams.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {
QByteArray extradataOf(const AVCodecParameters *par)
{
    if (!par || !par->extradata || par->extradata_size <= 0)
        return QByteArray();
    // This constructor copies the bytes, so the result stays valid after FFmpeg frees the
    // parameters.
    return QByteArray(reinterpret_cast<const char *>(par->extradata), par->extradata_size);
}

quint16 formatTagOf(AVCodecID codecId)
{
    switch (codecId) {
    case AV_CODEC_ID_AAC:
        return MediaFileParams::Aac;
    case AV_CODEC_ID_PCM_ALAW:
        return MediaFileParams::ALaw;
    case AV_CODEC_ID_PCM_MULAW:
        return MediaFileParams::MuLaw;
    default:
        return MediaFileParams::NoAudio;
    }
}
} // namespace

MediaFileParams MediaFileParams::fromStreams(int frameRate, const AVCodecParameters *video,
                                             const AVCodecParameters *audio)
{
    MediaFileParams params;
    // A negative rate becomes 0, which nominalFrameRate() reads as 25.
    params.frameRate = static_cast<quint16>(frameRate > 0 ? frameRate : 0);
    if (video && video->codec_type == AVMEDIA_TYPE_VIDEO) {
        params.videoCodecId = video->codec_id;
        params.width = video->width;
        params.height = video->height;
        params.videoExtradata = extradataOf(video);
    }
    if (audio && audio->codec_type == AVMEDIA_TYPE_AUDIO) {
        params.audioFormatTag = formatTagOf(audio->codec_id);
        // An unsupported codec leaves the other audio fields at zero too: an Opus stream gives
        // NoAudio with 0 channels and no extradata, while its video is still described.
        if (params.audioFormatTag != NoAudio) {
            params.channels = static_cast<quint16>(qMax(0, audio->ch_layout.nb_channels));
            params.sampleRate = audio->sample_rate;
            params.bitsPerSample = static_cast<quint16>(qMax(0, audio->bits_per_coded_sample));
            params.audioExtradata = extradataOf(audio);
            params.audioFrameSize = qMax(0, audio->frame_size);
        }
    }
    return params;
}
