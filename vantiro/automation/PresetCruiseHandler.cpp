/*
 * Links the stored cruise records to workers that step through them on cruiseThread. The setters
 * store a record first, and updateCruiseState then decides from the device whether runCruise or
 * haltCruise follows; device notices from the bus end in the same calls. Workers are driven by
 * emitting their own signals, which are queued to their thread. Recall requests come back through
 * emitDoRecallPreset, and emitTimerStop leads to handleTimerStop, the regular way out of the map.
 * The destructor waits for that path and then disposes of the workers that remain.
 */
#include "PresetCruiseHandler.h"

#include "PresetCruiseObj.h"

#include <AppLog.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <EditType.h>
#include <GoogleAnalyticsManager.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <PTZDevice.h>
#include <TemplateUtil.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

namespace {
const char *const Tag = "Scheduling";

PresetCruiseInfo emptyRecordFor(int did)
{
    PresetCruiseInfo record;
    record.uid = -1;
    record.did = did;
    record.enable = false;
    return record;
}
} // namespace

PresetCruiseHandler::PresetCruiseHandler(QObject *parent) : QObject(parent)
{
    receiverThread.setObjectName(QLatin1String(Tag));
    cruiseThread.setObjectName(QStringLiteral("PresetCruise"));

    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    msgReceiver = new MsgReciverObj(QLatin1String(Tag));
    msgReceiver->listenOn(&receiverThread);
    receiverThread.start();
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this, &PresetCruiseHandler::handleMsgStructNotify);

    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    initCruiseData();

    cruiseThread.start();
}

// Workers are closed and deleted on the cruise thread; whatever has not gone
// after the waits is deleted there as the thread ends, never from here while
// it may still be handling an event.
PresetCruiseHandler::~PresetCruiseHandler()
{
    const QString where = QStringLiteral("PresetCruiseHandler::~PresetCruiseHandler");
    // Set before the workers are told to close: the waits below handle events, and one of these
    // could otherwise have runCruise add a worker.
    closing = true;
    {
        QMutexLocker lock(&mutex);
        for (PresetCruiseObj *worker : qAsConst(cruiseObjMap))
            emit worker->emitReadyToClose();
    }

    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);
    receiverThread.quit();
    receiverThread.wait();
    delete msgReceiver;
    msgReceiver = nullptr;

    // Each pass checks the count under the lock but waits without it, because handleTimerStop
    // needs the mutex to take workers out. Attempts 1 to 4 wait and the fifth gives up, about 400
    // ms in all with the default step of 100.
    for (int attempt = 1;; ++attempt) {
        {
            QMutexLocker lock(&mutex);
            if (workerCount == 0)
                break;
        }
        if (attempt > CloseWaitAttempts) {
            appLog(7, QStringLiteral("%1 ; wait PresetCruiseObj timer stop ; force break").arg(where));
            break;
        }
        appLog(7,
               QStringLiteral("%1 ; wait PresetCruiseObj timer stop ; trnCnt = %2").arg(where).arg(attempt));
        waitForWorkers(closeWaitStepMs);
    }

    // A QPointer turns null when its object is deleted, so after cruiseThread.wait() the final
    // loop deletes only workers still alive.
    QList<QPointer<PresetCruiseObj>> leftovers;
    {
        QMutexLocker lock(&mutex);
        for (PresetCruiseObj *worker : qAsConst(cruiseObjMap)) {
            // Cuts the worker's signals, including those joined to its own slots, so a stop
            // reported from now on no longer comes to this handler.
            worker->disconnect();
            leftovers.append(worker);
            // Runs on the cruise thread, at the latest as it ends.
            worker->deleteLater();
        }
        cruiseObjMap.clear();
        workerCount = 0;
    }
    cruiseThread.quit();
    cruiseThread.wait();
    // Only a worker whose thread never ran can be left; nothing runs it now.
    for (const QPointer<PresetCruiseObj> &worker : qAsConst(leftovers))
        delete worker.data();

    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
}

