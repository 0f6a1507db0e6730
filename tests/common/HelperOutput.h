#pragma once

// What a helper program of the tests says to the test that runs it: one
// line at a time on stdout, whole and flushed at once, from any thread.
// Header-only.
#include <QString>

#include <cstdio>
#include <mutex>

namespace HelperOutput {

inline void say(const QString &line)
{
    static std::mutex mutex;
    const std::lock_guard<std::mutex> lock(mutex);
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace HelperOutput
