#include "NDIObj.h"

#include "NDIAudioReceiver.h"
#include "NDIVideoObj.h"
#include "Util.h"

#include <HeldFolder.h>
#include <NdiMessageType.h>
#include <NdiSharedFrameHeader.h>

#include <QCoreApplication>

std::atomic<int> NDIObj::uidCounter{0};

namespace {
constexpr qint64 NotifyWindowMs = 1000;
constexpr qint64 LinePeriodMs = 1000;

QString fourccText(uint32_t fourcc)
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? QChar(QLatin1Char(c)) : QChar(QLatin1Char('?'));
    }
    return text;
}
} // namespace

NDIObj::NDIObj(const NdiSourceList &sources, int ndiIndex, const QString &ip, int did, int bandwidth,
               const NdiRuntime *runtime, QObject *parent)
    : QThread(parent), ip(ip), bandwidth(bandwidth), uid(uidCounter.fetch_add(1)), ndiIndex(ndiIndex),
      did(did), runtime(runtime)
{
    Q_UNUSED(sources);
    // Deleted later on the owning thread; the destructor joins this thread first.
    connect(this, &NDIObj::emitRunFinished, this, &QObject::deleteLater, Qt::DirectConnection);
}

NDIObj::~NDIObj()
{
    const QString who = QStringLiteral("NDIObj::~NDIObj");
    Util::writeLog(7, QStringLiteral("%1 did = %2 ip = %3").arg(who).arg(did).arg(ip));
    stopRequested.store(true);
    started.store(false);
    // A capture waiting for the writer is let go at once.
    if (showVideoObj)
        showVideoObj->stop();
    if (audioPart)
        audioPart->stop();
    // Normally finished already (deletion follows the end of the loop).
    wait();

    if (showVideoObj) {
        disconnect(this, &NDIObj::emitShowVideo, showVideoObj, nullptr);
        if (!showVideoObj->waitRunFinish(timing.writerWaitTries, timing.writerWaitMs))
            Util::writeLog(3,
                           QStringLiteral("%1 ; showVideoObj->isRunFinish == false & trtCnt > 10").arg(who));
        videoThread.quit();
        videoThread.wait();
        delete showVideoObj;
        showVideoObj = nullptr;
    }
    if (audioPart) {
        bool finished = audioPart->isRunFinish();
        for (int i = 0; i < timing.audioWaitTries && !finished; ++i) {
            // Keeps this thread's events flowing while the audio capture returns.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::AllEvents, timing.audioWaitMs);
            finished = audioPart->waitRunFinish(timing.audioWaitMs);
        }
        if (!finished)
            Util::writeLog(2,
                           QStringLiteral("%1 tryCnt > 1000, force break; ndi = %2").arg(who).arg(ndiIndex));
        audioThread.quit();
        audioThread.wait();
        delete audioPart;
        audioPart = nullptr;
    }
    Util::writeLog(7, QStringLiteral("%1 index = %2").arg(who).arg(ndiIndex));
    // Both loops have ended: nothing uses the receiver any more.
    if (receiverInstance)
        runtime->recvDestroy(receiverInstance);
    receiverInstance = nullptr;
    Util::writeLog(7, QStringLiteral("%1 %2 finish").arg(who).arg(ndiIndex));
}

QString NDIObj::checkVideoFrame(const NDIlib_video_frame_v2_t &frame)
{
    if (frame.FourCC != NDIlib_FourCC_video_type_BGRX && frame.FourCC != NDIlib_FourCC_video_type_BGRA)
        return QStringLiteral("FourCC %1 is not BGRX or BGRA").arg(fourccText(uint32_t(frame.FourCC)));
    if (!NdiSharedFrameHeader::validSide(frame.xres) || !NdiSharedFrameHeader::validSide(frame.yres))
        return QStringLiteral("size %1 x %2 outside 1..%3")
            .arg(frame.xres)
            .arg(frame.yres)
            .arg(NdiSharedFrameHeader::MaxSide);
    if (!frame.p_data)
        return QStringLiteral("no pixels");
    const qint64 rowBytes = qint64(frame.xres) * NdiSharedFrameHeader::BytesPerPixel;
    if (qint64(frame.line_stride_in_bytes) < rowBytes)
        return QStringLiteral("stride %1 below the row of %2 bytes")
            .arg(frame.line_stride_in_bytes)
            .arg(rowBytes);
    return QString();
}

