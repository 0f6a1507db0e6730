#pragma once

#include "AudioDataItem.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

class AudioPlaybackBuffer;

// The feeding loop of camera audio playback: moves queued PCM blocks into the
// playback buffer that the audio output reads, on a thread of its own. It
// sleeps on a condition until a block arrives, the mute flag changes or it is
// told to stop; nothing is polled. While muted, or while no buffer is set,
// every arriving block is discarded and never played later. Once a start is
// pending it counts blocks and asks for the output to be started after the
// fifth. Owned by AudioDeviceManager, which moves it to its feeding thread.
class AudioBufferHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultStartCount = 5;

    // `outputEnable` is the manager's mute flag (true = play); it must outlive
    // the handler.
    explicit AudioBufferHandler(const std::atomic<bool> *outputEnable, QObject *parent = nullptr);
    // Frees every queued item. The loop must have ended (stopLoop + thread wait).
    ~AudioBufferHandler() override;

    // Producers, any thread: queues one block when `did` is the device whose
    // blocks are accepted (acceptDevice), and wakes the loop. Takes ownership
    // of the item either way; false when it was dropped.
    bool appendData(int did, AudioDataItem *item);
    // The device whose blocks appendData accepts (-1: none); any thread.
    void acceptDevice(int did);
    int acceptedDevice() const { return acceptedDid.load(); }

    // Under the buffer mutex sets the playing device and the buffer to feed
    // (null: none), then empties the queue, freeing every item. After it
    // returns the loop no longer touches the previous buffer.
    void setDevice(int did, AudioPlaybackBuffer *buffer);
    int playingDevice() const { return playingDid.load(); }

    // The output is to be started once startCount more blocks are buffered.
    void requestStart();
    bool isStartPending() const { return startPending.load(); }

    // Wakes the loop after the mute flag changed, so that a mute empties the
    // buffer at once.
    void wake();
    // Clears the running flag and wakes the loop; callable from any thread.
    void stopLoop();
    bool isRunning() const { return running.load(); }

    // For checks: blocks queued now, blocks discarded (muted, no buffer, or
    // refused by the buffer) and blocks fed so far.
    int queuedCount() const;
    int discardedCount() const { return discardedBlocks.load(); }
    int fedCount() const { return fedBlocks.load(); }

public slots:
    // The feeding loop; returns when stopLoop is called.
    void startWriteDataLoop();

signals:
    // Enough blocks are buffered: start the output.
    void emitCountDownZero();

private:
    void freeQueueLocked();

    const std::atomic<bool> *isAudioOutputEnable = nullptr;
    std::atomic<bool> startPending{true};
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<int> acceptedDid{-1};
    std::atomic<int> playingDid{-1};
    std::atomic<int> discardedBlocks{0};
    std::atomic<int> fedBlocks{0};

    QList<AudioDataItem *> queue; // guarded by queueMutex
    mutable QMutex queueMutex;
    QWaitCondition queueCondition; // with queueMutex: a block, a wake or a stop
    bool wakePending = false;      // guarded by queueMutex

    AudioPlaybackBuffer *buffer = nullptr; // guarded by bufferMutex
    int startCount = DefaultStartCount;    // guarded by bufferMutex
    int countDown = DefaultStartCount;     // guarded by bufferMutex
    QMutex bufferMutex;                    // buffer, countdown; taken before queueMutex
};
