/*
 * Builds, starts, restarts and drops the audio output that plays one source, and keeps the
 * playback buffer and the feeding thread in step with it. setAudioFormat creates the output and
 * its buffer but does not start them; the start comes when the buffer handler reports its
 * countdown at zero. A dry output is stopped, and that stop asks for the next start. formatMutex
 * covers rebuilding and dropping, while checkMutex covers copies that other threads can read.
 * Where both are held, formatMutex is taken first. An output goes before the buffer it reads from.
 */
#include "AudioDeviceManager.h"

#include "AppLog.h"
#include "AudioDeviceUtil.h"
#include "AudioPlaybackBuffer.h"
#include "AudioSampleConverter.h"

#include <QAudioOutput>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

namespace {
// Marks the manager's thread as rebuilding the output while it holds the
// format lock (other threads only wait for the lock).
class RebuildGuard
{
public:
    // A guard made while the flag is already up leaves `set` false, so its destructor does not
    // clear a flag that an outer guard still relies on.
    RebuildGuard(std::atomic<bool> &flag, bool onManagerThread) : flag(flag), set(onManagerThread && !flag)
    {
        if (set)
            flag = true;
    }
    ~RebuildGuard()
    {
        if (set)
            flag = false;
    }

private:
    std::atomic<bool> &flag;
    const bool set;
};

const char *const FormatNotSupportedText = "AudioDeviceManager::setAudioFormat audio error: raw audio format "
                                           "not supported by backend, cannot play audio.";
} // namespace

AudioDeviceManager::AudioDeviceManager(QObject *parent) : QObject(parent)
{
    // The handler changes threads before the signals are used, so both connections are queued: the
    // loop's slot runs on the feeding thread, and the countdown notice runs on the manager's.
    bufferHandler.moveToThread(&feedingThread);
    feedingThread.setObjectName(QStringLiteral("AudioFeeding"));
    feedingThread.start(QThread::InheritPriority);
    connect(this, &AudioDeviceManager::emitStartWriteDataLoop, &bufferHandler,
            &AudioBufferHandler::startWriteDataLoop);
    connect(&bufferHandler, &AudioBufferHandler::emitCountDownZero, this,
            &AudioDeviceManager::handleCountDownZero);
    emit emitStartWriteDataLoop();
}

AudioDeviceManager::~AudioDeviceManager()
{
    // The loop has to end first: quit() only ends the thread's event loop, which gets control back
    // when the slot running on that thread returns.
    bufferHandler.stopLoop();
    feedingThread.quit();
    if (!feedingThread.wait(LoopStopWaitMs)) {
        appLog(2,
               QStringLiteral("AudioDeviceManager::~AudioDeviceManager feeding thread still runs after %1 ms")
                   .arg(LoopStopWaitMs));
        // The handler is a member: it cannot be left behind, so wait on.
        feedingThread.wait();
    }
    // The feeding thread has ended by now, so nothing can be writing into the playback buffer when
    // it is deleted here.
    QMutexLocker lock(&formatMutex);
    dropOutputLocked();
}

void AudioDeviceManager::setAudioOutputEnable(bool enable)
{
    // Stored before the handler is called, because the handler was built with a pointer to this
    // flag and must find the new value when it wakes.
    audioOutputEnable.store(enable);
    // A mute empties the buffer at once; an unmute restarts a stopped output
    // once five fresh blocks are in.
    if (enable)
        bufferHandler.requestStart();
    bufferHandler.wake();
}

void AudioDeviceManager::setCurrentDevice(int did)
{
    bufferHandler.acceptDevice(did);
}

bool AudioDeviceManager::appendAudioData(int did, AudioDataItem *item)
{
    return bufferHandler.appendData(did, item);
}

