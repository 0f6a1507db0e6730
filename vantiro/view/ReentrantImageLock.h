#pragma once

#include <QAtomicPointer>
#include <QMutex>

class QThread;

// The lock the view holds while frames are painted and camera items change.
// The thread that holds it may take it again without waiting: painting, the
// stream-information timer and device changes all run on the GUI thread and
// nest. Another thread waits until the outermost holder lets go.
class ReentrantImageLock
{
public:
    ReentrantImageLock() = default;
    ReentrantImageLock(const ReentrantImageLock &) = delete;
    ReentrantImageLock &operator=(const ReentrantImageLock &) = delete;

    void lock();
    // Releases one level; the mutex is let go with the outermost one.
    void unlock();
    // How deep the calling thread holds the lock (0 when it does not).
    int depthHere() const;

    // Holds the lock for its own life.
    class Holder
    {
    public:
        explicit Holder(ReentrantImageLock &lock) : held(lock) { held.lock(); }
        ~Holder() { held.unlock(); }
        Holder(const Holder &) = delete;
        Holder &operator=(const Holder &) = delete;

    private:
        ReentrantImageLock &held;
    };

private:
    QMutex mutex;
    // The holding thread; only it reads or writes depth.
    QAtomicPointer<QThread> owner;
    int depth = 0;
};
