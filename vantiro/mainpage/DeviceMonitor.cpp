// Device monitoring (DeviceMonitor): the VISCA online check, the CGI
// authorization and stream-mode refreshes, host-name lookups, the
// reconciliation with discovery and the IP-conflict check. Everything here
// runs on the GUI thread. Log lines keep the texts operators know them by.
#include "DeviceMonitor.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CameraTexts.h>
#include <CgiUtil.h>
#include <ConflictIPHandler.h>
#include <DataHandler.h>
#include <HeldFolder.h>
#include <MsgStruct.h>
#include <TemplateUtil.h>
#include <Util.h>
#include <UtilitySearch.h>
#include <ViscaOipControl.h>

#include <QHash>
#include <QHostAddress>
#include <QMultiMap>
#include <QMutexLocker>
#include <QSet>

namespace {
constexpr int MaxFailCount = 5;

// Who takes the discovery answers' texts into the records, as its lines name it.
QString mergeReader()
{
    return QStringLiteral("DeviceChangeByMask");
}

// The online check's counts of the previous cycle, for its log.
int lastOfflineCount = 0;
int lastOnlineCount = 0;

DeviceMonitor::Intervals &intervalsStore()
{
    static DeviceMonitor::Intervals intervals;
    return intervals;
}

DeviceMonitor::HostResolver &resolverStore()
{
    static DeviceMonitor::HostResolver resolver;
    return resolver;
}

// Normalising a text allocates a dozen strings; a cycle compares every
// address and MAC with every other (256 x 256 at the limit), so the results
// are remembered. The texts are few and the functions pure; the memo is
// emptied when it grows past what any site needs. GUI thread only.
template<QString (*Normalise)(const QString &)> QString memoised(const QString &text)
{
    static QHash<QString, QString> memo;
    const auto found = memo.constFind(text);
    if (found != memo.cend())
        return found.value();
    if (memo.size() > 8192)
        memo.clear();
    const QString value = Normalise(text);
    memo.insert(text, value);
    return value;
}

// The key under which an address is watched and matched: the dotted quad
// without leading zeros ("192.168.001.005" and "192.168.1.5" are one camera),
// else the trimmed text.
QString addressKey(const QString &ip)
{
    return memoised<&ConflictIPHandler::ipKey>(ip);
}

QString normalIP(const QString &ip)
{
    return memoised<&Util::normalizeIP>(ip);
}

QString normalMac(const QString &mac)
{
    return memoised<&Util::normalizeMac>(mac);
}

bool isOn(const PTZDevice &device)
{
    return device.getPowerStatus() == 1;
}
} // namespace

struct DeviceMonitor::Private
{
    DataHandler *dataHandler = nullptr;
    ConflictIPHandler *conflictIPHandler = nullptr;
    CgiUtil *cgiUtil = nullptr;
    bool ownsCgiUtil = false;
    QPointer<UtilitySearch> utilitySearch; // the page's, or acquired here
    bool ownsUtilitySearch = false;
    QPointer<ViscaOipControl> viscaOipControl; // the page's, or acquired here
    bool ownsViscaOipControl = false;
    PageHooks hooks;
    MsgUtil msgUtil;
    Intervals intervals = DeviceMonitor::sharedIntervals();
    QTimer onlineCheckTimer;
    bool firstOnlineCheck = true;
    QTimer authRefreshTimer;
    QTimer streamModeRefreshTimer;
    bool firstAuthRefresh = true;
    bool firstStreamModeRefresh = true;
    QTimer ipConflictQueryTimer;
    QTimer hostLookupTimer;
    QMap<int, int> hostLookupIds; // did -> id of the last host lookup
    QList<ViscaCheckItem *> viscaCheckItems;
    QMutex viscaCheckMutex;
    // Status writes the data model refused: did -> the status to store, tried
    // again every online-check cycle and logged only the first time.
    QMap<int, int> pendingWrites;
    // Authorised cameras that came on and whose stream type is asked for,
    // until they answer: did -> since when (asked again after streamModeRetryMs).
    QHash<int, QElapsedTimer> streamModeAwaited;
    // Devices whose tiles wait as "Connecting..." rather than say "Off":
    // did -> until when.
    QHash<int, PowerWait> powerAwaited;
};

void DeviceMonitor::setIntervals(const Intervals &value)
{
    intervalsStore() = value;
}

DeviceMonitor::Intervals DeviceMonitor::sharedIntervals()
{
    return intervalsStore();
}

void DeviceMonitor::setHostResolver(HostResolver resolver)
{
    resolverStore() = std::move(resolver);
}

DeviceMonitor::DeviceMonitor(DataHandler *dataHandler, ConflictIPHandler *conflictIPHandler, CgiUtil *cgiUtil,
                             PageHooks hooks, QObject *parent)
    : QObject(parent), d(new Private)
{
    d->dataHandler = dataHandler;
    d->conflictIPHandler = conflictIPHandler;
    d->cgiUtil = cgiUtil;
    d->hooks = std::move(hooks);
    connect(&d->onlineCheckTimer, &QTimer::timeout, this, &DeviceMonitor::handleOnlineCheckTimeout);
    connect(&d->authRefreshTimer, &QTimer::timeout, this, &DeviceMonitor::handleAuthRefresh);
    connect(&d->streamModeRefreshTimer, &QTimer::timeout, this, &DeviceMonitor::handleStreamModeRefresh);
    connect(&d->ipConflictQueryTimer, &QTimer::timeout, this, &DeviceMonitor::handleIpConflictQueryTimeout);
    connect(&d->hostLookupTimer, &QTimer::timeout, this, &DeviceMonitor::handleLookupAllHost);
}

DeviceMonitor::~DeviceMonitor()
{
    d->onlineCheckTimer.stop();
    d->authRefreshTimer.stop();
    d->streamModeRefreshTimer.stop();
    d->ipConflictQueryTimer.stop();
    d->hostLookupTimer.stop();
    if (d->viscaOipControl)
        disconnect(d->viscaOipControl, nullptr, this, nullptr);
    if (d->ownsViscaOipControl)
        ViscaOipControl::release();
    if (d->ownsUtilitySearch)
        UtilitySearch::release();
    if (d->ownsCgiUtil)
        TemplateUtil<CgiUtil>::release(d->cgiUtil);
    qDeleteAll(d->viscaCheckItems);
    d->viscaCheckItems.clear();
}