bool AudioDeviceManager::setAudioFormat(int inDid, int input_sample_rate, int input_channels,
                                        int input_frame_size)
{
    // The limits are inclusive: 16 channels at 384000 Hz pass, 17 channels or 384001 Hz are
    // refused. Nothing has been changed yet, so a refused call leaves the running output and the
    // accepted device as they were.
    if (input_sample_rate <= 0 || input_channels <= 0 || input_frame_size <= 0 ||
        input_channels > MaxChannels || input_sample_rate > MaxSampleRate) {
        appLog(4, QStringLiteral(
                      "AudioDeviceManager::setAudioFormat refused ; inDid = %1, input_sample_rate = %2, "
                      "input_channels = %3 , input_frame_size = %4")
                      .arg(inDid)
                      .arg(input_sample_rate)
                      .arg(input_channels)
                      .arg(input_frame_size));
        return false;
    }
    // formatMutex is not recursive, so a nested call on this thread could not get it by waiting;
    // it is refused at once instead of after the full timeout.
    if (rebuilding && thread() == QThread::currentThread()) {
        // Called from events run while this thread rebuilds the output.
        appLog(4, QStringLiteral("AudioDeviceManager::setAudioFormat trylock fail ,return ; inDid = %1")
                      .arg(inDid));
        return false;
    }
    if (!formatMutex.tryLock(FormatLockWaitMs)) {
        appLog(4, QStringLiteral("AudioDeviceManager::setAudioFormat trylock fail ,return ; inDid = %1")
                      .arg(inDid));
        return false;
    }
    appLog(4, QStringLiteral("AudioDeviceManager::setAudioFormat lock ; inDid = %1, input_sample_rate = %2, "
                             "input_channels = %3 , input_frame_size = %4")
                  .arg(inDid)
                  .arg(input_sample_rate)
                  .arg(input_channels)
                  .arg(input_frame_size));
    RebuildGuard guard(rebuilding, thread() == QThread::currentThread());
    bufferHandler.acceptDevice(inDid);
    // These keep the source's own values even if the output ends up with another format, because
    // handleDeviceChange passes them back in to rebuild for a new default device.
    sampleRate = input_sample_rate;
    channels = input_channels;
    frameSize = input_frame_size;

    QAudioFormat inFormat;
    inFormat.setSampleRate(sampleRate);
    inFormat.setChannelCount(channels);
    inFormat.setSampleSize(16);
    inFormat.setCodec(QStringLiteral("audio/pcm"));
    inFormat.setByteOrder(QAudioFormat::LittleEndian);
    inFormat.setSampleType(outSampleType);
    audioFormat = inFormat;

    bool built = false;
    const QAudioDeviceInfo device = AudioDeviceUtil::defaultDevice(QAudio::AudioOutput);
    if (device.isNull()) {
        appLog(4, QStringLiteral("AudioDeviceManager::setAudioFormat no audio output device ; inDid = %1")
                      .arg(inDid));
        dropOutputLocked();
    } else {
        QAudioFormat chosen = audioFormat;
        if (formatChooser)
            chosen = formatChooser(device, audioFormat);
        else
            chosen = AudioDeviceUtil::formatFor(device, audioFormat);
        // A differing choice does not end the attempt: audioFormat takes the chosen format while
        // inFormat keeps the source's, and the buffer built from both decides whether it can
        // convert.
        if (!AudioSampleConverter::sameLayout(chosen, audioFormat) || chosen.codec() != audioFormat.codec()) {
            appLog(4, FormatNotSupportedText);
            audioFormat = chosen;
        }
        // Source format first, output format second: for example 44100 Hz in and 48000 Hz out. The
        // old buffer stays in place until the new one has proved valid.
        auto newBuffer = std::make_unique<AudioPlaybackBuffer>(inFormat, audioFormat);
        if (!newBuffer->isValid()) {
            appLog(4, QStringLiteral(
                          "AudioDeviceManager::setAudioFormat cannot convert to the output format: %1")
                          .arg(newBuffer->errorText()));
            dropOutputLocked();
        } else {
            if (newBuffer->isConverting()) {
                appLog(4,
                       QStringLiteral("AudioDeviceManager::setAudioFormat converting to %1 Hz, %2 ch, %3 bit")
                           .arg(audioFormat.sampleRate())
                           .arg(audioFormat.channelCount())
                           .arg(audioFormat.sampleSize()));
            }
            // Only the output goes here, not the buffer as in dropOutputLocked: the feeding loop
            // still holds the old buffer until setDevice hands it the new one.
            deleteOutputLocked();
            watchThreadEnd();
            // bytesForDuration takes microseconds, hence the factor 1000 below: at 48000 Hz with
            // two 16-bit channels, 200 ms makes 38400 bytes. The size must be set before start(),
            // after which Qt ignores it. The output has no parent, so deleteOutputLocked has to
            // delete it.
            audioOutput = new QAudioOutput(device, audioFormat);
            // The device's own buffer adds to the delay behind the picture;
            // a sound server's default can hold two seconds.
            audioOutput->setBufferSize(audioFormat.bytesForDuration(OutputBufferMs * 1000));
            connect(audioOutput, &QAudioOutput::stateChanged, this, &AudioDeviceManager::handleStateChanged);
            // The loop lets go of the old buffer before it is deleted.
            bufferHandler.setDevice(inDid, newBuffer.get());
            // This assignment deletes the previous buffer, which by now neither an output nor the
            // feeding loop uses.
            pcmBuffer = std::move(newBuffer);
            // Playback does not begin here: the handler answers later with emitCountDownZero, and
            // handleCountDownZero starts the output.
            bufferHandler.requestStart();
            built = true;
            QMutexLocker check(&checkMutex);
            outputExists = true;
            lastState = audioOutput->state();
            openedFormat = audioFormat;
            openedDevice = device.deviceName();
        }
    }
    // The lock was taken with tryLock and has no locker object, so a return added between there
    // and here must unlock it too.
    formatMutex.unlock();
    appLog(4, QStringLiteral("AudioDeviceManager::setAudioFormat unlock"));
    return built;
}

