/*
 * Paces a repeating log line with a timer that restarts only when pass lets one through.
 */
#include "NdiLinePacer.h"

bool NdiLinePacer::pass()
{
    if (clock.isValid() && clock.elapsed() < periodMs) {
        ++held;
        return false;
    }
    heldBeforeLast = held;
    held = 0;
    clock.start();
    return true;
}

void NdiLinePacer::reset()
{
    clock.invalidate();
    held = 0;
    heldBeforeLast = 0;
}
