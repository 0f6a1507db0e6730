#pragma once

#include "NDIAudioBlock.h"
#include "NdiRuntime.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

// The audio part of one NDI receiver, living on the receiver's audio thread:
// captures the source's audio from the shared runtime receiver and, while its
// audio is forwarded, converts each frame to interleaved 16-bit samples and
// queues the block for the socket server. The queue is bounded: above
// MaxQueuedBlocks it is cut back to the KeptBlocks newest.
//
// Locking: queueMutex guards the queue and the format of the last queued block;
// finishMutex guards the end-of-loop wake-up. The flags are atomics.
class NDIAudioReceiver : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxQueuedBlocks = 200;
    static constexpr int KeptBlocks = 10;
    // Notices begin once the queue holds more than this.
    static constexpr int NoticeThreshold = 10;
    // The info goes out with the first queued block and every InfoPeriod + 1 after it.
    static constexpr int InfoPeriod = 1000;
    // Refused audio frames: more channels or bytes than this.
    static constexpr int MaxChannels = 64;
    static constexpr qint64 MaxBlockBytes = 64 * 1024 * 1024;

    NDIAudioReceiver(const NdiRuntime *runtime, NDIlib_recv_instance_t instance, int did, int ndiIndex,
                     int objNum, bool isAudioPlay, int captureTimeoutMs, QObject *parent = nullptr);
    // Frees every block still queued.
    ~NDIAudioReceiver() override;

    void setAudioPlay(bool on) { audioPlay.store(on); }
    bool isAudioPlay() const { return audioPlay.load(); }
    // Asks the loop to end at its next check (after the capture in progress).
    void stop();
    bool isRunning() const { return isRun.load(); }
    bool isRunFinish() const { return runFinished.load(); }
    // Waits up to ms on a condition for the loop to end; true once it has.
    bool waitRunFinish(int ms);

    // Moves the oldest queued block into out; false when the queue is empty.
    bool takeAudioData(NDIAudioBlock &out);
    // Format of the last queued block (0 before the first).
    void lastFormat(int *sampleCount, int *channelCount, int *sampleRate) const;

    // For checks: blocks queued now, blocks converted since the start.
    int queuedCount() const;
    int convertedBlocks() const { return converted.load(); }

public slots:
    // The audio loop; runs until stop() (or a failure in it).
    void doRunGetAuido();

signals:
    void emitGetObjAudioInfo(int did);
    void audioDataOut(int deviceDid, int objNum);
    void emitRunFailEvent(int deviceDid, int errorCode);
    void emitRunFinished();
    // The runtime reported a status or source change (on the audio thread).
    void connectionStatusChanged();

private:
    // Converts and queues one captured frame; false (with its reason) when
    // the frame cannot be taken.
    bool queueFrame(const NDIlib_audio_frame_v2_t &frame, QString *reason);

    const NdiRuntime *runtime;
    const NDIlib_recv_instance_t instance;
    const int did;
    const int ndiIndex;
    const int objNum;
    const int captureTimeoutMs;

    std::atomic<bool> runFinished{true};
    std::atomic<bool> isRun{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> audioPlay{false};
    bool noticesStarted = false;
    int infoCounter = 0;
    std::atomic<int> converted{0};

    mutable QMutex queueMutex;
    QList<NDIAudioBlock> queue;
    int sampleRate = 0;
    int channelCount = 0;
    int sampleCount = 0;
    int blockSize = 0;

    QMutex finishMutex;
    QWaitCondition finishCondition;
};
