#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// A power switch asked for on the maintenance page and not yet seen done.
struct PowerSwitchRequest
{
    static constexpr qint64 DefaultTimeOutMs = 59999;

    int target = 0; // 0 switch off, 1 switch on
    QDateTime time; // when the command was sent (for display); null in a default record
    // The age, on a monotonic clock: a clock change neither holds nor frees a
    // switch. Invalid in a default record.
    QElapsedTimer age;

    // Sets the target and starts the age (time of day and monotonic). A new
    // request must be made with start(): one whose age never started never
    // times out.
    void start(int switchTarget);
    // The device's status shows the target: 0 or 2 for off, 1 for on.
    bool isReached(int status) const;
    // More than timeOutMs() (59,999 ms) since start().
    bool isTimedOut() const;
    // Process-wide time-out; a negative value restores the default (for tests).
    static void setTimeOutMs(qint64 ms);
    static qint64 timeOutMs();
};
