#pragma once

#include "PowerSwitchRequest.h"

#include <QMap>
#include <QMutex>

// The maintenance page's pending power switches, at most one per camera (did).
// Every call but contains() only tries the lock (100 ms): its holders keep it
// for a list change only, and on the GUI thread a re-entrant caller, one event
// loop further in, must not wait for itself.
class PowerSwitchBook
{
public:
    enum Result
    {
        Done,    // added, settled or removed
        NotDone, // add: one is still pending; settle: none, or not yet reached
        LockBusy
    };

    // A switch of did toward target (0 off, 1 on) pending from now.
    Result add(int did, int target);
    // Whether a new switch of did may be asked for: none pending (a timed-out
    // one goes). False while the lock is busy.
    bool isFree(int did);
    // Done when the pending switch of did timed out or status shows its target.
    Result settle(int did, int status);
    Result remove(int did);
    // For checks: waits for the lock.
    bool contains(int did);

private:
    QMap<int, PowerSwitchRequest> requests;
    QMutex lock;
};
