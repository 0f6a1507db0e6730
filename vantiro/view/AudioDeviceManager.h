#pragma once

#include "AudioBufferHandler.h"
#include "AudioDataItem.h"

#include <QAudio>
#include <QAudioFormat>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class AudioPlaybackBuffer;
class QAudioDeviceInfo;
class QAudioOutput;

// Plays the audio of one source at a time (the selected camera or NDI source)
// through the default audio output. Producers (RTSP sessions, the NDI
// receiver) hand decoded 16-bit blocks to appendAudioData; the buffer
// handler's loop feeds them on the feeding thread into a playback buffer that
// the output reads on the manager's thread. The output starts after five
// blocks, restarts after running dry, and follows a change of the default
// output device. The view moves the manager to a thread of its own; the
// output, its buffer and every state change live on that thread.
class AudioDeviceManager : public QObject
{
    Q_OBJECT

public:
    // How long setAudioFormat waits for a rebuild in progress before refusing.
    static constexpr int FormatLockWaitMs = 100;
    // How long the destructor waits for the feeding loop before it logs.
    static constexpr int LoopStopWaitMs = 1000;
    // Sources with more channels or a higher rate are refused.
    static constexpr int MaxChannels = 16;
    static constexpr int MaxSampleRate = 384000;
    // What the output device itself buffers.
    static constexpr int OutputBufferMs = 200;

    explicit AudioDeviceManager(QObject *parent = nullptr);
    ~AudioDeviceManager() override;

    // The mute control (true = play); any thread. Muting discards whatever is
    // queued or arrives and empties the playback buffer; unmuting plays only
    // blocks that arrive afterwards.
    bool isAudioOutputEnable() const { return audioOutputEnable.load(); }
    void setAudioOutputEnable(bool enable);

    // The device whose blocks are accepted (-1: none); any thread. Routing a
    // source with setAudioFormat sets it too.
    void setCurrentDevice(int did);
    int getCurrentDevice() const { return bufferHandler.acceptedDevice(); }

    // Producers, any thread: queues a block of `did` when did is the current
    // device, else frees it. Always takes ownership of the item; true when it
    // was queued.
    bool appendAudioData(int did, AudioDataItem *item);

    // The output's error code when it last went idle; the view reads it and
    // resets it after it has re-routed the source.
    int getLastError() const { return lastError.load(); }
    void resetLastError() { lastError.store(0); }

    // Whether an output device of the default device's realm exists.
    bool findDefaultDevice();

    // Picks the format the output is opened with for the source's format; by
    // default the format itself when the device takes it, else the device's
    // nearest. Tests set one that plays a device taking only some formats.
    using FormatChooser =
        std::function<QAudioFormat(const QAudioDeviceInfo &device, const QAudioFormat &wanted)>;
    void setFormatChooser(const FormatChooser &chooser);

    // For checks (any thread): whether an output exists, its state, the format
    // and device it was opened with, and the playback buffer's counters.
    bool hasOutput() const;
    QString outputDeviceName() const;
    QAudio::State outputState() const;
    QAudioFormat outputFormat() const;
    int outputStarts() const { return startCount.load(); }
    AudioBufferHandler *getBufferHandler() { return &bufferHandler; }
    // The playback buffer's counters (all -1 without a buffer).
    struct BufferCounters
    {
        qint64 held = -1;      // bytes held
        qint64 readPos = -1;   // bytes of them already read by the output
        qint64 totalRead = -1; // bytes the output has read from this buffer
        int trims = -1;        // played data dropped by the trimming rule
        int dropAlls = -1;     // everything dropped, too much unread
        bool converting = false;
    };
    BufferCounters bufferCounters() const;

public slots:
    // Builds the output for a source (manager's thread; the view's
    // emitSetAudioFormat is connected to it). Refuses zero or negative values,
    // and values beyond the limits above, with a log line.
    bool setAudioFormat(int inDid, int input_sample_rate, int input_channels, int input_frame_size);
    // Re-examines the output devices after a device change. Called from any
    // thread; the work is done on the manager's thread.
    void handleDeviceChange();
    void handleStateChanged(QAudio::State newState);

signals:
    void emitStateChanged(QAudio::State newState);
    void emitStartWriteDataLoop();

private slots:
    // Starts the output on the playback buffer (pull mode).
    void handleCountDownZero();

private:
    void watchThreadEnd();
    // Caller holds formatMutex.
    void dropOutputLocked();
    void deleteOutputLocked();

    std::atomic<bool> audioOutputEnable{false};
    AudioBufferHandler bufferHandler{&audioOutputEnable};
    QThread feedingThread;
    std::atomic<int> lastError{0};
    mutable QMutex formatMutex; // held while the output and its buffer are rebuilt or dropped

    // Manager's thread; guarded by formatMutex.
    QAudioFormat::SampleType outSampleType = QAudioFormat::SignedInt;
    int sampleRate = 0;
    int channels = 0;
    int frameSize = 0;
    QAudioFormat audioFormat;
    QAudioOutput *audioOutput = nullptr;
    std::unique_ptr<AudioPlaybackBuffer> pcmBuffer;

    std::atomic<int> startCount{0};
    mutable QMutex checkMutex; // the copies below, for checks from other threads
    bool outputExists = false;
    QAudio::State lastState = QAudio::StoppedState;
    QAudioFormat openedFormat;
    QString openedDevice;
    FormatChooser formatChooser;      // guarded by formatMutex
    QThread *watchedThread = nullptr; // manager's thread only
    // Manager's thread only: it holds the format lock and is rebuilding or
    // dropping the output. Deleting an output may run this thread's events;
    // a device change delivered then is handled afterwards, and a format
    // change is refused as if the lock were busy.
    std::atomic<bool> rebuilding{false};
};