// ======== The page's side ========

DeviceList DeviceMonitor::cachedDevices() const
{
    return d->hooks.deviceList ? d->hooks.deviceList() : DeviceList();
}

bool DeviceMonitor::cachedDevice(int did, PTZDevice &out) const
{
    return d->hooks.device && d->hooks.device(did, out);
}

void DeviceMonitor::applyChanges(const DeviceList &changed)
{
    if (d->hooks.applyChanges)
        d->hooks.applyChanges(changed);
}

bool DeviceMonitor::isImporting() const
{
    return d->hooks.isImporting && d->hooks.isImporting();
}

CgiUtil *DeviceMonitor::cgi()
{
    if (!d->cgiUtil) {
        d->cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
        d->ownsCgiUtil = true;
    }
    return d->cgiUtil;
}

UtilitySearch *DeviceMonitor::discovery()
{
    if (!d->utilitySearch) {
        d->utilitySearch = UtilitySearch::acquire();
        d->ownsUtilitySearch = true;
    }
    return d->utilitySearch;
}

// ======== Set-up ========

void DeviceMonitor::setDiscovery(UtilitySearch *search)
{
    if (d->ownsUtilitySearch || !search)
        return;
    d->utilitySearch = search;
}

void DeviceMonitor::startRefreshes()
{
    d->authRefreshTimer.setSingleShot(false);
    d->streamModeRefreshTimer.setSingleShot(false);
    d->authRefreshTimer.start(d->intervals.refreshMs);
    d->streamModeRefreshTimer.start(d->intervals.refreshMs);
}

void DeviceMonitor::connectViscaOipControl(ViscaOipControl *control)
{
    if (!control)
        return;
    if (d->ownsViscaOipControl) {
        disconnect(d->viscaOipControl, nullptr, this, nullptr);
        ViscaOipControl::release();
        d->ownsViscaOipControl = false;
    }
    d->viscaOipControl = control;
    connect(d->viscaOipControl, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply, this,
            &DeviceMonitor::receiveViscaOnlineState, Qt::UniqueConnection);
}

void DeviceMonitor::disconnectViscaOipControl()
{
    if (d->viscaOipControl)
        disconnect(d->viscaOipControl, nullptr, this, nullptr);
    d->onlineCheckTimer.stop();
    d->authRefreshTimer.stop();
}

// The online check (its first cycle counts as not from the timer), the
// conflict rebuild timer, the host-name state of old records, the host-lookup
// timer (re-armed after each completed run) and the first lookups.
void DeviceMonitor::startOnlineCheck()
{
    awaitFirstPowerAnswers();
    d->onlineCheckTimer.setSingleShot(false);
    d->onlineCheckTimer.setInterval(d->intervals.onlineCheckMs);
    d->onlineCheckTimer.start();
    d->ipConflictQueryTimer.setSingleShot(true);
    d->ipConflictQueryTimer.setInterval(d->intervals.ipConflictQueryMs);
    updateDeviceHostNameType();
    d->hostLookupTimer.setSingleShot(true);
    d->hostLookupTimer.setInterval(d->intervals.hostLookupMs);
    handleLookupAllHost();
}

void DeviceMonitor::queueIpConflictQuery()
{
    d->ipConflictQueryTimer.start();
}

QStringList DeviceMonitor::watchedAddresses()
{
    QStringList out;
    QMutexLocker lock(&d->viscaCheckMutex);
    for (const ViscaCheckItem *item : qAsConst(d->viscaCheckItems))
        out << item->ip;
    return out;
}

int DeviceMonitor::unansweredEvaluations(const QString &address)
{
    const QString key = addressKey(address);
    QMutexLocker lock(&d->viscaCheckMutex);
    for (const ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
        if (*item == key)
            return item->failCount;
    }
    return -1;
}

QMap<int, int> DeviceMonitor::pendingStatusWrites() const
{
    return d->pendingWrites;
}

int DeviceMonitor::bindPortBoxDelayMs() const
{
    return d->intervals.bindPortBoxDelayMs;
}

// ======== VISCA online check ========

void DeviceMonitor::handleOnlineCheckTimeout()
{
    if (d->firstOnlineCheck) {
        d->firstOnlineCheck = false;
        sendCheckingOnlineCmd(false);
    } else {
        sendCheckingOnlineCmd(true);
    }
}

void DeviceMonitor::handleIpConflictQueryTimeout()
{
    if (isImporting())
        return;
    appLog(4, QStringLiteral("queryIPConflictTimer timeOut!"));
    if (d->conflictIPHandler)
        d->conflictIPHandler->updateConflictIPMap(0, true);
}

