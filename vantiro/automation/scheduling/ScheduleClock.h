#pragma once

#include <QDateTime>

#include <functional>

// "Now" as the scheduler sees it: the local date and time. Midnights,
// weekdays, task count-downs and the firmware-update window all read this one
// source, so tests can put the scheduler at any moment (and any time zone the
// process uses) without touching the machine's clock.
using ScheduleClock = std::function<QDateTime()>;

// The clock of the running program.
inline QDateTime scheduleSystemNow()
{
    return QDateTime::currentDateTime();
}