void NDIObj::initResource(const NdiSourceList &sources, int index)
{
    const QString who = QStringLiteral("NDIObj::initResource");
    if (receiverInstance || isRunning()) {
        Util::writeLog(2, QStringLiteral("%1 ; already started ; did = %2").arg(who).arg(did));
        return;
    }
    ndiIndex.store(index);
    started.store(true);
    if (index < 0 || index >= sources.size()) {
        Util::writeLog(2, QStringLiteral("%1 ; ndi index %2 not among %3 sources ; did = %4")
                              .arg(who)
                              .arg(index)
                              .arg(sources.size())
                              .arg(did));
        return;
    }
    source = sources.at(index);

    NDIlib_recv_create_v3_t settings{};
    settings.source_to_connect_to = NDIlib_source_t{nullptr, nullptr};
    settings.color_format = ColorFormat;
    // The request's value, passed on unchanged.
    settings.bandwidth = NDIlib_recv_bandwidth_e(bandwidth);
    settings.allow_video_fields = true;
    settings.p_ndi_recv_name = nullptr;
    receiverInstance = runtime->recvCreate(&settings);
    if (!receiverInstance) {
        // Idle: no thread runs; stopping deletes it.
        Util::writeLog(2, QStringLiteral("%1 ; NDIlib_recv_create_v3 gave no receiver ; ndi = %2 did = %3")
                              .arg(who)
                              .arg(index)
                              .arg(did));
        return;
    }
    runtime->recvConnect(receiverInstance, source);
    {
        QMutexLocker lock(&listingMutex);
        listedSource = source;
        sourceListed = true;
    }
    ptzSupported.store(runtime->recvPtzIsSupported(receiverInstance));
    if (ptzSupported.load())
        Util::writeLog(4, QStringLiteral("%1 ; NDIlib_recv_ptz_is_supported").arg(who));
    else
        Util::writeLog(4, QStringLiteral("%1 ; NDIlib_recv_ptz_is_supported false").arg(who));

    showVideoObj = new NDIVideoObj(did);
    videoThread.setObjectName(QStringLiteral("ndiwrite%1").arg(did));
    videoThread.start();
    showVideoObj->moveToThread(&videoThread);
    connect(this, &NDIObj::emitShowVideo, showVideoObj, &NDIVideoObj::writeVideoFrame);

    audioPart = new NDIAudioReceiver(runtime, receiverInstance, did, index, uid, audioPlay.load(),
                                     timing.captureTimeoutMs);
    audioThread.setObjectName(QStringLiteral("ndiaudio%1").arg(did));
    audioThread.start();
    audioPart->moveToThread(&audioThread);
    connect(this, &NDIObj::emitStartAudioRecv, audioPart, &NDIAudioReceiver::doRunGetAuido);
    connect(audioPart, &NDIAudioReceiver::audioDataOut, this, &NDIObj::audioDataOut);
    connect(audioPart, &NDIAudioReceiver::emitGetObjAudioInfo, this, &NDIObj::emitGetObjAudioInfo);
    // On the audio thread, at once: the count may be up only for a moment.
    connect(audioPart, &NDIAudioReceiver::connectionStatusChanged, this, &NDIObj::noteConnectionStatus,
            Qt::DirectConnection);

    setObjectName(QStringLiteral("ndivideo%1").arg(did));
    start();
}

void NDIObj::readyToClose()
{
    Util::writeLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIObj::readyToClose")));
    started.store(false);
    stopRequested.store(true);
    if (audioPart) {
        // No audio notice goes out any more.
        disconnect(audioPart, &NDIAudioReceiver::audioDataOut, this, &NDIObj::audioDataOut);
        audioPart->stop();
    }
    if (!isRunning() && !runFinished.load())
        emit emitRunFinished();
}