void DeviceMonitor::sendCheckingOnlineCmd(bool isFromTimer)
{
    if (!d->viscaOipControl)
        return;
    static const QString method = QStringLiteral("DialogMainPage::sendCheckingOnlineCmd");
    retryPendingStatusWrites();
    askAwaitedStreamModes();
    endFirstPowerWaits();

    // 1.-4. Under the lock: new addresses are watched, every item is
    // evaluated, the items to remove go.
    DeviceList devices = cachedDevices();
    QStringList targets;
    QSet<QString> markedOff;
    int offlineCount = 0;
    int onlineCount = 0;
    {
        QMutexLocker lock(&d->viscaCheckMutex);
        for (const PTZDevice &device : qAsConst(devices)) {
            if (device.cameraModel == QLatin1String(PTZDevice::NdiModel) || device.isIPConflict)
                continue;
            const QString key = addressKey(device.cameraIP);
            bool watched = false;
            for (const ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
                if (*item == key) {
                    watched = true;
                    break;
                }
            }
            if (!watched) {
                auto *item = new ViscaCheckItem;
                item->ip = key;
                d->viscaCheckItems.append(item);
            }
        }
        // A device whose host-name state is invalid is marked off without an
        // inquiry: its address is not what the camera answers on.
        QSet<QString> notAsked;
        for (ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
            bool hostNameInvalid = false;
            for (const PTZDevice &device : qAsConst(devices)) {
                if (!device.isNdiSource() && addressKey(device.cameraIP) == item->ip) {
                    hostNameInvalid = !device.isIPConflict && device.isHostNameInvalid();
                    break;
                }
            }
            if (checkViscaItem(item, devices))
                markedOff.insert(item->ip);
            if (hostNameInvalid)
                notAsked.insert(item->ip);
            item->sent = false;
            item->replied = false;
        }
        for (auto it = d->viscaCheckItems.begin(); it != d->viscaCheckItems.end();) {
            if ((*it)->state == 2) {
                delete *it;
                it = d->viscaCheckItems.erase(it);
                continue;
            }
            if ((*it)->state == 0)
                ++offlineCount;
            else if ((*it)->state == 1)
                ++onlineCount;
            ++it;
        }
        if (offlineCount != lastOfflineCount)
            appLog(3, QStringLiteral("[%1] lastOfflineCnt=[%2] is diff offlineCnt=[%3]")
                          .arg(method)
                          .arg(lastOfflineCount)
                          .arg(offlineCount));
        if (onlineCount != lastOnlineCount)
            appLog(3, QStringLiteral("[%1] lastOnlineCnt=[%2] is diff onlineCnt=[%3]")
                          .arg(method)
                          .arg(lastOnlineCount)
                          .arg(onlineCount));
        for (ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
            if (notAsked.contains(item->ip))
                continue;
            // Set before sending: a failed send counts as an unanswered cycle.
            item->sent = true;
            targets << item->ip;
        }
    }

    // The offline rule has marked these addresses off: a device new there waits no more.
    endNewAddressWaits(markedOff);

    // 5. The inquiries, outside the lock (replies arrive queued anyway).
    int sentCount = 0;
    for (const QString &ip : qAsConst(targets)) {
        const int result =
            ip.isEmpty() ? -1 : d->viscaOipControl->viscaOipControlInquiryCmdPowerStatus(ip, isFromTimer);
        if (result < 0)
            appLog(3, QStringLiteral("[%1] send VICSA error ,IP=[%2]").arg(method, ip));
        else
            ++sentCount;
    }
    if (sentCount < targets.size())
        appLog(3, QStringLiteral("[%1] sendOnlineCnt=[%2] is lesser than onlineCheckList=[%3]")
                      .arg(method)
                      .arg(sentCount)
                      .arg(targets.size()));

    // 6. The counts for the next cycle's log.
    lastOfflineCount = offlineCount;
    lastOnlineCount = onlineCount;
    emit onlineCheckCycled();
}

bool DeviceMonitor::checkViscaItem(ViscaCheckItem *item, DeviceList &devices)
{
    // NDI sources are not watched: an item left for one (its camera became
    // an NDI source) goes like an item whose camera is gone.
    const PTZDevice *found = nullptr;
    for (const PTZDevice &device : qAsConst(devices)) {
        if (!device.isNdiSource() && addressKey(device.cameraIP) == item->ip) {
            found = &device;
            break;
        }
    }
    if (!found) {
        item->state = 2;
        return false;
    }
    if (found->isIPConflict) {
        item->state = 2;
        appLog(3, QStringLiteral("No online(Visca) Check,IPConflict did=[%1] IP=[%2]")
                      .arg(found->did)
                      .arg(found->cameraIP));
        return false;
    }
    if (found->isHostNameInvalid()) {
        const PTZDevice device = *found; // updateDeviceOffline changes the list
        updateDeviceOffline(item, devices);
        appLog(3, QStringLiteral("error hostNameType, did=[%1] IP=[%2] hostName=[%3] hostNameType=[%4]")
                      .arg(device.did)
                      .arg(device.cameraIP, HeldFolder::printableName(device.hostName))
                      .arg(device.hostNameType));
        return true;
    }
    if (item->state == 2)
        item->state = 0;
    if (!item->sent)
        return false;
    if (item->replied) {
        item->failCount = 0;
        return false;
    }
    if (item->failCount < MaxFailCount)
        ++item->failCount;
    if (item->failCount >= MaxFailCount) {
        const PTZDevice device = *found;
        updateDeviceOffline(item, devices);
        appLog(3, QStringLiteral("device no response, try fail count over (%1) times, did=[%2] IP=[%3]")
                      .arg(MaxFailCount)
                      .arg(device.did)
                      .arg(device.cameraIP));
        return true;
    }
    return false;
}

void DeviceMonitor::receiveViscaOnlineState(QString strIp, int mode)
{
    static const QString method = QStringLiteral("DialogMainPage::receiveViscaOnlineState");
    if (mode != 2 && mode != 3)
        return;

    // 1. The serial controller shows the selected camera's power.
    if (d->hooks.powerReply)
        d->hooks.powerReply(strIp, mode);

    // 2.-3. Only a watched address is answered; a reply from anywhere else
    // (a stray or forged datagram) changes nothing.
    const QString key = addressKey(strIp);
    const int newStatus = mode == 2 ? 1 : 2;
    bool watched = false;
    {
        QMutexLocker lock(&d->viscaCheckMutex);
        for (ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
            if (*item == key) {
                item->replied = true;
                item->state = 1;
                watched = true;
            }
        }
    }
    if (!watched) {
        appLog(5, QStringLiteral("[%1] reply from an address not watched, ignored: ip=[%2] mode=[%3]")
                      .arg(method, strIp)
                      .arg(mode));
        return;
    }

    // 4. Every device at that address takes the new status.
    DeviceChangeList changes;
    DeviceList cameBack;
    const DeviceList devices = cachedDevices();
    for (const PTZDevice &cached : devices) {
        if (addressKey(cached.cameraIP) != key || cached.isNdiSource() || cached.isHostNameInvalid())
            continue;
        const bool pending = d->pendingWrites.contains(cached.did);
        if (cached.status == newStatus && !pending)
            continue;
        PTZDevice device = cached;
        device.status = newStatus;
        QString errors;
        storeDeviceStatus(device, &errors);
        if (!errors.isEmpty())
            appLog(2,
                   QStringLiteral("[%1] did=[%2] ip=[%3]").arg(method).arg(device.did).arg(device.cameraIP) +
                       errors);
        changes.compareDevice(cached, device);
        if (cached.status == 0 && newStatus == 1)
            cameBack.append(device);
    }

    // 5. The caches, then one post.
    if (!changes.isEmpty()) {
        applyChanges(changes.devices);
        d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
    }

    // 6. A camera that came on lost its stream type when it went off, and its
    // authorization answer will not change: its stream type is asked at once
    // (the post asks for the authorization), not at the next refresh.
    for (const PTZDevice &device : qAsConst(cameBack)) {
        if (!awaitStreamMode(device))
            continue;
        appLog(4, QStringLiteral("[%1] did=[%2] ip=[%3] came on, stream type asked")
                      .arg(method)
                      .arg(device.did)
                      .arg(device.cameraIP));
        askStreamMode(device, false);
    }
}

