#pragma once

#include "CgiErrorMsg.h"
#include "CgiFunctionType.h"
#include "CgiLinkItem.h"
#include "CgiSenderHandler.h"
#include "CoreUtil.h"
#include "DeviceList.h"
#include "PTZDevice.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

class CgiReciverHandler;
class MsgHandler;
class QThread;

// The one door for HTTP CGI requests to cameras: queues each request to the
// sender thread or to a thread of its own, watches and finally deletes the
// per-request threads, renews the sender's network object, polls device
// information and fans every result out to its signals. A process-wide
// singleton (TemplateUtil<CgiUtil>) living on the GUI thread.
//
// Microphone audio to a camera (start, the WAV files, stop) must be taken in
// the order it was made, so those requests form one lane per camera: each
// waits, registered but not started, until the one before it has its result.
class CgiUtil : public QObject
{
    Q_OBJECT

public:
    // Most per-request items registered under one key (device and kind).
    static constexpr int DefaultPerKeyLimit = 70;
    // The deletion pass: tries of the deletion-list lock, and waits for a
    // retired item's thread, each this many times 100 ms.
    static constexpr int DeletionLockTries = 5;
    static constexpr int ItemStopTries = 10;
    static constexpr int WaitStepMs = 100;

    // Every period and time-out of the front end, so that tests run in
    // milliseconds. Values apply to front ends created after setDefaultTiming().
    struct Timing
    {
        int cleanupIntervalMs = 1000;
        int timeoutTickMs = 10000;
        int renewalIntervalMs = 20000;
        int senderStaleAgeMs = CgiSenderHandler::DefaultStaleAgeMs;
        int itemRequestTimeoutMs = CgiLinkItem::DefaultRequestTimeoutMs;
        int itemUploadSilenceTimeoutMs = CgiLinkItem::DefaultUploadSilenceTimeoutMs;
        int itemResponseAfterUploadTimeoutMs = CgiLinkItem::DefaultResponseAfterUploadTimeoutMs;
        qint64 itemExpiryMs = CgiLinkItem::DefaultExpiryMs;
        // How long the destructor waits for the receiver's thread.
        int receiverStopWaitMs = 10000;
    };
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();

    explicit CgiUtil(QObject *parent = nullptr);
    ~CgiUtil() override;

    // Requests; GUI thread. Nothing is sent while no operator is logged in.
    // An authorization query for a model of no family asks for the device
    // information (in every dialect) instead: it has no dialect to go in.
    void sendCgiRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, bool setFromTimer);
    // The bytes are copied before the call returns.
    void sendCgiRequestWithData(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const char *data,
                                int length, bool setFromTimer);
    void sendGetDeviceInfoList(const DeviceList &devices);
    void sendGetDeviceInfo(const PTZDevice &device, bool setFromTimer);
    // The firmware operations run whether or not an operator is logged in;
    // -1 when the device's address conflict refuses them.
    qint64 sendEnableISP(const PTZDevice &device);
    qint64 sendPTZUpdatePreOff(const PTZDevice &device);
    qint64 sendUploadFirmwareFile(const PTZDevice &device, const QString &filePath);

    static bool isIPConflictBanFunction(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device);
    static bool isFileUploadCgiType(CGI_FUNCTION_TYPE cgiType);

    // For checks: items registered under all keys or one key, retired items
    // not yet deleted, per-request items alive in the process, sender runs.
    int registeredCount() const;
    int registeredCount(const QString &key) const;
    int pendingDeletionCount() const;
    static int livePerRequestItems();
    int senderRuns() const { return networkReadyCount; }
    // Clean-up passes asked for while one was still running (and skipped).
    int skippedReentrantPasses() const { return reentrantPasses; }
    int perKeyLimit() const { return keyLimit; }
    Timing timing() const { return timings; }

signals:
    void updateFinish(PTZDevice device);
    void updateFail(PTZDevice device);
    void getDeviceInfo(PTZDevice device);
    void replyDeviceInfoError(PTZDevice device);
    void getAuthorizationStatus(PTZDevice device);
    void getRebootResult(PTZDevice device, QNetworkReply::NetworkError error);
    void popUploadProgressValue(qlonglong linkId, int percent);
    void replyFirmwareUploadResult(qlonglong linkId, CgiErrorMsg &cgiErrorMsg);
    void replyPtzPreOffResult(qlonglong linkId, CgiErrorMsg &cgiErrorMsg);
    void getFactoryResetResult(PTZDevice &device, CgiErrorMsg &cgiErrorMsg);
    void replyEnableISP(qlonglong linkId, CgiErrorMsg &cgiErrorMsg);
    void replyStreamStatus(PTZDevice device);
    void replyNDIInfo(PTZDevice device);
    void replyFrameRateInfo(PTZDevice device);

