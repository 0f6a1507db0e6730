#include "CgiUtil.h"

#include "AppGlobals.h"
#include "AppLog.h"
#include "CameraItem.h"
#include "CgiLinkData.h"
#include "CgiReciverHandler.h"
#include "CgiRoads.h"
#include "HeldFolder.h"
#include "MsgHandler.h"
#include "TemplateUtil.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>

std::atomic<int> CgiUtil::liveItems{0};

namespace {

QMutex defaultTimingMutex;
CgiUtil::Timing &defaultTimingRef()
{
    static CgiUtil::Timing timing;
    return timing;
}

void registerTypesOnce()
{
    static const bool done = [] {
        qRegisterMetaType<CGI_FUNCTION_TYPE>("CGI_FUNCTION_TYPE");
        qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
        qRegisterMetaType<PTZDevice>("PTZDevice");
        qRegisterMetaType<DeviceList>("DeviceList");
        qRegisterMetaType<CgiLinkData>("CgiLinkData");
        qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
        return true;
    }();
    Q_UNUSED(done);
}

const QString retiredByLimit = QStringLiteral("Cancelled: too many requests of this kind to the device");
const QString retiredByConflict = QStringLiteral("Cancelled: address conflict");
const QString retiredAsOld = QStringLiteral("Cancelled: no progress for too long");
const QString retiredByShutdown = QStringLiteral("Cancelled: shutting down");

} // namespace

void CgiUtil::setDefaultTiming(const Timing &timing)
{
    QMutexLocker lock(&defaultTimingMutex);
    defaultTimingRef() = timing;
}

CgiUtil::Timing CgiUtil::defaultTiming()
{
    QMutexLocker lock(&defaultTimingMutex);
    return defaultTimingRef();
}

CgiUtil::CgiUtil(QObject *parent)
    : QObject(parent), receiverThread(new QThread), sender(new CgiSenderHandler(QStringLiteral("CgiUtil"))),
      receiver(new CgiReciverHandler(QStringLiteral("CgiUtil"))), timings(defaultTiming())
{
    registerTypesOnce();
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    keyLimit = DefaultPerKeyLimit;

    cleanupTimer.setInterval(timings.cleanupIntervalMs);
    connect(&cleanupTimer, &QTimer::timeout, this, &CgiUtil::clearCgiMap);
    cleanupTimer.start();

    receiverThread->setObjectName(QStringLiteral("CgiReciver"));
    receiver->moveToThread(receiverThread.get());
    sender->setStaleAgeMs(timings.senderStaleAgeMs);

    CgiReciverHandler *r = receiver.get();
    CgiSenderHandler *s = sender.get();
    connect(r, &CgiReciverHandler::replyCgiResult, this, &CgiUtil::handleCgiResult);
    connect(s, &CgiSenderHandler::emitLinkIdDataMap, r, &CgiReciverHandler::handleLinkIdDataMap);
    connect(s, &CgiSenderHandler::replyCgiNetworkReply, r, &CgiReciverHandler::makeReplyLink);
    // The sender reads each finished reply on its own thread (the reply
    // belongs there) and hands the receiver what it brought.
    connect(s, &CgiSenderHandler::replyCgiReplyData, r, &CgiReciverHandler::handleReplyData);
    connect(s, &CgiSenderHandler::replyCgiWithdrawn, r, &CgiReciverHandler::handleWithdrawnReply);
    connect(s, &CgiSenderHandler::emitSenderError, r, &CgiReciverHandler::handleSenderError);
    connect(r, &CgiReciverHandler::emitRemoveLinkId, s, &CgiSenderHandler::handleRemoveLinkId);
    connect(r, &CgiReciverHandler::replyCgiFinished, s, &CgiSenderHandler::handleFinishedLinkId);
    connect(s, &CgiSenderHandler::emitNetworkObjReady, this, &CgiUtil::doCgiSendConnect);
    connect(s, &QThread::finished, this, &CgiUtil::handleSenderRestart);
    connect(s, &CgiSenderHandler::emitResetNetworkReady, r, &CgiReciverHandler::handleSenderResetNetwork);

    receiverThread->start(QThread::InheritPriority);
    sender->start(QThread::InheritPriority);

    timeoutTick.setInterval(timings.timeoutTickMs);
    connect(&timeoutTick, &QTimer::timeout, r, &CgiReciverHandler::handleTimeOutCgi);
    connect(&timeoutTick, &QTimer::timeout, s, &CgiSenderHandler::handleTimeOutCgi);
    timeoutTick.start();

    networkRenewalTimer.setInterval(timings.renewalIntervalMs);
    networkRenewalTimer.setSingleShot(true);
    connect(&networkRenewalTimer, &QTimer::timeout, this, &CgiUtil::handleClearCgiNetWork);

    appLog(4, QStringLiteral("[%1]clearCgiNetWorkTimer start").arg(QStringLiteral("CgiUtil::CgiUtil")));
}

