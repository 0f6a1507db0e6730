/*
 * Runs the capture loop of one receiver's audio and hands its blocks to consumers on other
 * threads. doRunGetAuido pulls frames from the runtime and passes audio to queueFrame, which
 * checks, converts and queues it and then signals; consumers collect blocks with takeAudioData.
 * The queue and the last format share queueMutex, while finishMutex serves only the end of the
 * loop. To shut down, call stop first and then waitRunFinish, since waiting alone asks nothing of
 * the loop.
 */
#include "NDIAudioReceiver.h"

#include "Util.h"

#include <NdiMessageType.h>

#include <QDeadlineTimer>

namespace {
const QString LoopName = QStringLiteral("NDIAudioReceiver::doRunGetAuido");
}

NDIAudioReceiver::NDIAudioReceiver(const NdiRuntime *runtime, NDIlib_recv_instance_t instance, int did,
                                   int ndiIndex, int objNum, bool isAudioPlay, int captureTimeoutMs,
                                   QObject *parent)
    : QObject(parent), runtime(runtime), instance(instance), did(did), ndiIndex(ndiIndex), objNum(objNum),
      captureTimeoutMs(captureTimeoutMs), audioPlay(isAudioPlay)
{
}

// The runtime receiver is not destroyed here: this object only borrows the instance it was given.
NDIAudioReceiver::~NDIAudioReceiver() = default;

// stopRequested is never cleared, so a stop that arrives before the loop has begun still counts:
// the loop sets isRun again at its start but then leaves at its first check. A stopped object
// therefore cannot capture again.
void NDIAudioReceiver::stop()
{
    isRun.store(false);
    stopRequested.store(true);
}

// True at once when the loop has not begun, because runFinished starts out true. A negative ms
// waits as 0.
bool NDIAudioReceiver::waitRunFinish(int ms)
{
    QMutexLocker lock(&finishMutex);
    if (!runFinished.load())
        finishCondition.wait(&finishMutex, QDeadlineTimer(qMax(0, ms)));
    return runFinished.load();
}

// The samples are not copied under the lock; the block's buffer passes to the caller. On an empty
// queue out keeps its old content.
bool NDIAudioReceiver::takeAudioData(NDIAudioBlock &out)
{
    QMutexLocker lock(&queueMutex);
    if (queue.isEmpty())
        return false;
    out = queue.takeFirst();
    return true;
}

// One lock covers the three values, so they describe the same block. They stay after that block
// has been taken from the queue.
void NDIAudioReceiver::lastFormat(int *samples, int *channels, int *rate) const
{
    QMutexLocker lock(&queueMutex);
    *samples = sampleCount;
    *channels = channelCount;
    *rate = sampleRate;
}

int NDIAudioReceiver::queuedCount() const
{
    QMutexLocker lock(&queueMutex);
    return queue.size();
}

bool NDIAudioReceiver::queueFrame(const NDIlib_audio_frame_v2_t &frame, QString *reason)
{
    // Computed in 64 bits, as the product of two large int counts would not fit an int. For 2
    // channels of 1600 samples it gives 6400 bytes; the source has 4 bytes per sample, so its
    // channel stride must be at least 6400 too. Once the limits have passed, the narrowing to int
    // below loses nothing.
    const qint64 bytes = 2 * qint64(frame.no_channels) * qint64(frame.no_samples);
    if (!frame.p_data || frame.no_channels < 1 || frame.no_channels > MaxChannels || frame.no_samples < 1 ||
        bytes > MaxBlockBytes || qint64(frame.channel_stride_in_bytes) < qint64(frame.no_samples) * 4) {
        *reason = QStringLiteral("audio frame of %1 channels x %2 samples, channel stride %3")
                      .arg(frame.no_channels)
                      .arg(frame.no_samples)
                      .arg(frame.channel_stride_in_bytes);
        return false;
    }
    // A new buffer per block: the block owns it once queued.
    NDIAudioBlock block;
    block.data = QByteArray(int(bytes), Qt::Uninitialized);
    block.size = int(bytes);
    NDIlib_audio_frame_interleaved_16s_t interleaved{};
    interleaved.reference_level = 0;
    interleaved.p_data = reinterpret_cast<int16_t *>(block.data.data());
    runtime->audioToInterleaved16s(&frame, &interleaved);
    // Counts conversions, including blocks that the trimming below later drops.
    converted.fetch_add(1);

    int queued = 0;
    {
        QMutexLocker lock(&queueMutex);
        queued = queue.size();
    }
    // The length is read before this block is appended. If nobody takes blocks, the twelfth one
    // finds 11 queued and starts the notices, which then go on however short the queue becomes.
    // The signals are emitted without queueMutex, so a directly connected slot may call
    // takeAudioData without a deadlock.
    if (!noticesStarted && queued > NoticeThreshold) {
        emit emitGetObjAudioInfo(did);
        noticesStarted = true;
    }
    {
        QMutexLocker lock(&queueMutex);
        sampleRate = frame.sample_rate;
        channelCount = frame.no_channels;
        sampleCount = frame.no_samples;
        // With 201 blocks waiting, the 191 oldest go and the new one makes 11.
        blockSize = block.size;
        // A consumer that falls behind loses old audio, not memory.
        if (queue.size() > MaxQueuedBlocks) {
            while (queue.size() > KeptBlocks)
                queue.removeFirst();
        }
        queue.append(block);
    }
    if (noticesStarted)
        emit audioDataOut(did, objNum);
    if (infoCounter == 0)
        emit emitGetObjAudioInfo(did);
    // The counter runs from 0 to 1000 and wraps, so blocks 1, 1002 and 2003 send the info.
    if (++infoCounter > InfoPeriod)
        infoCounter = 0;
    return true;
}

