#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QSocketNotifier;

// Tells when the system clock was set, the notice Windows sends as
// WM_TIMECHANGE. Two sources, one notice per change:
// - a timerfd on CLOCK_REALTIME armed far ahead with TFD_TIMER_ABSTIME |
//   TFD_TIMER_CANCEL_ON_SET: when anybody sets the clock, reading it fails with
//   ECANCELED; the watcher then re-arms it;
// - a check every 60 s of the wall clock against the monotonic clock: a jump of
//   more than 2 s means a suspend and resume, or a set the timerfd did not see.
// After a notice of either kind the drift check starts again from that moment,
// so one change never gives two notices.
//
// When the timerfd cannot be opened the watcher keeps only the drift check
// (timerError() says why). GUI thread (the thread that made it).
class SystemClockWatcher : public QObject
{
    Q_OBJECT

public:
    enum ChangeKind
    {
        ClockSet = 1,   // the timerfd was cancelled by a set of the clock
        ClockDrift = 2, // wall and monotonic clocks drifted apart
    };
    Q_ENUM(ChangeKind)

    // What the watcher uses of the system; tests replace parts of it.
    struct Seams
    {
        // Returns a timerfd (non-blocking) or -1 with errno set.
        std::function<int()> openTimer;
        // read(2) on the timerfd: bytes read, or -1 with errno set.
        std::function<long(int fd, void *buffer, unsigned long size)> readTimer;
        // Milliseconds since the epoch, and of a monotonic clock.
        std::function<qint64()> wallClockMs;
        std::function<qint64()> monotonicMs;
        int driftCheckIntervalMs = 60000;
        qint64 driftLimitMs = 2000;
    };
    static Seams systemSeams();

    explicit SystemClockWatcher(QObject *parent = nullptr);
    explicit SystemClockWatcher(const Seams &seams, QObject *parent = nullptr);
    ~SystemClockWatcher() override;

    bool hasTimerFd() const { return timerFd >= 0; }
    // Why there is no timerfd (empty while it works).
    QString timerError() const { return error; }
    // For checks: how often the timerfd was armed, and whether it is armed now.
    int armCount() const { return arms; }
    bool isTimerArmed() const;
    int driftCheckInterval() const { return driftTimer.interval(); }

    // The two checks, run by the socket notifier and the 60 s timer; public so
    // that tests can drive them through the seams.
    void handleTimerReadable();
    void checkDrift();

signals:
    void clockChanged(int kind);

private:
    bool armTimer();
    // Reads the timerfd once; true when it reported a set of the clock (re-armed).
    bool consumeCancel();
    void closeTimer();
    void resetDriftBase();
    void notify(ChangeKind kind);

    Seams seams;
    int timerFd = -1;
    QSocketNotifier *notifier = nullptr;
    QString error;
    int arms = 0;
    QTimer driftTimer;
    qint64 baseWallMs = 0;
    qint64 baseMonotonicMs = 0;
};
