#pragma once

// Lock and transaction scopes shared by the DataHandler sources.
#include "DBManager.h"
#include "DataHandler.h"

#include <QThread>

// The write lock for one write: taken with the time-out, or already held when
// the calling thread runs a pass.
class DataHandler::WriteScope
{
public:
    explicit WriteScope(DataHandler *handler) : owner(handler)
    {
        if (owner->passOwner.load() == QThread::currentThread()) {
            nested = true;
            locked = true;
        } else {
            locked = owner->writeLock.tryLockForWrite(owner->writeLockTimeoutMs.load());
        }
    }
    ~WriteScope()
    {
        if (locked && !nested)
            owner->writeLock.unlock();
    }
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    bool isLocked() const { return locked; }
    bool isNested() const { return nested; }

private:
    DataHandler *owner;
    bool locked = false;
    bool nested = false;
};

// A pass that rewrites many rows: the write lock and one transaction for the
// whole pass, each row a savepoint of it. When the final commit fails the lists
// are put back as they were, so memory matches the file again. A pass started
// inside another pass of the same thread joins it.
class DataHandler::PassScope
{
public:
    explicit PassScope(DataHandler *handler) : owner(handler), write(handler)
    {
        if (!write.isLocked() || !owner->dbManager)
            return;
        if (write.isNested()) {
            active = true;
            return;
        }
        if (!owner->dbManager->beginTransaction())
            return;
        snapshot = owner->takeSnapshot();
        owner->passOwner = QThread::currentThread();
        active = true;
        outermost = true;
    }
    ~PassScope() { finish(); }
    PassScope(const PassScope &) = delete;
    PassScope &operator=(const PassScope &) = delete;

    // False when the pass could not start (lock or transaction): run nothing.
    bool isActive() const { return active; }

    bool finish()
    {
        if (!outermost)
            return active;
        outermost = false;
        owner->passOwner = nullptr;
        if (owner->dbManager->commitTransaction())
            return true;
        owner->restoreSnapshot(snapshot);
        return false;
    }

private:
    DataHandler *owner;
    WriteScope write;
    Snapshot snapshot;
    bool active = false;
    bool outermost = false;
};