// Marks an authorised camera that is on and whose stream type is unknown as
// waiting for it, here and in the view (whose tile then shows the connecting
// state); false for any other, and for all once logged out (answers are then
// ignored).
bool DeviceMonitor::awaitStreamMode(const PTZDevice &device)
{
    if (!mainPageActive || device.isNdiSource() || device.isHostNameInvalid() || device.isIPConflict ||
        !isOn(device) || !device.isAuthSuccess() || device.streamStatus != DEVICE_STREAM_UNKNOW)
        return false;
    if (!d->streamModeAwaited.contains(device.did))
        d->streamModeAwaited[device.did].start();
    if (d->hooks.streamModeAwaited)
        d->hooks.streamModeAwaited(device.did, true);
    return true;
}

void DeviceMonitor::askStreamMode(const PTZDevice &device, bool setFromTimer)
{
    CgiUtil *cgiFront = cgi();
    cgiFront->sendCgiRequest(CGI_GET_STREAM_MODE, device, setFromTimer);
    cgiFront->sendCgiRequest(CGI_GET_NDI_INFO, device, setFromTimer);
}

// A stream-mode request may end without an answer (the camera's web server is
// not up yet, a network renewal): a camera still waiting is asked again.
void DeviceMonitor::askAwaitedStreamModes()
{
    const QList<int> awaited = d->streamModeAwaited.keys();
    for (int did : awaited) {
        PTZDevice device;
        if (cachedDevice(did, device) && awaitStreamMode(device)) {
            QElapsedTimer &asked = d->streamModeAwaited[did];
            if (asked.elapsed() >= d->intervals.streamModeRetryMs) {
                asked.start();
                askStreamMode(device, true);
            }
            continue;
        }
        d->streamModeAwaited.remove(did);
        if (d->hooks.streamModeAwaited)
            d->hooks.streamModeAwaited(did, false);
    }
}

// Until the first online check has answered, a camera the program does not
// know to be on (it never answered since the program started, or it was off
// at the log-out) is not shown off: its tile waits.
void DeviceMonitor::awaitFirstPowerAnswers()
{
    for (const PTZDevice &device : cachedDevices())
        awaitPowerAnswer(device, PowerWait::FirstCycle);
}

// A camera added, or moved, is not shown off for what was known (or not) of
// it before: nothing was heard of it at its new address yet, so it waits
// until it answers there or the offline rule marks it off, as a camera that
// stops answering is marked off.
void DeviceMonitor::awaitPowerAtNewAddress(const PTZDevice &device, const PTZDevice *before)
{
    if (before && addressKey(before->cameraIP) == addressKey(device.cameraIP) &&
        before->hostName == device.hostName)
        return;
    restartUnansweredCount(device);
    awaitPowerAnswer(device, PowerWait::AnswerOrOfflineRule);
}

// An address stays watched until a cycle finds no device there, so a camera
// deleted and made again at its address before the next cycle (an import's
// "Delete All and Import") would inherit the silence counted for the one
// deleted, and be marked off at once. When no other device is at the address
// the count is the new camera's own; beside another one it stays the
// address's, as for a camera added beside another at one address.
void DeviceMonitor::restartUnansweredCount(const PTZDevice &device)
{
    if (device.isNdiSource() || device.cameraIP.isEmpty())
        return;
    const QString key = addressKey(device.cameraIP);
    for (const PTZDevice &other : cachedDevices()) {
        if (other.did != device.did && !other.isNdiSource() && addressKey(other.cameraIP) == key)
            return;
    }
    QMutexLocker lock(&d->viscaCheckMutex);
    for (ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
        if (*item == key && item->failCount > 0) {
            appLog(4, logText(QStringLiteral("DialogMainPage::restartUnansweredCount ; did=[%1] IP=[%2] "
                                             "new there, unanswered count [%3] starts again"),
                              device.did, key, item->failCount));
            item->failCount = 0;
        }
    }
}

void DeviceMonitor::awaitPowerAnswer(const PTZDevice &device, PowerWait until)
{
    if (device.isNdiSource() || device.isIPConflict || isOn(device) || device.cameraIP.isEmpty())
        return;
    d->powerAwaited.insert(device.did, until);
    if (d->hooks.powerAwaited)
        d->hooks.powerAwaited(device.did, true);
}

void DeviceMonitor::endPowerWait(int did)
{
    d->powerAwaited.remove(did);
    if (d->hooks.powerAwaited)
        d->hooks.powerAwaited(did, false);
}

// A device that is gone, or is no longer asked (an NDI source, a conflict, a
// host name that did not resolve), waits no more. A device waiting for the
// first cycle whose address was asked in the previous cycle has answered by
// now (its status is on) or stays off: either way its wait ends. One at a
// new address waits until its address has answered; its new status has
// reached the view by the cycle after the answer, so the tile never shows the
// old one in between.
void DeviceMonitor::endFirstPowerWaits()
{
    if (d->powerAwaited.isEmpty())
        return;
    QSet<QString> asked;
    QSet<QString> answered;
    {
        QMutexLocker lock(&d->viscaCheckMutex);
        for (const ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
            if (item->sent)
                asked.insert(item->ip);
            if (item->replied || item->state == 1)
                answered.insert(item->ip);
        }
    }
    const QList<int> awaited = d->powerAwaited.keys();
    for (int did : awaited) {
        PTZDevice device;
        const bool known = cachedDevice(did, device);
        const bool asking =
            known && !device.isNdiSource() && !device.isIPConflict && !device.isHostNameInvalid();
        const QSet<QString> &done = d->powerAwaited.value(did) == PowerWait::FirstCycle ? asked : answered;
        if (asking && !done.contains(addressKey(device.cameraIP)))
            continue;
        endPowerWait(did);
    }
}

