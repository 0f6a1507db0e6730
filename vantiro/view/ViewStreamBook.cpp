#include "ViewStreamBook.h"

#include "AppLog.h"
#include "FreeRtspResourceThread.h"

#include <QMutexLocker>

ViewStreamBook::ViewStreamBook(AudioDeviceManager *audioSink, QObject *parent)
    : QObject(parent), audioSink(audioSink)
{
    qRegisterMetaType<RtspClientSession::RtspErrorCode>("RtspClientSession::RtspErrorCode");
    freeThread = new FreeRtspResourceThread;
    freeThread->start(QThread::InheritPriority);
}

ViewStreamBook::~ViewStreamBook()
{
    // The last sessions go to the release thread as well, which ends once
    // they are deleted: the GUI thread never waits for a session.
    QList<RtspClientSession *> released;
    {
        QMutexLocker lock(&sessionMutex);
        released.swap(sessionList);
    }
    for (RtspClientSession *session : qAsConst(released))
        disconnectSession(session);
    handOver(released);
    freeThread->finishWhenEmpty();
    freeThread = nullptr;
}

// ---- look-ups ----

QString ViewStreamBook::rtspUrl(const PTZDevice &device)
{
    return RtspClientSession::makeUrl(device.loginAccount, device.password, device.cameraIP);
}

RtspClientSession *ViewStreamBook::sessionByDeviceId(const QList<RtspClientSession *> &sessions, int did)
{
    for (RtspClientSession *session : sessions) {
        if (session->did() == did)
            return session;
    }
    return nullptr;
}

RtspClientSession *ViewStreamBook::sessionByDeviceId(int did) const
{
    return sessionByDeviceId(sessionList, did);
}

bool ViewStreamBook::hasRecordingSession(int did) const
{
    const RtspClientSession *session = sessionByDeviceId(did);
    return session && session->isRecording();
}

bool ViewStreamBook::isListed(const QObject *session) const
{
    for (RtspClientSession *listed : sessionList) {
        if (static_cast<QObject *>(listed) == session)
            return true;
    }
    return false;
}

QList<RtspClientSession *> ViewStreamBook::sessions() const
{
    return sessionList;
}

RtspClientSession *ViewStreamBook::liveSession(int did) const
{
    for (RtspClientSession *session : sessionList) {
        if (session->did() == did && !session->isClosing())
            return session;
    }
    return nullptr;
}

// ---- making and reusing sessions ----

RtspClientSession *ViewStreamBook::reuse(int did)
{
    RtspClientSession *session = nullptr;
    {
        QMutexLocker lock(&sessionMutex);
        session = liveSession(did);
    }
    if (session)
        appLog(3, QStringLiteral("%1 ; rtsp item did = %2 exist ; return this item")
                      .arg(QStringLiteral("StackedWidgetView::initRtspSession"))
                      .arg(did));
    return session;
}

RtspClientSession *ViewStreamBook::open(int did, const QString &url, int streamMode, bool *created)
{
    if (created)
        *created = false;
    if (RtspClientSession *session = reuse(did))
        return session;
    auto *session = new RtspClientSession(did, url, streamMode, audioSink);
    {
        QMutexLocker lock(&sessionMutex);
        sessionList.append(session);
    }
    // Queued: a session's notices come from its thread or from its own timers,
    // and the view may let the session go (to another thread, where it is
    // deleted) while handling one.
    connect(session, &RtspClientSession::getImageNotify, this, &ViewStreamBook::frameNotice,
            Qt::QueuedConnection);
    // The session and its id are bound here, not taken from sender(): once the
    // session is deleted, sender() of a notice still queued is null, which
    // would read as a failure of the camera's current session.
    const int objId = session->objId();
    connect(
        session, &RtspClientSession::runFailEvent, this,
        [this, session, objId](int did, RtspClientSession::RtspErrorCode errorCode) {
            relayFailure(session, objId, did, errorCode);
        },
        Qt::QueuedConnection);
    connect(session, &RtspClientSession::audioInitReady, this, &ViewStreamBook::audioReady,
            Qt::QueuedConnection);
    connect(session, &RtspClientSession::emitRecordingChange, this, &ViewStreamBook::recordingChanged,
            Qt::QueuedConnection);
    updateOutputSize(session);
    session->startThread();
    if (created)
        *created = true;
    return session;
}

void ViewStreamBook::relayFailure(RtspClientSession *session, int objId, int did,
                                  RtspClientSession::RtspErrorCode errorCode)
{
    // A listed session is alive; one listed under another id is a newer session
    // at the address of the deleted reporter: the report names this book
    // instead, which is never listed, so it counts as from a released session.
    const bool reused = isListed(session) && session->objId() != objId;
    emit sessionFailed(reused ? static_cast<QObject *>(this) : session, did, errorCode);
}

// ---- letting sessions go ----

void ViewStreamBook::disconnectSession(RtspClientSession *session)
{
    if (!session)
        return;
    session->readyToClose();
    // A session let go may run on after the view and its audio output are gone.
    session->detachAudioSink();
    disconnect(session, &RtspClientSession::getImageNotify, this, nullptr);
    appLog(7, QStringLiteral("%1 enix : disconnect runFailEvent -> handleRtspFailed")
                  .arg(QStringLiteral("StackedWidgetView::disconnectRtspSession")));
    disconnect(session, &RtspClientSession::runFailEvent, this, nullptr);
    disconnect(session, &RtspClientSession::emitRecordingChange, this, nullptr);
}

