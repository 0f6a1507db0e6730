#include "EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

bool EventWait::waitMs(int ms)
{
    if (ms <= 0)
        return false;
    // Monotonic: a change of the wall clock neither ends the wait nor stretches it.
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) {
        // A thread without an event loop has no events to process.
        QThread::msleep(ulong(ms));
        return true;
    }
    // The timer wakes the blocking event wait at the deadline; no polling.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        wakeUp.start(int(qMax<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