CgiUtil::~CgiUtil()
{
    shuttingDown = true;
    // No further renewal cycle.
    restartAllowed = false;
    disconnect(sender.get(), &QThread::finished, this, &CgiUtil::handleSenderRestart);
    networkRenewalTimer.stop();
    // Nothing below may start a clean-up pass while the lists are taken apart.
    cleanupTimer.stop();
    stopNetworkRenewal();

    // The sender's loop ends on its run flag; stop() waits for the thread and
    // empties its table.
    disconnect(sender.get(), &CgiSenderHandler::emitResetNetworkReady, receiver.get(),
               &CgiReciverHandler::handleSenderResetNetwork);
    sender->stop();
    disconnect(&timeoutTick, nullptr, nullptr, nullptr);
    timeoutTick.stop();
    sender.reset();

    // The receiver's slots are short; its thread ends on quit().
    disconnect(receiver.get(), &CgiReciverHandler::replyCgiResult, this, &CgiUtil::handleCgiResult);
    receiverThread->quit();
    if (receiverThread->wait(QDeadlineTimer(timings.receiverStopWaitMs))) {
        receiver.reset();
        receiverThread.reset();
    } else {
        // Never deleted while it runs: left to the end of the process.
        appLog(2, QStringLiteral("[%1]receiver thread still runs after %2 ms")
                      .arg(QStringLiteral("CgiUtil::~CgiUtil"))
                      .arg(timings.receiverStopWaitMs));
        receiver.release();
        receiverThread.release();
    }

    // Retire every item; all are told to stop at once, so one shared wait
    // covers them.
    disconnect(&cleanupTimer, nullptr, nullptr, nullptr);
    {
        QMutexLocker lock(&linkMapMutex);
        for (auto it = linkMap.begin(); it != linkMap.end();)
            it = retireLocked(it, retiredByShutdown);
        keyIndex.clear();
        audioLanes.clear();
    }
    deleteCgiItem(false);
    {
        // Items whose threads did not end in time: each deletes itself when
        // its thread finishes. They are detached and reach nobody.
        QMutexLocker lock(&deletionMutex);
        for (CgiLinkItem *item : qAsConst(deletionList))
            leaveToEndOnItsOwn(item);
        deletionList.clear();
    }

    TemplateUtil<MsgHandler>::release(msgHandler);
}

// ---- Renewal of the sender's network object ----

void CgiUtil::doCgiSendConnect()
{
    if (shuttingDown)
        return;
    ++networkReadyCount;
    if (!sender || !sender->hasNetworkManager()) {
        appLog(2, QStringLiteral("[%1]nullptr networkAccessManager")
                      .arg(QStringLiteral("CgiUtil::doCgiSendConnect")));
        return;
    }
    // The manager's replies are read by the sender itself and reach the
    // receiver as data; the manager is not wired to the receiver.
    sender->setSendEnabled(true);
    if (timings.renewalIntervalMs > 0 && restartAllowed)
        networkRenewalTimer.start();
}

void CgiUtil::handleClearCgiNetWork()
{
    stopNetworkRenewal();
}

void CgiUtil::stopNetworkRenewal()
{
    if (sender && sender->hasNetworkManager()) {
        // The sender settles what is still running before its manager goes
        // (queries are sent again by the next run, commands waited for);
        // waiting requests stay queued for the next run.
        sender->setSendEnabled(false);
        sender->setRunFlag(false);
    } else {
        appLog(2, QStringLiteral("[%1]nullptr networkAccessManager")
                      .arg(QStringLiteral("CgiUtil::handleClearCgiNetWork")));
    }
    appLog(4, QStringLiteral("clearCgiNetWorkTimer timeOut"));
}

