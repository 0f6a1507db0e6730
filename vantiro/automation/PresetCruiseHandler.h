#pragma once

#include <MsgStruct.h>
#include <PresetCruiseInfo.h>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

class DataHandler;
class MsgHandler;
class MsgReciverObj;
class PresetCruiseObj;
class QEventLoop;

// The preset cruise engine: decides when each device's cruise runs and keeps
// one PresetCruiseObj per cruising device on a shared cruise thread. It only
// asks for recalls (emitRecallPreset); the live view sends them. Process-wide
// (TemplateUtil<PresetCruiseHandler>), held by the main page, the live view and
// the cruise dialogs. Records live in the data model; the engine follows the
// device notices of the message bus (receiver tagged "Scheduling").
//
// Threads: every operation, and every notice handler, runs on the GUI thread;
// the workers run on cruiseThread. The mutex guards cruiseObjMap and
// workerCount.
class PresetCruiseHandler : public QObject
{
    Q_OBJECT

public:
    // The destructor waits at most this many steps for the workers to close.
    static constexpr int CloseWaitAttempts = 4;
    static constexpr int DefaultCloseWaitStepMs = 100;

    explicit PresetCruiseHandler(QObject *parent = nullptr);
    ~PresetCruiseHandler() override;

    // The data model's record of the device; false when it has none.
    bool getCruiseData(int did, PresetCruiseInfo &out);
    // Runs the device's cruise when its record is enabled, else halts it;
    // nothing without a record (the live view calls this for an NDI source).
    void applyCruiseSetting(int did);
    // Stores steps and enable in the device's record, then starts or stops its
    // cruise and (enabled) reports the steps to the usage statistics. False,
    // with nothing else changed, when the data model did not store it.
    bool setCruiseSteps(int did, QStringList steps, bool enable);
    // The same for a whole record, found by its uid.
    bool updateCruiseData(PresetCruiseInfo record);
    // Closes every worker (log-out); they are deleted once they have stopped.
    void closeAllCruises();

    // Test seams: milliseconds per dwell second for workers made from now on,
    // and the length of one of the destructor's waits for the workers.
    void setDwellUnitMs(int ms);
    void setCloseWaitStepMs(int ms);

    // For checks: live workers, the dids in the map, and a worker's state
    // (false when there is no worker for did).
    int getWorkerCount() const;
    QList<int> getWorkerDids() const;
    bool getWorkerState(int did, int *stepIndex, bool *stepping, int *dueIntervalMs = nullptr) const;
    QThread *getCruiseThread() { return &cruiseThread; }

public slots:
    // Stops the device's stepping; its worker keeps its place in the steps.
    void haltCruise(int did);

signals:
    void emitRecallPreset(ushort val, int inDid);

private slots:
    void handleMsgStructNotify(MsgStruct &msgData);
    void handleTimerStop(int did);

private:
    void runCruise(int did);
    void updateCruiseState(int did, bool enable);
    void sendCruiseStat(int did);
    void initCruiseData();
    void handleDeviceNotice(const MsgStruct &msgData);
    // Waits up to ms for handleTimerStop to empty the map, handling events.
    void waitForWorkers(int ms);

    DataHandler *dataHandler = nullptr;
    mutable QMutex mutex;
    MsgHandler *msgHandler = nullptr;
    MsgReciverObj *msgReceiver = nullptr;
    QThread receiverThread;
    QMap<int, PresetCruiseObj *> cruiseObjMap;
    QThread cruiseThread;
    int workerCount = 0;

    int dwellUnitMs = 1000;
    int closeWaitStepMs = DefaultCloseWaitStepMs;
    // Set when destruction begins: no new workers, no more notices.
    bool closing = false;
    QEventLoop *closeWaitLoop = nullptr;
};
