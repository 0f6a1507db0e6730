/*
 * Calls of our stand-in runtime that a real NDI runtime does not have: figures
 * for benchmarks and a gate for tests. Looked up with dlsym; Lumavex itself
 * never calls them.
 */
#ifndef BRAXEL_NDIRUNTIME_STANDIN_H
#define BRAXEL_NDIRUNTIME_STANDIN_H

#include "ndiruntime.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CPU time (ns, summed over threads) spent inside this runtime's capture,
 * free and conversion calls since it was loaded; waiting is not counted. */
NDIRT_API uint64_t ndiruntime_standin_cpu_ns(void);

/* Non-zero closes the gate of find_wait_for_sources: each call then waits at
 * its start, whatever its time-out, until the gate is opened again (zero),
 * so that a test can keep a finder inside its wait for as long as it needs. */
NDIRT_API void ndiruntime_standin_hold_find_waits(int hold);

/* How many find_wait_for_sources calls the closed gate holds now. */
NDIRT_API int ndiruntime_standin_held_find_waits(void);

#ifdef __cplusplus
}
#endif

#endif
