#pragma once

#include "NdiFrameItem.h"

#include <NdiLinePacer.h>
#include <NdiSegmentReader.h>

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <memory>

struct NdiFramePool;

// Vantiro's receiver of one NDI source: its thread copies each new frame that
// Lumavex publishes in the segment "Vantiro_<uid>_<did>" into a ring of buffers and
// queues images over them for the view, paced by credits that a receive timer
// (1.2 ticks per frame period) hands out. Created and stopped by NDIHandler;
// the object itself lives in the GUI thread, where its timers fire.
class NDIObj : public QThread
{
    Q_OBJECT

public:
    // Above this many queued images a new frame or a fetch cuts the queue ...
    static constexpr int FrameSizeLimit = 30;
    // ... down to this many (FrameSizeLimit / 4).
    static constexpr int FrameQueueKeep = FrameSizeLimit / 4;
    // Frame buffers at most: more than the queue can hold (FrameSizeLimit + 1),
    // plus images the view still holds and the buffer being filled. A buffer
    // is refilled only once no image refers to it any more, so usually two or
    // three exist.
    static constexpr int RingBufferCount = FrameSizeLimit + 4;
    // Sleeps of the loop: after a frame, after a miss, and the longest wait
    // for a credit.
    static constexpr int AfterFrameMs = 1;
    static constexpr int AfterMissMs = 100;
    static constexpr int NoCreditMs = 30;
    // Accepted frame rates; others are clamped before the interval is set.
    static constexpr int MinFps = 1;
    static constexpr int MaxFps = 240;
    // A segment that is not ours alone is met at every read while it stays
    // (tens a second): its level-2 line is repeated at most this often,
    // whatever the reason says.
    static constexpr int UntrustedLinePeriodMs = 60000;
    // The code of emitRunFailEvent when no notice of Lumavex's (an
    // NDIErrorCode) brought the failure: the link to Lumavex was lost.
    static constexpr int LinkLostCode = 0;

    explicit NDIObj(int did, QObject *parent = nullptr);
    ~NDIObj() override;

    // The receive timer's interval for a frame rate (clamped to 1..240):
    // 10000 / (fps × 12) ms, 27 at 30 fps.
    static int receiveIntervalMs(int fps);

    // Sets the receive timer for a new frame rate and starts it (GUI thread).
    void setReceiveFrameTimer(int newFps);
    int receiveInterval() const { return receiveFrameTimer.interval(); }
    bool receiveTimerActive() const { return receiveFrameTimer.isActive(); }

    // The oldest queued image (GUI thread); false while closing or when
    // nothing is queued.
    bool getFrameData(NdiFrameItem &out);
    // Images delivered by getFrameData in the last whole second.
    int frameRate() const { return frameRateValue.load(); }
    int queueSize();
    // Frames copied out of the segment so far.
    int framesCopied() const { return frameCount.load(); }
    // Frame buffers allocated so far.
    int bufferCount() const;

    // One read of the segment (the thread's work for one credit; tests call
    // it directly on a receiver whose thread is not running). True when a new
    // frame was queued.
    bool getSharedMemoryData();

    // Adds one credit and announces a fetchable image (the receive timer's tick).
    void addCredit();

    // How often the untrusted-segment line may repeat (UntrustedLinePeriodMs;
    // tests shorten it). Before the thread starts.
    void setUntrustedLinePeriod(int ms) { untrustedLines.setPeriod(ms); }

    // First half of a stop (GUI thread): the loop ends at its next turn, the
    // timers stop.
    void readyToClose();

    // Read by the view and the handler; written by one thread, read by another.
    const int deviceDid;
    const int objNum;
    std::atomic<int> fps{-1};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    std::atomic<int> audioSampleRate{-1};
    std::atomic<int> audioChannels{-1};
    std::atomic<int> audioSamples{-1};   // samples per channel in one block
    std::atomic<int> videoNotifyFlag{0}; // 1 once a video notice arrived
    std::atomic<bool> audioPlay{false};
    std::atomic<bool> closing{false};
    std::atomic<bool> running{true};
    std::atomic<bool> runStarted{false};

signals:
    void getImageNotify(int deviceDid);
    void audioInitReady(int deviceIndex, int uid);
    // The receiver failed; errorCode is Lumavex's NDIErrorCode or LinkLostCode.
    void emitRunFailEvent(int deviceDid, int errorCode);
    void emitReadyToClose(int did);
    void emitRunFinished();

protected:
    void run() override;

private:
    void handleFrameRateTimer();
    // Logs why a read took no frame; false.
    bool logRefusal(const NdiSegmentReader::Result &result);
    // Caller holds queueMutex.
    void cutQueueLocked(const QString &who, const char *idName);
    // Waits up to ms, waking early when the receiver is stopped.
    void pause(int ms);

    static std::atomic<int> nextObjNum;

    QTimer receiveFrameTimer;
    QMetaObject::Connection receiveConnection;
    QTimer frameRateTimer;

    std::atomic<int> tickCredits{0};
    QMutex waitMutex;
    QWaitCondition wakeUp;

    // Receiver thread only (or the test thread while the thread is not running).
    std::unique_ptr<NdiSegmentReader> segment;
    // Shared with the images over its buffers, so an image the view keeps
    // stays valid after the receiver is gone.
    std::shared_ptr<NdiFramePool> pool;
    int lastCounter = -1;
    std::atomic<int> frameCount{0};
    // The untrusted-segment line's pace.
    NdiLinePacer untrustedLines{UntrustedLinePeriodMs};
    // The line of a key file that names no segment was written (until the
    // next frame).
    bool malformedSaid = false;

    QMutex queueMutex;
    QList<NdiFrameItem> imageBufferQueue;

    std::atomic<int> frameRateValue{0};
    std::atomic<int> fetchCount{0};
};
