#include "FreeRtspResourceThread.h"

#include "AppLog.h"
#include "HeapReturn.h"
#include "RtspClientSession.h"

#include <QElapsedTimer>
#include <QPointer>

std::atomic<int> freeRtspThreadCnt{0};

FreeRtspResourceThread::FreeRtspResourceThread(QObject *parent) : QThread(parent)
{
    setObjectName(QStringLiteral("FreeRtspResource"));
    reaper = new QObject;
    reaper->moveToThread(this);
    // Deleted by the event loop of the thread that owns it, once it has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

FreeRtspResourceThread::~FreeRtspResourceThread()
{
    appLog(7, QStringLiteral("FreeRtspResourceThread::~FreeRtspResourceThread"));
    if (isRunning()) {
        // Reached only when an owner deletes it before it finished: its
        // sessions have ended or are about to (they were stopped).
        quit();
        wait();
    }
    // The reaper is deleted by run(); one that never ran is deleted here.
    delete reaper;
}

void FreeRtspResourceThread::release(const QList<RtspClientSession *> &sessions)
{
    QList<RtspClientSession *> taken;
    for (RtspClientSession *session : sessions) {
        if (!session)
            continue;
        ++freeRtspThreadCnt;
        ++pending;
        session->stop();
        session->moveToThread(this);
        taken << session;
    }
    if (taken.isEmpty())
        return;
    QMetaObject::invokeMethod(
        reaper, [this, taken] { take(taken); }, Qt::QueuedConnection);
}

void FreeRtspResourceThread::finishWhenEmpty()
{
    finishing = true;
    if (!isRunning()) {
        // Never started: nothing it holds can be deleted on its thread.
        if (pending.load() == 0 && !isFinished())
            deleteLater();
        return;
    }
    // Asked here, not through the reaper: the last deletion may end the loop
    // right now, and run() then deletes the reaper while an event is posted
    // to it. The flag and the count are atomic, and quit() may be called from
    // any thread; whichever of the two sides comes last sees both.
    quitWhenEmpty();
}

void FreeRtspResourceThread::run()
{
    QElapsedTimer elapsed;
    elapsed.start();
    exec();
    delete reaper;
    reaper = nullptr;
    appLog(4, QStringLiteral("%1 ; exit elapsed time = %2")
                  .arg(QStringLiteral("FreeRtspResourceThread::run"))
                  .arg(elapsed.elapsed()));
}

void FreeRtspResourceThread::take(const QList<RtspClientSession *> &sessions)
{
    for (RtspClientSession *session : sessions) {
        // The connection belongs to the session: deleting it drops a
        // `finished` notice still queued, so each session is deleted once.
        connect(
            session, &QThread::finished, session, [this, session] { reap(session); }, Qt::QueuedConnection);
        if (!session->isRunning())
            reap(session);
    }
    if (pending.load() > 0)
        appLog(7, QStringLiteral("%1 ; not release , size = %2")
                      .arg(QStringLiteral("FreeRtspResourceThread::run"))
                      .arg(pending.load()));
}

void FreeRtspResourceThread::reap(RtspClientSession *session)
{
    const int did = session->did();
    const int objId = session->objId();
    delete session;
    // After the last one waiting: what the ended sessions freed (decoder
    // frames, pictures, stream buffers) goes back to the system now, before
    // they count as deleted.
    if (pending.load() == 1)
        HeapReturn::giveBack();
    --pending;
    --freeRtspThreadCnt;
    appLog(7, QStringLiteral("%1 ; did = %2 objId = %3 deleted , left = %4")
                  .arg(QStringLiteral("FreeRtspResourceThread::run"))
                  .arg(did)
                  .arg(objId)
                  .arg(pending.load()));
    emit sessionDeleted(did, objId);
    quitWhenEmpty();
}

void FreeRtspResourceThread::quitWhenEmpty()
{
    if (finishing.load() && pending.load() == 0)
        quit();
}