void NDIAudioReceiver::doRunGetAuido()
{
    {
        QMutexLocker lock(&finishMutex);
        runFinished.store(false);
    }
    isRun.store(true);
    noticesStarted = false;
    for (;;) {
        if (!isRun.load())
            break;
        if (stopRequested.load()) {
            isRun.store(false);
            break;
        }
        NDIlib_audio_frame_v2_t frame{};
        // Blocks for up to captureTimeoutMs, which is also about how long a stop may take to be
        // noticed.
        const int type = runtime->recvCapture(instance, nullptr, &frame, quint32(captureTimeoutMs));
        switch (type) {
        case NDIlib_frame_type_none:
        case NDIlib_frame_type_video:
            break;
        case NDIlib_frame_type_audio: {
            QString reason;
            // While forwarding is off the frame goes back unconverted.
            if (audioPlay.load() && !queueFrame(frame, &reason)) {
                Util::writeLog(
                    2, QStringLiteral("%1 ; refused %2 ; ndi %3").arg(LoopName, reason).arg(ndiIndex));
                Util::writeLog(2, QStringLiteral("%1 catch excetpion %2").arg(LoopName).arg(ndiIndex));
                // Ends the loop only at its next check, so the refused frame is still given back
                // to the runtime below.
                isRun.store(false);
                emit emitRunFailEvent(did, Video_Refused);
            }
            runtime->recvFreeAudio(instance, &frame);
            break;
        }
        case NDIlib_frame_type_metadata:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_metadata %2").arg(LoopName).arg(ndiIndex));
            break;
        case NDIlib_frame_type_error:
            Util::writeLog(2, QStringLiteral("%1 NDIlib_frame_type_error %2").arg(LoopName).arg(ndiIndex));
            // Reported for each such frame, and the loop goes on; only a refused audio frame or a
            // stop ends it.
            emit emitRunFailEvent(did, Frame_Type_Error);
            break;
        case NDIlib_frame_type_status_change:
            Util::writeLog(
                7, QStringLiteral("%1 NDIlib_frame_type_status_change %2").arg(LoopName).arg(ndiIndex));
            emit connectionStatusChanged();
            break;
        case NDIlib_frame_type_source_change:
            Util::writeLog(
                7, QStringLiteral("%1 NDIlib_frame_type_source_change %2").arg(LoopName).arg(ndiIndex));
            emit connectionStatusChanged();
            break;
        case NDIlib_frame_type_max:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_max %2").arg(LoopName).arg(ndiIndex));
            break;
        default:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame default %2").arg(LoopName).arg(ndiIndex));
            break;
        }
    }
    {
        // The flag changes under the mutex that waitRunFinish holds while testing it, so the
        // wake-up cannot fall between its test and its wait.
        QMutexLocker lock(&finishMutex);
        runFinished.store(true);
        finishCondition.wakeAll();
    }
    emit emitRunFinished();
    Util::writeLog(7, QStringLiteral("%1 ndi index %2 ; exit").arg(LoopName).arg(ndiIndex));
}
