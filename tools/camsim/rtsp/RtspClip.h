#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

typedef struct _GstBuffer GstBuffer;
typedef struct _GstCaps GstCaps;

// One fixture file held in memory as parsed, compressed access units: the
// video as Annex-B byte-stream access units (parameter sets in front of every
// key frame) and the audio as raw AAC frames. Loaded once per process and
// shared by every stream served from it; nothing is ever decoded or encoded.
class RtspClip
{
public:
    struct VideoFrame
    {
        GstBuffer *buffer = nullptr; // owned reference; never written to
        bool key = false;
    };

    ~RtspClip();
    RtspClip(const RtspClip &) = delete;
    RtspClip &operator=(const RtspClip &) = delete;

    // The clip of a file, loaded on first use (thread-safe); null with a reason.
    static std::shared_ptr<const RtspClip> load(const QString &path, QString *error);

    QString path;
    QString codec; // "h264" or "hevc"
    int width = 0;
    int height = 0;
    int frameRate = 0;
    QVector<VideoFrame> video;
    GstCaps *videoCaps = nullptr; // byte-stream, access-unit aligned
    // The parameter sets of the first key frame (VPS/SPS/PPS NAL units with
    // start codes), put in front of a stream that begins between key frames.
    QByteArray parameterSets;

    QVector<GstBuffer *> audio;   // 1024-sample AAC frames covering the video's length
    GstCaps *audioCaps = nullptr; // raw AAC with its codec data; null without audio
    int sampleRate = 0;
    int samplesPerFrame = 1024;

private:
    RtspClip() = default;
    bool readFile(QString *error);
};
