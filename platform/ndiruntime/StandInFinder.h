#pragma once

#include "StandInScenario.h"
#include "ndiruntime.h"

#include <QSet>

#include <condition_variable>
#include <mutex>
#include <vector>

// A finder of the stand-in runtime: which scenario sources are visible to its
// groups and extra addresses at a moment of the timeline, the wait for a
// change, and the source array it owns until the next call or its destruction.
class StandInFinder
{
public:
    StandInFinder(std::shared_ptr<const StandInScenario> scenario, int64_t epochNs,
                  const NDIlib_find_create_t *settings);
    ~StandInFinder();
    StandInFinder(const StandInFinder &) = delete;
    StandInFinder &operator=(const StandInFinder &) = delete;

    bool waitForSources(uint32_t timeoutMs);
    const NDIlib_source_t *currentSources(uint32_t *count);

    // Comma-separated text to a set of trimmed, lower-case items.
    static QSet<QString> splitList(const char *text);

private:
    bool visible(const StandInSource &source, int64_t nowNs) const;
    std::vector<int> visibleAt(int64_t nowNs) const;
    // The first appearance or vanishing after nowNs; INT64_MAX when none.
    int64_t nextChangeAfter(int64_t nowNs) const;
    void freeArray();

    std::shared_ptr<const StandInScenario> scenario;
    int64_t epochNs;
    QSet<QString> groups;
    QSet<QString> extraIps;

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<int> reported;
    NDIlib_source_t *array = nullptr;
    uint32_t arrayCount = 0;
};