void AudioDeviceManager::watchThreadEnd()
{
    // The output and its timers belong to the thread that built it: when that
    // thread ends (the view quits it before deleting the manager), they are
    // dropped there rather than from another thread later.
    QThread *current = QThread::currentThread();
    // One connection per thread is enough; without this test each rebuild would add another one.
    if (current == watchedThread)
        return;
    watchedThread = current;
    connect(
        current, &QThread::finished, this,
        [this, current] {
            // A direct connection runs the lambda on whichever thread emits the signal, so this
            // makes sure it is the ending one. A queued call would depend on an event loop that
            // has already finished.
            if (QThread::currentThread() != current)
                return;
            QMutexLocker lock(&formatMutex);
            // Raised for the drop as well, since deleting the output can deliver a format or
            // device change to this thread while the lock is held.
            RebuildGuard guard(rebuilding, true);
            dropOutputLocked();
        },
        Qt::DirectConnection);
}

// Leaves pcmBuffer and the handler's pointer to it alone; a caller that does not install a new
// buffer must use dropOutputLocked.
void AudioDeviceManager::deleteOutputLocked()
{
    if (!audioOutput)
        return;
    // Disconnected first: stopping an output on purpose is not a state the
    // view has to answer.
    // Forgotten before it goes: deleting an output can run this thread's
    // pending events (the sound server's back end does), and a queued start
    // or state notice must then find no output rather than a dying one.
    QAudioOutput *output = audioOutput;
    audioOutput = nullptr;
    disconnect(output, &QAudioOutput::stateChanged, this, &AudioDeviceManager::handleStateChanged);
    output->stop();
    delete output;
    // Publishes the loss to the check functions. The device name is cleared, but openedFormat
    // stays, so outputFormat() still gives the format of the last output opened.
    QMutexLocker check(&checkMutex);
    outputExists = false;
    lastState = QAudio::StoppedState;
    openedDevice.clear();
}

