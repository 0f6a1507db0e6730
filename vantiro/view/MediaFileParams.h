#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

struct AVCodecParameters;

// The description of one stream to record: what the camera's RTSP stream
// carries, declared unchanged in the recording file. Nothing is re-encoded, so
// the file's parameter sets are the camera's own (extradata), never those of an
// encoder opened for the file.
struct MediaFileParams
{
    // WAVE format tags of the audio stream; any other value adds no audio.
    enum AudioFormatTag : quint16
    {
        NoAudio = 0,
        ALaw = 6,
        MuLaw = 7,
        Aac = 255
    };

    // Nominal video frame rate; 0 means 25.
    quint16 frameRate = 0;
    // FFmpeg codec id of the video (H.264 or HEVC); 0: no video stream.
    qint32 videoCodecId = 0;
    qint32 width = 0;
    qint32 height = 0;
    quint16 audioFormatTag = NoAudio;
    quint16 channels = 0;
    qint32 sampleRate = 0;
    // Informational only: compressed audio has no sample width that matters here.
    quint16 bitsPerSample = 0;

    // The camera stream's parameter sets as its demuxer gives them: H.264/HEVC
    // SPS/PPS (and VPS) in Annex B or avcC/hvcC form, the AAC
    // AudioSpecificConfig. The writer copies them into the file's stream
    // declarations.
    QByteArray videoExtradata;
    QByteArray audioExtradata;
    // Samples per audio packet (0: the codec's usual, 1024 for AAC; A-law and
    // µ-law packets count their own samples).
    int audioFrameSize = 0;

    // Fills the record from the camera stream's demuxed parameters: codec ids,
    // size, extradata; the audio format tag from the audio codec (AAC 255,
    // A-law 6, µ-law 7, anything else no audio). Either pointer may be null.
    static MediaFileParams fromStreams(int frameRate, const AVCodecParameters *video,
                                       const AVCodecParameters *audio);

    // The video rate used for stamping: frameRate, or 25 when it is 0.
    int nominalFrameRate() const { return frameRate != 0 ? frameRate : 25; }
    bool hasRecordableAudio() const
    {
        return audioFormatTag == ALaw || audioFormatTag == MuLaw || audioFormatTag == Aac;
    }
};

Q_DECLARE_METATYPE(MediaFileParams)
