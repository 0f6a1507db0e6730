#pragma once

#include "NDIConnectionChecker.h"
#include "NDIObj.h"
#include "NDISourceInfo.h"
#include "NdiRuntime.h"

#include <NDIGroupInfo.h>

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

class NDIFinder;
class QThread;

// Lumavex's NDI engine: binds the runtime, searches for NDI sources on its work
// thread (a pass at once, then every search interval; between passes the
// finder keeps watching), keeps the sources the finder reported last (as soon
// as a wait of the runtime reports a change), creates one receiver (NDIObj) per
// device id (did) that Vantiro asks for (at once when its source is listed,
// else when the finder reports it; a pass is started at once for a source not
// listed), tests sources that are neither online nor received with
// metadata-only connection checkers on the global thread pool, keeps the NDI
// groups that restrict the search, relays PTZ commands, switches audio
// forwarding, builds the link's bodies and shuts all of it down in order.
//
// A start request names its source by NDI full name ("NdiFullName") and
// address; the name decides when it is given, since several sources of one
// host share its address (and differ by port). A request with an address
// alone takes the first source with that address. A named request whose name
// is not listed waits; when its address has been listed for a pass's time
// (findWaitTries find waits) without the name, it takes the first source of
// the address (a record whose name is not its source's NDI name keeps
// working).
//
// Every operation is called on the thread the engine lives on (Lumavex's main
// thread); the server (NDIServer) calls the slots below for Vantiro's requests
// and turns the signals into messages. Receivers and checkers start from the
// sources of the pass the engine took last, which the pass owns. A did's
// binding to its source follows the source by its NDI name from pass to pass.
//
// Locking: lock guards didDeviceMap, mapDid_NdiIdx and mapDid_NdiName (write
// lock to change them, read lock for lookups and the PTZ commands); it is never
// held while another lock is taken.
class NDIServiceHandler : public QObject
{
    Q_OBJECT

public:
    // Periods, waits and time-outs; tests shorten them.
    struct Timing
    {
        int searchIntervalMs = 30000;
        int findWaitMs = 2000;
        NDIConnectionChecker::Timing check;
        // Shutdown: how long to wait for a pass to end (a pass checks its stop
        // between find waits), for running checkers, and for stopped receivers
        // to be destroyed (one capture time-out and their threads).
        int finderStopWaitMs = 10000;
        int checkerStopWaitMs = 5000;
        int receiverStopWaitMs = 20000;
        NDIObj::Timing receiver;
    };

    static constexpr float RecallPresetSpeed = 0.7f;

    // The process's runtime and the default timing.
    explicit NDIServiceHandler(QObject *parent = nullptr);
    NDIServiceHandler(const Timing &timing, const NdiRuntime *runtime, QObject *parent = nullptr);
    // Runs readyToClose first when nobody did; the runtime's destroy entry is
    // called only after every checker and receiver has gone.
    ~NDIServiceHandler() override;

    // Whether ip is taken for a start request: an IPv4 address in its usual
    // dotted form ("127.0.0.2"; not "127.1", "", "a,b" or a host name).
    static bool isAcceptedIp(const QString &ip);
    // The pan/tilt factor of a speed step, in single precision: 0.35 at step 1
    // or below, 1.0 at 19 or above.
    static float panTiltFactor(int speedStep);

    QString getVersionInfo() const { return versionInfo; }
    // The index of the first source with that address, companies in key order
    // and sources in list order; -1 when none (also for "").
    int getNDIIndexByIp(const QString &ip);
    // The index of the source a start request names: the source with that NDI
    // full name when the name is given, else getNDIIndexByIp; -1 when none.
    int getNDIIndexForRequest(const QString &ip, const QString &ndiFullName);
    // The smallest did bound to that source index; -1 when none.
    int getDidByNdiIndex(int ndiIndex) const;
    // The did's receiver; none while closing or when absent. The caller holds
    // the lock.
    NDIObj *getNDIObj(int did) const;
    // getNDIObj under the read lock.
    NDIObj *getNDIObjLocked(int did) const;
    // Whether the did has a receiver.
    bool containsDid(int did) const;