bool PresetCruiseHandler::getCruiseData(int did, PresetCruiseInfo &out)
{
    return dataHandler && dataHandler->getPresetCruiseData(did, out);
}

// Follows the record alone: unlike updateCruiseState it does not ask whether the device is
// authenticated.
void PresetCruiseHandler::applyCruiseSetting(int did)
{
    PresetCruiseInfo record;
    if (!getCruiseData(did, record))
        return;
    if (record.enable)
        runCruise(did);
    else
        haltCruise(did);
}

bool PresetCruiseHandler::setCruiseSteps(int did, QStringList steps, bool enable)
{
    if (!dataHandler || !dataHandler->setPresetCruiseByDid(did, steps, enable)) {
        appLog(2, QStringLiteral("%1 ; did = %2 ; setPresetCruiseByDid failed ; cruise unchanged")
                      .arg(QStringLiteral("PresetCruiseHandler::setCruiseSteps"))
                      .arg(did));
        return false;
    }
    // Must follow the store, as runCruise and sendCruiseStat read the record back from the data
    // model instead of taking the steps from here.
    updateCruiseState(did, enable);
    if (enable)
        sendCruiseStat(did);
    return true;
}

bool PresetCruiseHandler::updateCruiseData(PresetCruiseInfo record)
{
    if (!dataHandler || !dataHandler->modifyPresetCruiseInfo(record)) {
        appLog(2,
               QStringLiteral("%1 ; uid = %2 ; did = %3 ; modifyPresetCruiseInfo failed ; cruise unchanged")
                   .arg(QStringLiteral("PresetCruiseHandler::updateCruiseData"))
                   .arg(record.uid)
                   .arg(record.did));
        return false;
    }
    updateCruiseState(record.did, record.enable);
    if (record.enable)
        sendCruiseStat(record.did);
    return true;
}

// Only asks the worker to stop. It stays in cruiseObjMap and in workerCount, so a later runCruise
// can use it again.
void PresetCruiseHandler::haltCruise(int did)
{
    QMutexLocker lock(&mutex);
    PresetCruiseObj *worker = cruiseObjMap.value(did, nullptr);
    if (worker)
        emit worker->emitStopCruise();
}

void PresetCruiseHandler::closeAllCruises()
{
    QMutexLocker lock(&mutex);
    for (PresetCruiseObj *worker : qAsConst(cruiseObjMap))
        emit worker->emitReadyToClose();
}

void PresetCruiseHandler::setDwellUnitMs(int ms)
{
    dwellUnitMs = qMax(1, ms);
}

void PresetCruiseHandler::setCloseWaitStepMs(int ms)
{
    closeWaitStepMs = qMax(0, ms);
}

int PresetCruiseHandler::getWorkerCount() const
{
    QMutexLocker lock(&mutex);
    return workerCount;
}

QList<int> PresetCruiseHandler::getWorkerDids() const
{
    QMutexLocker lock(&mutex);
    return cruiseObjMap.keys();
}

bool PresetCruiseHandler::getWorkerState(int did, int *stepIndex, bool *stepping, int *dueIntervalMs) const
{
    QMutexLocker lock(&mutex);
    const PresetCruiseObj *worker = cruiseObjMap.value(did, nullptr);
    if (!worker)
        return false;
    if (stepIndex)
        *stepIndex = worker->getStepIndex();
    if (stepping)
        *stepping = worker->isStepping();
    if (dueIntervalMs)
        *dueIntervalMs = worker->getDueIntervalMs();
    return true;
}