bool NDIObj::takeAudioData(NDIAudioBlock &out)
{
    return audioPart && audioPart->takeAudioData(out);
}

void NDIObj::setAudioPlay(bool on)
{
    audioPlay.store(on);
    if (audioPart)
        audioPart->setAudioPlay(on);
}

bool NDIObj::getAudioFormat(int *sampleCount, int *channelCount, int *sampleRate) const
{
    if (!audioPart)
        return false;
    audioPart->lastFormat(sampleCount, channelCount, sampleRate);
    return true;
}

void NDIObj::updateListing(const NdiSourceList &sources)
{
    QMutexLocker lock(&listingMutex);
    // Not started: no name to look for yet.
    if (listedSource.ndiName.isEmpty())
        return;
    sourceListed = false;
    for (const NdiSource &candidate : sources) {
        // By name alone: another source of the same address is another camera.
        if (candidate.ndiName == listedSource.ndiName) {
            listedSource = candidate;
            sourceListed = true;
            return;
        }
    }
}

bool NDIObj::isSourceListed() const
{
    QMutexLocker lock(&listingMutex);
    return sourceListed;
}

bool NDIObj::listedSourceNow(NdiSource *out) const
{
    QMutexLocker lock(&listingMutex);
    *out = listedSource;
    return sourceListed;
}

void NDIObj::noteConnectionStatus()
{
    // The count is up only briefly when a sender drops a connection at once:
    // looked at when the runtime reports the change, on whichever thread.
    if (runtime->recvGetNoConnections(receiverInstance) > 0)
        connectionSeenUp.store(true);
}

void NDIObj::connectAgain(const NdiSource &target)
{
    const qint64 sinceLoss = lostClock.isValid() ? lostClock.elapsed() : 0;
    QElapsedTimer call;
    call.start();
    runtime->recvConnect(receiverInstance, target);
    const qint64 callMs = call.elapsed();
    // What was seen up belonged to the connection left behind.
    connectionSeenUp.store(false);
    connectionUp = false;
    upClock.invalidate();
    reconnectPending = false;
    connectionClock.start();
    reconnects.fetch_add(1);
    writePaced(
        againLines, 4,
        QStringLiteral("%1 ; did %2 ; NDIlib_recv_connect again to %3 at %4, %5 ms after the loss "
                       "(the call took %6 ms)")
            .arg(QStringLiteral("NDIObj::run"))
            .arg(did)
            .arg(HeldFolder::printableName(target.ndiName), HeldFolder::printableName(target.urlAddress))
            .arg(sinceLoss)
            .arg(callMs),
        "reconnections");
}

void NDIObj::writePaced(NdiLinePacer &pacer, int level, QString text, const char *what)
{
    if (!pacer.pass())
        return;
    // The lines held back and this one.
    if (pacer.heldBack() > 0)
        text +=
            QStringLiteral(" ; %1 %2 since the last line").arg(pacer.heldBack() + 1).arg(QLatin1String(what));
    Util::writeLog(level, text);
}

int NDIObj::reconnectWaitMs(int lossInRow) const
{
    if (lossInRow <= 1)
        return 0;
    const int most = qMax(0, timing.reconnectBackoffMaxMs);
    qint64 wait = qMax(0, timing.reconnectBackoffMs);
    for (int i = 2; i < lossInRow && wait < most; ++i)
        wait *= 2;
    return int(qMin<qint64>(wait, most));
}

