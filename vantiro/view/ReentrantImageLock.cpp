/*
 * A thread already named in owner only raises depth; another one waits on the mutex first.
 */
#include "ReentrantImageLock.h"

#include <QThread>

void ReentrantImageLock::lock()
{
    QThread *const self = QThread::currentThread();
    if (owner.loadAcquire() == self) {
        ++depth;
        return;
    }
    mutex.lock();
    owner.storeRelease(self);
    depth = 1;
}

void ReentrantImageLock::unlock()
{
    Q_ASSERT(owner.loadAcquire() == QThread::currentThread() && depth > 0);
    if (--depth == 0) {
        // Cleared while the mutex is still held; later, it could erase the next holder's entry.
        owner.storeRelease(nullptr);
        mutex.unlock();
    }
}

int ReentrantImageLock::depthHere() const
{
    return owner.loadAcquire() == QThread::currentThread() ? depth : 0;
}
