#pragma once

#include <QList>
#include <QThread>

#include <atomic>

class RtspClientSession;

// Lets go of the live view's stream sessions without blocking the GUI thread:
// one long-lived thread that takes stopped sessions and deletes each one once
// its decoding thread has finished (on that thread's `finished`, no polling).
// Deleting a session waits for its FFmpeg thread and its writers, so it never
// runs on the GUI thread. Once the last session waiting is deleted, the heap
// gives back what they freed (HeapReturn::giveBack).
//
// Threads: release() and finishWhenEmpty() are called on the thread the
// sessions live on (the view's, the GUI thread); the deletions and the
// bookkeeping run on this thread's event loop. freeRtspThreadCnt counts the
// sessions handed over and not yet deleted, across every instance (atomic).
// After finishWhenEmpty() the thread ends once its last session is deleted and
// the object deletes itself through the event loop of the thread that owns it.
class FreeRtspResourceThread : public QThread
{
    Q_OBJECT

public:
    explicit FreeRtspResourceThread(QObject *parent = nullptr);
    // Only for an object that has finished (or never started); one still
    // running is left to end and delete itself (finishWhenEmpty()).
    ~FreeRtspResourceThread() override;

    // Stops each session (its read loop and any blocking open end at once),
    // moves it to this thread and deletes it there once its thread has ended.
    // Never waits for a session. The sessions must live on the calling thread
    // and be disconnected from the view already.
    void release(const QList<RtspClientSession *> &sessions);
    // The thread ends once every session handed over has been deleted.
    void finishWhenEmpty();
    // Sessions handed to this instance and not yet deleted (any thread).
    int pendingCount() const { return pending.load(); }

signals:
    // A session was deleted (on this thread): its device and object id.
    void sessionDeleted(int did, int objId);

protected:
    void run() override;

private:
    // This thread: watch the sessions until their threads have ended.
    void take(const QList<RtspClientSession *> &sessions);
    void reap(RtspClientSession *session);
    void quitWhenEmpty();

    // Lives on this thread; the hand-overs are queued to it.
    QObject *reaper = nullptr;
    std::atomic<int> pending{0};
    std::atomic<bool> finishing{false};
};

// Sessions handed to a FreeRtspResourceThread and not yet deleted, in the
// whole process. The log-in window's destructor waits (bounded) while it is
// above 0.
extern std::atomic<int> freeRtspThreadCnt;
