#pragma once

#include "StandInCallLog.h"
#include "StandInScenario.h"

#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class StandInReceiver;

// The process-wide state of one stand-in runtime copy: the scenario it plays
// (read again at NDIlib_v4_load and at initialize, which also restart the find
// timeline), the call log and the CPU time spent inside its calls.
class StandInRuntime
{
public:
    static StandInRuntime &get();

    // Reads BRAXEL_NDI_SCENARIO and BRAXEL_NDI_CALL_LOG again; the timeline
    // starts now. A scenario that cannot be read is reported on stderr and
    // plays as no sources.
    void reload();
    // The current scenario (read at the first use when never loaded).
    std::shared_ptr<const StandInScenario> scenario();
    // Monotonic ns of the last reload.
    int64_t epochNs();
    // The scenario's version text, else this copy's built-in one. Valid until
    // the next reload.
    const char *version();

    StandInCallLog &callLog() { return log; }
    int nextId() { return ++lastId; }

    // The receivers that exist, so one leaving a source can disturb the
    // others of that source (StandInSource::leaveStallMs).
    void addReceiver(StandInReceiver *receiver);
    void removeReceiver(StandInReceiver *receiver);
    // who, which took source's stream, has left it.
    void receiverLeft(const StandInReceiver *who, const std::shared_ptr<const StandInSource> &source);

    void addCpuNs(int64_t ns) { cpuNs.fetch_add(ns, std::memory_order_relaxed); }
    uint64_t cpuTotalNs() const { return uint64_t(cpuNs.load(std::memory_order_relaxed)); }

    // The gate of find_wait_for_sources, for tests that need a finder inside
    // its wait and nowhere else: while closed, each such call waits at its
    // start until it opens, whatever its time-out.
    void holdFindWaits(bool hold);
    // How many find waits the closed gate holds now.
    int heldFindWaits();
    // Called by each find wait at its start.
    void passFindGate();

private:
    void reloadLocked();

    QMutex mutex;
    std::shared_ptr<const StandInScenario> current;
    int64_t epoch = 0;
    std::string versionText;
    StandInCallLog log;
    std::atomic<int> lastId{0};
    std::atomic<int64_t> cpuNs{0};
    // Guards receivers; never held while a receiver holds its own lock.
    std::mutex receiversMutex;
    std::set<StandInReceiver *> receivers;
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gateClosed = false;
    int held = 0;
};

// Adds the calling thread's CPU time between construction and destruction to
// the runtime's total.
class StandInCpuScope
{
public:
    StandInCpuScope();
    ~StandInCpuScope();
    StandInCpuScope(const StandInCpuScope &) = delete;
    StandInCpuScope &operator=(const StandInCpuScope &) = delete;

private:
    int64_t start;
};

// This copy's built-in version text (one per copy: NDI5/ and NDI4/).
extern const char *const ndirtDefaultVersion;