void DeviceMonitor::endNewAddressWaits(const QSet<QString> &addresses)
{
    if (addresses.isEmpty() || d->powerAwaited.isEmpty())
        return;
    const QList<int> awaited = d->powerAwaited.keys();
    for (int did : awaited) {
        PTZDevice device;
        if (d->powerAwaited.value(did) == PowerWait::AnswerOrOfflineRule && cachedDevice(did, device) &&
            addresses.contains(addressKey(device.cameraIP)))
            endPowerWait(did);
    }
}

// Stores a status; an off device also gets its run-time state reset. A write
// the data model refuses is kept and tried again every cycle; it is reported
// (in errors) only the first time.
void DeviceMonitor::storeDeviceStatus(PTZDevice &device, QString *errors)
{
    const bool alreadyFailed = d->pendingWrites.contains(device.did);
    QString found;
    if (device.status == 0) {
        saveDeviceOfflineState(device, &found);
    } else if (!d->dataHandler || !d->dataHandler->updatePTZDeviceStatus(device.did, device.status)) {
        found = QStringLiteral("update status fail status=[%1]").arg(device.status);
    }
    if (found.isEmpty()) {
        if (d->pendingWrites.remove(device.did))
            appLog(4, QStringLiteral("DialogMainPage::storeDeviceStatus ; did=[%1] status=[%2] stored now")
                          .arg(device.did)
                          .arg(device.status));
        return;
    }
    d->pendingWrites.insert(device.did, device.status);
    if (!alreadyFailed && errors)
        *errors += found;
}

void DeviceMonitor::retryPendingStatusWrites()
{
    if (d->pendingWrites.isEmpty())
        return;
    const QMap<int, int> pending = d->pendingWrites;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        PTZDevice device;
        if (!cachedDevice(it.key(), device)) {
            d->pendingWrites.remove(it.key()); // the device went
            continue;
        }
        device.status = it.value();
        storeDeviceStatus(device, nullptr);
    }
}

void DeviceMonitor::updateDeviceOffline(ViscaCheckItem *item, DeviceList &devices)
{
    static const QString method = QStringLiteral("DialogMainPage::updateDeviceOffline");
    DeviceChangeList changes;
    for (PTZDevice &device : devices) {
        if (addressKey(device.cameraIP) != item->ip || device.status == 0)
            continue;
        const PTZDevice before = device;
        device.status = 0;
        QString errors;
        storeDeviceStatus(device, &errors);
        if (!errors.isEmpty())
            appLog(2,
                   QStringLiteral("[%1] did=[%2] ip=[%3]").arg(method).arg(device.did).arg(device.cameraIP) +
                       errors);
        item->state = 0;
        d->streamModeAwaited.remove(device.did);
        changes.compareDevice(before, device);
    }
    if (!changes.isEmpty()) {
        applyChanges(changes.devices);
        d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
    }
}

void DeviceMonitor::saveDeviceOfflineState(PTZDevice &device, QString *errors)
{
    if (device.status != 0)
        return;
    QString found;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceStatus(device.did, 0))
        found += QStringLiteral("update status fail status=[%1]").arg(0);
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceAuthCode(device.did, device.getAuthStatus(),
                                                                    device.getAuthErrorCode()))
        found += QStringLiteral("update updatePTZDeviceAuthCode fail auth=[%1]").arg(device.getAuthStatus());
    device.streamStatus = 0;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceStreamStatus(device.did, 0))
        found += QStringLiteral("update updatePTZDeviceStreamStatus fail streamType=[%1]").arg(0);
    device.isCheckedModel = 3;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceModleChecked(device.did, 3))
        found += QStringLiteral("update updatePTZDeviceModleChecked fail isCheckedModel=[%1]").arg(3);
    if (errors)
        *errors += found;
}

void DeviceMonitor::sendViscaOnlineCheckingCmdNoAddOfflineCount(QString &cameraIP)
{
    const QString key = addressKey(cameraIP);
    {
        QMutexLocker lock(&d->viscaCheckMutex);
        ViscaCheckItem *found = nullptr;
        for (ViscaCheckItem *item : qAsConst(d->viscaCheckItems)) {
            if (*item == key) {
                found = item;
                break;
            }
        }
        if (!found) {
            found = new ViscaCheckItem;
            found->ip = key;
            d->viscaCheckItems.append(found);
        }
        found->sent = true;
    }
    if (!d->viscaOipControl) {
        d->viscaOipControl = ViscaOipControl::acquire();
        d->ownsViscaOipControl = true;
    }
    if (key.isEmpty() || d->viscaOipControl->viscaOipControlInquiryCmdPowerStatus(key, false) < 0)
        appLog(3,
               QStringLiteral("[%1] send VICSA error ,IP=[%2]")
                   .arg(QStringLiteral("DialogMainPage::sendViscaOnlineCheckingCmdNoAddOfflineCount"), key));
}

void DeviceMonitor::handleAuthRefresh()
{
    if (!mainPageActive)
        return;
    const bool fromTimer = !d->firstAuthRefresh;
    d->firstAuthRefresh = false;
    appLog(7, QStringLiteral("DialogMainPage::handleAuthRefresh ; fromTimer=[%1]").arg(int(fromTimer)));
    queryAuthorizationStatus(true, fromTimer);
}

// isSendAll: every camera that is on; otherwise only those on and not yet
// authorised (the partial refresh after a discovery merge).
void DeviceMonitor::queryAuthorizationStatus(bool isSendAll, bool setFromTimer)
{
    if (!mainPageActive)
        return;
    const DeviceList devices = cachedDevices();
    CgiUtil *cgiFront = cgi();
    for (const PTZDevice &device : devices) {
        if (device.isNdiSource() || device.isHostNameInvalid() || !isOn(device))
            continue;
        if (!isSendAll && device.isAuthSuccess())
            continue;
        cgiFront->sendCgiRequest(CGI_AUTHENTICATION_QUERY, device, setFromTimer);
    }
}

void DeviceMonitor::handleStreamModeRefresh()
{
    if (!mainPageActive)
        return;
    const bool fromTimer = !d->firstStreamModeRefresh;
    d->firstStreamModeRefresh = false;
    appLog(7, QStringLiteral("DialogMainPage::handleStreamModeRefresh ; fromTimer=[%1]").arg(int(fromTimer)));
    queryStreamMode(fromTimer);
}