void CgiUtil::handleSenderRestart()
{
    if (!restartAllowed || !sender)
        return;
    sender->start(QThread::InheritPriority);
    appLog(
        4,
        QStringLiteral("[%1]clearCgiNetWorkTimer start").arg(QStringLiteral("CgiUtil::handleSenderRestart")));
}

// ---- Requests ----

bool CgiUtil::isIPConflictBanFunction(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device)
{
    return CgiRoads::isIPConflictBanFunction(cgiType, device);
}

bool CgiUtil::isFileUploadCgiType(CGI_FUNCTION_TYPE cgiType)
{
    return CgiRoads::isFileUploadCgiType(cgiType);
}

// An NDI source has no CGI: its address serves no web interface of ours, and
// what it does answer (its PTZ) goes through Lumavex. Its did is kept in the
// log so that a caller that asks anyway can be found.
bool CgiUtil::isNdiSourceRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device)
{
    if (!device.isNdiSource())
        return false;
    appLog(7, QStringLiteral("CgiUtil ; no CGI request %1 to the NDI source did=[%2]")
                  .arg(int(cgiType))
                  .arg(device.did));
    return true;
}

bool CgiUtil::admitRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device)
{
    if (!mainPageActive.load() || shuttingDown)
        return false;
    if (isNdiSourceRequest(cgiType, device))
        return false;
    if (isIPConflictBanFunction(cgiType, device)) {
        QMutexLocker lock(&linkMapMutex);
        retireKeyLocked(QStringLiteral("%1[%2]").arg(device.did).arg(int(CGI_AUTHENTICATION_QUERY)),
                        retiredByConflict);
        return false;
    }
    return true;
}

void CgiUtil::sendCgiRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, bool setFromTimer)
{
    if (!admitRequest(cgiType, device))
        return;
    if (cgiType == CGI_AUTHENTICATION_QUERY &&
        CoreUtil::getModelFamily(device.cameraModel) == ModelFamilies::NoFamily) {
        // Without a model there is no dialect to ask in: the sender could only
        // refuse, and its refusal (403) would stand as the camera's answer,
        // "authorization unknown", until something else found the model. The
        // device information is asked in every dialect instead; its answer
        // names the model, and a new model brings the authorization query back.
        appLog(7,
               QStringLiteral("%1 ; auth did=[%2] IP=[%3] model=[%4] has no dialect yet: device info first")
                   .arg(QStringLiteral("CgiUtil::sendCgiRequest"))
                   .arg(device.did)
                   .arg(device.cameraIP, HeldFolder::printableName(device.cameraModel)));
        sendGetDeviceInfo(device, setFromTimer);
        return;
    }
    createCgiLink(cgiType, device, QString(), CgiRoads::DefaultIdlePauseMs, setFromTimer);
}

void CgiUtil::sendCgiRequestWithData(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const char *data,
                                     int length, bool setFromTimer)
{
    if (admitRequest(cgiType, device))
        createCgiLinkWithData(cgiType, device, data, length, CgiRoads::DefaultIdlePauseMs, setFromTimer);
}

qint64 CgiUtil::sendEnableISP(const PTZDevice &device)
{
    return createCgiLink(CGI_ENABLE_ISP, device, QString(), CgiRoads::DefaultIdlePauseMs, false);
}

qint64 CgiUtil::sendPTZUpdatePreOff(const PTZDevice &device)
{
    return createCgiLink(CGI_PTZ_UPDATE_PRE_OFF, device, QString(), CgiRoads::DefaultIdlePauseMs, false);
}

qint64 CgiUtil::sendUploadFirmwareFile(const PTZDevice &device, const QString &filePath)
{
    return createCgiLink(CGI_UPLOAD_FIRMWARE, device, filePath, CgiRoads::FirmwareUploadIdlePauseMs, false);
}

