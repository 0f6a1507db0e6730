#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Lets a log line that keeps coming back through at most once a period and
// counts the times it held it back in between. Not thread-safe.
class NdiLinePacer
{
public:
    explicit NdiLinePacer(qint64 periodMs) : periodMs(periodMs) {}

    void setPeriod(qint64 ms) { periodMs = ms; }
    // True when the line is to be written now: the first time, or once the
    // period since the last line written is over, whatever the line says.
    // Otherwise the line is counted as held back.
    bool pass();
    // The lines held back before the one pass() let through last.
    int heldBack() const { return heldBeforeLast; }
    // The lines held back since the last one written, not yet told.
    int heldSinceLast() const { return held; }
    // Starts afresh: the next line goes through at once and nothing held
    // back so far is counted any more.
    void reset();

private:
    qint64 periodMs = 0;
    // Since the last line written; invalid before the first.
    QElapsedTimer clock;
    int held = 0;
    int heldBeforeLast = 0;
};
