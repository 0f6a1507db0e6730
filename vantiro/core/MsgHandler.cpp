#include "MsgHandler.h"

#include "AppLog.h"

#include <GroupDeviceInfo.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QDeadlineTimer>

namespace {
QString addressText(const void *data)
{
    // "%08p" of the payload address.
    return QStringLiteral("%1").arg(quintptr(data), 8, 16, QLatin1Char('0'));
}
} // namespace

MsgHandler::MsgHandler(QObject *parent) : QThread(parent)
{
    registerMsgStructMetaType();
    clock.start();
    nextPassDue = QDeadlineTimer(DefaultDeleteTimeMs);
    // Inherits the priority of the creating thread.
    start();
}

MsgHandler::~MsgHandler()
{
    {
        QMutexLocker lock(&listMutex);
        running = false;
        listCondition.wakeAll();
    }
    if (!waitForThreadEnd(stopWaitMs)) {
        // Destroying a running thread would abort the process, and its loop still
        // uses this object: wait for it rather than kill it.
        appLog(2,
               QStringLiteral("MsgHandler::~MsgHandler ; isRunning after %1 ms, waiting for the bus thread")
                   .arg(stopWaitMs));
        wait();
    }

    {
        QMutexLocker listLock(&listMutex);
        QMutexLocker waitLock(&waitMutex);
        waitDeleteList.append(msgList);
        msgList.clear();
    }

    // Nobody holds the bus any more, so nobody can acquire a message later: free
    // what nobody holds at once, give holders a short time to give back the rest
    // (on their own threads: this thread's events are not handled, as above).
    const int steps = 10;
    for (int i = 0; i < steps; ++i) {
        deletePass(PassMode::Unheld);
        if (waitDeleteCount() == 0)
            break;
        QThread::msleep(qMax(1, releaseWaitMs / steps));
    }
    if (waitDeleteCount() != 0) {
        appLog(3, "%s ; waitDeleteList.size() != 0, run force delete", "MsgHandler::~MsgHandler");
        deleteMsgList(true);
    }
    int queued = 0;
    int waiting = 0;
    {
        QMutexLocker listLock(&listMutex);
        queued = msgList.size();
    }
    waiting = waitDeleteCount();
    appLog(4, QStringLiteral("%1 ; finish ;  msgList.size = %2 ; waitDeleteList.size() = %3")
                  .arg(QStringLiteral("MsgHandler::~MsgHandler"))
                  .arg(queued)
                  .arg(waiting));
}

bool MsgHandler::waitForThreadEnd(int limitMs)
{
    // The bus loop wakes on its condition at once. The calling thread's events
    // are not handled meanwhile: the bus reaches receivers only through queued
    // signals, so it needs none of them to end, and the last reference often
    // goes from inside a window's destructor, where posted events would reach
    // widgets that are half torn down.
    return wait(QDeadlineTimer(qMax(1, limitMs)));
}

bool MsgHandler::isFreeableKind(int msgType)
{
    return msgType >= MsgKind::Unused0 && msgType <= MsgKind::GroupOrder &&
           msgType != MsgKind::DeviceListRequest;
}

bool MsgHandler::postMsg(int wndUid, int msgType, int subMsgType, void *data)
{
    if (!isFreeableKind(msgType)) {
        // Kept, such a payload could never be freed and would be reported at
        // every pass; refusing it leaves it with the caller.
        appLog(2, QStringLiteral("%1 ; Error msg tyep = %2 ; %3 ; refused")
                      .arg(QStringLiteral("MsgHandler::postMsg"))
                      .arg(msgType)
                      .arg(addressText(data)));
        return false;
    }

    MsgStruct msg;
    msg.wndUid = wndUid;
    msg.msgType = msgType;
    msg.subMsgType = subMsgType;
    msg.data = data;
    msg.msgTime = QTime::currentTime();
    msg.msgClockMs = clock.elapsed();

    QMutexLocker listLock(&listMutex);
    {
        QMutexLocker refLock(&refMutex);
        // A number still queued, held or awaiting its free is skipped: reusing it
        // would reset its count and free a payload under its holders.
        int candidate = msgCount;
        bool found = false;
        for (int tries = 0; tries < MaxMsgId; ++tries) {
            candidate = candidate >= MaxMsgId ? 1 : candidate + 1;
            if (!robjRefMap.contains(candidate)) {
                found = true;
                break;
            }
        }
        if (!found) {
            refLock.unlock();
            listLock.unlock();
            appLog(2, QStringLiteral("MsgHandler::postMsg ; all %1 msgId in use, msgType = %2 refused")
                          .arg(MaxMsgId)
                          .arg(msgType));
            return false;
        }
        msgCount = candidate;
        robjRefMap.insert(candidate, 0);
    }
    msg.msgId = msgCount;
    msgList.append(msg);
    listCondition.wakeOne();
    return true;
}

