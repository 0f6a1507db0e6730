#pragma once

#include <PresetCruiseInfo.h>

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QTimer;

// Steps the preset cruise of one device: recalls the preset of the current
// step, waits its dwell, goes on with the next step and back to the first after
// the last. Lives on the engine's cruise thread; the engine drives it only
// through emitStartCruise, emitStopCruise and emitReadyToClose, and it answers
// with emitTimerStop and emitDoRecallPreset.
//
// Threads: the slots and the step timer run on the cruise thread; the record
// may be replaced from the GUI thread (setCruiseInfo). The mutex guards the
// record and the step index.
class PresetCruiseObj : public QObject
{
    Q_OBJECT

public:
    // Stored steps are clamped to what a camera and the timer can take.
    static constexpr int MaxPreset = 255;
    static constexpr qint64 MinDwellSeconds = 1;
    static constexpr qint64 MaxDwellSeconds = 999999;
    static constexpr int DefaultDwellUnitMs = 1000;

    // One step as the worker runs it.
    struct Step
    {
        ushort preset = 0;
        qint64 dwellSeconds = MinDwellSeconds;
    };

    // A step is "<preset>@<dwell seconds>", cut at the last "@"; without "@"
    // the whole text is both. A part that is not a decimal number reads as 0;
    // numbers are read as 64-bit values (longer runs of digits saturate) and
    // clamped to preset 0..255 and dwell 1..999999 s.
    static Step parseStep(const QString &step);
    // A decimal number as a 64-bit value (blanks around it allowed); 0 when
    // the text is not one; digits beyond 64 bits saturate.
    static qint64 readNumber(const QString &text);
    // Whether the steps give the worker anything to run: not none, and not
    // the one empty step an empty stored text loads as.
    static bool hasUsableSteps(const QStringList &steps);

    // dwellUnitMs: milliseconds per dwell second (tests shorten it).
    explicit PresetCruiseObj(const PresetCruiseInfo &info, int dwellUnitMs = DefaultDwellUnitMs);
    ~PresetCruiseObj() override;

    // Replaces the record (any thread); the step index stays, and the next step
    // wraps it into the new list.
    void setCruiseInfo(const PresetCruiseInfo &info);
    PresetCruiseInfo getCruiseInfo() const;
    int getDid() const { return deviceId; }

    // For checks (any thread): the index of the next step, and whether the
    // step timer runs and with which interval.
    int getStepIndex() const;
    bool isStepping() const { return timerRunning; }
    int getDueIntervalMs() const { return dueIntervalMs; }
    // Workers alive in the process.
    static int liveCount() { return liveWorkers; }

public slots:
    // Recalls the current step at once and starts stepping; with no usable
    // step it logs "no cruise data" and leaves the timer stopped.
    void startCruise();
    // Stops the timer; the index stays, so a later start goes on with the next step.
    void stopCruise();
    // Stops the timer and reports emitTimerStop, after which the engine
    // deletes this object on its own thread.
    void closeCruise();
    void nextStep();

signals:
    void emitStartCruise();
    void emitStopCruise();
    void emitReadyToClose();
    void emitTimerStop(int inDid);
    void emitDoRecallPreset(ushort val, int inDid);

private:
    void stopTimer();

    mutable QMutex mutex;
    int stepIndex = 0;
    PresetCruiseInfo cruiseInfo;
    // Made on the cruise thread at the first start; single-shot.
    QTimer *stepTimer = nullptr;

    const int deviceId;
    const int dwellUnitMs;
    std::atomic<bool> timerRunning{false};
    std::atomic<int> dueIntervalMs{0};
    static inline std::atomic<int> liveWorkers{0};
};
