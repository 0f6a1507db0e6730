#include "SystemClockWatcher.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// The timerfd only has to stay armed: it is set this far ahead.
constexpr time_t ArmAheadSeconds = 10 * 365 * 24 * 3600;

qint64 monotonicNowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}
} // namespace

SystemClockWatcher::Seams SystemClockWatcher::systemSeams()
{
    Seams s;
    s.openTimer = [] { return ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC); };
    s.readTimer = [](int fd, void *buffer, unsigned long size) -> long { return ::read(fd, buffer, size); };
    s.wallClockMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    s.monotonicMs = [] { return monotonicNowMs(); };
    return s;
}

SystemClockWatcher::SystemClockWatcher(QObject *parent) : SystemClockWatcher(systemSeams(), parent) {}

SystemClockWatcher::SystemClockWatcher(const Seams &given, QObject *parent) : QObject(parent), seams(given)
{
    const Seams system = systemSeams();
    if (!seams.openTimer)
        seams.openTimer = system.openTimer;
    if (!seams.readTimer)
        seams.readTimer = system.readTimer;
    if (!seams.wallClockMs)
        seams.wallClockMs = system.wallClockMs;
    if (!seams.monotonicMs)
        seams.monotonicMs = system.monotonicMs;

    timerFd = seams.openTimer();
    if (timerFd < 0) {
        error = QStringLiteral("timerfd_create: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else if (!armTimer()) {
        closeTimer();
    } else {
        notifier = new QSocketNotifier(timerFd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &SystemClockWatcher::handleTimerReadable);
    }

    resetDriftBase();
    driftTimer.setInterval(qMax(1, seams.driftCheckIntervalMs));
    connect(&driftTimer, &QTimer::timeout, this, &SystemClockWatcher::checkDrift);
    driftTimer.start();
}

SystemClockWatcher::~SystemClockWatcher()
{
    closeTimer();
}

bool SystemClockWatcher::armTimer()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct itimerspec spec = {};
    spec.it_value.tv_sec = now.tv_sec + ArmAheadSeconds;
    if (::timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
        error = QStringLiteral("timerfd_settime: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ++arms;
    return true;
}

void SystemClockWatcher::closeTimer()
{
    delete notifier;
    notifier = nullptr;
    if (timerFd >= 0)
        ::close(timerFd);
    timerFd = -1;
}

bool SystemClockWatcher::isTimerArmed() const
{
    if (timerFd < 0)
        return false;
    struct itimerspec spec = {};
    if (::timerfd_gettime(timerFd, &spec) != 0)
        return false;
    return spec.it_value.tv_sec != 0 || spec.it_value.tv_nsec != 0;
}

void SystemClockWatcher::handleTimerReadable()
{
    if (consumeCancel())
        notify(ClockSet);
}

bool SystemClockWatcher::consumeCancel()
{
    if (timerFd < 0)
        return false;
    std::uint64_t expirations = 0;
    errno = 0;
    const long got = seams.readTimer(timerFd, &expirations, sizeof expirations);
    if (got >= 0) {
        // The far-away expiry came after all: arm it again, nothing changed.
        armTimer();
        return false;
    }
    const int code = errno;
    if (code == EAGAIN || code == EINTR)
        return false;
    if (code == ECANCELED) {
        // A cancelled timerfd stays readable until it is armed again.
        if (!armTimer())
            closeTimer();
        return true;
    }
    // Anything else would make the notifier fire forever: keep the drift check.
    error = QStringLiteral("read: %1").arg(QString::fromLocal8Bit(std::strerror(code)));
    closeTimer();
    return false;
}

void SystemClockWatcher::checkDrift()
{
    const qint64 wall = seams.wallClockMs();
    const qint64 mono = seams.monotonicMs();
    const qint64 drift = (wall - baseWallMs) - (mono - baseMonotonicMs);
    baseWallMs = wall;
    baseMonotonicMs = mono;
    if (qAbs(drift) <= seams.driftLimitMs)
        return;
    // A set whose cancel is still waiting on the timerfd is the same change:
    // take it here so the notifier does not report it a second time.
    notify(consumeCancel() ? ClockSet : ClockDrift);
}

void SystemClockWatcher::resetDriftBase()
{
    baseWallMs = seams.wallClockMs();
    baseMonotonicMs = seams.monotonicMs();
}

void SystemClockWatcher::notify(ChangeKind kind)
{
    // The next drift check measures from here, so this change is not counted twice.
    resetDriftBase();
    if (driftTimer.isActive())
        driftTimer.start();
    emit clockChanged(int(kind));
}