void PresetCruiseHandler::runCruise(int did)
{
    if (closing)
        return;
    PresetCruiseInfo record;
    if (!getCruiseData(did, record))
        return;
    QMutexLocker lock(&mutex);
    if (PresetCruiseObj *worker = cruiseObjMap.value(did, nullptr)) {
        const QLatin1Char joint('#');
        // Steps are compared as one text, such as "1@5#2@10". With equal steps the worker is only
        // told to start and is not given the record, so a changed uid or enable alone does not
        // replace its copy. With new steps the stop is queued ahead of the start below, so the old
        // run ends before the next begins.
        if (worker->getCruiseInfo().cruise.join(joint) != record.cruise.join(joint)) {
            emit worker->emitStopCruise();
            worker->setCruiseInfo(record);
        }
        emit worker->emitStartCruise();
        return;
    }
    // Made without a parent, since moveToThread refuses an object that has one. The move has to
    // precede the emission at the end: without it, startCruise would run directly on this thread,
    // with the mutex held.
    auto *worker = new PresetCruiseObj(record, dwellUnitMs);
    worker->moveToThread(&cruiseThread);
    cruiseObjMap.insert(did, worker);
    ++workerCount;
    connect(worker, &PresetCruiseObj::emitStartCruise, worker, &PresetCruiseObj::startCruise);
    connect(worker, &PresetCruiseObj::emitStopCruise, worker, &PresetCruiseObj::stopCruise);
    connect(worker, &PresetCruiseObj::emitReadyToClose, worker, &PresetCruiseObj::closeCruise);
    connect(worker, &PresetCruiseObj::emitTimerStop, this, &PresetCruiseHandler::handleTimerStop);
    connect(worker, &PresetCruiseObj::emitDoRecallPreset, this, &PresetCruiseHandler::emitRecallPreset);
    emit worker->emitStartCruise();
}

// For an NDI source the stored record decides and the enable argument is not used; other devices
// need both enable and a successful authentication. Enabling a cruise on a device not yet
// authenticated therefore stores it but halts it, and a later ChangeAuth notice brings the device
// back here with the record's enable.
void PresetCruiseHandler::updateCruiseState(int did, bool enable)
{
    PTZDevice device;
    if (!dataHandler || !dataHandler->getPTZDeviceData(did, device))
        return;
    if (device.isNdiSource()) {
        PresetCruiseInfo record;
        if (getCruiseData(did, record)) {
            if (record.enable)
                runCruise(did);
            else
                haltCruise(did);
        }
        return;
    }
    if (device.isAuthSuccess() && enable)
        runCruise(did);
    else
        haltCruise(did);
}