void NDIObj::noteConnectionHeld(const NdiSource &target)
{
    if (lossesInRow == 0 || !upClock.isValid() || upClock.elapsed() < timing.connectionHeldMs)
        return;
    // A storm of losses is over: what its paced lines left untold, once, and
    // the next loss is told at once again.
    const int untold = lostLines.heldSinceLast();
    if (lossesInRow > 1 || untold > 0) {
        QString text =
            QStringLiteral("%1 ; did %2 ; the connection to %3 holds again after %4 losses in a row")
                .arg(QStringLiteral("NDIObj::run"))
                .arg(did)
                .arg(HeldFolder::printableName(target.ndiName))
                .arg(lossesInRow);
        if (untold > 0)
            text += QStringLiteral(" ; %1 losses since the last line").arg(untold);
        Util::writeLog(4, text);
    }
    lossesInRow = 0;
    lostLines.reset();
    againLines.reset();
    framesAgainLines.reset();
}

bool NDIObj::watchConnection(bool statusChanged)
{
    // Frames come far more often than a connection is lost; the runtime
    // says when its connection changed.
    if (!reconnectPending && !statusChanged && connectionClock.isValid() &&
        connectionClock.elapsed() < timing.connectionCheckMs)
        return false;
    connectionClock.start();
    NdiSource target;
    const bool listed = listedSourceNow(&target);
    if (!reconnectPending) {
        const bool seenUp = connectionSeenUp.exchange(false);
        if (runtime->recvGetNoConnections(receiverInstance) > 0) {
            connectionUp = true;
            if (!upClock.isValid())
                upClock.start();
            noteConnectionHeld(target);
            return false;
        }
        if (!connectionUp && !seenUp)
            return false;
        // Up before, gone now: the sender or the network dropped it, and the
        // runtime does not make it again by itself.
        noteConnectionHeld(target);
        connectionUp = false;
        reconnectPending = true;
        lostClock.start();
        // A sender that drops every connection soon after it came is not
        // asked again and again at once.
        ++lossesInRow;
        const int waitMs = reconnectWaitMs(lossesInRow);
        reconnectAt = QDeadlineTimer(waitMs, Qt::PreciseTimer);
        QString text = QStringLiteral("%1 ; did %2 ; the connection to %3 was lost ; %4")
                           .arg(QStringLiteral("NDIObj::run"))
                           .arg(did)
                           .arg(HeldFolder::printableName(target.ndiName))
                           .arg(listed ? QStringLiteral("connecting again")
                                       : QStringLiteral("not listed, connecting again once it is"));
        if (waitMs > 0)
            text +=
                QStringLiteral(" ; waiting %1 ms first: loss %2 in a row of connections that did not hold")
                    .arg(waitMs)
                    .arg(lossesInRow);
        writePaced(lostLines, 3, text, "losses");
    }
    if (!listed || !reconnectAt.hasExpired())
        return false;
    connectAgain(target);
    return true;
}

bool NDIObj::connectAgainAfterSilence()
{
    // A connection that came and went between two looks at the count (a
    // sender that drops it at once) leaves nothing to see but the silence.
    NdiSource target;
    if (reconnectPending || !listedSourceNow(&target) || runtime->recvGetNoConnections(receiverInstance) > 0)
        return false;
    Util::writeLog(
        3, QStringLiteral("%1 ; did %2 ; no frame within %3 ms and no connection to %4 ; connecting again")
               .arg(QStringLiteral("NDIObj::run"))
               .arg(did)
               .arg(timing.captureTimeoutMs)
               .arg(HeldFolder::printableName(target.ndiName)));
    lostClock.start();
    connectAgain(target);
    return true;
}

void NDIObj::askPtzOnceConnected()
{
    // The runtime learns it from the sender's connection: right after
    // recv_connect it may say false for a camera that takes PTZ. Asked again
    // while frames come, until it says true or the settle time has passed.
    if (ptzSettled)
        return;
    if (!ptzClock.isValid())
        ptzClock.start();
    if (ptzAsked.isValid() && ptzAsked.elapsed() < timing.ptzAskMs && ptzClock.elapsed() < timing.ptzSettleMs)
        return;
    ptzAsked.start();
    const bool supported = runtime->recvPtzIsSupported(receiverInstance);
    ptzSupported.store(supported);
    if (!supported && ptzClock.elapsed() < timing.ptzSettleMs)
        return;
    ptzSettled = true;
    Util::writeLog(4, QStringLiteral("%1 ; did %2 ; NDIlib_recv_ptz_is_supported %3 once connected")
                          .arg(QStringLiteral("NDIObj::run"))
                          .arg(did)
                          .arg(supported ? QStringLiteral("true") : QStringLiteral("false")));
}