void DeviceMonitor::queryStreamMode(bool setFromTimer)
{
    if (!mainPageActive)
        return;
    const DeviceList devices = cachedDevices();
    for (const PTZDevice &device : devices) {
        if (device.isNdiSource() || device.isHostNameInvalid() || !isOn(device) || !device.isAuthSuccess())
            continue;
        askStreamMode(device, setFromTimer);
    }
}

void DeviceMonitor::receiveCgiAuthorizationStatus(PTZDevice device)
{
    static const QString method = QStringLiteral("DialogMainPage::receiveCgiAuthorizationStatus");
    if (!mainPageActive)
        return;
    PTZDevice oldDevice;
    if (!cachedDevice(device.did, oldDevice)) {
        appLog(5, QStringLiteral("[%1] did=[%2] not cached, ignored").arg(method).arg(device.did));
        return;
    }
    PTZDevice newDevice = oldDevice;
    newDevice.setAuthStatus(device.getAuthStatus(), device.getAuthErrorCode());
    if (newDevice.getAuthStatus() == oldDevice.getAuthStatus() &&
        newDevice.getAuthErrorCode() == oldDevice.getAuthErrorCode())
        return;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceAuthCode(newDevice.did, newDevice.getAuthStatus(),
                                                                    newDevice.getAuthErrorCode()))
        appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3]update updatePTZDeviceAuthCode fail auth=[%4]")
                      .arg(method)
                      .arg(newDevice.did)
                      .arg(newDevice.cameraIP)
                      .arg(newDevice.getAuthStatus()));
    DeviceChangeList changes;
    changes.compareDevice(oldDevice, newDevice);
    if (changes.isEmpty())
        return;
    applyChanges(changes.devices);
    d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
}

void DeviceMonitor::receiveCgiStreamStatus(PTZDevice device)
{
    static const QString method = QStringLiteral("DialogMainPage::receiveCgiStreamStatus");
    if (!mainPageActive)
        return;
    // An answer ends the wait; a new stream type ends it in the view too, when
    // its post arrives there.
    const bool awaited = d->streamModeAwaited.remove(device.did);
    const auto answeredUnknown = [&] {
        if (awaited && d->hooks.streamModeAwaited)
            d->hooks.streamModeAwaited(device.did, false);
    };
    PTZDevice oldDevice;
    if (!cachedDevice(device.did, oldDevice) || oldDevice.streamStatus == device.streamStatus) {
        answeredUnknown();
        return;
    }
    PTZDevice newDevice = oldDevice;
    newDevice.streamStatus = device.streamStatus;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceData(newDevice)) {
        appLog(2, QStringLiteral("[%1] did=[%2] ip=[%3] updatePTZDeviceData fail streamType=[%4]")
                      .arg(method)
                      .arg(newDevice.did)
                      .arg(newDevice.cameraIP)
                      .arg(newDevice.streamStatus));
        answeredUnknown();
        return;
    }
    DeviceChangeList changes;
    changes.compareDevice(oldDevice, newDevice);
    if (changes.isEmpty())
        return;
    applyChanges(changes.devices);
    d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
}

// Old records with an address and no host name are in IP mode.
void DeviceMonitor::updateDeviceHostNameType()
{
    DeviceChangeList changes;
    for (const PTZDevice &device : cachedDevices()) {
        if (device.hostNameType != HOST_NAME_UNKNOWN || device.cameraIP.isEmpty() ||
            !device.hostName.isEmpty())
            continue;
        if (!d->dataHandler || !d->dataHandler->updatePTZDeviceHostNameStatus(device.did, USE_IP_MODE)) {
            appLog(2, QStringLiteral("DialogMainPage::updateDeviceHostNameType ; did=[%1] ip=[%2] "
                                     "updatePTZDeviceHostNameStatus fail hostNameType=[%3]")
                          .arg(device.did)
                          .arg(device.cameraIP)
                          .arg(int(USE_IP_MODE)));
            continue;
        }
        PTZDevice changed = device;
        changed.hostNameType = USE_IP_MODE;
        changes.compareDevice(device, changed);
    }
    if (!changes.isEmpty()) {
        applyChanges(changes.devices);
        d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
    }
}

void DeviceMonitor::handleLookupAllHost()
{
    // During an import nothing is looked up; the end of the import re-arms the timer.
    if (isImporting())
        return;
    appLog(4, QStringLiteral("queryHostNameTimer timeOut!"));
    for (const PTZDevice &device : cachedDevices()) {
        // NDI sources are found by their own name, never through the resolver;
        // an empty name can only fail, and a failure clears the address.
        if (device.hostNameType != USE_IP_MODE && !device.isNdiSource() &&
            !device.hostName.trimmed().isEmpty())
            handleLookupHost(uint(device.did));
    }
    d->hostLookupTimer.start(d->intervals.hostLookupMs);
}

void DeviceMonitor::handleLookupHost(uint did)
{
    QTimer::singleShot(d->intervals.hostLookupDelayMs, this, [this, did] {
        PTZDevice device;
        if (!cachedDevice(int(did), device))
            return;
        if (device.hostName.trimmed().isEmpty()) {
            appLog(5, QStringLiteral(
                          "DialogMainPage::handleLookupHost ; did=[%1] ip=[%2] no host name, not looked up")
                          .arg(did)
                          .arg(device.cameraIP));
            return;
        }
        auto reply = [this](const QHostInfo &info) { handleHostReply(info); };
        int id = 0;
        if (resolverStore())
            id = resolverStore()(device.hostName, this, reply);
        else
            id = QHostInfo::lookupHost(device.hostName, this, reply);
        d->hostLookupIds[int(did)] = id;
    });
}

