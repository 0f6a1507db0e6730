/*
 * Passes audio blocks from producer threads through a locked queue to the playback buffer.
 * Producers need only queueMutex, and the loop lets go of it before it copies a block, so a slow
 * copy does not hold them up. The loop keeps bufferMutex for the whole copy, which is what makes
 * setDevice() wait for a block in progress. Where both are needed, bufferMutex is taken first; the
 * reverse order could deadlock.
 */
#include "AudioBufferHandler.h"

#include "AppLog.h"
#include "AudioPlaybackBuffer.h"

#include <QMutexLocker>

AudioBufferHandler::AudioBufferHandler(const std::atomic<bool> *outputEnable, QObject *parent)
    : QObject(parent), isAudioOutputEnable(outputEnable)
{
}

AudioBufferHandler::~AudioBufferHandler()
{
    QMutexLocker lock(&queueMutex);
    freeQueueLocked();
}

void AudioBufferHandler::freeQueueLocked()
{
    discardedBlocks.fetch_add(queue.size());
    qDeleteAll(queue);
    queue.clear();
}

bool AudioBufferHandler::appendData(int did, AudioDataItem *item)
{
    if (!item)
        return false;
    QMutexLocker lock(&queueMutex);
    // Checked under the queue mutex: a block of a source routed away from is
    // either refused here or still in the queue when setDevice empties it.
    if (did < 0 || did != acceptedDid.load()) {
        // A negative did is refused outright because acceptedDid is -1 while no device is
        // accepted, and the two would match.
        lock.unlock();
        delete item;
        return false;
    }
    queue.append(item);
    queueCondition.wakeOne();
    return true;
}

void AudioBufferHandler::acceptDevice(int did)
{
    // The value is atomic, yet the lock is needed: it keeps the change from falling between the
    // check and the append in appendData().
    QMutexLocker lock(&queueMutex);
    acceptedDid.store(did);
}

void AudioBufferHandler::setDevice(int did, AudioPlaybackBuffer *newBuffer)
{
    QMutexLocker bufferLock(&bufferMutex);
    playingDid.store(did);
    buffer = newBuffer;
    QMutexLocker queueLock(&queueMutex);
    freeQueueLocked();
}

void AudioBufferHandler::requestStart()
{
    QMutexLocker lock(&bufferMutex);
    countDown = startCount;
    startPending.store(true);
}

void AudioBufferHandler::wake()
{
    QMutexLocker lock(&queueMutex);
    // The flag keeps a wake that comes while the loop is busy, since wakeOne() is lost when nobody
    // waits.
    wakePending = true;
    queueCondition.wakeOne();
}

void AudioBufferHandler::stopLoop()
{
    QMutexLocker lock(&queueMutex);
    // Set under the mutex so that it cannot slip in between the loop's test and its wait. Nothing
    // clears it again, so a later startWriteDataLoop() ends at once.
    stopRequested.store(true);
    queueCondition.wakeOne();
}

int AudioBufferHandler::queuedCount() const
{
    QMutexLocker lock(&queueMutex);
    return queue.size();
}

void AudioBufferHandler::startWriteDataLoop()
{
    running.store(true);
    appLog(4, QStringLiteral("AudioBufferHandler::startWriteDataLoop start"));
    while (!stopRequested.load()) {
        bool fedOne = false;
        {
            QMutexLocker bufferLock(&bufferMutex);
            QMutexLocker queueLock(&queueMutex);
            if (stopRequested.load())
                break;
            // A null flag pointer counts as muted.
            const bool enabled = isAudioOutputEnable && isAudioOutputEnable->load();
            if (!enabled || !buffer) {
                // Muted or nowhere to play: nothing that came in is kept for later.
                freeQueueLocked();
                queueLock.unlock();
                if (buffer)
                    buffer->clear();
            } else if (!queue.isEmpty()) {
                AudioDataItem *item = queue.takeFirst();
                queueLock.unlock();
                // Held under the buffer mutex, so setDevice cannot swap the
                // buffer (and the source) under this block.
                if (buffer->appendBlock(item->data, item->size)) {
                    // Only blocks the buffer took are counted: from 5 the count runs 4, 3, 2, 1,
                    // 0, and the fifth block sends the signal.
                    if (startPending.load() && --countDown <= 0) {
                        countDown = startCount;
                        startPending.store(false);
                        // Emitted with bufferMutex held, so a directly connected slot must not
                        // call setDevice() or requestStart().
                        emit emitCountDownZero();
                    }
                    fedBlocks.fetch_add(1);
                } else {
                    appLog(4, QStringLiteral(
                                  "AudioBufferHandler::startWriteDataLoop drop block ; did = %1, size = %2, "
                                  "not whole frames of %3 bytes")
                                  .arg(playingDid.load())
                                  .arg(item->size)
                                  .arg(buffer->inputFormat().bytesPerFrame()));
                    discardedBlocks.fetch_add(1);
                }
                delete item;
                fedOne = true;
            }
        }
        if (fedOne)
            continue;
        QMutexLocker queueLock(&queueMutex);
        // Tested in a loop because a wait can end without cause.
        while (queue.isEmpty() && !wakePending && !stopRequested.load())
            queueCondition.wait(&queueMutex);
        wakePending = false;
    }
    {
        QMutexLocker queueLock(&queueMutex);
        freeQueueLocked();
    }
    running.store(false);
    appLog(4, QStringLiteral("AudioBufferHandler::startWriteDataLoop end"));
}
