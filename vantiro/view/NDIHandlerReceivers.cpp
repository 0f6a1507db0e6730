// NDIHandler: the receivers of the shown NDI sources (video notices, frames,
// audio format and blocks, start and stop).
#include "AudioDeviceManager.h"
#include "NDIClientSocket.h"
#include "NDIHandler.h"
#include "NDIObj.h"

#include <AppLog.h>
#include <NdiMessageType.h>

#include <QReadLocker>

#include <QWriteLocker>
#include <algorithm>

// Keeps at most one NDIObj per did in didDeviceMap, with deviceLock held for writing to add or
// take one and for reading to look one up. initNDIRequest creates the receiver idle; video notices
// then set its rate and start its thread, and getFrameData hands out the images that thread
// queues. Audio replies fill in the format, while audio blocks are copied to the playback for the
// current device. A stop first takes the receiver out of the map and then ends it; the object is
// deleted through its emitRunFinished signal.
void NDIHandler::initNDIRequest(const NdiSocketMessage &message)
{
    const QString who = QStringLiteral("NDIHandler::initNDIRequest");
    if (commandClient)
        commandClient->sendMessage(message);
    const int did = message.did;
    NDIObj *old = nullptr;
    {
        QWriteLocker locker(&deviceLock);
        // Taking the old receiver and inserting the new one happen under one write lock, so a
        // lookup finds one or the other, never a gap.
        old = didDeviceMap.take(did);
        appLog(7, QStringLiteral("%1 didDeviceMap insert = %2").arg(who).arg(did));
        didDeviceMap.insert(did, new NDIObj(did));
    }
    // A receiver the did still had would be orphaned with its thread.
    if (old) {
        appLog(4, QStringLiteral("%1 ; did %2 still had a receiver, stopped").arg(who).arg(did));
        finishReceiver(old);
    }
}

// The lock is released on return and does not keep the receiver alive. Receivers are deleted in
// the GUI thread, so a pointer kept across a return to its event loop may dangle.
NDIObj *NDIHandler::getNDIObj(int did)
{
    if (closing)
        return nullptr;
    QReadLocker locker(&deviceLock);
    return findNDIObj(did);
}

// Takes no lock itself: the caller must already hold deviceLock. Gives null for an unknown did.
NDIObj *NDIHandler::findNDIObj(int did) const
{
    return didDeviceMap.value(did, nullptr);
}

int NDIHandler::receiverCount() const
{
    QReadLocker locker(&deviceLock);
    return didDeviceMap.size();
}

bool NDIHandler::getFrameData(int did, NdiFrameItem &out)
{
    if (closing)
        return false;
    // The lock stays held through the fetch, so the receiver cannot be taken out of the map
    // meanwhile. NDIObj locks its queue inside this, which makes the order deviceLock first,
    // queueMutex second.
    QReadLocker locker(&deviceLock);
    NDIObj *obj = findNDIObj(did);
    return obj && obj->getFrameData(out);
}

void NDIHandler::setAudioDeviceManager(AudioDeviceManager *manager)
{
    audioManager = manager;
}

// The announced size is not used: width and height come from the header of each copied frame.
void NDIHandler::handleVideoData(int did, int w, int h, int fps)
{
    Q_UNUSED(w);
    Q_UNUSED(h);
    if (closing)
        return;
    NDIObj *obj = nullptr;
    {
        QReadLocker locker(&deviceLock);
        obj = findNDIObj(did);
    }
    if (!obj || obj->closing)
        return;
    obj->videoNotifyFlag = 1;
    // A new receiver has fps -1, so the first positive rate sets the timer, 30 giving 27 ms. A
    // notice of 300 is kept as 240; when 300 comes again it differs from 240 and is logged, but
    // the clamped value matches and the timer runs on undisturbed.
    if (fps > 0 && fps != obj->fps) {
        // Out-of-range rates are clamped for the interval, and kept clamped.
        const int clamped = std::min(std::max(fps, int(NDIObj::MinFps)), int(NDIObj::MaxFps));
        if (clamped != fps)
            appLog(3, QStringLiteral("%1 ; did %2 fps %3 clamped to %4")
                          .arg(QStringLiteral("NDIHandler::handleVideoData"))
                          .arg(did)
                          .arg(fps)
                          .arg(clamped));
        if (clamped != obj->fps) {
            obj->fps = clamped;
            obj->setReceiveFrameTimer(clamped);
        }
    }
    // runStarted stays true after the loop has ended, so a late notice cannot start a finished
    // receiver again. Without a positive rate the thread still starts, but gets no credits from
    // the timer and just waits.
    if (!obj->isRunning() && !obj->runStarted)
        obj->start(QThread::InheritPriority);
}