void PresetCruiseHandler::sendCruiseStat(int did)
{
    PresetCruiseInfo record;
    if (!gaManager || !getCruiseData(did, record) || !record.enable)
        return;
    const QString label = QStringLiteral("Cruise_Data");
    for (const QString &step : qAsConst(record.cruise)) {
        // A step counts only with two non-empty parts: "3@10" sends number 3, time 10 and status
        // "Preset3_Time10", while "3@" has one part left and is skipped.
        const QStringList parts = step.split(QLatin1Char('@'), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        QString params =
            gaManager->appendNumberParam(QString(), gaManager->GA_PARAM_NUMBER, parts.at(0).toInt());
        params = gaManager->appendNumberParam(params, gaManager->GA_PARAM_TIME, parts.at(1).toInt());
        params =
            gaManager->appendStringParam(params, gaManager->GA_PARAM_STATUS,
                                         QStringLiteral("Preset%1_Time%2").arg(parts.at(0), parts.at(1)));
        gaManager->sendCustomEvent(gaManager->GA_EVENT_CRUISE_SETTING_CHANGE, label, params);
    }
    // The amount is the length of the whole list, steps skipped above included.
    if (!record.cruise.isEmpty()) {
        gaManager->sendCustomEvent(
            gaManager->GA_EVENT_CRUISE_SETTING_CHANGE, label,
            gaManager->appendNumberParam(QString(), gaManager->GA_PARAM_AMOUNT, record.cruise.size()));
    }
}

void PresetCruiseHandler::initCruiseData()
{
    // The load comes first, so that the loop adds a record only where the loaded data has none. A
    // failed add is logged and the remaining devices are still handled.
    dataHandler->loadPresetCruiseInfo();
    const DeviceList devices = dataHandler->getPTZDeviceList();
    for (const PTZDevice &device : devices) {
        PresetCruiseInfo record;
        if (dataHandler->getPresetCruiseData(device.did, record))
            continue;
        if (!dataHandler->addPresetCruiseInfo(emptyRecordFor(device.did)))
            appLog(2, QStringLiteral("%1 ; did = %2 ; addPresetCruiseInfo failed")
                          .arg(QStringLiteral("PresetCruiseHandler::initCruiseData"))
                          .arg(device.did));
    }
}

void PresetCruiseHandler::handleMsgStructNotify(MsgStruct &msgData)
{
    // A notice queued before destruction began finds the bus already given back.
    if (closing || !msgHandler)
        return;
    const char *where = "PresetCruiseHandler::handleMsgStructNotify";
    // Each successful accquireData is matched by one releaseData. The work sits in
    // handleDeviceNotice so that its early returns still lead back to the release.
    if (!msgHandler->accquireData(msgData.msgId)) {
        appLog(2, "%s ; msgHandler->accquireData(%d) false !!", where, msgData.msgId);
        return;
    }
    appLog(7, "%s handleMsgStructNotify %d", where, msgData.msgId);
    handleDeviceNotice(msgData);
    appLog(7, "%s msgHandler->releaseData %d", where, msgData.msgId);
    msgHandler->releaseData(msgData.msgId);
}

void PresetCruiseHandler::handleDeviceNotice(const MsgStruct &msgData)
{
    // The data is read as a PTZDevice for these two message types alone, so others must be turned
    // away before the cast.
    if (!msgData.data || (msgData.msgType != MsgKind::DeviceEdit && msgData.msgType != MsgKind::DeviceState))
        return;
    const PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
    PresetCruiseInfo record;
    const bool hasRecord = getCruiseData(device.did, record);

    if (msgData.msgType == MsgKind::DeviceEdit) {
        if (msgData.subMsgType == EditAdd) {
            // A device announced twice keeps its one record.
            if (!hasRecord && !dataHandler->addPresetCruiseInfo(emptyRecordFor(device.did)))
                appLog(2, QStringLiteral("%1 ; did = %2 ; addPresetCruiseInfo failed")
                              .arg(QStringLiteral("PresetCruiseHandler::handleMsgStructNotify"))
                              .arg(device.did));
        } else if (msgData.subMsgType == EditDelete) {
            if (hasRecord && !dataHandler->deletePresetCruiseInfo(record))
                appLog(2, QStringLiteral("%1 ; did = %2 ; deletePresetCruiseInfo failed")
                              .arg(QStringLiteral("PresetCruiseHandler::handleMsgStructNotify"))
                              .arg(device.did));
            haltCruise(device.did);
        }
        return;
    }

    // For a DeviceState notice subMsgType is a set of bits and no longer an edit kind, so one
    // notice can pass both tests. A change to status 1 starts nothing by itself; a start comes
    // from the authentication branch.
    const int mask = msgData.subMsgType;
    if ((mask & DeviceChangeList::ChangeStatus) && device.status != 1)
        haltCruise(device.did);
    if ((mask & DeviceChangeList::ChangeAuth) && hasRecord)
        updateCruiseState(device.did, record.enable);
}

void PresetCruiseHandler::handleTimerStop(int did)
{
    {
        QMutexLocker lock(&mutex);
        // For a did already removed, take gives null, so a repeated report cannot lower
        // workerCount twice.
        PresetCruiseObj *worker = cruiseObjMap.take(did);
        if (!worker)
            return;
        worker->disconnect();
        // Deleted on the cruise thread, after the event that reported the stop.
        worker->deleteLater();
        --workerCount;
        if (workerCount > 0 || !closeWaitLoop)
            return;
    }
    // Reached when the last worker is gone while the destructor waits; ends that wait before its
    // time is up.
    closeWaitLoop->quit();
}

void PresetCruiseHandler::waitForWorkers(int ms)
{
    if (!QCoreApplication::instance()) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    closeWaitLoop = &loop;
    // With the loop as its context the timer dies with it, so an early quit from handleTimerStop
    // leaves no timeout aimed at a destroyed loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    closeWaitLoop = nullptr;
}
