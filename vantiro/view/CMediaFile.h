#pragma once

#include "MediaFileParams.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

// One container file over libavformat: opens it, declares the video and audio
// streams from the camera's own parameters (nothing is encoded), stamps each
// packet (video at its frame index at the nominal rate, audio by its sample
// count) and writes the trailer at the end. MP4 files are fragmented at every
// video key frame, so a file cut short by a crash reads up to its last fragment.
// Every byte goes through the descriptor that created the file, never through
// its name again: whoever may change the folder cannot steer the recording
// into another file by putting a link there. Not thread-safe: one thread at a
// time.
class CMediaFile
{
public:
    // Container modes: 0 AVI (".avi"), 2 Matroska (".mkv"), anything else MP4.
    enum RecordingMode
    {
        ModeAvi = 0,
        ModeMp4 = 1,
        ModeMkv = 2
    };

    CMediaFile() = default;
    ~CMediaFile();
    CMediaFile(const CMediaFile &) = delete;
    CMediaFile &operator=(const CMediaFile &) = delete;

    // Creates fileBase + the mode's extension (an existing file is never
    // replaced) and writes the header. False on failure; errorText() says why.
    bool Create(const QString &fileBase, int mode, const MediaFileParams &params);
    // Writes one video packet.
    bool WriteData(const void *data, int size, bool keyFrame);
    // Writes one audio packet.
    bool WritePacket(const void *data, int size);
    // Writes the trailer and closes the file; nothing when it is not open.
    void Close();

    bool isOpen() const { return open; }
    QString fileName() const { return name; }
    QString errorText() const { return lastError; }
    bool hasVideo() const { return videoIndex >= 0; }
    bool hasAudio() const { return audioReady; }
    qint64 bytesWritten() const { return byteCount; }
    qint64 videoFramesWritten() const { return videoFrames; }

    static QString extensionOf(int mode);

private:
    bool AddVideoStream(AVFormatContext *out);
    bool AddAudioStream(AVFormatContext *out, int codecId);
    // Hands the muxer an I/O context over the claimed descriptor.
    bool attachOutput();
    // Frees the I/O context and closes the descriptor; false when the last
    // bytes could not be written.
    bool closeOutput();
    // Removes the claimed file, only while the name still leads to it.
    void removeClaimed();
    void freeContext();
    bool fail(const QString &text, int error = 0);

    static int writeToFile(void *opaque, uint8_t *data, int size);
    static int64_t seekInFile(void *opaque, int64_t offset, int whence);

    QString name;
    AVFormatContext *context = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    bool audioReady = false;
    bool open = false;
    int frameRate = 25;
    int containerMode = ModeMp4;
    MediaFileParams fileParams;
    int64_t videoFrames = 0;
    int64_t audioSamples = 0;
    qint64 byteCount = 0;
    AVPacket *packet = nullptr;
    QString lastError;
    // The file as created, and what identifies it on its disk.
    int fd = -1;
    AVIOContext *io = nullptr;
    quint64 claimedDevice = 0;
    quint64 claimedInode = 0;
};
