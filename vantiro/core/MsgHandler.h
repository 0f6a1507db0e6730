#pragma once

#include "MsgStruct.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// The in-process message bus: numbers posted messages, emits each once on a
// thread of its own, counts the receivers that hold it and frees payloads that
// nobody holds once they are old enough (the deletion pass runs on the bus
// thread every deleteTime). A process-wide singleton (TemplateUtil<MsgHandler>).
class MsgHandler : public QThread
{
    Q_OBJECT

public:
    static constexpr int DefaultDeleteTimeMs = 30000;
    // Numbers run 1..MaxMsgId and then start again at 1.
    static constexpr int MaxMsgId = 10001;
    // How long the destructor waits for the bus thread, and for holders to give
    // back messages, before it goes on.
    static constexpr int DefaultStopWaitMs = 1000;
    static constexpr int DefaultReleaseWaitMs = 1000;

    explicit MsgHandler(QObject *parent = nullptr);
    ~MsgHandler() override;

    // Queues a message; callable from any thread. On true the bus owns data. On
    // false nothing was queued and data still belongs to the caller: the kind is
    // one the bus cannot free (8 or outside 0..10), or every number is in use.
    bool postMsg(int wndUid, int msgType, int subMsgType, void *data);

    // A receiver starts / ends using a message's payload. False (with a warning)
    // when the number is unknown or already freed; releaseData is also false when
    // nobody holds the message, so an unbalanced release cannot free it under
    // another holder.
    bool accquireData(int msgId);
    bool releaseData(int msgId);

    // One deletion pass: frees every emitted message that nobody holds and that
    // is at least deleteTime old; with force, every emitted message.
    void deleteMsgList(bool force);

    // Minimum age before a payload may be freed, and the period of the deletion
    // pass (tests shorten it); callable from any thread.
    void setDeleteTime(int ms);
    int getDeleteTime() const { return deleteTime; }
    // Limits of the destructor's two waits (tests may shorten them).
    void setShutdownWaits(int stopWaitMs, int releaseWaitMs);

    // For checks: messages not yet emitted, emitted ones not yet freed, and the
    // hold count of a number (-1 when the number is not in use).
    int queuedCount() const;
    int waitDeleteCount() const;
    int holdCount(int msgId) const;
    // Payloads freed so far.
    int freedCount() const { return freedPayloads; }

signals:
    // Emitted on the bus thread once for each message.
    void msgStructNotify(MsgStruct &msgData);

protected:
    void run() override;

private:
    enum class PassMode
    {
        Aged,   // unheld and old enough
        Unheld, // unheld, whatever the age (shutdown: nobody can acquire any more)
        Force   // everything
    };
    void deletePass(PassMode mode);
    // Frees a payload by its kind; only kinds accepted at posting reach it.
    void freePayload(const MsgStruct &msg);
    static bool isFreeableKind(int msgType);
    bool waitForThreadEnd(int limitMs);

    QList<MsgStruct> msgList;
    QList<MsgStruct> waitDeleteList;
    QMap<int, int> robjRefMap;
    int msgCount = 0;
    std::atomic<int> deleteTime{DefaultDeleteTimeMs};
    int stopWaitMs = DefaultStopWaitMs;
    int releaseWaitMs = DefaultReleaseWaitMs;
    bool running = true;        // guarded by listMutex
    QDeadlineTimer nextPassDue; // guarded by listMutex
    std::atomic<int> freedPayloads{0};

    mutable QMutex listMutex; // msgList, msgCount, running, nextPassDue
    mutable QMutex waitMutex; // waitDeleteList
    mutable QMutex refMutex;  // robjRefMap
    QWaitCondition listCondition;
    QElapsedTimer clock; // monotonic ages of messages
};