    // Bodies of the link: the device list (types 5 and 15), one device (type
    // 6; "" for an index outside the list) and the audio format (type 23; ""
    // while closing, without receiver or before its audio part exists).
    QString getDeviceListJson() const;
    QString getDeviceJson(int ndiIndex) const;
    QString getAudioInfoJson(int did) const;

    QList<NDIGroupInfo> getNDIGroupInfoList() const { return ndiGroupInfoList; }

    // For checks.
    QList<NDISourceInfo> getNdiDeviceList() const { return ndiDeviceList; }
    QMap<QString, QList<NDISourceInfo>> getCompanyDeviceMap() const { return companyDeviceMap; }
    QList<NDISourceInfo> getWaitInitList() const { return waitInitList; }
    QSet<QString> getExtraIpSet() const { return extraIpSet; }
    QString getExtraIpText() const { return extraIpText; }
    QString getGroupText() const { return groupText; }
    bool isFindSettingsChanged() const { return findSettingsChanged; }
    bool isClosingDown() const { return isClosing; }
    QMap<int, int> getDidIndexMap() const;
    NDIFinder *currentFinder() const { return ndiFinder; }
    QThread *finderThread() const { return workThread; }
    int checkerCount() const { return checkerControl->count(); }
    const Timing &getTiming() const { return timing; }

public slots:
    // One search tick (also the search timer's): rebuilds the finder when its
    // settings changed, then asks it for a pass; skipped while a pass runs.
    void searchNDIDevice();
    // The tables of a finished pass.
    void handleFindFinished(const NdiFindPass &pass);
    // The sources a wait of the runtime reported during a pass or a watch.
    void handleSourcesChanged(const NdiFindPass &pass);
    // The finder has become idle: a search asked for meanwhile starts now.
    void handleFinderIdle();
    // A checker's result for the source with that NDI name (ndiIndex is where
    // it was when the check began); dropped when the name is gone.
    void handleCheckResult(bool online, int ndiIndex, const QString &ndiFullName);

    // Type 1: refuses an address that is not IPv4 (level 2); otherwise the
    // source's index (getNDIIndexForRequest), the receiver, and, when the
    // source is not listed, a waiting request and a search at once.
    void handleStartReceive(int did, const QString &ip, int bandwidth,
                            const QString &ndiFullName = QString());
    // The did's receiver, started at once when ndiIndex is a source's.
    void initNDIObj(int ndiIndex, const QString &ip, int did, int bandwidth);
    // A request that waits until the finder reports its source.
    void addWaitInitList(int ndiIndex, const QString &ip, int did, int bandwidth,
                         const QString &ndiFullName = QString());
    // Type 3, and the server's reaction to a failed receiver.
    void stopReceive(int did);
    // Every receiver (a dropped video or audio connection, shutdown).
    void stopReceive();
    // An address the finder is asked to look at as well.
    void addExtraIp(const QString &ip);

    // Type 14: every receiver's audio forwarding off, then the did's on.
    void handleAudioPlayControl(int did, bool on);
    // Type 16: the whole group list; the finder is rebuilt at the next tick.
    void setNDIGroupInfoList(const QList<NDIGroupInfo> &groups);
    // Type 17: 0 add, 1 the first group with that uid takes the new values, 2
    // remove it; taken by the finder when it is next rebuilt.
    void editNDIGroupInfo(int editType, const NDIGroupInfo &group);

    // Types 8 to 13: PTZ of the did's receiver; ignored without a receiver,
    // and (but for the speed step) until it has a runtime receiver.
    void setPanTilt(int did, int pan, int tilt);
    void setPTZSpeed(int did, int speed);
    void recallPreset(int did, int number);
    void storePreset(int did, int number);
    void setZoom(int did, int direction);
    void setFocus(int did, int direction);
    void setAutoFocus(int did, bool on);

