/*
 * Runs one link connection on its own thread: callers append messages to a mutex-guarded queue,
 * and the loop in run() connects, writes one message per turn and reconnects after a loss. The
 * client object that holds the socket is created and deleted inside run(), and its signals are
 * raised again in the thread that owns this object. For audio the signal only announces data; the
 * owner pulls the blocks through takeAudioData(). Stopping is final, because stopFlag is never
 * cleared.
 */
#include "NDIClientSocket.h"

#include "NDIClientObj.h"

#include <AppLog.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <Util.h>

NDIClientSocket::NDIClientSocket(int kind, QString serverPath, QObject *parent)
    : QThread(parent), socketKind(kind), serverName(std::move(serverPath))
{
    if (serverName.isEmpty()) {
        QString error;
        serverName = NdiLinkEndpoint::serverPath(&error);
        if (serverName.isEmpty()) {
            appLog(2, QStringLiteral("%1 ; kind %2 ; no private folder for the link ; %3")
                          .arg(QStringLiteral("NDIClientSocket::NDIClientSocket"))
                          .arg(kind)
                          .arg(error));
            // A name no server listens at: the thread keeps trying, harmlessly.
            serverName = NdiLinkEndpoint::serverName();
        }
    }
}

NDIClientSocket::~NDIClientSocket()
{
    runningFlag = false;
    stopFlag = true;
    int tries = 0;
    // With the default timing this polls for about 100 x 10 ms = 1 s before it logs and blocks in
    // wait().
    while (inLoop || (isRunning() && !isFinished())) {
        if (++tries > timing.destructorWaitSteps) {
            appLog(2, QStringLiteral("%1; trycnt > %2 , run thread cannot exit ; waiting until it does")
                          .arg(QStringLiteral("NDIClientSocket::~NDIClientSocket"))
                          .arg(timing.destructorWaitSteps));
            // A running thread is never deleted: the loop sees the stop flag
            // within one of its short waits.
            wait();
            break;
        }
        Util::waitMs(timing.destructorStepMs);
    }
    wait();
}

QString NDIClientSocket::helloText(int kind)
{
    return NdiMessageBody::registerText(NdiConnectionKind(kind));
}

// Messages sent while the link is down stay queued and go out after the next connect.
void NDIClientSocket::sendMessage(const NdiSocketMessage &message)
{
    if (stopFlag)
        return;
    QMutexLocker locker(&queueMutex);
    sendQueue.append(message);
}

void NDIClientSocket::stop()
{
    stopFlag = true;
    runningFlag = false;
}

bool NDIClientSocket::takeAudioData(NdiAudioBlock &out)
{
    // Held for the whole call, so run() cannot delete the client object while a block is being
    // taken from it.
    QMutexLocker locker(&clientMutex);
    return clientObj && clientObj->takeAudioData(out);
}

int NDIClientSocket::audioQueueSize()
{
    QMutexLocker locker(&clientMutex);
    return clientObj ? clientObj->audioQueueSize() : 0;
}

int NDIClientSocket::queuedMessages()
{
    QMutexLocker locker(&queueMutex);
    return sendQueue.size();
}

void NDIClientSocket::queueHello()
{
    // Behind what is already queued: the group list queued at start goes
    // out before the command connection's hello.
    sendMessage(NdiSocketMessage(socketKind, Control_Register, helloText(socketKind)));
}

void NDIClientSocket::attemptConnection()
{
    // The stop check lets an attempt of up to 5000 ms end within one 200 ms slice by default.
    clientObj->connectToServer(timing.connectWaitMs, timing.connectSliceMs,
                               [this] { return stopRequested(); });
}

void NDIClientSocket::writeOne()
{
    if (!queueMutex.tryLock(100))
        return;
    if (sendQueue.isEmpty()) {
        queueMutex.unlock();
        return;
    }
    const NdiSocketMessage message = sendQueue.takeFirst();
    // Released before the write, so that senders do not wait for the socket.
    queueMutex.unlock();
    clientObj->writeMessage(message);
}

void NDIClientSocket::run()
{
    // This overwrites the false of a stop() made before the thread got here; stopFlag still ends
    // the loop on its first turn.
    runningFlag = true;
    // Created here rather than in the constructor, so that the object and its socket belong to
    // this thread.
    NDIClientObj *obj = new NDIClientObj(socketKind, serverName);
    {
        QMutexLocker locker(&clientMutex);
        clientObj = obj;
    }
    // The hello is queued here, in this thread, as soon as the connection is
    // up, so that it is written in the same order on every connection.
    // The two notices are raised in this object's own (the owner's) thread.
    connect(obj, &NDIClientObj::emitObjServerConnected, obj, [this] {
        queueHello();
        QMetaObject::invokeMethod(
            this, [this] { emit emitServerConnected(socketKind); }, Qt::QueuedConnection);
    });
    connect(obj, &NDIClientObj::emitObjServerDisconnect, obj, [this] {
        QMetaObject::invokeMethod(
            this, [this] { emit emitServerDisconnect(socketKind); }, Qt::QueuedConnection);
    });
    // The receiver lives in the owner's thread, so these automatic connections are queued and need
    // that thread's event loop to deliver them.
    connect(obj, &NDIClientObj::emitObjContorl_App_Quit, this, &NDIClientSocket::emitControl_App_Quit);
    connect(obj, &NDIClientObj::emitObjControl_QueryAllDevice_Reply, this,
            &NDIClientSocket::emitControl_QueryAllDevice_Reply);
    connect(obj, &NDIClientObj::emitObjControl_QueryDevice_Reply, this,
            &NDIClientSocket::emitControl_QueryDevice_Reply);
    connect(obj, &NDIClientObj::emitObjControl_QueryAllGroupInfo_Request, this,
            &NDIClientSocket::emitControl_QueryAllGroupInfo_Request);
    connect(obj, &NDIClientObj::emitObjVideoInfoReply, this, &NDIClientSocket::emitVideoInfoReply);
    connect(obj, &NDIClientObj::emitObjVideoDataReply, this, &NDIClientSocket::emitVideoDataReply);
    connect(obj, &NDIClientObj::emitObjAudioInfoReply, this, &NDIClientSocket::emitAudioInfoReply);
    connect(obj, &NDIClientObj::emitObjAudioDataReply, this, &NDIClientSocket::emitAudioDataReply);
    connect(obj, &NDIClientObj::emitObjNDIErrorNotify, this, &NDIClientSocket::emitNDIErrorNotify);

    if (!stopFlag)
        attemptConnection();
    const int turnMs = socketKind == NdiCommandConnection ? timing.commandTurnMs : timing.streamTurnMs;
    while (runningFlag) {
        inLoop = true;
        if (stopFlag)
            break;
        if (obj->state() == NDIClientObj::Disconnected) {
            attemptConnection();
            if (obj->state() == NDIClientObj::Disconnected) {
                // By default the pause is 100 x 50 ms = 5 s, cut into steps so that a stop is
                // noticed within about 50 ms.
                for (int step = 0; step < timing.reconnectSteps && !stopFlag; ++step)
                    Util::waitMs(timing.reconnectStepMs);
                if (stopFlag)
                    break;
            }
        } else if (obj->state() == NDIClientObj::Connected) {
            writeOne();
        }
        Util::waitMs(turnMs);
    }
    inLoop = false;
    {
        QMutexLocker locker(&clientMutex);
        // Cleared under the lock before the delete: a reader already inside finishes first, and
        // later ones find null and report no audio.
        clientObj = nullptr;
    }
    delete obj;
}
