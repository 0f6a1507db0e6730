#pragma once

#include <DeviceChangeList.h>
#include <DeviceList.h>
#include <MsgUtil.h>
#include <PTZDevice.h>
#include <SearchCamInfo.h>

#include <QElapsedTimer>
#include <QHash>
#include <QHostInfo>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class CgiUtil;
class ConflictIPHandler;
class DataHandler;
class UtilitySearch;
class ViscaOipControl;

// One camera address watched by the VISCA online check.
struct ViscaCheckItem
{
    QString ip;
    bool sent = false;
    bool replied = false;
    int failCount = 0;
    int state = 0; // 0 not answered, 1 answered, 2 to be removed

    bool operator==(const QString &address) const { return ip == address; }
};

// Watches the stored devices for the main page: the VISCA online check, the
// CGI authorization and stream-mode refreshes, host-name lookups, the
// reconciliation with discovery and the IP-conflict check. Stores what it
// learns through the data model, hands the changes to the page's caches and
// posts them on the bus. No widgets: the page's caches, its view and its
// dialogs are reached through PageHooks.
//
// Lives on the GUI thread with its timers; replies of the VISCA transport,
// the CGI front end and the resolver arrive there. viscaCheckMutex guards
// viscaCheckItems (the online check and the replies).
class DeviceMonitor : public QObject
{
    Q_OBJECT

public:
    // Intervals in ms, read when a monitor is made (tests shorten them; the
    // discovery cycle is UtilitySearch::setSendInterval).
    struct Intervals
    {
        int onlineCheckMs = 5000;      // VISCA power inquiry cycle
        int refreshMs = 60000;         // CGI authorization and stream-mode refreshes
        int ipConflictQueryMs = 1000;  // conflict rebuild after a deletion or an import
        int hostLookupMs = 60000;      // host-name lookups
        int hostLookupDelayMs = 100;   // from scheduling one lookup to starting it
        int bindPortBoxDelayMs = 1000; // from a VISCA bind failure to its message box
        int streamModeRetryMs = 10000; // an unanswered stream-type question of a camera that came on
    };
    static void setIntervals(const Intervals &intervals);
    static Intervals sharedIntervals();
    // Starts a host-name lookup whose answer goes to reply (called with the
    // context's thread); returns the lookup id the answer carries. Empty: QHostInfo::lookupHost.
    using HostResolver = std::function<int(const QString &hostName, QObject *context,
                                           std::function<void(const QHostInfo &)> reply)>;
    static void setHostResolver(HostResolver resolver);

    // The page's side. An empty hook reads as nothing there and does nothing.
    struct PageHooks
    {
        std::function<DeviceList()> deviceList;
        std::function<bool(int did, PTZDevice &out)> device;
        // Changed devices into the page's caches (before their post).
        std::function<void(const DeviceList &changed)> applyChanges;
        // An import runs: no lookups, conflict checks or discovery merges.
        std::function<bool()> isImporting;
        // The view's tile of did waits for (or no longer for) its stream type.
        std::function<void(int did, bool awaited)> streamModeAwaited;
        // The view's tile and the setup list's row of did, not known to be
        // on, wait for (or no longer for) the online check: after the log-in
        // its first cycle that asks it, at a new address an answer or the
        // offline rule.
        std::function<void(int did, bool awaited)> powerAwaited;
        // A VISCA power reply, for the serial controller of the selected camera.
        std::function<void(const QString &ip, int mode)> powerReply;
        // Conflicting addresses found by a full check, for the page's dialogs.
        std::function<void(QList<QString> &ips)> showConflicts;
    };

    // The page's shared objects; a null one is acquired here when first needed.
    DeviceMonitor(DataHandler *dataHandler, ConflictIPHandler *conflictIPHandler, CgiUtil *cgiUtil,
                  PageHooks hooks, QObject *parent = nullptr);
    ~DeviceMonitor() override;

    // ---- Set-up, in the page's order ----
    // The page's discovery (whose list the merges and look-ups read).
    void setDiscovery(UtilitySearch *search);
    // The authorization and stream-mode refresh timers.
    void startRefreshes();
    // The online check from here on answers the power replies of control.
    void connectViscaOipControl(ViscaOipControl *control);
    // Stops the online check and the authorization refresh; listens to no more replies.
    void disconnectViscaOipControl();
    // The online-check cycle, the conflict timer, the host-name state of old
    // records, the host-lookup timer and the first lookups.
    void startOnlineCheck();

