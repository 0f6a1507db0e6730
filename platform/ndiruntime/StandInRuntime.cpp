/*
 * Keeps one process-wide object that shares the parsed scenario, its start time, a gate and the
 * set of receivers. Scenario, epoch and version text are replaced together under one mutex, and
 * the first reader loads them if no reload came before. The gate and the receiver set have mutexes
 * of their own, so a held find wait does not block those other calls.
 */
#include "StandInRuntime.h"

#include "StandInClock.h"
#include "StandInReceiver.h"

#include <QMutexLocker>

#include <cstdio>

StandInRuntime &StandInRuntime::get()
{
    static StandInRuntime runtime;
    return runtime;
}

void StandInRuntime::reloadLocked()
{
    QString error;
    auto scenario = std::make_shared<StandInScenario>(StandInScenario::fromEnvironment(&error));
    if (!error.isEmpty())
        std::fprintf(stderr, "ndiruntime: scenario %s\n", qPrintable(error));
    current = scenario;
    // Taken after the scenario is parsed, so the time spent reading the file does not count
    // towards the timeline.
    epoch = StandInClock::nowNs();
    versionText = scenario->version.isEmpty() ? std::string(ndirtDefaultVersion)
                                              : std::string(scenario->version.constData());
    log.setPath(qgetenv("BRAXEL_NDI_CALL_LOG"));
}

void StandInRuntime::reload()
{
    QMutexLocker lock(&mutex);
    reloadLocked();
}

std::shared_ptr<const StandInScenario> StandInRuntime::scenario()
{
    QMutexLocker lock(&mutex);
    if (!current)
        reloadLocked();
    return current;
}

int64_t StandInRuntime::epochNs()
{
    QMutexLocker lock(&mutex);
    if (!current)
        reloadLocked();
    return epoch;
}

const char *StandInRuntime::version()
{
    QMutexLocker lock(&mutex);
    if (!current)
        reloadLocked();
    return versionText.c_str();
}

void StandInRuntime::holdFindWaits(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        gateClosed = hold;
    }
    if (!hold)
        gateOpened.notify_all();
}

int StandInRuntime::heldFindWaits()
{
    std::lock_guard<std::mutex> lock(gateMutex);
    return held;
}

void StandInRuntime::passFindGate()
{
    std::unique_lock<std::mutex> lock(gateMutex);
    if (!gateClosed)
        return;
    ++held;
    // The predicate is tested again at each wake-up, so a gate closed again before this thread
    // runs keeps it waiting and counted in held.
    gateOpened.wait(lock, [this] { return !gateClosed; });
    --held;
}

void StandInRuntime::addReceiver(StandInReceiver *receiver)
{
    std::lock_guard<std::mutex> lock(receiversMutex);
    receivers.insert(receiver);
}

void StandInRuntime::removeReceiver(StandInReceiver *receiver)
{
    std::lock_guard<std::mutex> lock(receiversMutex);
    receivers.erase(receiver);
}

void StandInRuntime::receiverLeft(const StandInReceiver *who,
                                  const std::shared_ptr<const StandInSource> &source)
{
    if (!source || source->leaveStallMs < 0)
        return;
    const int64_t now = StandInClock::nowNs();
    std::lock_guard<std::mutex> lock(receiversMutex);
    // The lock stays held through disturb, so removeReceiver waits until this loop is done with
    // the receiver it removes.
    for (StandInReceiver *receiver : receivers) {
        if (receiver != who)
            receiver->disturb(source, now);
    }
}

StandInCpuScope::StandInCpuScope() : start(StandInClock::threadCpuNs()) {}

StandInCpuScope::~StandInCpuScope()
{
    // The clock is per thread, so a scope must end on the thread that began it.
    StandInRuntime::get().addCpuNs(StandInClock::threadCpuNs() - start);
}
