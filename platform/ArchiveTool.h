#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the 7-Zip console program `7za` (Debian's p7zip-full) for the firmware
// file checks. It is found on the absolute folders of PATH only, started with an
// argument list (never one command text), with standard input at end of file
// (so a password question fails at once) and LC_ALL=C.UTF-8, in a session of
// its own. Its two output streams are kept apart and capped; a run that passes
// its deadline or floods its output is killed together with anything it
// started, and reaped. Events of the calling thread are processed while it
// runs. What the output means is the caller's business.
class ArchiveTool
{
public:
    static constexpr int DefaultTimeoutMs = 300000;
    static constexpr qint64 DefaultOutputCapBytes = 4 * 1024 * 1024;
    // How long a killed program is given to be reaped.
    static constexpr int ReapWaitMs = 10000;

    struct Result
    {
        bool started = false;
        int exitCode = -1; // -1 unless the program ended by itself
        bool crashed = false;
        bool timedOut = false;
        bool truncated = false;
        QStringList outLines; // standard output, split at LF, CR LF or CR, empty lines dropped
        QStringList errLines; // standard error, the same way
        QString startError;   // why it did not start

        // Started, ended by itself with exit code 0, nothing killed or cut off.
        bool finishedCleanly() const
        {
            return started && !crashed && !timedOut && !truncated && exitCode == 0;
        }
    };

    // Test seam: run this program instead of the `7za` found on PATH; an empty
    // text goes back to the search.
    void setProgram(const QString &path) { programOverride = path; }
    // The program a run would start ("" when none is found).
    QString program() const;

    void setTimeoutMs(int ms) { timeout = ms; }
    int timeoutMs() const { return timeout; }
    void setOutputCapBytes(qint64 bytes) { outputCap = bytes; }
    qint64 outputCapBytes() const { return outputCap; }

    // Runs the program and waits for it in a local event loop of the calling
    // thread; a thread without an event dispatcher gets a run that did not start.
    Result run(const QStringList &arguments) const;

    // `7za` in the absolute folders of the given PATH text; relative entries
    // ("." or empty ones, which mean the working folder) are never searched.
    static QString findProgram(const QByteArray &pathVariable);
    static QString findProgram();

    static QStringList splitLines(const QByteArray &bytes);

private:
    QString programOverride;
    int timeout = DefaultTimeoutMs;
    qint64 outputCap = DefaultOutputCapBytes;
};