qint64 CgiUtil::createCgiLink(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg,
                              int idlePauseMs, bool setFromTimer)
{
    if (isIPConflictBanFunction(cgiType, device) || shuttingDown)
        return -1;
    if (isFileUploadCgiType(cgiType))
        return registerAndStart(newLinkItem(cgiType, device, cgiArg, idlePauseMs, setFromTimer),
                                isAudioLaneType(cgiType) ? audioLaneKey(device) : QString());

    const CgiLinkData data(CoreUtil::nextLinkId(), cgiType, device, cgiArg, setFromTimer);
    sender->enqueue(data);
    return data.linkId;
}

qint64 CgiUtil::createCgiLinkWithData(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const char *data,
                                      int length, int idlePauseMs, bool setFromTimer)
{
    if (isIPConflictBanFunction(cgiType, device) || shuttingDown)
        return -1;
    CgiLinkItem *item = newLinkItem(cgiType, device, QString(), idlePauseMs, setFromTimer);
    item->setRecordingData(data, length);
    return registerAndStart(item, isAudioLaneType(cgiType) ? audioLaneKey(device) : QString());
}

CgiLinkItem *CgiUtil::newLinkItem(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg,
                                  int idlePauseMs, bool setFromTimer)
{
    // The item gets no owner: the front end connects it itself, queued, so
    // that a result produced on this thread (a cancel under the link-map lock)
    // is handled later instead of inside the caller.
    auto *item = new CgiLinkItem(cgiType, device, cgiArg, nullptr, idlePauseMs, setFromTimer);
    item->setTimeouts(timings.itemRequestTimeoutMs, timings.itemUploadSilenceTimeoutMs,
                      timings.itemResponseAfterUploadTimeoutMs);
    item->setExpiryMs(timings.itemExpiryMs);
    connect(item, &CgiLinkItem::replyCgiResult, this, &CgiUtil::handleCgiResult, Qt::QueuedConnection);
    connect(item, &CgiLinkItem::popUploadProgressValue, this, &CgiUtil::getUploadProgressValue,
            Qt::QueuedConnection);
    // Counted through a child: the item's destructor disconnects its own
    // signals before destroyed() would be sent.
    ++liveItems;
    auto *tracker = new QObject(item);
    connect(tracker, &QObject::destroyed, [] { --liveItems; });
    return item;
}

qint64 CgiUtil::registerAndStart(CgiLinkItem *item, const QString &laneKey)
{
    const qint64 linkId = item->getLinkId();
    bool startNow = true;
    {
        QMutexLocker lock(&linkMapMutex);
        applyPerKeyRuleLocked(item);
        const auto old = linkMap.find(linkId);
        if (old != linkMap.end() && old.value() != item)
            retireLocked(old, retiredByLimit);
        linkMap.insert(linkId, item);
        keyIndex.insert(item->describe(), linkId);
        if (!laneKey.isEmpty()) {
            QList<qint64> &lane = audioLanes[laneKey];
            lane.append(linkId);
            startNow = lane.size() == 1;
        }
    }
    if (startNow)
        item->startCgiLinkItem();
    return linkId;
}

// ---- Audio lanes (GUI thread) ----

bool CgiUtil::isAudioLaneType(CGI_FUNCTION_TYPE cgiType)
{
    return cgiType == CGI_START_RECORDING_DATA || cgiType == CGI_SEND_RECORDING_DATA ||
           cgiType == CGI_STOP_RECORDING_DATA;
}

QString CgiUtil::audioLaneKey(const PTZDevice &device)
{
    // Where the requests go: two records of one camera share its lane.
    return device.cameraIP.trimmed().toLower() + QLatin1Char(':') + device.port.trimmed();
}

void CgiUtil::advanceAudioLane(qint64 linkId)
{
    CgiLinkItem *next = nullptr;
    {
        QMutexLocker lock(&linkMapMutex);
        for (auto lane = audioLanes.begin(); lane != audioLanes.end(); ++lane) {
            const int position = lane->indexOf(linkId);
            if (position < 0)
                continue;
            lane->removeAt(position);
            if (position == 0) {
                // The next one still registered goes; retired ones are passed
                // over (each reports its cancelled result on its own).
                while (!lane->isEmpty()) {
                    const auto it = linkMap.constFind(lane->first());
                    if (it != linkMap.cend()) {
                        next = it.value();
                        break;
                    }
                    lane->removeFirst();
                }
            }
            if (lane->isEmpty())
                audioLanes.erase(lane);
            break;
        }
    }
    // Items are retired and deleted on this thread only: next is still alive.
    if (next)
        next->startCgiLinkItem();
}

