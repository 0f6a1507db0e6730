// Built once per copy of the runtime with that copy's version text, so a test
// can tell whether NDI5/ or NDI4/ was loaded.
#include "StandInRuntime.h"

const char *const ndirtDefaultVersion = NDIRUNTIME_DEFAULT_VERSION;