// The order matters: the output stops reading, the feeding loop gives up its pointer, and only
// then is the buffer freed.
void AudioDeviceManager::dropOutputLocked()
{
    deleteOutputLocked();
    bufferHandler.setDevice(-1, nullptr);
    pcmBuffer.reset();
}

void AudioDeviceManager::handleCountDownZero()
{
    // The notice is queued, so the output may have been dropped between its sending and its
    // arrival.
    if (!audioOutput || !pcmBuffer)
        return;
    // A late or repeated notice must not restart an output that is already playing.
    if (audioOutput->state() == QAudio::ActiveState)
        return;
    appLog(4, QStringLiteral("AudioDeviceManager::handleCountDownZero start audioOutput ; did = %1")
                  .arg(bufferHandler.playingDevice()));
    // Counts calls to start(), whether or not the device then opens.
    startCount.fetch_add(1);
    audioOutput->start(pcmBuffer.get());
}

// Carries the restart cycle: a dry output reports idle, the queued call below stops it, and the
// resulting stopped notice, if free of errors, asks the handler for a new countdown. While muted
// no restart is requested here; setAudioOutputEnable does that on unmuting.
void AudioDeviceManager::handleStateChanged(QAudio::State newState)
{
    appLog(4, QStringLiteral("AudioDeviceManager::handleStateChanged: %1").arg(int(newState)));
    {
        QMutexLocker check(&checkMutex);
        lastState = newState;
    }
    if (newState == QAudio::StoppedState) {
        if (!audioOutput) {
            appLog(
                4,
                QStringLiteral(
                    "AudioDeviceManager::handleStateChanged QAudio::StoppedState: audioOutput == nullptr"));
        } else if (audioOutput->error() != QAudio::NoError) {
            appLog(
                4,
                QStringLiteral(
                    "AudioDeviceManager::handleStateChanged QAudio::StoppedState: audioOutput->error() = %1")
                    .arg(int(audioOutput->error())));
        } else if (audioOutputEnable.load()) {
            bufferHandler.requestStart();
        }
    } else if (newState == QAudio::IdleState) {
        if (audioOutput) {
            lastError.store(int(audioOutput->error()));
            if (audioOutput->error() == QAudio::UnderrunError) {
                appLog(4, QStringLiteral(
                              "%1 QAudio::UnderrunError Audio data is not being fed to the audio device at "
                              "a fast enough rate.")
                              .arg(QStringLiteral("AudioDeviceManager::handleStateChanged")));
            }
            // Stopped once this notice has gone out, so that listeners see
            // the idle state before the stopped one.
            QPointer<QAudioOutput> idleOutput(audioOutput);
            QMetaObject::invokeMethod(
                this,
                [this, idleOutput] {
                    // Between queueing and running, the output may have been deleted (the QPointer
                    // is then null), replaced by a rebuild, or started again; in each case the
                    // stop must not happen.
                    if (idleOutput && idleOutput == audioOutput && idleOutput->state() == QAudio::IdleState)
                        idleOutput->stop();
                },
                Qt::QueuedConnection);
        }
    }
    emit emitStateChanged(newState);
}

bool AudioDeviceManager::findDefaultDevice()
{
    appLog(4, QStringLiteral("AudioDeviceManager::findDefaultDevice"));
    const QList<QAudioDeviceInfo> devices = AudioDeviceUtil::devices(QAudio::AudioOutput);
    if (devices.isEmpty()) {
        appLog(4, QStringLiteral("AudioDeviceManager::findDefaultDevice , availableDevices = 0, return"));
        return false;
    }
    const QAudioDeviceInfo defaultDevice = AudioDeviceUtil::defaultDevice(QAudio::AudioOutput);
    for (const QAudioDeviceInfo &device : devices) {
        appLog(4, QStringLiteral("AudioDeviceManager Device name: %1  realm: %2")
                      .arg(device.deviceName(), device.realm()));
        appLog(4, QStringLiteral("AudioDeviceManager default Device name: %1  realm: %2")
                      .arg(defaultDevice.deviceName(), defaultDevice.realm()));
        // Only the realm is compared, so a default whose own name is not listed still counts while
        // another device shares its realm.
        if (device.realm() == defaultDevice.realm())
            return true;
    }
    return false;
}