void NDIHandler::handleAudioInfoReply(int did, int noSample, int noChannel, int sampleRate)
{
    if (closing)
        return;
    // The empty reply (no receiver, no audio yet) and nonsense values change nothing.
    if (noSample <= 0 || noChannel <= 0 || sampleRate <= 0) {
        appLog(5, QStringLiteral("%1 ; did %2 ; ignored %3 / %4 / %5")
                      .arg(QStringLiteral("NDIHandler::handleAudioInfoReply"))
                      .arg(did)
                      .arg(noSample)
                      .arg(noChannel)
                      .arg(sampleRate));
        return;
    }
    NDIObj *obj = nullptr;
    {
        QReadLocker locker(&deviceLock);
        obj = findNDIObj(did);
    }
    if (!obj || obj->closing)
        return;
    // Three separate statements, because joining the exchanges with || would skip the later ones
    // after the first change and leave old values stored. However many values differ, the signal
    // goes out once; the first valid reply counts as a change, since the fields start at -1.
    const bool changed = obj->audioSamples.exchange(noSample) != noSample;
    const bool channelsChanged = obj->audioChannels.exchange(noChannel) != noChannel;
    const bool rateChanged = obj->audioSampleRate.exchange(sampleRate) != sampleRate;
    if (changed || channelsChanged || rateChanged)
        emit obj->audioInitReady(did, obj->objNum);
}

void NDIHandler::handleAudioData()
{
    if (!audioClient)
        return;
    NdiAudioBlock block;
    if (!audioClient->takeAudioData(block))
        return;
    bool handed = false;
    // Only the block of the device now playing is copied; blocks of other sources are dropped, yet
    // their bytes are still freed below.
    if (audioManager && !closing && audioManager->getCurrentDevice() == block.did) {
        QReadLocker locker(&deviceLock);
        NDIObj *obj = findNDIObj(block.did);
        if (obj && !obj->closing) {
            // The playback frees what it takes; the block's own bytes go here.
            if (AudioDataItem *item = AudioDataItem::copyOf(block.data, block.size))
                handed = audioManager->appendAudioData(block.did, item);
        }
    }
    Q_UNUSED(handed);
    delete[] block.data;
}

void NDIHandler::finishReceiver(NDIObj *obj)
{
    // Outside the lock: the view's slots on these signals may look receivers up.
    obj->readyToClose();
    emit obj->emitReadyToClose(obj->deviceDid);
    // run() emits this signal when its loop ends. A receiver whose loop never began has to be
    // given it here, since the signal is what triggers deleteLater.
    if (!obj->runStarted)
        emit obj->emitRunFinished();
}

void NDIHandler::stopReceive(int did)
{
    const QString who = QStringLiteral("NDIHandler::stopReceive");
    appLog(7, QStringLiteral("%1 index %2").arg(who).arg(did));
    NDIObj *obj = nullptr;
    {
        QWriteLocker locker(&deviceLock);
        // Taking the entry out makes a repeated stop harmless: the second call finds nothing,
        // returns, and sends no second close request.
        obj = didDeviceMap.take(did);
    }
    if (!obj)
        return;
    finishReceiver(obj);
    if (commandClient)
        commandClient->sendMessage(NdiSocketMessage(did, Control_Close_Request, QString()));
    appLog(7, QStringLiteral("%1 ; Control_Close_Request did = %2").arg(who).arg(did));
    appLog(7, QStringLiteral("%1 ; didDeviceMap.remove = %2").arg(who).arg(did));
}

void NDIHandler::stopReceive()
{
    const QString who = QStringLiteral("NDIHandler::stopReceive");
    appLog(7, QStringLiteral("%1 all").arg(who));
    QList<int> dids;
    {
        QReadLocker locker(&deviceLock);
        // The keys are copied because stopReceive(did) needs the write lock, which it could not
        // get while this read lock was held.
        dids = didDeviceMap.keys();
    }
    for (int did : qAsConst(dids))
        stopReceive(did);
    {
        QWriteLocker locker(&deviceLock);
        // Receivers started meanwhile by a slot of the signals above.
        const QList<NDIObj *> left = didDeviceMap.values();
        didDeviceMap.clear();
        // Unlocked early so that finishReceiver runs without the lock; the locker's destructor
        // then has nothing left to release.
        locker.unlock();
        for (NDIObj *obj : left)
            finishReceiver(obj);
    }
    appLog(7, QStringLiteral("%1 ; didDeviceMap.clear").arg(who));
}

void NDIHandler::handleNDIError(int did, int code)
{
    Q_UNUSED(code);
    if (!closing) {
        NDIObj *obj = nullptr;
        {
            QReadLocker locker(&deviceLock);
            obj = findNDIObj(did);
        }
        // GUI thread: only this thread deletes receivers, so obj stays valid.
        if (obj && !obj->closing)
            emit obj->emitRunFailEvent(did);
    }
    // Runs during closing too; if a slot has already stopped this did, it finds nothing to do.
    stopReceive(did);
}
