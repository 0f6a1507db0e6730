/*
 * Hands packets from the thread that receives them to a loop that writes them into one media file.
 * appendPacket checks the writer's state and the byte limit, queues the packet and wakes
 * doRunning, which takes packets out under the mutex but writes them outside it, so a slow disk
 * does not block the caller. handleCloseFile clears running; the loop then empties the queue,
 * closes the file and emits emitRunFinished, which leads to the object's deletion. initCreateFile
 * belongs before the first packet, since it empties the queue.
 */
#include "WriteFileObj.h"

#include "AppLog.h"
#include "CMediaFile.h"

#include <HeldFolder.h>

#include <QElapsedTimer>
#include <QMutexLocker>

std::atomic<int> WriteFileObj::uidCounter{0};

namespace {
int takeUid(std::atomic<int> &counter)
{
    int current = counter.load();
    int next = 0;
    do {
        // A failed exchange reloads current, so next has to be worked out again inside the loop.
        // With the counter at 1000 the caller gets 1000 and the counter goes to 0; two threads
        // cannot take the same step.
        next = current >= WriteFileObj::MaxUid ? 0 : current + 1;
    } while (!counter.compare_exchange_weak(current, next));
    return current;
}
} // namespace

WriteFileObj::WriteFileObj(int rtspId, QObject *parent)
    : QObject(parent), uid(takeUid(uidCounter)), rtspId(rtspId), mediaFile(std::make_unique<CMediaFile>())
{
    appLog(7, uidLine(QStringLiteral("WriteFileObj::WriteFileObj")));
    // deleteLater, not a direct delete, because the signal is emitted from inside doRunning, which
    // is still using the object.
    connect(this, &WriteFileObj::emitRunFinished, this, &QObject::deleteLater);
}

WriteFileObj::~WriteFileObj()
{
    appLog(7, uidLine(QStringLiteral("WriteFileObj::~WriteFileObj")));
    {
        QMutexLocker lock(&queueMutex);
        clearQueueLocked();
    }
    mediaFile.reset();
}

QString WriteFileObj::uidLine(const QString &where) const
{
    return QStringLiteral("%1 ; uid = %2 ; rtspid = %3").arg(where).arg(uid).arg(rtspId);
}

void WriteFileObj::setNextUid(int next)
{
    uidCounter = (next < 0 || next > MaxUid) ? 0 : next;
}

int WriteFileObj::nextUid()
{
    return uidCounter.load();
}

bool WriteFileObj::initCreateFile(const QString &path, const MediaFileParams &params)
{
    return createIn(nullptr, path, params);
}

bool WriteFileObj::initCreateFile(const HeldFolder &folder, const QString &path,
                                  const MediaFileParams &params)
{
    return createIn(&folder, path, params);
}

bool WriteFileObj::createIn(const HeldFolder *folder, const QString &path, const MediaFileParams &params)
{
    appLog(7, uidLine(QStringLiteral("WriteFileObj::initCreateFile")));
    {
        QMutexLocker lock(&queueMutex);
        clearQueueLocked();
        dropping = false;
    }
    const bool ok = folder ? mediaFile->Create(*folder, path, RecordingMode, params)
                           : mediaFile->Create(path, RecordingMode, params);
    {
        // The name is copied under the mutex so that fileName() can answer from any thread without
        // touching mediaFile, which the work thread uses.
        QMutexLocker lock(&queueMutex);
        createdName = mediaFile->fileName();
    }
    created = ok;
    // Set on failure too: together with created being false it makes appendPacket drop later
    // packets instead of queueing them for a file that does not exist.
    createTried = true;
    running = true;
    if (!ok) {
        appLog(2, QStringLiteral("%1 ; file not created, its packets are dropped: %2")
                      .arg(uidLine(QStringLiteral("WriteFileObj::initCreateFile")), mediaFile->errorText()));
    }
    return ok;
}

QString WriteFileObj::fileName() const
{
    QMutexLocker lock(&queueMutex);
    return createdName;
}

QString WriteFileObj::failure() const
{
    QMutexLocker lock(&queueMutex);
    return failureText;
}

void WriteFileObj::appendPacket(int kind, const void *data, int size, bool keyFrame)
{
    if (!data || size <= 0)
        return;
    appendPacket(RecordedPacket(kind, data, size, keyFrame));
}

