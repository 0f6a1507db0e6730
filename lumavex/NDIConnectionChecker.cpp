/*
 * Checks whether a source answers by connecting a receiver to it and watching the connection
 * count. Each checker enters itself in the shared Control when constructed and leaves it in its
 * destructor, so the Control knows which ones still exist. run polls the count between waits on
 * the Control, which a stop cuts short, and sends its result through the Control too. For a
 * shutdown, stopAll comes first, then cancelQueued, then waitAllGone. One mutex guards the stop
 * flag and the table of checkers.
 */
#include "NDIConnectionChecker.h"

#include "Util.h"

#include <HeldFolder.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThreadPool>

void NDIConnectionChecker::Control::stopAll()
{
    QMutexLocker lock(&mutex);
    stopped = true;
    stopChanged.wakeAll();
}

bool NDIConnectionChecker::Control::isStopped() const
{
    QMutexLocker lock(&mutex);
    return stopped;
}

int NDIConnectionChecker::Control::count() const
{
    QMutexLocker lock(&mutex);
    return checkers.size();
}

// The table is keyed by checker, not by name, so this searches all entries; several checkers may
// carry the same name.
bool NDIConnectionChecker::Control::hasChecker(const QString &ndiName) const
{
    QMutexLocker lock(&mutex);
    for (auto it = checkers.cbegin(); it != checkers.cend(); ++it) {
        if (it.value() == ndiName)
            return true;
    }
    return false;
}

// Deleting must wait until the lock is released: each destructor calls remove, which locks the
// same non-recursive mutex and changes the table being walked here. A checker that the pool has
// already started is left to finish by itself.
int NDIConnectionChecker::Control::cancelQueued(QThreadPool *pool)
{
    QList<NDIConnectionChecker *> taken;
    {
        // Held while taking: a checker that has run cannot finish its
        // destruction (it removes itself under this lock), so every pointer
        // handed to the pool here is alive or was never queued.
        QMutexLocker lock(&mutex);
        for (auto it = checkers.cbegin(); it != checkers.cend(); ++it) {
            if (pool->tryTake(it.key()))
                taken << it.key();
        }
    }
    // Never started: deleted here, which destroys their receivers.
    qDeleteAll(taken);
    return taken.size();
}

// The deadline spans the whole loop, so a wake-up for one destroyed checker does not restart the
// time for the others. After a time-out the table is looked at once more.
bool NDIConnectionChecker::Control::waitAllGone(int ms)
{
    const QDeadlineTimer deadline(qMax(0, ms));
    QMutexLocker lock(&mutex);
    while (!checkers.isEmpty()) {
        if (!goneChanged.wait(&mutex, deadline))
            return checkers.isEmpty();
    }
    return true;
}

void NDIConnectionChecker::Control::add(NDIConnectionChecker *checker, const QString &ndiName)
{
    QMutexLocker lock(&mutex);
    checkers.insert(checker, ndiName);
}

void NDIConnectionChecker::Control::remove(NDIConnectionChecker *checker)
{
    QMutexLocker lock(&mutex);
    checkers.remove(checker);
    goneChanged.wakeAll();
}

// The return value tells only of a stop of the whole Control. A checker stopped singly is woken as
// well but gets false, so callers must test their own flag.
bool NDIConnectionChecker::Control::waitForStop(int ms)
{
    const QDeadlineTimer deadline(qMax(0, ms));
    QMutexLocker lock(&mutex);
    // One wait: any wake-up (a stop of the engine or of one checker) ends it.
    if (!stopped)
        stopChanged.wait(&mutex, deadline);
    return stopped;
}

void NDIConnectionChecker::Control::wakeAll()
{
    QMutexLocker lock(&mutex);
    stopChanged.wakeAll();
}

// emitting runs with the mutex held and must not call a Control method, directly or through a
// connected slot, or it would deadlock. In return, stopAll waits for a result that is just going
// out.
bool NDIConnectionChecker::Control::runUnlessStopped(const std::function<void()> &emitting)
{
    QMutexLocker lock(&mutex);
    if (stopped)
        return false;
    emitting();
    return true;
}