void DeviceMonitor::handleHostReply(QHostInfo hostInfo)
{
    static const QString method = QStringLiteral("DialogMainPage::handleHostReply");
    int did = 0;
    for (auto it = d->hostLookupIds.begin(); it != d->hostLookupIds.end(); ++it) {
        if (it.value() == hostInfo.lookupId()) {
            did = it.key();
            d->hostLookupIds.erase(it);
            break;
        }
    }
    if (did == 0) {
        appLog(7, QStringLiteral("[%1] lookup id=[%2] not waited for, dropped")
                      .arg(method)
                      .arg(hostInfo.lookupId()));
        return;
    }
    PTZDevice device;
    if (!cachedDevice(did, device)) {
        appLog(5, QStringLiteral("[%1] did=[%2] host=[%3] device gone, reply dropped")
                      .arg(method)
                      .arg(did)
                      .arg(HeldFolder::printableName(hostInfo.hostName())));
        return;
    }
    const PTZDevice before = device;
    QString errors;
    bool stored = false;

    if (hostInfo.error() != QHostInfo::NoError) {
        appLog(5, QStringLiteral("Look HostInfo failed! did=[%1] hostname=[%2] ")
                      .arg(did)
                      .arg(HeldFolder::printableName(device.hostName)));
        device.hostNameType = HOST_NAME_ERROR;
        if (!device.cameraIP.isEmpty()) {
            device.clearNetworkInfo();
            stored = d->dataHandler && d->dataHandler->updatePTZDeviceData(device);
            if (stored)
                appLog(3, QStringLiteral("Lookup HostInfo failed! did=[%1] hostname=[%2] Reset IP=[%3] and "
                                         "hostNameType=[%4],orgIP=[%5] orghostNameType=[%6]")
                              .arg(did)
                              .arg(HeldFolder::printableName(device.hostName), device.cameraIP)
                              .arg(device.hostNameType)
                              .arg(before.cameraIP)
                              .arg(before.hostNameType));
            else
                errors +=
                    QStringLiteral("Lookup HostInfo failed! reset hostNameType=[%1] and IP=[%2] failed! ")
                        .arg(device.hostNameType)
                        .arg(device.cameraIP);
        } else {
            stored = d->dataHandler && d->dataHandler->updatePTZDeviceHostNameStatus(did, HOST_NAME_ERROR);
            if (stored) {
                if (before.hostNameType != HOST_NAME_ERROR)
                    appLog(3, QStringLiteral("Lookup HostInfo failed! did=[%1] hostname=[%2] IP=[%4] Reset "
                                             "hostNameType=[%3]")
                                  .arg(did)
                                  .arg(HeldFolder::printableName(device.hostName))
                                  .arg(device.hostNameType)
                                  .arg(device.cameraIP));
                saveDeviceOfflineState(device, &errors);
            } else {
                errors += QStringLiteral("Lookup HostInfo failed! Update hostNameType=[%1] failed! ")
                              .arg(device.hostNameType);
            }
        }
    } else {
        appLog(7, QStringLiteral("Look HostInfo success! did=[%1] hostname=[%2] ")
                      .arg(did)
                      .arg(HeldFolder::printableName(device.hostName)));
        device.hostNameType = HOST_NAME_SUCCESS;
        QString address;
        const QList<QHostAddress> addresses = hostInfo.addresses();
        for (const QHostAddress &entry : addresses) {
            if (entry.protocol() == QAbstractSocket::IPv4Protocol)
                address = Util::normalizeIP(entry.toString());
        }
        bool stateStep = true;
        if (address.isEmpty()) {
            errors += QStringLiteral("Update HostInfo! Update IP failed! hostInfo.addresses()=[%1]")
                          .arg(addresses.size());
            for (int i = 0; i < addresses.size(); ++i)
                errors +=
                    QStringLiteral("(%1) Error Address = [%2]").arg(i + 1).arg(addresses.at(i).toString());
        } else if (address != device.cameraIP) {
            stateStep = false;
            device.cameraIP = address;
            stored = d->dataHandler && d->dataHandler->updatePTZDeviceData(device);
            if (stored)
                appLog(4, QStringLiteral("Update HostInfo!update IP=[%1], did=[%2] hostname=[%3] oldIP=[%4]")
                              .arg(address)
                              .arg(did)
                              .arg(HeldFolder::printableName(device.hostName), before.cameraIP));
            else
                errors += QStringLiteral("Update HostInfo! Update IP=[%1] failed! ").arg(address);
        }
        if (stateStep) {
            stored = d->dataHandler && d->dataHandler->updatePTZDeviceHostNameStatus(did, HOST_NAME_SUCCESS);
            if (stored) {
                if (before.hostNameType != HOST_NAME_SUCCESS)
                    appLog(4, QStringLiteral("Update HostInfo! hostNameType=[%1], did=[%2] IP=[%3] Reset "
                                             "hostname=[%4], oldHostNameType=[%5]")
                                  .arg(device.hostNameType)
                                  .arg(did)
                                  .arg(device.cameraIP, HeldFolder::printableName(device.hostName))
                                  .arg(before.hostNameType));
            } else {
                errors += QStringLiteral("Update HostInfo! Update hostNameType=[%1] failed! ")
                              .arg(device.hostNameType);
            }
        }
    }

    if (stored) {
        DeviceChangeList changes;
        changes.compareDevice(before, device);
        if (!changes.isEmpty()) {
            applyChanges(changes.devices);
            d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
        }
    }
    if (!errors.isEmpty())
        appLog(2, QStringLiteral("[%1] did=[%2] IP=[%3] hostName=[%4],")
                          .arg(method)
                          .arg(did)
                          .arg(before.cameraIP, HeldFolder::printableName(before.hostName)) +
                      errors);
}

void DeviceMonitor::beginUpdateUtilSearchListToPtzData(uint updateDid)
{
    // 1. Nothing while an import runs.
    if (isImporting())
        return;

    // 2.-3. The discovery list, only complete entries.
    UtilitySearch *search = discovery();
    QList<UtilitySearchCamInfo> found;
    QList<SearchCamInfo> validEntries;
    if (search->getUtilitySearchCamInfoList(found)) {
        for (const UtilitySearchCamInfo &entry : qAsConst(found)) {
            if (search->isValidItem(entry))
                validEntries.append(entry);
        }
    }

    // 4. Each device (or the one asked for) by the merge rule.
    DeviceList before;
    DeviceChangeList changes;
    for (PTZDevice device : cachedDevices()) {
        if (updateDid != 0 && uint(device.did) != updateDid)
            continue;
        if (!updateDeviceBySearchList(device, validEntries, before, changes))
            appLog(7,
                   QStringLiteral("updateAssingedDeviceState Fail, did=[%1] ip=[%2] modelName=[%3] mac=[%4] "
                                  "firmwareVer=[%5]")
                       .arg(device.did)
                       .arg(device.cameraIP, HeldFolder::printableName(device.cameraModel),
                            HeldFolder::printableName(device.cameraMAC),
                            HeldFolder::printableName(device.firmwareVer)));
    }

    // 5. The caches, then one change-by-mask message per changed device.
    if (!changes.isEmpty()) {
        applyChanges(changes.devices);
        d->msgUtil.postDeviceChangeList(MsgPoster::MainPage, MsgKind::DeviceState, changes);
    }

    // 6. A full run re-checks the conflicts.
    if (updateDid == 0)
        checkAllConflictIPDialog();
}