void NDIObj::logRateLimited(int level, const QString &text)
{
    if (lineClock.isValid() && lineClock.elapsed() < LinePeriodMs)
        return;
    lineClock.start();
    Util::writeLog(level, text);
}

bool NDIObj::handleVideoFrame(const NDIlib_video_frame_v2_t &frame)
{
    const QString who = QStringLiteral("NDIObj::run");
    const QString refusal = checkVideoFrame(frame);
    if (!refusal.isEmpty()) {
        // What an exception in the capture turn was: the loop ends with Video_Refused.
        Util::writeLog(2, QStringLiteral("%1 ; refused video frame ; ndi %2 : %3")
                              .arg(who)
                              .arg(ndiIndex.load())
                              .arg(refusal));
        Util::writeLog(2,
                       QStringLiteral("%1 NDIObj::run() catch excetpion %2").arg(who).arg(ndiIndex.load()));
        runtime->recvFreeVideo(receiverInstance, &frame);
        emit emitRunFailEvent(did, Video_Refused);
        started.store(false);
        return false;
    }
    framesArriving.store(1);
    width.store(frame.xres);
    height.store(frame.yres);
    // N/D frames a second (30000/1001 gives 29).
    if (!stopRequested.load() && frame.frame_rate_D != 0)
        fps.store(int(float(frame.frame_rate_N) / float(frame.frame_rate_D)));

    if (firstFrame) {
        firstFrame = false;
        showVideoObj->setFormat(frame.xres, frame.yres, fps.load());
    }
    if (NdiSharedFrameHeader::frameBytes(frame.xres, frame.yres) == showVideoObj->byteSize()) {
        const NDIVideoObj::HandOver result =
            showVideoObj->handOver(frame.p_data, frame.line_stride_in_bytes, timing.captureTimeoutMs);
        if (result == NDIVideoObj::HandOver::TimedOut)
            logRateLimited(3, QStringLiteral("%1 ; the writer did not take a frame within %2 ms ; ndi %3")
                                  .arg(who)
                                  .arg(timing.captureTimeoutMs)
                                  .arg(ndiIndex.load()));
        if (result == NDIVideoObj::HandOver::NoSystemSegment && !segmentFailureSaid) {
            // Vantiro is told why no frame comes; the writer tries again with
            // each frame until the receiver is stopped.
            segmentFailureSaid = true;
            emit emitRunFailEvent(did, Segment_Unavailable);
        }
        if (result == NDIVideoObj::HandOver::Refused) {
            // No frame of this receiver can ever be shown: it fails as a
            // broken capture does, and the server stops it.
            runtime->recvFreeVideo(receiverInstance, &frame);
            emit emitRunFailEvent(did, Video_Refused);
            started.store(false);
            return false;
        }
    } else {
        Util::writeLog(
            7, QStringLiteral("%1 data size change : w %2 x h %3").arg(who).arg(frame.xres).arg(frame.yres));
        emit emitRunFailEvent(did, Video_Size_Change);
    }

    if (framesInWindow == 0)
        emit getImageNotify(did, uid);
    ++framesInWindow;
    if (windowClock.elapsed() > NotifyWindowMs) {
        framesInWindow = 0;
        windowClock.restart();
    }
    runtime->recvFreeVideo(receiverInstance, &frame);
    return true;
}

