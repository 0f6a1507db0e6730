/*
 * Moves video frames, one at a time and without a queue, from a capture thread into shared memory.
 * handOver posts a pointer and sleeps; writeVideoFrame wakes, has writeFrameLocked copy the
 * pixels, clears the pointer and wakes handOver, which turns the last* flags into its answer. The
 * cleared pointer is the sign that the writer is done with the frame. setFormat has to come before
 * the first hand-over, since a frame without a size is taken but not written.
 */
#include "NDIVideoObj.h"

#include "Util.h"

#include <QDeadlineTimer>

NDIVideoObj::NDIVideoObj(int did, QObject *parent) : QObject(parent), did(did), segment(did) {}

NDIVideoObj::~NDIVideoObj()
{
    segment.release();
    Util::writeLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIVideoObj::~NDIVideoObj")));
}

void NDIVideoObj::setFormat(int newWidth, int newHeight, int newFps)
{
    QMutexLocker lock(&frameMutex);
    width = newWidth;
    height = newHeight;
    fps = newFps;
    // Atomic because byteSize reads it without taking frameMutex.
    frameBytes.store(NdiSharedFrameHeader::frameBytes(newWidth, newHeight));
}

int NDIVideoObj::counter() const
{
    QMutexLocker lock(&frameMutex);
    return segment.counter();
}

NDIVideoObj::HandOver NDIVideoObj::handOver(const uchar *pixels, qint64 stride, int waitMs)
{
    QMutexLocker lock(&frameMutex);
    if (!isRun)
        return HandOver::Stopped;
    framePointer = pixels;
    frameStride = stride;
    frameReady = true;
    frameReadyCondition.wakeAll();
    const QDeadlineTimer deadline(qMax(0, waitMs));
    // Tested in a loop because a wake-up alone proves nothing. The deadline is a fixed point in
    // time, so repeated wake-ups do not lengthen the wait, and qMax keeps a negative waitMs from
    // meaning "wait for ever".
    while (framePointer && isRun) {
        if (!frameDoneCondition.wait(&frameMutex, deadline))
            break;
    }
    // The pointer decides, not the time-out: if the copy ended just as the deadline passed, the
    // frame still counts as taken. A copy in progress holds the mutex, so this call can return
    // later than waitMs.
    if (framePointer) {
        // Not reached by the writer: the frame goes back to the runtime uncopied.
        framePointer = nullptr;
        frameReady = false;
        return isRun ? HandOver::TimedOut : HandOver::Stopped;
    }
    if (lastRefused)
        return HandOver::Refused;
    if (lastSystemRefused)
        return HandOver::NoSystemSegment;
    return lastWritten ? HandOver::Copied : HandOver::NotWritten;
}

void NDIVideoObj::stop()
{
    // isRun changes under the mutex so that the writer cannot test it, miss the wake-up and then
    // sleep on. Nothing sets it back to true, so a stopped writer cannot be started again.
    QMutexLocker lock(&frameMutex);
    isRun = false;
    frameReadyCondition.wakeAll();
    frameDoneCondition.wakeAll();
}

bool NDIVideoObj::waitRunFinish(int tries, int ms)
{
    QMutexLocker lock(&frameMutex);
    // A finished frame signals the same condition, so a wake-up can use up a try early: 10 tries
    // of 100 ms wait about a second at most, possibly less. Before the loop has run at all,
    // runFinished is false and the tries are waited out.
    for (int i = 0; i < tries && !runFinished.load(); ++i)
        frameDoneCondition.wait(&frameMutex, QDeadlineTimer(qMax(0, ms)));
    return runFinished.load();
}

// Call with frameMutex held: it reads the posted frame and sets the flags that handOver reads
// afterwards.
void NDIVideoObj::writeFrameLocked()
{
    static const QString Who = QStringLiteral("NDIVideoObj::writeVideoFrame");
    const NdiSegmentWriter::Result result = segment.write(width, height, fps, framePointer, frameStride);
    lastWritten = result.written;
    lastRefused = result.refused;
    lastSystemRefused = result.systemRefused;
    // The key file named somebody else's object: said once, with whose it is,
    // when a segment of ours took its place (until then the failure's paced
    // line says why).
    if (result.written && !result.passedBy.isEmpty())
        Util::writeLog(
            2,
            QStringLiteral("%1 ; shared memory %2 : passed by %3").arg(Who, segment.key(), result.passedBy));
    if (!result.setup.isEmpty())
        Util::writeLog(4, QStringLiteral("%1 ; shared memory %2 : %3").arg(Who, segment.key(), result.setup));
    if (result.written)
        return;
    if (result.refused) {
        // Never retried (the receiver fails), so one line says it.
        Util::writeLog(2, QStringLiteral("%1 ; shared memory %2 refused : %3 ; did = %4")
                              .arg(Who, segment.key(), result.error)
                              .arg(did));
        return;
    }
    if (result.systemRefused) {
        // Met at every frame while it lasts: said once, and the receiver
        // tells Vantiro.
        if (systemRefusalSaid)
            return;
        systemRefusalSaid = true;
        Util::writeLog(2,
                       QStringLiteral("%1 ; Unable to create shared memory segment. did = %2 error str %3 ; "
                                      "the system gives no shared memory segment ; tried again with each "
                                      "frame, said once")
                           .arg(Who)
                           .arg(did)
                           .arg(result.error));
        return;
    }
    if (!failureLines.pass())
        return;
    QString text = QStringLiteral("%1 ; Unable to create shared memory segment. did = %2 error str %3")
                       .arg(Who)
                       .arg(did)
                       .arg(result.error);
    // The frames held back and this one.
    if (failureLines.heldBack() > 0)
        text +=
            QStringLiteral(" ; %1 frames not written since the last line").arg(failureLines.heldBack() + 1);
    Util::writeLog(3, text);
}

void NDIVideoObj::writeVideoFrame()
{
    runFinished.store(false);
    QMutexLocker lock(&frameMutex);
    while (isRun) {
        // Checked again after each wake-up, because a timed-out handOver may have taken its frame
        // back before this thread got the mutex.
        if (!frameReady || !framePointer) {
            frameReadyCondition.wait(&frameMutex);
            continue;
        }
        // Only the size matters: a stream whose rate truncates to 0 is still written.
        if (qint64(width) * height > 0)
            writeFrameLocked();
        else
            lastWritten = lastRefused = lastSystemRefused = false;
        framePointer = nullptr;
        frameReady = false;
        frameDoneCondition.wakeAll();
    }
    // A frame posted but not reached before stop keeps its pointer, which makes handOver answer
    // Stopped.
    runFinished.store(true);
    frameDoneCondition.wakeAll();
}