void CgiUtil::advanceStalledAudioLanes()
{
    QList<qint64> done;
    {
        QMutexLocker lock(&linkMapMutex);
        for (const QList<qint64> &lane : qAsConst(audioLanes)) {
            const auto it = linkMap.constFind(lane.first());
            if (it == linkMap.cend() || it.value()->isFinished())
                done << lane.first();
        }
    }
    // Idempotent: a result that comes through later finds its item gone.
    for (qint64 linkId : qAsConst(done))
        advanceAudioLane(linkId);
}

// ---- Per-key rule and retirement (link-map lock held) ----

void CgiUtil::applyPerKeyRuleLocked(const CgiLinkItem *item)
{
    const QString key = item->describe();
    if (keyIndex.count(key) >= keyLimit)
        retireKeyLocked(key, retiredByLimit);
    // A new log-in probe makes every older one of the device meaningless.
    if (item->getCgiType() == CGI_AUTHENTICATION_QUERY)
        retireKeyLocked(key, retiredByLimit);
}

void CgiUtil::retireKeyLocked(const QString &key, const QString &reason)
{
    const QList<qint64> ids = keyIndex.values(key);
    for (qint64 id : ids) {
        const auto it = linkMap.find(id);
        if (it != linkMap.end())
            retireLocked(it, reason);
    }
    keyIndex.remove(key);
}

CgiUtil::LinkMap::iterator CgiUtil::retireLocked(LinkMap::iterator position, const QString &reason)
{
    if (position == linkMap.end())
        return position;
    CgiLinkItem *item = position.value();
    // An item retired before its result reports a cancelled one, so every
    // request a caller made is answered. The result is queued to this object.
    item->cancel(reason);
    {
        QMutexLocker lock(&deletionMutex);
        item->detachOwner();
        if (!deletionList.contains(item))
            deletionList.append(item);
    }
    keyIndex.remove(item->describe(), position.key());
    return linkMap.erase(position);
}

// ---- Clean-up and deletion (GUI thread) ----

void CgiUtil::clearCgiMap()
{
    if (!mainPageActive.load() || shuttingDown)
        return;
    if (cleanupRunning) {
        ++reentrantPasses;
        return;
    }
    cleanupRunning = true;
    {
        QMutexLocker lock(&linkMapMutex);
        for (auto it = linkMap.begin(); it != linkMap.end();) {
            CgiLinkItem *item = it.value();
            if (item->isExpired()) {
                it = retireLocked(it, retiredAsOld);
                continue;
            }
            if (item->isFinished())
                item->markFinished();
            ++it;
        }
    }
    advanceStalledAudioLanes();
    const QPointer<CgiUtil> self(this);
    deleteCgiItem(true);
    if (self)
        cleanupRunning = false;
}

void CgiUtil::leaveToEndOnItsOwn(CgiLinkItem *item)
{
    // Detached already: it reaches nobody and deletes itself when its thread ends.
    connect(item, &QThread::finished, item, &QObject::deleteLater);
    if (!item->isRunning())
        item->deleteLater(); // ended before the connection was made
}

