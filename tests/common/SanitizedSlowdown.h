#pragma once

// How many times longer the programs take in the sanitized build, which also
// runs twice as many tests as cores (scripts/testenv sets BRAXEL_SANITIZED
// there). Intervals that stand for a machine in good health, such as how long
// an upload may stay silent, grow by it; waits for a condition need not.
#include <QtGlobal>

namespace SanitizedSlowdown {

inline int factor()
{
    return qEnvironmentVariableIsSet("BRAXEL_SANITIZED") ? 3 : 1;
}

} // namespace SanitizedSlowdown
