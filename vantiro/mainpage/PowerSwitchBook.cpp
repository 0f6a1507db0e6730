/*
 * Keeps one record per camera whose power switch is under way, and refuses a second switch until
 * the first is removed or times out. A caller adds a record, passes reported states to settle()
 * and calls remove() once that says Done, since settle() judges the record but leaves it in place.
 * LockBusy means that nothing was read or changed.
 */
#include "PowerSwitchBook.h"

#include <QMutexLocker>

namespace {
constexpr int LockTryMs = 100;
} // namespace

PowerSwitchBook::Result PowerSwitchBook::add(int did, int target)
{
    if (!lock.tryLock(LockTryMs))
        return LockBusy;
    const auto pending = requests.constFind(did);
    if (pending != requests.cend() && !pending->isTimedOut()) {
        lock.unlock();
        return NotDone;
    }
    PowerSwitchRequest request;
    request.start(target);
    // Replaces a timed-out record of the same camera, if there is one.
    requests.insert(did, request);
    lock.unlock();
    return Done;
}

bool PowerSwitchBook::isFree(int did)
{
    if (!lock.tryLock(LockTryMs))
        return false;
    bool free = true;
    const auto found = requests.constFind(did);
    if (found != requests.cend()) {
        if (found->isTimedOut())
            requests.remove(did);
        else
            free = false;
    }
    lock.unlock();
    return free;
}

PowerSwitchBook::Result PowerSwitchBook::settle(int did, int status)
{
    if (!lock.tryLock(LockTryMs))
        return LockBusy;
    bool settled = false;
    const auto found = requests.constFind(did);
    if (found != requests.cend())
        settled = found->isTimedOut() || found->isReached(status);
    lock.unlock();
    return settled ? Done : NotDone;
}

PowerSwitchBook::Result PowerSwitchBook::remove(int did)
{
    if (!lock.tryLock(LockTryMs))
        return LockBusy;
    requests.remove(did);
    lock.unlock();
    return Done;
}

bool PowerSwitchBook::contains(int did)
{
    QMutexLocker locker(&lock);
    return requests.contains(did);
}
