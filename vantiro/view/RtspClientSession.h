#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QThread>

#include <memory>

class AudioDeviceManager;
struct AVPacket;

// Plays one camera's RTSP stream on a thread of its own: opens it with FFmpeg
// over TCP, decodes the video into 32-bit RGB images kept in a short list for
// the view, decodes the audio into 16-bit PCM blocks for the camera-audio
// output, copies the compressed packets into recording files when the camera
// is recorded (one WriteFileObj per file, on a work thread of the session's),
// and watches the stream (open failure, size change, silence), which it
// reports once as an RtspErrorCode.
//
// Threads: the object lives on the thread that creates it (the view's), which
// runs the timers, the no-packet watch, the image notifications and every call
// the view makes; run(), init(), the decoding and the audio conversion run on
// the session's thread. A blocking open or read ends at once when the session
// is stopped or closing (FFmpeg interrupt callback); the destructor waits for
// the thread. Locks: the image list has its own mutex, the FFmpeg objects are
// created and freed under the resource mutex, the recording handler is used
// and given back under the handler mutex; no two are held at once. The
// pre-buffer, the countdown and the current writer belong to the session's
// thread.
class RtspClientSession : public QThread
{
    Q_OBJECT

public:
    enum RtspErrorCode
    {
        Pass = 0,
        InitialFail = 1,
        VideoSizeChange = 2,
        ResposeTimeout = 3
    };
    Q_ENUM(RtspErrorCode)

    // objId = did + 100 * n, n taken from a process-wide counter that runs
    // 0..MaxObjCounter and then starts again at 0.
    static constexpr int MaxObjCounter = 1000;
    // Frames per audio packet when the decoder reports none.
    static constexpr int DefaultAudioFrameSize = 1024;

    // Waits and lengths the session uses; tests shorten them. Values apply to
    // sessions constructed after setDefaultTiming().
    struct Timing
    {
        int openWatchMs = 10000;  // no packet before the stream is open
        int streamWatchMs = 5000; // no packet once it is open
        int readErrorWaitMs = 100;
        int frameCountMs = 1000;
        int audioStatsMs = 30000;
        // FFmpeg's own socket time-out ("timeout", microseconds).
        qint64 socketTimeoutUs = 10000000;
        // Recording: video packets per file = segmentSeconds x frame rate (+1);
        // the last preBufferSeconds of a file also begin the next one.
        int segmentSeconds = 300;
        int preBufferSeconds = 5;
        // A file that could not be created, or that the disk refused while
        // it was written, is tried again (as a new file) after this long.
        int createRetryMs = 10000;
        // How long the destructor waits for the writers' work thread.
        int workStopWaitMs = 2000;
    };
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

    // Prepares everything (timers, stream mode, counters) without starting the
    // thread; url is "rtsp://account:password@address/live_st1" as makeUrl
    // builds it. audioSink may be null and is not owned.
    RtspClientSession(int did, const QString &url, int streamMode, AudioDeviceManager *audioSink,
                      QObject *parent = nullptr);
    // Stops the thread cooperatively, waits for it and frees the FFmpeg objects.
    ~RtspClientSession() override;

    // "rtsp://<account>:<password>@<address>/live_st1" with account and password
    // percent-encoded, so no character of them can move the request (and its
    // credentials) to another host; FFmpeg authenticates with the decoded values.
    static QString makeUrl(const QString &account, const QString &password, const QString &address);
    // The URL for log lines: the password replaced by "***".
    static QString redactedUrl(const QString &url);

    // Starts the thread with inherited priority, unless closing or stopped.
    void startThread();
    // Ends the read loop; a blocking open or read returns at once.
    void stop();
    // Prepares deletion: no more reports, timers stopped and disconnected.
    void readyToClose();
    // readyToClose() was called (any thread).
    bool isClosing() const;
    // No more audio blocks go to the sink given at construction (a block being
    // handed over is finished first), so the sink may be deleted while the
    // session still runs. Any thread.
    void detachAudioSink();

    // Stream mode 0 single layout (every frame from the first key frame, audio
    // decoded and played), 1 four (every frame from the first packet, no audio),
    // 2 sixteen (key frames only), 5 recording only (nothing decoded); any other:
    // nothing decoded, audio output unchanged. Any thread.
    void setStreamMode(int mode);
    // Decode mode 0 none, 1 every frame, 2 key frames only; audio decoding and
    // output both to audio.
    void setDecodeMode(int decodeMode, bool audio);
    void setAudioEnable(bool on);
    // ActionRecording: 0 stop, 1 start (asks for the frame rate when none is
    // known), 2 restart (the current file ends, a new one begins). GUI thread.
    void setRecordingAction(int action);
    // A file is open.
    bool isRecording() const;