void CgiUtil::deleteCgiItem(bool processEvents)
{
    // The waits below process events; whatever runs then (a listener of a
    // result, say) may even release the front end. Nothing here touches a
    // member after a wait unless the front end still exists.
    const QPointer<CgiUtil> self(this);
    if (processEvents && deletionRunning)
        return;
    deletionRunning = true;
    bool locked = false;
    for (int attempt = 0; attempt < DeletionLockTries; ++attempt) {
        if (deletionMutex.tryLock()) {
            locked = true;
            break;
        }
        if (processEvents)
            CoreUtil::waitMs(WaitStepMs);
        else
            QThread::msleep(WaitStepMs);
        if (!self)
            return;
    }
    if (!locked) {
        deletionRunning = false;
        return; // the next pass tries again
    }
    QList<CgiLinkItem *> taken;
    taken.swap(deletionList);
    deletionMutex.unlock();

    QList<CgiLinkItem *> stillRunning;
    const QDeadlineTimer sharedDeadline(qint64(ItemStopTries) * WaitStepMs);
    for (int index = 0; index < taken.size(); ++index) {
        CgiLinkItem *item = taken[index];
        if (processEvents) {
            for (int attempt = 0; attempt < ItemStopTries && item->isRunning() && self; ++attempt)
                CoreUtil::waitMs(WaitStepMs);
        } else {
            // Every retired item was told to stop at the same moment: one
            // deadline bounds the wait for all of them.
            item->wait(sharedDeadline);
        }
        if (!self) {
            for (CgiLinkItem *left : taken.mid(index) + stillRunning)
                leaveToEndOnItsOwn(left);
            return;
        }
        if (item->isRunning()) {
            appLog(2, QStringLiteral("[%1]CgiLink isRunning HashKey=[%2]")
                          .arg(QStringLiteral("CgiUtil::deleteCgiItem"), item->describe()));
            stillRunning << item;
            continue;
        }
        delete item;
    }
    if (!stillRunning.isEmpty()) {
        // Never deleted while its thread runs: kept for the next pass.
        QMutexLocker lock(&deletionMutex);
        deletionList = stillRunning + deletionList;
    }
    deletionRunning = false;
}

// ---- Device-information poll ----

QStringList CgiUtil::dialectProbeModels()
{
    if (probeModels.isEmpty()) {
        const CameraItem families;
        for (int family = 0; family < 3; ++family)
            probeModels << families.getSupportModelList(family).value(0);
    }
    return probeModels;
}

void CgiUtil::sendGetDeviceInfoList(const DeviceList &devices)
{
    const DeviceList list = devices;
    for (const PTZDevice &listed : list) {
        if (listed.status != 1 && listed.status != 2)
            continue;
        PTZDevice device = listed;
        switch (device.isCheckedModel) {
        case 0:
        case 1:
        case 2:
            device.cameraModel = dialectProbeModels().value(device.isCheckedModel);
            break;
        case 3:
            appLog(4, QStringLiteral("Unknown CGI Model Type of device, send 3 type CGI for getting device "
                                     "Info.did=[%1] IP=[%2] ")
                          .arg(device.did)
                          .arg(device.cameraIP));
            device.cameraModel.clear();
            break;
        default:
            break;
        }
        sendGetDeviceInfo(device, true);
    }
}

void CgiUtil::sendGetDeviceInfo(const PTZDevice &device, bool setFromTimer)
{
    if (!mainPageActive.load() || shuttingDown || isNdiSourceRequest(CGI_DEVICE_INFO, device))
        return;
    if (CoreUtil::getModelFamily(device.cameraModel) == ModelFamilies::NoFamily) {
        // The dialect is unknown: ask in each one; the camera answers in its own.
        for (const QString &model : dialectProbeModels()) {
            PTZDevice probe = device;
            probe.cameraModel = model;
            createCgiLink(CGI_DEVICE_INFO, probe, QString(), CgiRoads::DefaultIdlePauseMs, true);
        }
        return;
    }
    createCgiLink(CGI_DEVICE_INFO, device, QString(), CgiRoads::DefaultIdlePauseMs, setFromTimer);
}

// ---- Results ----

void CgiUtil::applyAuthorizationResult(PTZDevice &device, const CgiErrorMsg &cgiErrorMsg)
{
    const QString caller = QStringLiteral("CgiUtil::handleCgiResult");
    const int error = cgiErrorMsg.networkError;
    QString text;
    if (error == CgiErrorMsg::NoError) {
        device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
        text = QStringLiteral("%1 auth pass did=%2 IP=%3 error=%4")
                   .arg(caller)
                   .arg(device.did)
                   .arg(device.cameraIP)
                   .arg(error);
    } else if (error == CgiErrorMsg::AuthenticationRequired) {
        device.setAuthStatus(DEVICE_AUTH_FAIL, 0);
        text = QStringLiteral("%1 auth false did=%2 IP=%3 error=%4")
                   .arg(caller)
                   .arg(device.did)
                   .arg(device.cameraIP)
                   .arg(error);
    } else {
        device.setAuthStatus(DEVICE_AUTH_UNKNOW, error);
        text = QStringLiteral("%1 auth error did=%2 IP=%3 error=%4 ErStr=[%5] http=[%6] httpEr=[%7]")
                   .arg(caller)
                   .arg(device.did)
                   .arg(device.cameraIP)
                   .arg(error)
                   .arg(cgiErrorMsg.errorString)
                   .arg(cgiErrorMsg.httpStatusCode)
                   .arg(cgiErrorMsg.httpReason);
    }
    appLog(7, text);
}

