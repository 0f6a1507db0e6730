#pragma once

#include <QString>

#include <functional>

// Routes FFmpeg's own log through one process-wide callback: lines are put
// together from FFmpeg's fragments per thread, the user-info password of any
// URL in them is replaced by "***", and errors (level 2), warnings (3) and
// information such as stream dumps (7) go to appLog; verbose and debug output
// is dropped.
//
// A stream session tears down by cutting its stream wherever it stands, often
// inside a picture: the decoder then reports what it misses ("missing picture
// in access unit"). Lines a thread logs while its session says it is being
// torn down (SessionScope) are that expected ending, not faults: they go to
// appLog at level 6, marked as such. The same lines at any other time keep
// their level.
class FfmpegLogRouter
{
public:
    // appLog's level of the demoted lines.
    static constexpr int TeardownLevel = 6;

    // For its lifetime, the calling thread's FFmpeg lines ask tearingDown
    // (called on that thread, as each line is logged) whether the session is
    // being torn down. Scopes nest; the inner one counts.
    class SessionScope
    {
    public:
        explicit SessionScope(std::function<bool()> tearingDown);
        ~SessionScope();
        SessionScope(const SessionScope &) = delete;
        SessionScope &operator=(const SessionScope &) = delete;

    private:
        std::function<bool()> check;
        const std::function<bool()> *outer = nullptr;
    };

    // Installs the callback once; later calls do nothing. Any thread.
    static void install();
    // The text with every URL password masked (what the callback logs).
    static QString redact(const QString &text);
    // appLog's level for an FFmpeg level; -1 for levels that are dropped.
    static int appLevelFor(int ffmpegLevel);
    // The same for a line logged while its session is torn down.
    static int appLevelFor(int ffmpegLevel, bool tearingDown);
};
