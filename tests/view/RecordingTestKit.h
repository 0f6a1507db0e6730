#pragma once

// Shared by the recording tests: real compressed streams made by the ffmpeg
// command-line tool (lavfi test picture and tone, libx264/libx265 with a one
// second GOP, AAC), demuxed into the packets an RTSP session would hand the
// writer, and recording files read back with libavformat.
#include "MediaFileParams.h"
#include "RecordedPacket.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace RecordingTestKit {

// Runs the ffmpeg tool; false (with its output in *error) when it fails.
bool runFfmpeg(const QStringList &arguments, QString *error = nullptr);

// Makes a fixture: `seconds` of `codec` video ("h264" or "hevc", no B-frames,
// one key frame a second at `rate`) in MPEG-TS, so its packets and parameter
// sets are Annex B as an RTSP stream's are; withAdtsAac adds AAC audio in
// ADTS frames (no extradata). Returns the path or an empty string.
QString makeVideoFixture(const QString &folder, const QString &codec, int rate, int seconds,
                         bool withAdtsAac = false, int width = 320, int height = 240);
// Audio alone: "aac" in Matroska (raw frames with their AudioSpecificConfig as
// extradata, as an RTSP session's AAC stream delivers them), "alaw" or
// "mulaw" at 8000 Hz in WAV.
QString makeAudioFixture(const QString &folder, const QString &codec, int seconds, int sampleRate = 48000,
                         int channels = 1);

// The packets of a fixture in file order and the stream description a session
// would fill. With audioPath, the audio comes from that file instead (merged in
// time order).
struct Demuxed
{
    MediaFileParams params;
    QList<RecordedPacket> packets;
    int videoPackets = 0;
    int audioPackets = 0;
    int videoKeyFrames = 0;
    QString error;
};
Demuxed demux(const QString &videoPath, int frameRate, const QString &audioPath = QString());

// What a written file holds, read back with libavformat.
struct StreamFacts
{
    int codecId = 0;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    QByteArray extradata;
    int packets = 0;
    int keyFrames = 0;
    // Time stamps in seconds.
    double firstPts = 0;
    double lastPts = 0;
    QList<double> pts;
    QList<bool> keys;
};
struct FileFacts
{
    bool opened = false;
    QString error;
    QString formatName;
    int videoIndex = -1;
    int audioIndex = -1;
    QList<StreamFacts> streams;
    // Top-level MP4 box types in order ("ftyp", "moov", "moof", "mdat", ...).
    QStringList boxes;
    // Whether seeking to the middle lands on a key frame whose picture decodes.
    StreamFacts video() const { return videoIndex >= 0 ? streams.at(videoIndex) : StreamFacts(); }
    StreamFacts audio() const { return audioIndex >= 0 ? streams.at(audioIndex) : StreamFacts(); }
};
FileFacts readFile(const QString &path);
// Decodes every video frame; the count, or -1 when the file does not open or a
// decoder error occurs.
int decodeVideoFrames(const QString &path);
// ffprobe's count of decodable frames of the first video and the first audio
// stream in one run (-1 for a stream it did not report, both -1 on failure).
struct ProbedFrames
{
    int video = -1;
    int audio = -1;
};
ProbedFrames ffprobeStreamFrames(const QString &path);
// ffprobe's count of decodable frames of one stream ("v:0", "a:0"), -1 on failure.
int ffprobeFrames(const QString &path, const QString &stream, QString *output = nullptr);
inline int ffprobeVideoFrames(const QString &path, QString *output = nullptr)
{
    return ffprobeFrames(path, QStringLiteral("v:0"), output);
}

} // namespace RecordingTestKit