void ViewStreamBook::handOver(const QList<RtspClientSession *> &released)
{
    if (released.isEmpty())
        return;
    freeThread->release(released);
}

bool ViewStreamBook::release(int did, bool *wasRecording)
{
    RtspClientSession *session = sessionByDeviceId(did);
    if (!session)
        return false;
    appLog(7, QStringLiteral("%1 index : %2")
                  .arg(QStringLiteral("StackedWidgetView::releaseRtspSession"))
                  .arg(did));
    if (wasRecording)
        *wasRecording = session->isRecording();
    disconnectSession(session);
    {
        QMutexLocker lock(&sessionMutex);
        sessionList.removeOne(session);
    }
    handOver({session});
    return true;
}

void ViewStreamBook::releaseAll(bool closing)
{
    appLog(7, QStringLiteral("releaseRtspStream All"));
    QList<RtspClientSession *> released;
    {
        QMutexLocker lock(&sessionMutex);
        if (closing) {
            released = sessionList;
            sessionList.clear();
        } else {
            // A camera being recorded keeps its session, recording only.
            QList<RtspClientSession *> kept;
            for (RtspClientSession *session : qAsConst(sessionList)) {
                if (session->isRecording()) {
                    session->setStreamMode(RecordingOnlyMode);
                    kept << session;
                } else {
                    released << session;
                }
            }
            sessionList = kept;
        }
    }
    for (RtspClientSession *session : qAsConst(released))
        disconnectSession(session);
    handOver(released);
}

// ---- decode modes ----

void ViewStreamBook::setGridDecodeModes(int gridMode, int selectedDid)
{
    for (RtspClientSession *session : qAsConst(sessionList))
        session->setDecodeMode(gridMode, session->did() == selectedDid);
}

RtspClientSession *ViewStreamBook::focusFullView(int did)
{
    RtspClientSession *own = nullptr;
    for (RtspClientSession *session : qAsConst(sessionList)) {
        if (session->did() == did && !own) {
            own = session;
            continue;
        }
        // The others only decode key frames while they are not seen.
        session->setAudioEnable(false);
        session->setDecodeMode(2, false);
    }
    if (own) {
        own->setDecodeMode(1, true);
        own->setAudioEnable(true);
    }
    return own;
}

// ---- frames ----

RtspClientSession *ViewStreamBook::takeFrame(int did, int objId, QImage &image)
{
    const auto alive = [this, did, objId]() -> RtspClientSession * {
        RtspClientSession *session = sessionByDeviceId(did);
        return session && !session->isClosing() && session->objId() == objId ? session : nullptr;
    };
    RtspClientSession *session = alive();
    if (!session) {
        // A notice queued by a session that was replaced or closed since (a
        // layout or page change): expected, not a fault; only counted.
        ++frameCount.staleNotices;
        appLog(7, QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::setImageNotify"),
                                              QStringLiteral("rtsp resource error!")));
        return nullptr;
    }
    ++frameCount.notices;
    if (session->streamMode() == RecordingOnlyMode) {
        // Recording only: nothing is painted, and what was decoded before the
        // mode changed is not kept.
        int dropped = 0;
        if (session->takeImage(true, image, &dropped))
            frameCount.imagesDiscarded += dropped + 1;
        image = QImage();
        return nullptr;
    }
    const int rate = session->frameRate();
    const int waiting = session->imageCount();
    // More than a second's worth waits: paint the newest, drop the rest.
    const bool newest = rate < waiting;
    if (newest)
        appLog(7, QStringLiteral("%1 getFrameRate %2 getImageBufferSize %3")
                      .arg(QStringLiteral("StackedWidgetView::setImageNotify"))
                      .arg(rate)
                      .arg(waiting));
    int dropped = 0;
    if (!session->takeImage(newest, image, &dropped))
        return nullptr;
    frameCount.dropped += dropped;
    if (!alive()) {
        appLog(2, QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::setRtspImage"),
                                              QStringLiteral("set image fail!")));
        return nullptr;
    }
    return session;
}

// ---- picture sizes ----

void ViewStreamBook::setPicturesWanted(bool wanted)
{
    picturesWanted = wanted;
    updateOutputSizes();
}

void ViewStreamBook::setDecodeThreadScaling(bool on)
{
    decodeThreadScaling = on;
    updateOutputSizes();
}

void ViewStreamBook::updateOutputSize(RtspClientSession *session)
{
    session->setPicturesWanted(picturesWanted);
    if (!decodeThreadScaling) {
        if (!session->outputSize().isEmpty())
            session->setOutputSize(QSize());
        return;
    }
    const QSize wanted = outputSizeOf ? outputSizeOf(session->did()) : QSize();
    // A camera that is not on a tile keeps the size it had (recording only
    // decodes nothing).
    if (!wanted.isEmpty() && wanted != session->outputSize())
        session->setOutputSize(wanted);
}

void ViewStreamBook::updateOutputSizes()
{
    for (RtspClientSession *session : qAsConst(sessionList))
        updateOutputSize(session);
}
