#pragma once

#include <NdiLinePacer.h>
#include <NdiSegmentWriter.h>

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>

// The frame writer of one NDI receiver, living on the receiver's video thread:
// copies every frame the capture thread hands over into the device's
// shared-memory segment "Vantiro_<uid>_<did>" (through the link's
// NdiSegmentWriter, row by row at the frame's stride) and then lets the capture
// thread hand the frame back to the runtime. Anything the segment's key file
// names that is not this user's alone is passed by (a segment of our own is
// made and named there instead) and named in a level-2 line; a private folder
// or lock that is not this user's alone is refused with a level-2 line, and
// the hand-over says so. When the system gives no segment (its segment table
// or shared memory is full), one level-2 line per writer says why, the
// hand-over says so and every further frame tries again.
// Between frames the loop sleeps on a condition, so an idle writer does not
// wake.
//
// Locking: frameMutex guards the handed-over frame (pointer, stride, ready
// flag) and isRun; the copy runs while it is held, so the capture thread cannot
// take a frame back in the middle of a copy.
class NDIVideoObj : public QObject
{
    Q_OBJECT

public:
    enum class HandOver
    {
        Copied,          // the frame is in the segment
        NotWritten,      // the writer took it but the segment was not available
        NoSystemSegment, // not written: the system gave no segment (table or memory full)
        Refused,         // the segment or its lock is another user's or open to others
        TimedOut,        // not taken within the wait; taken back untouched
        Stopped          // the writer has stopped; taken back untouched
    };

    explicit NDIVideoObj(int did, QObject *parent = nullptr);
    // Detaches the segment (it goes away with its last process).
    ~NDIVideoObj() override;

    // Size and rate of the receiver's first frame; the segment is made for it.
    // Set by the capture thread before its first hand-over.
    void setFormat(int width, int height, int fps);
    // width × height × 4 of the first frame (0 before it).
    qint64 byteSize() const { return frameBytes.load(); }

    // Capture thread: hands over a checked frame of the format's size and
    // waits until it has been copied, at most waitMs.
    HandOver handOver(const uchar *pixels, qint64 stride, int waitMs);

    // Ends the writer loop; wakes a capture thread waiting in handOver. Any thread.
    void stop();
    bool isRunFinish() const { return runFinished.load(); }
    // Waits up to tries × ms for the loop to end; true once it has (at once
    // when it has). Each slice waits on a condition, not a sleep.
    bool waitRunFinish(int tries, int ms);

    // For checks: the counter the next written frame carries, the segment key.
    int counter() const;
    QString key() const { return segment.key(); }

public slots:
    // The writer loop; runs until stop().
    void writeVideoFrame();

private:
    void writeFrameLocked();

    const int did;
    int width = 0;
    int height = 0;
    int fps = 0;
    std::atomic<qint64> frameBytes{0};

    NdiSegmentWriter segment;
    mutable QMutex frameMutex;
    QWaitCondition frameReadyCondition;
    QWaitCondition frameDoneCondition;
    bool isRun = true;
    std::atomic<bool> runFinished{false};
    const uchar *framePointer = nullptr;
    qint64 frameStride = 0;
    bool frameReady = false;
    bool lastWritten = false;
    bool lastRefused = false;
    bool lastSystemRefused = false;
    // The system's refusal has been logged (once per writer).
    bool systemRefusalSaid = false;

    // At most one failure line a second.
    NdiLinePacer failureLines{1000};
};