    // Stops searching, checkers and receivers and waits for them (each wait
    // bounded); from then on no receiver is found and no result is applied.
    void readyToClose();

signals:
    void emitGetVideoInfo(int ndiIdx);
    // A receiver announces a new frame (about once a second).
    void emitGetVideoData(int did, int objUid);
    // A receiver reports its audio format; carries the did.
    void emitGetAudioInfo(int ndiIdx);
    // A receiver queued audio blocks.
    void emitGetAudioData(int did, int objUid);
    // The did's current receiver failed (codes 1-4); a failure that a stopped or
    // replaced receiver had queued is dropped.
    void emitNDIRunFail(int did, int errorCode);
    // Asks the current finder for a pass.
    void emitSearchNDIDevice();
    // A pass has been taken.
    void emitUpdateDeviceList();
    void emitNDIGroupInfoChange();
    // Shutdown began.
    void emitReadyToClose();
    // A check result for a source bound to a did: the did and the type 6 body.
    void emitDeviceStatusUpdate(int did, QString strInfo);

private:
    // The first entry of the tables with that address; -1 when none.
    int indexByIp(const QString &ip) const;
    // The tables of a pass or of a change reported during one.
    void takeSources(const NdiFindPass &pass, bool passEnded);
    // Starts the waiting requests whose sources are listed now.
    void startWaitingRequests();
    // Whether a receiver of ours shows or starts the source at that index.
    bool isReceived(int ndiIndex) const;
    // The index of the source with that NDI name in the current list; -1.
    int indexByName(const QString &ndiFullName) const;
    // After a pass: drops the bindings of dids whose receiver has gone and
    // finds every bound did's source again, by NDI name, then by address.
    void rebindDids();
    void setOnlineStatus(int ndiIndex, int status);
    // Stops one receiver; the caller holds the write lock.
    void stopReceiverLocked(int did, NDIObj *receiver);
    void startChecker(const NDISourceInfo &entry);
    // Waits for what readyToClose stopped; each wait bounded.
    void waitForFinder();
    void waitForReceivers();

    QString versionInfo;
    bool findSettingsChanged = true;
    int searchInterval = 30000;
    QList<NDISourceInfo> waitInitList;
    QList<NDISourceInfo> ndiDeviceList;
    QList<NDIGroupInfo> ndiGroupInfoList;
    QMap<int, int> mapDid_NdiIdx;
    const NdiRuntime *const pNDIlib_v4;
    QMap<QString, QList<NDISourceInfo>> companyDeviceMap;
    NDIlib_find_instance_t findInstance = nullptr;
    // The sources of the pass taken last; receivers and checkers start from it.
    NdiSourceList sources;
    bool isClosing = false;
    // Receivers delete themselves once stopped and their loops have ended.
    QMap<int, QPointer<NDIObj>> didDeviceMap;
    mutable QReadWriteLock lock;
    // Not a member object: a thread that outlives its bounded wait is left.
    QThread *workThread = nullptr;
    NDIFinder *ndiFinder = nullptr;
    QTimer searchTimer;
    QSet<QString> extraIpSet;
    QString extraIpText;
    QString groupText;

    // The NDI name of the source each did's receiver was started with.
    QMap<int, QString> mapDid_NdiName;
    // Stopped receivers until they have deleted themselves (waited for at
    // shutdown, before the runtime closes).
    QList<QPointer<NDIObj>> stoppedReceivers;
    const Timing timing;
    const std::shared_ptr<NDIConnectionChecker::Control> checkerControl;
    bool finderLeftRunning = false;
    // A search was asked for while the finder was busy; it starts when the
    // finder is idle.
    bool searchPending = false;
    // Named waiting requests whose address is listed without their name: by
    // did, when they take the address's first source; the timer comes then.
    QMap<int, QDeadlineTimer> fallbackDue;
    QTimer fallbackTimer;
    bool runtimeDestroyed = false;
};
