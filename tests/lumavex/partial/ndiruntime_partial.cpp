// A broken runtime copy: it has the table call but none of the others.
#include <ndiruntime.h>

extern "C" __attribute__((visibility("default"))) const NDIlib_v4 *NDIlib_v4_load(void)
{
    return nullptr;
}
