#pragma once

#include "NdiRuntime.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

// Tests one NDI source that nobody receives, as a task of a thread pool: a
// fresh runtime receiver that takes metadata only connects to the source, and
// the source counts as online when the receiver's connection count changes
// within the check time-out (polled every poll interval). The pool deletes the
// checker after run; its destructor destroys the receiver.
//
// A stopped checker, or one whose receiver could not be made, reports nothing.
// Every checker of an engine shares one Control with it, through which the
// engine stops them all, takes queued ones off the pool and waits for the rest
// before it closes the runtime; once the Control is stopped no result goes out.
class NDIConnectionChecker : public QObject, public QRunnable
{
    Q_OBJECT

public:
    struct Timing
    {
        int checkTimeoutMs = 20000;
        int pollMs = 500;
    };

    // What a check's receiver takes of the source: no video, no audio.
    static constexpr NDIlib_recv_bandwidth_e CheckBandwidth = NDIlib_recv_bandwidth_metadata_only;

    // The engine's side of its checkers. Thread-safe.
    class Control
    {
    public:
        // No result goes out from now on; waiting checkers wake at once.
        void stopAll();
        bool isStopped() const;
        // Checkers that exist (queued, running or being destroyed).
        int count() const;
        // Whether a checker of the source with that NDI name exists.
        bool hasChecker(const QString &ndiName) const;
        // Takes every checker that has not started yet off the pool and
        // deletes it here; the number taken.
        int cancelQueued(QThreadPool *pool);
        // Waits up to ms until no checker exists; true once none does.
        bool waitAllGone(int ms);

    private:
        friend class NDIConnectionChecker;
        void add(NDIConnectionChecker *checker, const QString &ndiName);
        void remove(NDIConnectionChecker *checker);
        // Waits up to ms or until a stop wakes it; true when stopped.
        bool waitForStop(int ms);
        void wakeAll();
        // Runs emitting under the lock unless stopped, so no result can leave
        // after stopAll has returned.
        bool runUnlessStopped(const std::function<void()> &emitting);

        // Guards stopped and checkers.
        mutable QMutex mutex;
        QWaitCondition stopChanged; // a stop: waiting checkers go on
        QWaitCondition goneChanged; // a checker was destroyed
        bool stopped = false;
        QHash<NDIConnectionChecker *, QString> checkers;
    };

    // Makes the receiver at once; without a runtime receiver the checker will
    // report nothing.
    NDIConnectionChecker(const NdiRuntime *runtime, const NdiSource &source, int ndiIndex,
                         const Timing &timing, std::shared_ptr<Control> control);
    ~NDIConnectionChecker() override;

    void run() override;

    bool hasReceiver() const { return receiverInstance != nullptr; }
    int getNdiIndex() const { return ndiIndex; }
    QString getNdiName() const { return ndiName; }

public slots:
    // Ends the check at its next poll without a result.
    void setStop();

signals:
    // res: the connection count seen (non-zero: online); ndiName: the source
    // tested, by which the engine finds it again in its current list.
    void emitResult(int res, int ndiIndex, const QString &ndiName);

private:
    bool stopNow() const;

    NDIlib_recv_instance_t receiverInstance = nullptr;
    const int ndiIndex;
    std::atomic<bool> stopRequested{false};
    const NdiSource source;
    const QString ndiName;
    const NdiRuntime *const runtime;
    const Timing timing;
    const std::shared_ptr<Control> control;
};