public slots:
    // Tests the busy lock without waiting; nothing holds it, so the answer is false.
    bool isExistMutexLocked();

private slots:
    void handleCgiResult(CGI_FUNCTION_TYPE cgiType, PTZDevice device, CgiErrorMsg cgiErrorMsg,
                         qlonglong linkId);
    void clearCgiMap();
    void getUploadProgressValue(qlonglong linkId, int percent);
    void doCgiSendConnect();
    void handleSenderRestart();
    void handleClearCgiNetWork();

private:
    using LinkMap = QMap<qint64, CgiLinkItem *>;

    // The gate and the address-conflict refusal of the ordinary requests.
    bool admitRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device);
    // An NDI source is sent no CGI request (logged).
    static bool isNdiSourceRequest(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device);
    qint64 createCgiLink(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg,
                         int idlePauseMs, bool setFromTimer);
    qint64 createCgiLinkWithData(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const char *data,
                                 int length, int idlePauseMs, bool setFromTimer);
    CgiLinkItem *newLinkItem(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device, const QString &cgiArg,
                             int idlePauseMs, bool setFromTimer);
    // Registers a new item and starts it, or, with a lane key, queues it
    // behind the camera's earlier audio requests; returns its link id.
    qint64 registerAndStart(CgiLinkItem *item, const QString &laneKey = QString());

    // The audio lanes: the kinds that go one at a time per camera, the
    // camera's key (its address and port), and the step to the next item once
    // linkId has its result (or is gone). GUI thread.
    static bool isAudioLaneType(CGI_FUNCTION_TYPE cgiType);
    static QString audioLaneKey(const PTZDevice &device);
    void advanceAudioLane(qint64 linkId);
    // Lanes whose first item is gone or done without its result having come
    // through (the clean-up pass looks).
    void advanceStalledAudioLanes();

    // Caller holds linkMapMutex.
    void applyPerKeyRuleLocked(const CgiLinkItem *item);
    void retireKeyLocked(const QString &key, const QString &reason);
    LinkMap::iterator retireLocked(LinkMap::iterator position, const QString &reason);

    // Deletes retired items whose threads have ended. With processEvents the
    // waits keep the GUI thread serving events (clean-up pass); without, they
    // block (destructor). An item still running is kept for the next pass.
    void deleteCgiItem(bool processEvents);
    static void leaveToEndOnItsOwn(CgiLinkItem *item);
    void stopNetworkRenewal();
    // The first model name of families 0, 1 and 2 (storks, webui, cgi-bin).
    QStringList dialectProbeModels();
    void applyAuthorizationResult(PTZDevice &device, const CgiErrorMsg &cgiErrorMsg);

    CoreUtil util;
    LinkMap linkMap;
    QTimer cleanupTimer;
    QMultiHash<QString, qint64> keyIndex;
    // Per camera, the link ids of its audio requests in order; the first one
    // is running, the others wait. Guarded by linkMapMutex.
    QHash<QString, QList<qint64>> audioLanes;
    int keyLimit = DefaultPerKeyLimit;
    QList<CgiLinkItem *> deletionList;
    MsgHandler *msgHandler = nullptr;
    std::unique_ptr<QThread> receiverThread;
    std::unique_ptr<CgiSenderHandler> sender;
    std::unique_ptr<CgiReciverHandler> receiver;
    QTimer timeoutTick;
    QTimer networkRenewalTimer;
    bool restartAllowed = true;

    Timing timings;
    mutable QMutex linkMapMutex;  // linkMap, keyIndex, audioLanes; always taken first
    mutable QMutex deletionMutex; // deletionList; inside linkMapMutex or alone
    QMutex busyMutex;             // only tested (isExistMutexLocked)
    // GUI thread only: a clean-up or deletion pass is running. The passes
    // process events while they wait; a timer tick delivered meanwhile must
    // not start a second pass over the same lists.
    bool cleanupRunning = false;
    bool deletionRunning = false;
    bool shuttingDown = false;
    int networkReadyCount = 0;
    int reentrantPasses = 0;
    QStringList probeModels;

    static std::atomic<int> liveItems;
};