    // ---- VISCA online check ----
    void sendCheckingOnlineCmd(bool isFromTimer = false);
    void sendViscaOnlineCheckingCmdNoAddOfflineCount(QString &cameraIP);
    // Marks an off device's run-time state in the model (status, authorization, stream, model check).
    void saveDeviceOfflineState(PTZDevice &device, QString *errors);
    // Whether an authorised camera that is on waits for its stream type (marked so).
    bool awaitStreamMode(const PTZDevice &device);
    // The page now knows device at an address it was not known at: added
    // (before null), or moved to another address or host name. With no other
    // device at that address, the offline rule's count there starts again
    // (what it counted was of a camera that is gone); unless the device is
    // known to be on, its tile waits until the camera answers there or that
    // count reaches the fifth unanswered evaluation in a row.
    void awaitPowerAtNewAddress(const PTZDevice &device, const PTZDevice *before);
    void askStreamMode(const PTZDevice &device, bool setFromTimer);

    // ---- CGI refreshes, discovery, conflicts ----
    void queryAuthorizationStatus(bool isSendAll, bool setFromTimer);
    void queryStreamMode(bool setFromTimer);
    void updateDeviceHostNameType();
    bool updateDeviceBySearchList(PTZDevice &device, QList<SearchCamInfo> validEntries, DeviceList &before,
                                  DeviceChangeList &changes);
    void compareDeviceInfoWithUtilSearchList(PTZDevice &newDevice);

    // ---- For checks ----
    QStringList watchedAddresses();
    // The evaluations in a row that found no reply from address (the offline
    // rule's count); -1 while the address is not watched.
    int unansweredEvaluations(const QString &address);
    QMap<int, int> pendingStatusWrites() const;
    int bindPortBoxDelayMs() const;

public slots:
    void receiveViscaOnlineState(QString strIp, int mode);
    void receiveCgiAuthorizationStatus(PTZDevice device);
    void receiveCgiStreamStatus(PTZDevice device);
    void beginUpdateUtilSearchListToPtzData(uint updateDid);
    void handleImportingStatusChange(bool isImporting);
    void handleImportFinished();
    void handleAuthRefresh();
    void handleStreamModeRefresh();
    void handleLookupAllHost();
    void handleLookupHost(uint did);
    void handleHostReply(QHostInfo hostInfo);
    void checkAllConflictIPDialog();
    void handleUtilitySearchCamListSizeChange();
    // The conflict rebuild without a dialog, after deletions and imports.
    void queueIpConflictQuery();

signals:
    // One cycle of the online check has evaluated every watched address and
    // sent its inquiries (for checks).
    void onlineCheckCycled();

private:
    bool checkViscaItem(ViscaCheckItem *item, DeviceList &devices);
    void updateDeviceOffline(ViscaCheckItem *item, DeviceList &devices);
    void storeDeviceStatus(PTZDevice &device, QString *errors);
    void retryPendingStatusWrites();
    void askAwaitedStreamModes();
    void awaitFirstPowerAnswers();
    // How long a tile waits as "Connecting..." rather than say "Off".
    enum class PowerWait
    {
        // Not known to be on at the log-in: until its address had one inquiry
        // cycle (its answer, or its silence, is known by the next cycle).
        FirstCycle,
        // At an address the page did not know it at (added, or moved): nothing
        // was ever heard of it there, so until the address answers or the
        // offline rule marks it off (the fifth unanswered evaluation in a row).
        AnswerOrOfflineRule,
    };
    void awaitPowerAnswer(const PTZDevice &device, PowerWait until);
    void restartUnansweredCount(const PTZDevice &device);
    void endPowerWait(int did);
    void endFirstPowerWaits();
    void endNewAddressWaits(const QSet<QString> &addresses);
    void handleOnlineCheckTimeout();
    void handleIpConflictQueryTimeout();
    // The hooks and shared objects, each safe to call.
    DeviceList cachedDevices() const;
    bool cachedDevice(int did, PTZDevice &out) const;
    void applyChanges(const DeviceList &changed);
    bool isImporting() const;
    CgiUtil *cgi();
    UtilitySearch *discovery();

    // The state (DeviceMonitor.cpp): the shared objects, the hooks, the timers
    // and the bookkeeping, with what its lock guards.
    struct Private;
    std::unique_ptr<Private> d;
};
