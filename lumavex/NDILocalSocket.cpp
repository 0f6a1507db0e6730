/*
 * Carries frames both ways over one local connection. Frames to send are put into one of three
 * mutex-guarded queues from any thread, and a queued call then runs that queue's writer on the
 * socket's thread, where drain passes them to the frame writer until the queue is empty or the
 * socket's buffer is full. Sent bytes start the writers again. Incoming bytes are parsed in a loop
 * that emits whole frames, and the end of the connection is reported once, after the frames still
 * readable. The closing flag stops both directions and also silences that report.
 */
#include "NDILocalSocket.h"

#include "Util.h"

#include <NdiMessageType.h>

NDILocalSocket::NDILocalSocket(int connectionId, QObject *parent)
    : QLocalSocket(parent), connectionId(connectionId)
{
    connect(this, &QLocalSocket::readyRead, this, &NDILocalSocket::readFrames);
    connect(this, &QLocalSocket::disconnected, this, &NDILocalSocket::handleDisconnected);
    connect(this, &QLocalSocket::bytesWritten, this, &NDILocalSocket::writeAll);
}

NDILocalSocket::~NDILocalSocket()
{
    closing.store(true);
    // The base class still closes the connection: nothing may reach this
    // object's slots or the server from here on.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

// Trim runs under the lock and returns true when it has already placed the message in the list,
// which skips the append. The writer is looked up by name at run time, so the string must match a
// slot exactly.
template<typename Trim>
bool NDILocalSocket::enqueue(Queue &queue, const NdiSocketMessage &message, Trim trim, const char *writer)
{
    if (closing.load())
        return false;
    bool wake = false;
    {
        QMutexLocker lock(&queue.mutex);
        if (!trim(queue.messages))
            queue.messages.append(message);
        // Several frames queued before the writer runs share one posted call: three quick enqueues
        // post one, and that drain takes all three.
        if (!queue.wakePending) {
            queue.wakePending = true;
            wake = true;
        }
    }
    if (wake)
        QMetaObject::invokeMethod(this, writer, Qt::QueuedConnection);
    return true;
}

bool NDILocalSocket::enqueueCmd(const NdiSocketMessage &message)
{
    return enqueue(
        cmdQueue, message,
        [this](QList<NdiSocketMessage> &messages) {
            // At 1000 waiting messages one goes, and the append in enqueue brings the list back to
            // 1000.
            if (messages.size() >= MaxCmdMessages) {
                messages.removeFirst();
                Util::writeLog(3, QStringLiteral("%1 ; connection %2 ; the peer reads nothing, oldest reply "
                                                 "dropped")
                                      .arg(QStringLiteral("NDILocalSocket::enqueueCmd"))
                                      .arg(connectionId));
            }
            return false;
        },
        "writeCmdMessage");
}

bool NDILocalSocket::enqueueVideo(const NdiSocketMessage &message)
{
    return enqueue(
        videoQueue, message,
        [&message](QList<NdiSocketMessage> &messages) {
            // A notice only says that the segment holds a newer frame: one per
            // device is enough.
            if (message.type != Video_Data_Notify)
                return false;
            for (NdiSocketMessage &queued : messages) {
                if (queued.type == Video_Data_Notify && queued.did == message.did) {
                    // The newer notice takes over the old one's place: with dids 3 and 5 waiting,
                    // another notice for 3 still goes out before 5.
                    queued = message;
                    return true;
                }
            }
            return false;
        },
        "writeVideoMessage");
}

bool NDILocalSocket::enqueueAudio(const NdiSocketMessage &message)
{
    return enqueue(
        audioQueue, message,
        [this](QList<NdiSocketMessage> &messages) {
            // Old sound is worth less than memory: the oldest block goes (its
            // bytes are freed with it).
            while (messages.size() >= MaxAudioBlocks) {
                messages.removeFirst();
                audioDropped.fetch_add(1);
            }
            return false;
        },
        "writeAudioMessage");
}

int NDILocalSocket::cmdQueueSize() const
{
    QMutexLocker lock(&cmdQueue.mutex);
    return cmdQueue.messages.size();
}

int NDILocalSocket::videoQueueSize() const
{
    QMutexLocker lock(&videoQueue.mutex);
    return videoQueue.messages.size();
}

int NDILocalSocket::audioQueueSize() const
{
    QMutexLocker lock(&audioQueue.mutex);
    return audioQueue.messages.size();
}

QList<NdiSocketMessage> NDILocalSocket::videoQueueCopy() const
{
    QMutexLocker lock(&videoQueue.mutex);
    return videoQueue.messages;
}

QList<NdiSocketMessage> NDILocalSocket::audioQueueCopy() const
{
    QMutexLocker lock(&audioQueue.mutex);
    return audioQueue.messages;
}

void NDILocalSocket::writeCmdMessage()
{
    drain(cmdQueue, NdiFrameWriter::lumavexMagicForm(NdiCommandConnection));
}

void NDILocalSocket::writeVideoMessage()
{
    drain(videoQueue, NdiFrameWriter::lumavexMagicForm(NdiVideoConnection));
}

void NDILocalSocket::writeAudioMessage()
{
    drain(audioQueue, NdiFrameWriter::lumavexMagicForm(NdiAudioConnection));
}

void NDILocalSocket::writeAll()
{
    // The three queues share one socket buffer and thus one high-water mark, so commands get the
    // first chance at freed room.
    writeCmdMessage();
    writeVideoMessage();
    writeAudioMessage();
}

// Stopping at the high-water mark leaves wakePending set, so new frames post no calls while
// bytesWritten is awaited. The mark is checked before each frame, so the buffer can exceed it by
// the last one.
void NDILocalSocket::drain(Queue &queue, NdiFrameWriter::MagicForm magic)
{
    for (;;) {
        if (closing.load())
            return;
        // The rest waits for bytesWritten, which calls the writers again.
        if (bytesToWrite() >= WriteHighWater)
            return;
        NdiSocketMessage message;
        {
            QMutexLocker lock(&queue.mutex);
            if (queue.messages.isEmpty()) {
                // Cleared under the same lock that found the queue empty. Otherwise a frame added
                // in between would see a wake pending, post none and stay unsent.
                queue.wakePending = false;
                return;
            }
            message = queue.messages.takeFirst();
        }
        // A frame for a connection that has gone is dropped.
        if (state() != QLocalSocket::ConnectedState)
            continue;
        QString error;
        // A failed write loses only this frame; the loop goes on with the next.
        if (!NdiFrameWriter::writeFrame(this, message, magic, &error))
            Util::writeLog(7, QStringLiteral("%1 ; connection %2 ; type %3 did %4 not written: %5")
                                  .arg(QStringLiteral("NDILocalSocket::write"))
                                  .arg(connectionId)
                                  .arg(message.type)
                                  .arg(message.did)
                                  .arg(error));
    }
}

void NDILocalSocket::readFrames()
{
    if (malformed || closing.load())
        return;
    for (;;) {
        NdiSocketMessage message;
        QString reason;
        switch (reader.read(this, &message, &reason)) {
        case NdiFrameReader::Frame:
            emit frameRead(this, message);
            break;
        case NdiFrameReader::NeedMore:
            return;
        case NdiFrameReader::Malformed:
            // Set before abort, which can emit disconnected at once: handleDisconnected then must
            // not read the broken stream again.
            malformed = true;
            Util::writeLog(2, QStringLiteral("%1 ; connection %2 ; malformed frame, connection closed: %3")
                                  .arg(QStringLiteral("NDILocalSocket::readFrames"))
                                  .arg(connectionId)
                                  .arg(reason));
            abort();
            reportDrop();
            return;
        }
    }
}

void NDILocalSocket::handleDisconnected()
{
    // Whole frames that came with the end of the connection still count.
    if (!malformed && !dropReported && bytesAvailable() > 0)
        readFrames();
    reportDrop();
}

void NDILocalSocket::reportDrop()
{
    if (dropReported || closing.load())
        return;
    // Set before the signal, so a receiver that leads back here cannot cause a second report.
    dropReported = true;
    emit connectionDropped(this);
}