bool DeviceMonitor::updateDeviceBySearchList(PTZDevice &device, QList<SearchCamInfo> validEntries,
                                             DeviceList &before, DeviceChangeList &changes)
{
    // 1. NDI sources and devices addressed by name are never reconciled.
    if (device.isNdiSource() || device.hostNameType != USE_IP_MODE)
        return false;

    // 2. The record as it was.
    const PTZDevice original = device;

    // 3. A device without MAC takes the MAC found at its address.
    const QString address = normalIP(device.cameraIP);
    if (!address.isEmpty()) {
        for (const SearchCamInfo &entry : qAsConst(validEntries)) {
            if (normalIP(entry.ipAdr) != address || !device.cameraMAC.isEmpty())
                continue;
            CameraTexts texts;
            texts.mac = normalMac(entry.mac);
            if (!texts.mac->isEmpty() && *texts.mac != device.cameraMAC)
                texts.enterInto(device, mergeReader());
        }
    }

    // 4. The camera with the device's MAC: its address, model and firmware.
    const QString mac = normalMac(device.cameraMAC);
    if (!mac.isEmpty()) {
        for (const SearchCamInfo &entry : qAsConst(validEntries)) {
            if (normalMac(entry.mac) != mac)
                continue;
            const QString entryAddress = normalIP(entry.ipAdr);
            if (entryAddress.isEmpty())
                continue;
            // The camera's address, model and firmware are one answer: taken
            // together through the record's door, or not at all.
            CameraTexts texts;
            const bool moved = normalIP(device.cameraIP) != entryAddress && !device.cameraIP.isEmpty();
            if (moved)
                texts.address = entryAddress;
            if (moved || normalIP(device.cameraIP) == entryAddress) {
                if (!entry.model.isEmpty() && entry.model != device.cameraModel)
                    texts.model = entry.model;
                if (!entry.softVersion.isEmpty() && entry.softVersion != device.firmwareVer)
                    texts.firmware = entry.softVersion;
            }
            const QString oldAddress = device.cameraIP;
            if (!texts.enterInto(device, mergeReader()))
                continue;
            if (moved)
                appLog(4, QStringLiteral("DeviceChangeByMask did=[%1] ip=[%2] IP_Change newIP=[%3]")
                              .arg(device.did)
                              .arg(oldAddress, entryAddress));
        }
    }

    // 5. A stored MAC in another spelling is stored normalised.
    if (!device.cameraMAC.isEmpty()) {
        const QString normalised = normalMac(device.cameraMAC);
        if (!normalised.isEmpty() && normalised != device.cameraMAC)
            device.cameraMAC = normalised;
    }

    // 6. A changed device is saved; only a saved one is reported.
    if (device.cameraIP == original.cameraIP && device.cameraMAC == original.cameraMAC &&
        device.cameraModel == original.cameraModel && device.firmwareVer == original.firmwareVer)
        return true;
    if (!d->dataHandler || !d->dataHandler->updatePTZDeviceData(device))
        return false;
    changes.compareDevice(original, device);
    before.append(original);
    return true;
}

void DeviceMonitor::compareDeviceInfoWithUtilSearchList(PTZDevice &newDevice)
{
    if (newDevice.isNdiSource())
        return;
    UtilitySearch *search = discovery();
    QList<UtilitySearchCamInfo> found;
    if (!search->getUtilitySearchCamInfoList(found)) {
        appLog(2, QStringLiteral("[%1]getUtilitySearchCamInfoList Fail!")
                      .arg(QStringLiteral("DialogMainPage::compareDeviceInfoWithUtilSearchList")));
        return;
    }
    QMultiMap<QString, UtilitySearchCamInfo> byAddress;
    for (UtilitySearchCamInfo entry : qAsConst(found)) {
        entry.mac = normalMac(entry.mac);
        byAddress.insert(normalIP(entry.ipAdr), entry);
    }
    // Two cameras answering at one address: none of them is this device for sure.
    const QList<UtilitySearchCamInfo> atAddress = byAddress.values(newDevice.cameraIP);
    if (atAddress.size() != 1)
        return;
    CameraTexts texts;
    texts.mac = atAddress.first().mac;
    texts.model = atAddress.first().model;
    texts.firmware = atAddress.first().softVersion;
    texts.enterInto(newDevice, QStringLiteral("DialogMainPage::compareDeviceInfoWithUtilSearchList"));
}

void DeviceMonitor::handleUtilitySearchCamListSizeChange()
{
    checkAllConflictIPDialog();
}

void DeviceMonitor::checkAllConflictIPDialog()
{
    if (!d->conflictIPHandler || isImporting())
        return;
    d->conflictIPHandler->updateConflictIPMap(0, true);
    QList<QString> list = d->conflictIPHandler->getConflictIPList();
    appLog(7, QStringLiteral("DialogMainPage::checkAllConflictIPDialog ; conflicting addresses=[%1]")
                  .arg(list.join(QLatin1Char(','))));
    if (!list.isEmpty() && d->hooks.showConflicts)
        d->hooks.showConflicts(list);
}

void DeviceMonitor::handleImportingStatusChange(bool isImporting)
{
    if (isImporting) {
        d->ipConflictQueryTimer.stop();
        d->hostLookupTimer.stop();
        return;
    }
    if (!d->ipConflictQueryTimer.isActive())
        d->ipConflictQueryTimer.start(d->intervals.ipConflictQueryMs);
    if (!d->hostLookupTimer.isActive())
        d->hostLookupTimer.start(d->intervals.hostLookupMs);
}

void DeviceMonitor::handleImportFinished()
{
    appLog(4, QStringLiteral("[%1]queryIPConflictTimer start!")
                  .arg(QStringLiteral("DialogMainPage::handleImportFinished")));
    handleImportingStatusChange(false);
}
