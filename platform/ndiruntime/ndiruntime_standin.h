/*
 * Calls of our stand-in runtime that a real NDI runtime does not have: figures
 * for benchmarks. Looked up with dlsym; Lumavex itself never calls them.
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

#ifdef __cplusplus
}
#endif

#endif
