#pragma once

#include <QString>

// Routes FFmpeg's own log through one process-wide callback: lines are put
// together from FFmpeg's fragments per thread, the user-info password of any
// URL in them is replaced by "***", and errors (level 2), warnings (3) and
// information such as stream dumps (7) go to appLog; verbose and debug output
// is dropped.
class FfmpegLogRouter
{
public:
    // Installs the callback once; later calls do nothing. Any thread.
    static void install();
    // The text with every URL password masked (what the callback logs).
    static QString redact(const QString &text);
    // appLog's level for an FFmpeg level; -1 for levels that are dropped.
    static int appLevelFor(int ffmpegLevel);
};
