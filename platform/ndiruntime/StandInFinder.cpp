/*
 * Works out source visibility from the clock, the scenario and the epoch instead of tracking it.
 * waitForSources() compares what is visible now with the list that currentSources() last handed
 * out, so it keeps returning true at once until the caller fetches the new list. The mutex guards
 * that list and the array given to the caller.
 */
#include "StandInFinder.h"

#include "StandInClock.h"
#include "StandInRuntime.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr int64_t NsPerMs = 1000000;
const QString PublicGroup = QStringLiteral("public");

// The extra byte is the terminator QByteArray keeps after its data. freeArray() releases the copy
// with free(), so it has to come from malloc().
char *copyText(const QByteArray &text)
{
    char *copy = static_cast<char *>(std::malloc(size_t(text.size()) + 1));
    std::memcpy(copy, text.constData(), size_t(text.size()) + 1);
    return copy;
}
} // namespace

// " Public, ,Cam" gives "public" and "cam": blank items vanish and case is folded. Null text gives
// an empty set.
QSet<QString> StandInFinder::splitList(const char *text)
{
    QSet<QString> items;
    if (!text)
        return items;
    for (const QString &item : QString::fromLocal8Bit(text).split(QLatin1Char(','))) {
        const QString trimmed = item.trimmed().toLower();
        if (!trimmed.isEmpty())
            items.insert(trimmed);
    }
    return items;
}

StandInFinder::StandInFinder(std::shared_ptr<const StandInScenario> scenario, int64_t epochNs,
                             const NDIlib_find_create_t *settings)
    : scenario(std::move(scenario)), epochNs(epochNs)
{
    if (settings) {
        groups = splitList(settings->p_groups);
        extraIps = splitList(settings->p_extra_ips);
    }
    if (groups.isEmpty())
        groups.insert(PublicGroup);
}

StandInFinder::~StandInFinder()
{
    freeArray();
}

// Resetting the pointer and the count lets this run again, or on a finder that never handed out an
// array.
void StandInFinder::freeArray()
{
    for (uint32_t i = 0; i < arrayCount; ++i) {
        std::free(const_cast<char *>(array[i].p_ndi_name));
        std::free(const_cast<char *>(array[i].p_url_address));
    }
    delete[] array;
    array = nullptr;
    arrayCount = 0;
}

bool StandInFinder::visible(const StandInSource &source, int64_t nowNs) const
{
    // The visible span includes its start but not its end: with appearMs 1000 and vanishMs 3000 a
    // source shows from 1000 ms up to just before 3000 ms after the epoch. A negative vanishMs
    // means it stays.
    if (nowNs < epochNs + source.appearMs * NsPerMs)
        return false;
    if (source.vanishMs >= 0 && nowNs >= epochNs + source.vanishMs * NsPerMs)
        return false;
    bool inGroup = false;
    // A source without groups counts as public; otherwise one shared group is enough.
    if (source.groups.isEmpty()) {
        inGroup = groups.contains(PublicGroup);
    } else {
        for (const QString &group : source.groups)
            inGroup = inGroup || groups.contains(group);
    }
    if (!inGroup)
        return false;
    return !source.extraIpOnly || extraIps.contains(QString::fromUtf8(source.ip()).toLower());
}

// Indices come in scenario order, so two results can be compared directly.
std::vector<int> StandInFinder::visibleAt(int64_t nowNs) const
{
    std::vector<int> indices;
    for (int i = 0; i < scenario->sources.size(); ++i) {
        if (visible(*scenario->sources.at(i), nowNs))
            indices.push_back(i);
    }
    return indices;
}

// Counts only moments strictly after nowNs, otherwise the wait would spin on a past change. Groups
// are ignored here; a change this finder cannot see merely causes one more check.
int64_t StandInFinder::nextChangeAfter(int64_t nowNs) const
{
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const auto &source : scenario->sources) {
        const int64_t appear = epochNs + source->appearMs * NsPerMs;
        if (appear > nowNs)
            next = std::min(next, appear);
        if (source->vanishMs >= 0) {
            const int64_t vanish = epochNs + source->vanishMs * NsPerMs;
            if (vanish > nowNs)
                next = std::min(next, vanish);
        }
    }
    return next;
}

bool StandInFinder::waitForSources(uint32_t timeoutMs)
{
    const int64_t deadline = StandInClock::nowNs() + int64_t(timeoutMs) * NsPerMs;
    // A test may hold the call here; once let go, the time-out counts from
    // the call's start as ever.
    StandInRuntime::get().passFindGate();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The check comes before the deadline test, so a zero time-out still notices a change.
        const int64_t now = StandInClock::nowNs();
        if (visibleAt(now) != reported)
            return true;
        if (now >= deadline)
            return false;
        const int64_t until = std::min(deadline, nextChangeAfter(now));
        // steady_clock is CLOCK_MONOTONIC here, like StandInClock.
        wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(until)));
    }
}

// Returns null when nothing is visible. Strings and array stay valid until the next call or the
// finder's end.
const NDIlib_source_t *StandInFinder::currentSources(uint32_t *count)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The array handed out last is the caller's no more.
    freeArray();
    reported = visibleAt(StandInClock::nowNs());
    arrayCount = uint32_t(reported.size());
    if (arrayCount > 0) {
        array = new NDIlib_source_t[arrayCount];
        for (uint32_t i = 0; i < arrayCount; ++i) {
            const StandInSource &source = *scenario->sources.at(reported[i]);
            array[i].p_ndi_name = copyText(source.name);
            array[i].p_url_address = copyText(source.url);
        }
    }
    if (count)
        *count = arrayCount;
    return array;
}
