#pragma once

#include <cstddef>

// The C library's heap (glibc) in a program that runs for days and lets go of
// large buffers in bursts, as when a camera's stream ends: fixed thresholds, so
// that blocks of a quarter megabyte and more are mapped on their own and go
// back to the system when freed, and a call that gives back the memory the
// heaps hold free after such a burst. Without them glibc raises its thresholds
// with every large block freed, after which such blocks are carved from the
// heaps of the threads that made them, where they stay resident once freed.
class HeapReturn
{
public:
    static constexpr std::size_t MapThresholdBytes = 256 * 1024;
    static constexpr std::size_t TrimThresholdBytes = 1024 * 1024;

    // Fixes both thresholds for the rest of the process. Call once at start,
    // before other threads run; false when the C library refused.
    static bool fixThresholds();
    // Gives the free pages of every heap back to the system, those of thread
    // heaps included; false when there were none. It takes each heap's lock in
    // turn, so it belongs on a worker thread, once after a burst of frees.
    static bool giveBack();
};