void MsgHandler::run()
{
    for (;;) {
        MsgStruct msg;
        {
            QMutexLocker lock(&listMutex);
            // Sleeps until a post, the next deletion pass or the shutdown.
            while (running && msgList.isEmpty() && !nextPassDue.hasExpired())
                listCondition.wait(&listMutex, nextPassDue);
            if (!running)
                return;
            if (nextPassDue.hasExpired()) {
                nextPassDue = QDeadlineTimer(deleteTime);
                lock.unlock();
                deleteMsgList(false);
                continue;
            }
            msg = msgList.takeFirst();
        }
        // No lock is held while emitting: receivers may post from their slots.
        emit msgStructNotify(msg);
        QMutexLocker lock(&waitMutex);
        waitDeleteList.append(msg);
    }
}

bool MsgHandler::accquireData(int msgId)
{
    QMutexLocker lock(&refMutex);
    auto it = robjRefMap.find(msgId);
    if (it == robjRefMap.end()) {
        lock.unlock();
        appLog(3, "%s robjRefMap.contains %d false", "MsgHandler::accquireData", msgId);
        return false;
    }
    ++it.value();
    return true;
}

bool MsgHandler::releaseData(int msgId)
{
    QMutexLocker lock(&refMutex);
    auto it = robjRefMap.find(msgId);
    if (it == robjRefMap.end()) {
        lock.unlock();
        appLog(3, "%s robjRefMap.contains %d false", "MsgHandler::releaseData", msgId);
        return false;
    }
    if (it.value() <= 0) {
        lock.unlock();
        appLog(3, "%s msgId %d is not held", "MsgHandler::releaseData", msgId);
        return false;
    }
    --it.value();
    return true;
}

void MsgHandler::deleteMsgList(bool force)
{
    deletePass(force ? PassMode::Force : PassMode::Aged);
}

void MsgHandler::deletePass(PassMode mode)
{
    QMutexLocker waitLock(&waitMutex);
    const int sizeBefore = waitDeleteList.size();
    const qint64 now = clock.elapsed();
    const qint64 minAge = deleteTime;
    for (auto it = waitDeleteList.begin(); it != waitDeleteList.end();) {
        bool freeIt = mode == PassMode::Force;
        if (!freeIt && (mode == PassMode::Unheld || now - it->msgClockMs >= minAge)) {
            QMutexLocker refLock(&refMutex);
            freeIt = robjRefMap.value(it->msgId, 0) <= 0;
        }
        if (!freeIt) {
            ++it;
            continue;
        }
        freePayload(*it);
        {
            QMutexLocker refLock(&refMutex);
            robjRefMap.remove(it->msgId);
        }
        it = waitDeleteList.erase(it);
    }
    const int sizeAfter = waitDeleteList.size();
    if (sizeAfter == 0) {
        appLog(4, QStringLiteral("%1 ; end ; waitDeleteList all %2 clear")
                      .arg(QStringLiteral("MsgHandler::deleteMsgList"))
                      .arg(sizeBefore));
    } else {
        appLog(4, QStringLiteral("%1 ; end ; waitDeleteList size %2 to %3 ")
                      .arg(QStringLiteral("MsgHandler::deleteMsgList"))
                      .arg(sizeBefore)
                      .arg(sizeAfter));
    }
}

void MsgHandler::freePayload(const MsgStruct &msg)
{
    if (!msg.data)
        return;
    if (msg.msgType != MsgKind::Import)
        ++freedPayloads;
    switch (msg.msgType) {
    case MsgKind::Unused0:
    case MsgKind::GroupOrder:
        delete static_cast<int *>(msg.data);
        break;
    case MsgKind::DeviceEdit:
    case MsgKind::DeviceState:
    case MsgKind::Unused6:
    case MsgKind::Unused9:
        delete static_cast<PTZDevice *>(msg.data);
        break;
    case MsgKind::GroupEdit:
        delete static_cast<PTZGroup *>(msg.data);
        break;
    case MsgKind::AccountEdit:
        delete static_cast<PTZAccount *>(msg.data);
        break;
    case MsgKind::GroupDevices:
        delete static_cast<QList<GroupDeviceInfo> *>(msg.data);
        break;
    case MsgKind::Import:
        // The poster keeps this payload.
        break;
    default:
        // Refused at posting; never reached.
        appLog(2, QStringLiteral("%1 ; Error msg tyep = %2 ; %3")
                      .arg(QStringLiteral("MsgHandler::deleteMsgList"))
                      .arg(msg.msgType)
                      .arg(addressText(msg.data)));
        break;
    }
}

void MsgHandler::setDeleteTime(int ms)
{
    const int value = qMax(1, ms);
    deleteTime = value;
    QMutexLocker lock(&listMutex);
    nextPassDue = QDeadlineTimer(value);
    listCondition.wakeAll();
}

void MsgHandler::setShutdownWaits(int stopWait, int releaseWait)
{
    stopWaitMs = qMax(0, stopWait);
    releaseWaitMs = qMax(0, releaseWait);
}

int MsgHandler::queuedCount() const
{
    QMutexLocker lock(&listMutex);
    return msgList.size();
}

int MsgHandler::waitDeleteCount() const
{
    QMutexLocker lock(&waitMutex);
    return waitDeleteList.size();
}

int MsgHandler::holdCount(int msgId) const
{
    QMutexLocker lock(&refMutex);
    return robjRefMap.value(msgId, -1);
}
