#pragma once

#include "MediaFileParams.h"

#include <HeldFolder.h>

#include <QString>

#include <cstdint>
#include <memory>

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
    // replaced) and writes the header; its folder is reached as
    // HeldFolder::reach reaches a path. False on failure; errorText() says why.
    bool Create(const QString &fileBase, int mode, const MediaFileParams &params);
    // The same in a folder held open: the file is made directly in `folder`
    // under the last part of fileBase, never through a link.
    bool Create(const HeldFolder &folder, const QString &fileBase, int mode, const MediaFileParams &params);
    // Writes one video packet. False when it was not written; once the disk
    // has refused a write (full, gone) nothing more is written to the file
    // and writeFailure() says why.
    bool WriteData(const void *data, int size, bool keyFrame);
    // Writes one audio packet, as WriteData.
    bool WritePacket(const void *data, int size);
    // Writes the trailer and closes the file; nothing when it is not open.
    // When the trailer or the last bytes did not reach the disk, a level-2
    // line and writeFailure() say why; a file the disk refused before any
    // byte of it reached the disk is removed, since it holds nothing.
    void Close();

    bool isOpen() const { return open; }
    QString fileName() const { return name; }
    QString errorText() const { return lastError; }
    // Why the file, once created, is not whole on its disk: the first write
    // the disk refused, the trailer or the close. Empty while all went well;
    // Create clears it.
    QString writeFailure() const { return failure; }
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
    // Frees the I/O context and closes the descriptor; a negative AVERROR
    // when the last bytes could not be written, else 0.
    int closeOutput();
    // Removes the claimed file from its folder, only while the name still
    // leads to it.
    void removeClaimed(const HeldFolder &folder, const QString &leaf);
    void freeContext();
    bool fail(const QString &text, int error = 0);
    // After a failed packet write: when it was the disk's (the output's
    // error is set, and stays set), logs it once and keeps it in failure.
    void noteWriteFailure(const char *where);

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
    QString failure;
    // The file as created, and what identifies it on its disk.
    int fd = -1;
    AVIOContext *io = nullptr;
    quint64 claimedDevice = 0;
    quint64 claimedInode = 0;
    // Its folder, held while the file is open, and its name there.
    std::unique_ptr<HeldFolder> claimedFolder;
    QString claimedName;
};
