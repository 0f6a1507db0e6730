#pragma once

#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiSocketMessage.h>

#include <QList>
#include <QLocalSocket>
#include <QMutex>

#include <atomic>

// One accepted connection of Lumavex's link server, living on a thread of its
// own. It reads Vantiro's frames there through the link's reader and hands each
// whole frame on with frameRead, in arrival order; a malformed frame closes the
// connection with a level-2 line. It writes what the main thread queues on it,
// one write and flush per frame, from three queues (command, video, audio).
// Which kind of connection it is, is the server's business.
//
// Queues are bounded, so a peer that stops reading costs bounded memory: audio
// keeps the newest MaxAudioBlocks frames (older blocks are dropped and freed),
// video only the newest type-25 notice per did, commands the newest
// MaxCmdMessages. A writer hands frames to the socket only while fewer than
// WriteHighWater bytes wait in its buffer and goes on once they have been sent.
//
// Threads: the enqueue calls and setClosing run on any thread (the main
// thread); everything else on the socket's own thread. Locking: cmdMutex,
// videoMutex and audioMutex each guard their queue and its wake flag; a writer
// holds one only to take frames off, never while writing, and never two at once.
class NDILocalSocket : public QLocalSocket
{
    Q_OBJECT

public:
    static constexpr int MaxAudioBlocks = 200;
    static constexpr int MaxCmdMessages = 1000;
    static constexpr qint64 WriteHighWater = 256 * 1024;

    explicit NDILocalSocket(int connectionId, QObject *parent = nullptr);
    // Sets closing first; emits nothing from then on.
    ~NDILocalSocket() override;

    int getConnectionId() const { return connectionId; }

    // Appends a frame to the queue of that kind and wakes its writer. False
    // when the socket is closing (the frame is dropped).
    bool enqueueCmd(const NdiSocketMessage &message);
    // A type-25 notice replaces a queued one of the same did.
    bool enqueueVideo(const NdiSocketMessage &message);
    // A type-27 frame whose samples hold the block.
    bool enqueueAudio(const NdiSocketMessage &message);

    // From now on nothing is queued or written.
    void setClosing() { closing.store(true); }
    bool isClosing() const { return closing.load(); }

    // For checks: frames waiting, and audio blocks dropped so far.
    int cmdQueueSize() const;
    int videoQueueSize() const;
    int audioQueueSize() const;
    QList<NdiSocketMessage> videoQueueCopy() const;
    QList<NdiSocketMessage> audioQueueCopy() const;
    int droppedAudioBlocks() const { return audioDropped.load(); }

public slots:
    // Each writes what its queue holds (up to the high-water mark).
    void writeCmdMessage();
    void writeVideoMessage();
    void writeAudioMessage();

signals:
    // A whole frame from the peer (emitted on the socket's thread).
    void frameRead(NDILocalSocket *socket, const NdiSocketMessage &message);
    // The connection has ended; the last signal the socket emits.
    void connectionDropped(NDILocalSocket *socket);

private:
    struct Queue
    {
        mutable QMutex mutex;
        QList<NdiSocketMessage> messages;
        // A writer call is posted and has not yet found the queue empty.
        bool wakePending = false;
    };

    // Appends under the queue's lock (after trim ran) and posts one writer call
    // unless one is pending.
    template<typename Trim>
    bool enqueue(Queue &queue, const NdiSocketMessage &message, Trim trim, const char *writer);
    void drain(Queue &queue, NdiFrameWriter::MagicForm magic);
    void readFrames();
    void handleDisconnected();
    void reportDrop();
    void writeAll();

    const int connectionId;
    std::atomic<bool> closing{false};
    Queue cmdQueue;
    Queue videoQueue;
    Queue audioQueue;
    std::atomic<int> audioDropped{0};
    // Socket thread only.
    NdiFrameReader reader;
    bool malformed = false;
    bool dropReported = false;
};
