#pragma once

#include <QPointer>
#include <QScreen>

#include <atomic>

// Process-wide values of Vantiro.

// True while an operator is logged in to the main page; the CGI front end sends
// no ordinary request while it is false. Read from worker threads.
extern std::atomic<bool> mainPageActive;

// The layout in use: 1080 or 720 lines. Written on the GUI thread only.
extern int appResolution;

// The screen on which the main page was last activated; null until then (and
// again when that screen goes away).
extern QPointer<QScreen> appCurrentScreen;