    // Images wanted at most this size (GUI thread; an empty size: the stream's
    // own). Frames larger than it are scaled down on the session's thread,
    // keeping their aspect ratio; videoWidth()/videoHeight() stay the stream's.
    void setOutputSize(const QSize &size);
    QSize outputSize() const;
    // Off: frames are still decoded as the decode mode says (and counted in the
    // frame rate), but no picture is made or announced; for a view that nobody
    // sees. On by default; any thread.
    void setPicturesWanted(bool on);
    bool picturesWanted() const;

    // Takes the oldest image, or with newest the newest one and clears the rest
    // (how many were cleared goes to *dropped); false when none is waiting.
    bool takeImage(bool newest, QImage &out, int *dropped = nullptr);
    int imageCount() const;
    // Frames decoded in the last full second.
    int frameRate() const;
    // The open audio decoder's values; -1 when there is none. The frame size is
    // 1024 when the decoder reports none.
    int audioSampleRate() const;
    int audioChannels() const;
    int audioFrameSize() const;

    int did() const;
    int objId() const;
    bool isAudioReady() const;
    // The stream's size as opened (0 before).
    int videoWidth() const;
    int videoHeight() const;
    int streamMode() const;
    int decodeMode() const;
    QString url() const;

    // For checks: what the video road did so far (session thread writes, any
    // thread reads), and how many sessions still hold FFmpeg objects.
    struct DecodeCounters
    {
        int packetsRead = 0;       // packets of any stream
        int unitsParsed = 0;       // access units the parser returned
        int unitsSent = 0;         // of them sent to the decoder
        int keyUnitsSent = 0;      // of those, key frames
        int firstSentKey = -1;     // whether the first unit sent was a key frame (-1: none sent)
        int framesDecoded = 0;     // pictures the decoder gave
        int imagesListed = 0;      // images put into the list
        int listClears = 0;        // times the list was cleared for being too long
        int lastClearSize = 0;     // its length then
        int lastClearRate = 0;     // and the frame rate it was judged by
        int audioBlocks = 0;       // PCM blocks produced
        qint64 audioBytes = 0;     // their bytes
        int audioBlocksQueued = 0; // of them taken by the audio sink's queue
    };
    DecodeCounters decodeCounters() const;
    struct RecordingCounters
    {
        int filesBegun = 0;
        int createFailures = 0;
        int writeFailures = 0; // files the disk refused while they were written
        int preBufferFlagSets = 0;
        int preBufferVideo = 0;       // video packets kept now
        int preBufferPackets = 0;     // packets of any stream kept now
        int maxPreBufferVideo = 0;    // the most video packets ever kept
        int countdown = 0;            // video packets left in the current file
        int videoPacketsRecorded = 0; // video packets given to the current file
        QString lastPath;             // of the last file begun (no extension)
    };
    RecordingCounters recordingCounters() const;
    static int liveResourceCount();

signals:
    // A new image is in the list (index: did, uid: objId).
    void getImageNotify(int index, int uid);
    // The audio decoder is open and audio output is on.
    void audioInitReady(int deviceIndex, int uid);
    // The session's first failure; nothing follows it.
    void runFailEvent(int deviceIndex, RtspClientSession::RtspErrorCode errorCode);
    // The recording state may have changed.
    void emitRecordingChange(int did);

    // Used inside the class.
    void emitStopResponseTimer();
    void emitGetImage(int interval);
    void emitRunWriteFile();

public slots:
    // frame rate = frames counted in the last second; the count starts again.
    void frameCntTimeout();

protected:
    void run() override;

private:
    bool init();
    bool handleAudioInit();
    void decodeStream();
    void decodeVideoUnit(const uint8_t *data, int size, bool keyFrame);
    void decodeAudioPacket();
    void emitRunFailEvent(RtspErrorCode code);
    bool startRecording();
    void endRecordingFile();
    // Ends a file the disk refused; a new one is tried after the retry time.
    void endFailedRecordingFile();
    void keepInPreBuffer(const AVPacket *packet);
    void dropPreBuffer();
    void applyRecordingInfo();
    void stopResponseTimer();
    void checkNoPacketWatch();
    void freeResource();
    void writeLog(const QString &text, int level) const;

    struct Private;
    std::unique_ptr<Private> d;
};