void WriteFileObj::appendPacket(RecordedPacket packet)
{
    // The byte count and the write calls both rely on size, so a packet whose size disagrees with
    // its data is refused before it can upset either.
    if (packet.size <= 0 || packet.data.size() != packet.size)
        return;
    const bool video = packet.kind == RecordedPacket::Video;
    QMutexLocker lock(&queueMutex);
    // Nothing is kept for a file that was not created, that the disk refused
    // or that has been ended.
    if ((createTried && !created) || failed || !running) {
        ++dropped;
        return;
    }
    // During a gap audio is dropped as well, and a key frame ends it only if it fits. With a limit
    // of 64 MiB and 60 MiB queued, a 5 MiB key frame is still dropped; with 50 MiB queued it is
    // taken and writing resumes.
    if (dropping) {
        // Writing resumes only with a picture that decodes on its own.
        if (!(video && packet.keyFrame && queueBytes + packet.size <= queueLimit)) {
            ++dropped;
            return;
        }
        dropping = false;
        appLog(4, QStringLiteral("%1 ; writing again at a key frame, %2 packets dropped so far")
                      .arg(uidLine(QStringLiteral("WriteFileObj::appendPacket")))
                      .arg(dropped.load()));
    } else if (queueBytes + packet.size > queueLimit) {
        // One lost packet opens the gap, because later pictures may depend on it. A packet larger
        // than the whole limit is dropped even when the queue is empty.
        dropping = true;
        ++dropped;
        appLog(2, QStringLiteral("%1 ; queue full (%2 bytes), packets dropped up to the next key frame")
                      .arg(uidLine(QStringLiteral("WriteFileObj::appendPacket")))
                      .arg(queueBytes));
        return;
    }
    queueBytes += packet.size;
    queue.push_back(std::move(packet));
    queueChanged.wakeAll();
}

void WriteFileObj::handleCloseFile()
{
    appLog(7, uidLine(QStringLiteral("WriteFileObj::handleCloseFile")));
    QMutexLocker lock(&queueMutex);
    // Changed under the mutex because doRunning tests running under it before waiting; otherwise
    // the wake could fall between test and wait and be lost, leaving the loop asleep.
    running = false;
    queueChanged.wakeAll();
}

void WriteFileObj::setQueueLimitBytes(qint64 bytes)
{
    QMutexLocker lock(&queueMutex);
    // Zero or a negative value restores the default limit.
    queueLimit = bytes > 0 ? bytes : DefaultQueueLimitBytes;
}

qint64 WriteFileObj::queuedBytes() const
{
    QMutexLocker lock(&queueMutex);
    return queueBytes;
}

int WriteFileObj::queuedCount() const
{
    QMutexLocker lock(&queueMutex);
    return static_cast<int>(queue.size());
}

void WriteFileObj::clearQueueLocked()
{
    // The caller must hold queueMutex. Queue and byte count are reset together, or appendPacket
    // would measure the limit against packets that are gone.
    queue.clear();
    queueBytes = 0;
}

void WriteFileObj::writeOne(const RecordedPacket &packet)
{
    // A write that fails without a writeFailure text is just not counted in written, and the loop
    // goes on with the next packet.
    const bool ok = packet.kind == RecordedPacket::Video
                        ? mediaFile->WriteData(packet.data.constData(), packet.size, packet.keyFrame)
                        : mediaFile->WritePacket(packet.data.constData(), packet.size);
    if (ok)
        ++written;
    else
        takeFailure();
}

void WriteFileObj::takeFailure()
{
    const QString why = mediaFile->writeFailure();
    if (why.isEmpty() || failed)
        return;
    QString file;
    {
        QMutexLocker lock(&queueMutex);
        failureText = why;
        // Set under the same lock that appendPacket holds while testing it, so no packet can slip
        // into the queue after it is cleared below.
        failed = true;
        file = createdName;
        // Nothing more reaches the file: what waits is dropped now.
        dropped += qint64(queue.size());
        clearQueueLocked();
    }
    // Emitted after the lock is released: a directly connected slot may call failure() or
    // fileName(), which take the same non-recursive mutex.
    emit emitWriteFailed(file, why);
}

void WriteFileObj::doRunning()
{
    // A second start (a repeated run signal) finds the file closed already.
    if (finished)
        return;
    appLog(7, uidLine(QStringLiteral("WriteFileObj::doRunning")));
    for (;;) {
        RecordedPacket packet;
        {
            QMutexLocker lock(&queueMutex);
            // The wait releases the mutex while asleep and holds it again on return. The condition
            // is tested again each time, as a wake-up does not guarantee that a packet is there.
            while (queue.empty() && running)
                queueChanged.wait(&queueMutex);
            // After handleCloseFile the queue is written out before the trailer.
            if (queue.empty())
                break;
            packet = std::move(queue.front());
            queue.pop_front();
            queueBytes -= packet.size;
        }
        writeOne(packet);
    }
    running = false;
    QElapsedTimer timer;
    timer.start();
    appLog(7,
           QStringLiteral("%1 ; start close file").arg(uidLine(QStringLiteral("WriteFileObj::doRunning"))));
    mediaFile->Close();
    // A trailer the disk refused fails the file only now.
    takeFailure();
    appLog(7, QStringLiteral("%1 ; close file finish, cost time = %2")
                  .arg(uidLine(QStringLiteral("WriteFileObj::doRunning")))
                  .arg(timer.elapsed()));
    finished = true;
    emit emitRunFinished();
}
