#pragma once

#include <cstdint>
#include <ctime>

// The stand-in's two clocks: the system's monotonic clock in nanoseconds (the
// same CLOCK_MONOTONIC every process reads, so a test can compare stamps and
// log times with its own), and the calling thread's CPU time.
class StandInClock
{
public:
    static int64_t nowNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    static int64_t threadCpuNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
};
