/*
 * Holds one switch's target and start, and judges from them whether a reported state fulfils it or
 * the process-wide time-out has passed.
 */
#include "PowerSwitchRequest.h"

#include <atomic>

namespace {
// How long a pending power switch waits for its target state.
std::atomic<qint64> powerSwitchTimeOutMs{PowerSwitchRequest::DefaultTimeOutMs};
} // namespace

void PowerSwitchRequest::start(int switchTarget)
{
    target = switchTarget;
    time = QDateTime::currentDateTime();
    age.start();
}

bool PowerSwitchRequest::isReached(int status) const
{
    if (target == 0)
        return status == 0 || status == 2;
    if (target == 1)
        return status == 1;
    return false;
}

bool PowerSwitchRequest::isTimedOut() const
{
    // The limit itself still counts as pending: by default 59,999 ms is not timed out, 60,000 ms
    // is.
    return age.isValid() && age.elapsed() > powerSwitchTimeOutMs.load();
}

void PowerSwitchRequest::setTimeOutMs(qint64 ms)
{
    powerSwitchTimeOutMs = ms < 0 ? DefaultTimeOutMs : ms;
}

qint64 PowerSwitchRequest::timeOutMs()
{
    return powerSwitchTimeOutMs.load();
}
