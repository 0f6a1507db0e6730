#pragma once

#include <QDateTime>

#include <functional>

// The clock, the waits and the mail pacing of the notification engine and its
// daily firmware check. The defaults are the running program's; tests put the engine at any
// moment (in the time zone the process uses) and shorten the waits.
struct NotificationTiming
{
    // "Now": the local date and time. Mail dates, their zone text, today's
    // date of the firmware check and its midnights all read it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // From a camera's offline notice to the re-check that may mail it.
    int offlineDelayMs = 60 * 1000;
    // From the start of a firmware check to reading its verdicts.
    int verdictDelayMs = 10 * 1000;
    // Relay failures arriving within this window share one message box.
    int failureWindowMs = 2 * 1000;
    // Mails open at the relay at one time; the rest wait in order. A whole
    // site going off would otherwise open thousands of HTTPS connections at
    // once, and the relay drops some of them.
    int maxMailsInFlight = 16;
};
