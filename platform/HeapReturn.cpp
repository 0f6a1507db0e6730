#include "HeapReturn.h"

#include <malloc.h>

bool HeapReturn::fixThresholds()
{
    // Setting either value turns glibc's dynamic thresholds off.
    const bool mapped = mallopt(M_MMAP_THRESHOLD, int(MapThresholdBytes)) == 1;
    const bool trimmed = mallopt(M_TRIM_THRESHOLD, int(TrimThresholdBytes)) == 1;
    return mapped && trimmed;
}

bool HeapReturn::giveBack()
{
    return malloc_trim(0) == 1;
}