void CgiUtil::handleCgiResult(CGI_FUNCTION_TYPE cgiType, PTZDevice device, CgiErrorMsg cgiErrorMsg,
                              qlonglong linkId)
{
    if (shuttingDown)
        return;
    if (isAudioLaneType(cgiType))
        advanceAudioLane(linkId);
    const int error = cgiErrorMsg.networkError;
    // Which signals go out is CgiRoads' rule; here each bit becomes its signal,
    // in bit order, with the authorization state updated just before its own.
    const CgiRoads::Answers answers = CgiRoads::answersFor(cgiType, error);
    static const CgiRoads::Answer order[] = {
        CgiRoads::AnswerGetDeviceInfo,        CgiRoads::AnswerDeviceInfoError,
        CgiRoads::AnswerAuthorizationStatus,  CgiRoads::AnswerRebootResult,
        CgiRoads::AnswerFirmwareUploadResult, CgiRoads::AnswerPtzPreOffResult,
        CgiRoads::AnswerFactoryResetResult,   CgiRoads::AnswerEnableISP,
        CgiRoads::AnswerStreamStatus,         CgiRoads::AnswerNDIInfo,
        CgiRoads::AnswerFrameRateInfo,
    };
    for (const CgiRoads::Answer answer : order) {
        if (!answers.testFlag(answer))
            continue;
        switch (answer) {
        case CgiRoads::AnswerGetDeviceInfo:
            emit getDeviceInfo(device);
            break;
        case CgiRoads::AnswerDeviceInfoError:
            emit replyDeviceInfoError(device);
            break;
        case CgiRoads::AnswerAuthorizationStatus:
            if (cgiType == CGI_AUTHENTICATION_QUERY)
                applyAuthorizationResult(device, cgiErrorMsg);
            else // a device-information request the camera refused
                device.setAuthStatus(DEVICE_AUTH_FAIL, 0, QString());
            emit getAuthorizationStatus(device);
            break;
        case CgiRoads::AnswerRebootResult:
            emit getRebootResult(device, QNetworkReply::NetworkError(error));
            break;
        case CgiRoads::AnswerFirmwareUploadResult:
            emit replyFirmwareUploadResult(linkId, cgiErrorMsg);
            break;
        case CgiRoads::AnswerPtzPreOffResult:
            emit replyPtzPreOffResult(linkId, cgiErrorMsg);
            break;
        case CgiRoads::AnswerFactoryResetResult:
            emit getFactoryResetResult(device, cgiErrorMsg);
            break;
        case CgiRoads::AnswerEnableISP:
            emit replyEnableISP(linkId, cgiErrorMsg);
            break;
        case CgiRoads::AnswerStreamStatus:
            emit replyStreamStatus(device);
            break;
        case CgiRoads::AnswerNDIInfo:
            emit replyNDIInfo(device);
            break;
        case CgiRoads::AnswerFrameRateInfo:
            emit replyFrameRateInfo(device);
            break;
        case CgiRoads::NoAnswer:
            break;
        }
    }
}

void CgiUtil::getUploadProgressValue(qlonglong linkId, int percent)
{
    if (!shuttingDown)
        emit popUploadProgressValue(linkId, percent);
}

bool CgiUtil::isExistMutexLocked()
{
    if (busyMutex.tryLock()) {
        busyMutex.unlock();
        return false;
    }
    return true;
}

// ---- Checks ----

int CgiUtil::registeredCount() const
{
    QMutexLocker lock(&linkMapMutex);
    return linkMap.size();
}

int CgiUtil::registeredCount(const QString &key) const
{
    QMutexLocker lock(&linkMapMutex);
    return keyIndex.count(key);
}

int CgiUtil::pendingDeletionCount() const
{
    QMutexLocker lock(&deletionMutex);
    return deletionList.size();
}

int CgiUtil::livePerRequestItems()
{
    return liveItems.load();
}