NDIConnectionChecker::NDIConnectionChecker(const NdiRuntime *runtime, const NdiSource &source, int ndiIndex,
                                           const Timing &timing, std::shared_ptr<Control> control)
    : ndiIndex(ndiIndex), source(source), ndiName(QString::fromUtf8(source.ndiName)), runtime(runtime),
      timing(timing), control(std::move(control))
{
    setAutoDelete(true);
    // Metadata only: the connection count is all a check needs. A receiver
    // with the runtime's defaults would pull the whole stream from the sender
    // for the check's time.
    NDIlib_recv_create_v3_t settings{};
    // No source yet: run connects, so a checker waiting in the pool's queue opens no connection.
    settings.source_to_connect_to = NDIlib_source_t{nullptr, nullptr};
    settings.color_format = NDIlib_recv_color_format_BGRX_BGRA;
    settings.bandwidth = CheckBandwidth;
    settings.allow_video_fields = true;
    settings.p_ndi_recv_name = nullptr;
    receiverInstance = runtime->recvCreate(&settings);
    // Needs this->, because the parameter of the same name was moved from and is empty by now.
    this->control->add(this, ndiName);
}

NDIConnectionChecker::~NDIConnectionChecker()
{
    if (receiverInstance)
        runtime->recvDestroy(receiverInstance);
    receiverInstance = nullptr;
    Util::writeLog(7, QStringLiteral("NDIConnectionChecker::~NDIConnectionChecker index:%1 name:%2")
                          .arg(ndiIndex)
                          .arg(HeldFolder::printableName(ndiName)));
    // Comes after the receiver is destroyed, so once waitAllGone returns true no checker holds a
    // runtime receiver any more.
    control->remove(this);
}

// The wake-up reaches every waiting checker; the others merely poll early. If this one is not
// waiting yet, it sees the flag after at most one poll interval.
void NDIConnectionChecker::setStop()
{
    stopRequested.store(true);
    control->wakeAll();
}

bool NDIConnectionChecker::stopNow() const
{
    return stopRequested.load() || control->isStopped();
}

void NDIConnectionChecker::run()
{
    const QString who = QStringLiteral("NDIConnectionChecker::run");
    if (stopNow() || !receiverInstance)
        return;
    Util::writeLog(
        7,
        QStringLiteral("%1 index:%2 name:%3").arg(who).arg(ndiIndex).arg(HeldFolder::printableName(ndiName)));
    QElapsedTimer clock;
    clock.start();
    runtime->recvConnect(receiverInstance, source);
    int first = 0;
    // A connect that used up the whole time leaves the count at 0; the loop below is then skipped
    // and 0 is reported.
    if (clock.elapsed() >= timing.checkTimeoutMs)
        Util::writeLog(7,
                       QStringLiteral("%1 index:%2 name:%3 res: 0 ; NDIlib_recv_connect expired,costTime:%4")
                           .arg(who)
                           .arg(ndiIndex)
                           .arg(HeldFolder::printableName(ndiName))
                           .arg(clock.elapsed()));
    else
        first = runtime->recvGetNoConnections(receiverInstance);

    // The first count is also the result when no change is seen in time. A count going from 0 to 1
    // reports 1.
    int result = first;
    while (clock.elapsed() < timing.checkTimeoutMs) {
        if (stopNow())
            return;
        if (runtime->recvGetNoConnections(receiverInstance) != first) {
            result = runtime->recvGetNoConnections(receiverInstance);
            break;
        }
        // The last wait is cut to the time left: with 20000 ms allowed, 500 ms polls and 19800 ms
        // gone, it lasts 200 ms. The lower bound of 1 covers time running out since the loop's
        // test.
        const qint64 left = timing.checkTimeoutMs - clock.elapsed();
        // Woken at once by a stop.
        control->waitForStop(int(qMax<qint64>(1, qMin<qint64>(timing.pollMs, left))));
    }
    if (stopNow())
        return;
    if (clock.elapsed() >= timing.checkTimeoutMs)
        Util::writeLog(7, QStringLiteral("%1 index:%2 name:%3 res: 0 expired,costTime:%4")
                              .arg(who)
                              .arg(ndiIndex)
                              .arg(HeldFolder::printableName(ndiName))
                              .arg(clock.elapsed()));
    else
        Util::writeLog(7, QStringLiteral("%1 index:%2 name:%3 res:%4")
                              .arg(who)
                              .arg(ndiIndex)
                              .arg(HeldFolder::printableName(ndiName))
                              .arg(result));
    // An engine stop may still come after the test above; the Control decides again under its
    // lock.
    control->runUnlessStopped([&] { emit emitResult(result, ndiIndex, ndiName); });
}
