#pragma once

// The one waiting call of both programs (Vantiro's and Lumavex's Util::waitMs):
// a wait that keeps the calling thread's events flowing, so socket and timer
// notifications of that thread are handled while it waits.
class EventWait
{
public:
    // Processes the calling thread's events for ms milliseconds of monotonic
    // time, then true; false at once when ms <= 0. The thread blocks in the
    // event dispatcher between events (no polling); a thread without an event
    // dispatcher simply sleeps.
    static bool waitMs(int ms);
};