void AudioDeviceManager::handleDeviceChange()
{
    // The output lives on the manager's thread; a notice from another thread
    // (the view calls from the GUI thread) is handled there.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &AudioDeviceManager::handleDeviceChange, Qt::QueuedConnection);
        return;
    }
    if (rebuilding) {
        // Delivered while this thread rebuilds the output: look again after.
        QMetaObject::invokeMethod(this, &AudioDeviceManager::handleDeviceChange, Qt::QueuedConnection);
        return;
    }
    appLog(4, QStringLiteral("AudioDeviceManager::handleDeviceChange"));
    if (findDefaultDevice()) {
        const QAudioDeviceInfo defaultDevice = AudioDeviceUtil::defaultDevice(QAudio::AudioOutput);
        if (!defaultDevice.isFormatSupported(audioFormat)) {
            appLog(4, FormatNotSupportedText);
        } else if (audioOutput && audioOutput->state() != QAudio::ActiveState) {
            // Called without formatMutex held, because setAudioFormat takes that lock itself and
            // would time out against its own thread.
            setAudioFormat(bufferHandler.acceptedDevice(), sampleRate, channels, frameSize);
        } else {
            appLog(
                4,
                QStringLiteral(
                    "AudioDeviceManager::queryAvailableDevice audioOutput->state() is QAudio::ActiveState."));
        }
        return;
    }
    // Without a matching device the output must go, so this waits for the lock with no time limit,
    // unlike setAudioFormat.
    QMutexLocker lock(&formatMutex);
    RebuildGuard guard(rebuilding, true);
    appLog(4, QStringLiteral("AudioDeviceManager::handleDeviceChange delete audioOutput."));
    dropOutputLocked();
}

void AudioDeviceManager::setFormatChooser(const FormatChooser &chooser)
{
    // A new chooser applies from the next setAudioFormat; an empty one brings back
    // AudioDeviceUtil::formatFor.
    QMutexLocker lock(&formatMutex);
    formatChooser = chooser;
}

QString AudioDeviceManager::outputDeviceName() const
{
    // Needs only checkMutex, so a check from another thread need not wait for a whole rebuild.
    QMutexLocker check(&checkMutex);
    return openedDevice;
}

bool AudioDeviceManager::hasOutput() const
{
    QMutexLocker check(&checkMutex);
    return outputExists;
}

QAudio::State AudioDeviceManager::outputState() const
{
    // This is the last state recorded, not a query of the output, which belongs to another thread.
    QMutexLocker check(&checkMutex);
    return lastState;
}

QAudioFormat AudioDeviceManager::outputFormat() const
{
    QMutexLocker check(&checkMutex);
    return openedFormat;
}

AudioDeviceManager::BufferCounters AudioDeviceManager::bufferCounters() const
{
    BufferCounters c;
    // Takes formatMutex because a rebuild could delete the buffer during the reads. It can
    // therefore block for a rebuild, and must not be called by a thread already holding that lock.
    QMutexLocker lock(&formatMutex);
    if (pcmBuffer) {
        c.held = pcmBuffer->heldBytes();
        c.readPos = pcmBuffer->readPosition();
        c.totalRead = pcmBuffer->totalRead();
        c.trims = pcmBuffer->trimCount();
        c.dropAlls = pcmBuffer->dropAllCount();
        c.converting = pcmBuffer->isConverting();
    }
    return c;
}
