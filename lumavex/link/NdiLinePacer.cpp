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