void NDIObj::run()
{
    const QString who = QStringLiteral("NDIObj::run");
    Util::writeLog(7, QStringLiteral("%1 ndi index = %2 ; in").arg(who).arg(ndiIndex.load()));
    windowClock.start();
    framesInWindow = 0;
    firstFrame = true;
    ptzClock.invalidate();
    ptzAsked.invalidate();
    emit emitShowVideo();
    emit emitStartAudioRecv();

    connectionUp = false;
    reconnectPending = false;
    connectionSeenUp.store(false);
    connectionClock.invalidate();
    lostClock.invalidate();
    upClock.invalidate();
    lossesInRow = 0;
    for (NdiLinePacer *pacer : {&lostLines, &againLines, &framesAgainLines}) {
        pacer->setPeriod(timing.lossLineMs);
        pacer->reset();
    }
    // Since the last frame of any kind (or the reconnection that gave the
    // capture time-out again): code 1 once it reaches the capture time-out.
    QElapsedTimer quiet;
    quiet.start();
    // A reconnection gave the time-out again since the last video frame.
    bool timeGiven = false;
    while (started.load() && !stopRequested.load()) {
        NDIlib_video_frame_v2_t frame{};
        // Short waits, so a lost connection is seen while nothing comes.
        const qint64 left = qMax<qint64>(0, timing.captureTimeoutMs - quiet.elapsed());
        qint64 waitMs = qMin<qint64>(left, qMax(1, timing.connectionCheckMs));
        // A reconnection waiting for its back-off is made when that is over.
        if (reconnectPending && !reconnectAt.hasExpired())
            waitMs = qMin(waitMs, qMax<qint64>(1, reconnectAt.remainingTime()));
        const int type = runtime->recvCapture(receiverInstance, &frame, nullptr, quint32(waitMs));
        const int index = ndiIndex.load();
        if (type != NDIlib_frame_type_none)
            quiet.restart();
        switch (type) {
        case NDIlib_frame_type_none:
            break;
        case NDIlib_frame_type_video:
            timeGiven = false;
            if (lostClock.isValid()) {
                writePaced(framesAgainLines, 4,
                           QStringLiteral("%1 ; did %2 ; frames again %3 ms after the connection was lost")
                               .arg(who)
                               .arg(did)
                               .arg(lostClock.elapsed()),
                           "recoveries");
                lostClock.invalidate();
            }
            if (handleVideoFrame(frame))
                askPtzOnceConnected();
            break;
        case NDIlib_frame_type_audio:
            framesArriving.store(1);
            askPtzOnceConnected();
            break;
        case NDIlib_frame_type_metadata:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_metadata %2").arg(who).arg(index));
            break;
        case NDIlib_frame_type_error:
            Util::writeLog(2, QStringLiteral("%1 NDIlib_frame_type_error %2").arg(who).arg(index));
            emit emitRunFailEvent(did, Frame_Type_Error);
            break;
        case NDIlib_frame_type_status_change:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_status_change %2").arg(who).arg(index));
            break;
        case NDIlib_frame_type_source_change:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_source_change %2").arg(who).arg(index));
            break;
        case NDIlib_frame_type_max:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_max %2").arg(who).arg(index));
            break;
        default:
            Util::writeLog(7, QStringLiteral("%1 NDIlib_frame default %2").arg(who).arg(index));
            break;
        }
        if (!started.load() || stopRequested.load())
            break;
        const bool statusChanged =
            type == NDIlib_frame_type_status_change || type == NDIlib_frame_type_source_change;
        // A reconnection gets the whole capture time-out once between frames.
        if (watchConnection(statusChanged) && !timeGiven) {
            quiet.restart();
            timeGiven = true;
        }
        if (type != NDIlib_frame_type_none || quiet.elapsed() < timing.captureTimeoutMs)
            continue;
        if (!timeGiven && connectAgainAfterSilence()) {
            quiet.restart();
            timeGiven = true;
            continue;
        }
        Util::writeLog(7, QStringLiteral("%1 NDIlib_frame_type_none %2").arg(who).arg(index));
        framesArriving.store(0);
        emit emitRunFailEvent(did, Frame_Type_None);
        quiet.restart();
    }
    runFinished.store(true);
    Util::writeLog(7, QStringLiteral("%1 ndi index %2 ip %3 ; exit").arg(who).arg(ndiIndex.load()).arg(ip));
    emit emitRunFinished();
}
