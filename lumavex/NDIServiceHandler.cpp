/*
 * Finds NDI sources with a finder on a worker thread and ties each device id (did) to a receiver
 * for one of them. The reports of the finder go to takeSources, which replaces the source lists,
 * rebinds the dids, starts requests that waited for their source and checks sources not known to
 * be online. A start request whose source is not listed gets its receiver at once but waits in
 * waitInitList. The did maps are guarded by lock, while the source lists are used without it, on
 * this object's thread. Closing runs through readyToClose before the destructor frees what is
 * left.
 */
#include "NDIServiceHandler.h"

#include "NDIFinder.h"
#include "Util.h"

#include <HeldFolder.h>
#include <NdiMessageBody.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QReadLocker>
#include <QThread>
#include <QThreadPool>
#include <QWriteLocker>

#include <algorithm>

namespace {
// Filled with the method's name and the did by the camera controls below, which log it and return
// when there is no receiver to act on.
const QString ReceiverMissing = QStringLiteral("%1 ; did %2 has no receiver, ignored");
} // namespace

NDIServiceHandler::NDIServiceHandler(QObject *parent)
    : NDIServiceHandler(Timing(), NdiRuntime::instance(), parent)
{
}

// The order matters: the runtime is initialised before the first search creates a find instance in
// it, and the worker thread exists before that search moves a finder to it.
NDIServiceHandler::NDIServiceHandler(const Timing &timing, const NdiRuntime *runtime, QObject *parent)
    : QObject(parent), searchInterval(timing.searchIntervalMs), pNDIlib_v4(runtime), timing(timing),
      checkerControl(std::make_shared<NDIConnectionChecker::Control>())
{
    // The finder's reports cross from its thread to this one in queued signals, and Qt can store
    // an argument of such a signal only when its type is registered.
    qRegisterMetaType<NdiFindPass>("NdiFindPass");
    versionInfo = pNDIlib_v4->version();
    Util::writeLog(4, QStringLiteral("%1 ; ndi versionInfo %2")
                          .arg(QStringLiteral("NDIServiceHandler::NDIServiceHandler"),
                               HeldFolder::printableName(versionInfo)));
    // Its result is not examined: without a runtime the passes find nothing.
    pNDIlib_v4->initialize();

    // Created without a parent so that the destructor alone decides about it: a parent would
    // delete the thread object even when the thread had not ended.
    workThread = new QThread;
    workThread->setObjectName(QStringLiteral("ndifinder"));
    workThread->start();

    // Called directly because the timer's first tick comes a whole interval later.
    searchNDIDevice();
    searchTimer.setInterval(searchInterval);
    connect(&searchTimer, &QTimer::timeout, this, &NDIServiceHandler::searchNDIDevice);
    searchTimer.start();
    // Wakes the waiting requests when the earliest wait for a name runs out, since no report of
    // the finder need arrive at that moment.
    fallbackTimer.setSingleShot(true);
    connect(&fallbackTimer, &QTimer::timeout, this, [this] {
        if (!isClosing)
            startWaitingRequests();
    });
}

// Frees things in the order of their use: the thread ends first, then go the finder, the find
// instance it reads and last the runtime. When readyToClose has already waited in vain for the
// thread, the wait here is a second one of the same length.
NDIServiceHandler::~NDIServiceHandler()
{
    const QString who = QStringLiteral("NDIServiceHandler::~NDIServiceHandler");
    if (!isClosing)
        readyToClose();
    Util::writeLog(7, who);
    searchTimer.stop();
    if (ndiFinder) {
        disconnect(this, &NDIServiceHandler::emitSearchNDIDevice, ndiFinder, nullptr);
        disconnect(ndiFinder, nullptr, this, nullptr);
    }
    workThread->quit();
    if (!workThread->wait(QDeadlineTimer(qMax(0, timing.finderStopWaitMs)))) {
        // Never destroyed while it runs: the thread, its finder and the find
        // instance stay, and so does the runtime they use.
        Util::writeLog(2, QStringLiteral("%1 ; the finder's thread still runs ; it, its finder, the find "
                                         "instance and the NDI runtime are left as they are")
                              .arg(who));
        Util::writeLog(7, QStringLiteral("%1 finish").arg(who));
        return;
    }
    // The finder belonged to the worker thread, and deleting it directly from here is allowed
    // because that thread has ended.
    delete ndiFinder;
    ndiFinder = nullptr;
    delete workThread;
    workThread = nullptr;
    if (findInstance)
        pNDIlib_v4->findDestroy(findInstance);
    findInstance = nullptr;

    // Checkers and receivers may outlive their bounded waits and still call the runtime. A stopped
    // receiver that has been deleted leaves a null pointer and does not count, so one live
    // receiver or checker is enough to keep the runtime open.
    const int checkers = checkerControl->count();
    int receivers = 0;
    for (const QPointer<NDIObj> &receiver : qAsConst(stoppedReceivers))
        receivers += receiver ? 1 : 0;
    if (checkers == 0 && receivers == 0) {
        Util::writeLog(7, QStringLiteral("%1 ; destroy the NDI runtime").arg(who));
        pNDIlib_v4->destroy();
    } else {
        Util::writeLog(2, QStringLiteral("%1 ; %2 checkers and %3 receivers still use the NDI runtime ; "
                                         "it stays open")
                              .arg(who)
                              .arg(checkers)
                              .arg(receivers));
    }
    Util::writeLog(7, QStringLiteral("%1 finish").arg(who));
}

bool NDIServiceHandler::isAcceptedIp(const QString &ip)
{
    QHostAddress address;
    // The canonical text only: no short forms, spaces or leading zeros, which
    // the runtime could read otherwise.
    return address.setAddress(ip) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == ip;
}

// Maps speed step 1 to 0.35 and step 19 to 1.0 in a straight line; step 10 gives 9 / 18 = 0.5,
// then 0.5 * 0.65 + 0.35 = 0.675. Steps outside that range are clamped: 0 gives 0.35 and 24 gives
// 1.0.
float NDIServiceHandler::panTiltFactor(int speedStep)
{
    float v = (float(speedStep) - 1.0f) / 18.0f;
    v = v * 0.65f + 0.35f;
    return std::min(1.0f, std::max(0.35f, v));
}

// Hands out a copy made under the lock, so the caller can walk it while the bindings change. A
// value of -1 means that the did has no listed source at the moment.
QMap<int, int> NDIServiceHandler::getDidIndexMap() const
{
    QReadLocker locker(&lock);
    return mapDid_NdiIdx;
}

// Starts a pass of the finder, or arranges for one. Depending on the state it leaves a running
// pass alone, asks a busy finder to leave and remembers the search, reuses an idle finder, or
// builds a new one when groups or extra addresses have changed. The timer, a start request without
// a source and handleFinderIdle all come through here.
void NDIServiceHandler::searchNDIDevice()
{
    const QString who = QStringLiteral("NDIServiceHandler::searchNDIDevice");
    if (isClosing)
        return;
    if (ndiFinder && ndiFinder->busy.load()) {
        // A pass with the settings of now reports every change as it comes.
        if (!ndiFinder->isFindSrcFinish.load() && !findSettingsChanged) {
            Util::writeLog(7, QStringLiteral("%1 ; a pass runs, tick skipped").arg(who));
            return;
        }
        // A watch, or a pass with settings that changed since: it ends at its
        // next check (one find wait at most) and the search follows then.
        ndiFinder->leaveRequested.store(true);
        // Picked up by handleFinderIdle once the finder's loop has ended. Without it the search
        // would wait for the next timer tick.
        searchPending = true;
        Util::writeLog(7, QStringLiteral("%1 ; the finder is asked to leave ; the search follows").arg(who));
        return;
    }
    // A find instance gets its groups and extra addresses when it is created, so the old one
    // serves only while those settings are unchanged.
    if (!findSettingsChanged && ndiFinder) {
        // Busy from the request on, so the next tick cannot replace it before
        // the pass has begun.
        ndiFinder->leaveRequested.store(false);
        ndiFinder->busy.store(true);
        ndiFinder->isFindSrcFinish.store(false);
        emit emitSearchNDIDevice();
        return;
    }
    findSettingsChanged = false;
    if (ndiFinder) {
        // deleteLater runs on the worker thread at some later time. Until then the old finder
        // would also receive the search request emitted below and start a second pass on a
        // destroyed find instance.
        disconnect(this, &NDIServiceHandler::emitSearchNDIDevice, ndiFinder, nullptr);
        disconnect(ndiFinder, nullptr, this, nullptr);
        // Idle, so it will not touch the find instance again.
        ndiFinder->deleteLater();
        ndiFinder = nullptr;
    }
    if (findInstance)
        pNDIlib_v4->findDestroy(findInstance);
    findInstance = nullptr;

    QStringList ips = extraIpSet.values();
    std::sort(ips.begin(), ips.end());
    extraIpText = ips.join(QLatin1Char(','));
    QStringList names;
    for (const NDIGroupInfo &group : qAsConst(ndiGroupInfoList))
        names << group.name;
    groupText = names.join(QLatin1Char(','));
    findInstance = pNDIlib_v4->findCreate(groupText.toLocal8Bit(), extraIpText.toLocal8Bit(), true);
    Util::writeLog(
        7, QStringLiteral("%1 ; new finder ; groups [%2] ; extra ips [%3]").arg(who, groupText, extraIpText));

    // The finder is given no parent because Qt does not move an object that has one to another
    // thread. From the move on, the connections below are queued in both directions.
    ndiFinder = new NDIFinder(findInstance, pNDIlib_v4, timing.findWaitMs, true);
    ndiFinder->moveToThread(workThread);
    connect(this, &NDIServiceHandler::emitSearchNDIDevice, ndiFinder, &NDIFinder::getNDIDevice);
    connect(ndiFinder, &NDIFinder::emitRunFinished, this, &NDIServiceHandler::handleFindFinished);
    connect(ndiFinder, &NDIFinder::emitSourcesChanged, this, &NDIServiceHandler::handleSourcesChanged);
    connect(ndiFinder, &NDIFinder::emitLoopEnded, this, &NDIServiceHandler::handleFinderIdle);
    // Set before the request is emitted, as for a reused finder: the request is queued, and a tick
    // that came before its delivery would otherwise take the finder for idle.
    ndiFinder->busy.store(true);
    ndiFinder->isFindSrcFinish.store(false);
    emit emitSearchNDIDevice();
}

// Runs the search that searchNDIDevice postponed while the finder was busy.
void NDIServiceHandler::handleFinderIdle()
{
    if (isClosing || !searchPending)
        return;
    // This signal is queued, so a timer tick may have started another pass before it arrives. The
    // postponed search then stays pending until that pass's loop ends, because searchPending is
    // not cleared here.
    if (ndiFinder && ndiFinder->busy.load())
        return;
    searchPending = false;
    searchNDIDevice();
}

// Returns the first entry with this address in the map's order, or -1. One host can offer several
// sources, so the address alone does not tell them apart; startWaitingRequests has its own search
// that skips sources already given away.
int NDIServiceHandler::indexByIp(const QString &ip) const
{
    if (ip.isEmpty())
        return -1;
    for (auto it = companyDeviceMap.cbegin(); it != companyDeviceMap.cend(); ++it) {
        for (const NDISourceInfo &entry : it.value()) {
            if (entry.ipAddress == ip)
                return entry.ndiIndex;
        }
    }
    return -1;
}

// The position found here serves as ndiIndex and as the index into sources too. The three must
// stay the same number, since callers pass it to initResource and setOnlineStatus without
// converting it.
int NDIServiceHandler::indexByName(const QString &ndiFullName) const
{
    for (int i = 0; i < ndiDeviceList.size(); ++i) {
        if (ndiDeviceList.at(i).ndiFullName == ndiFullName)
            return i;
    }
    return -1;
}

int NDIServiceHandler::getNDIIndexByIp(const QString &ip)
{
    Util::writeLog(7, QStringLiteral("%1 ; companyDeviceMap size = %2 ; input ip = %3")
                          .arg(QStringLiteral("NDIServiceHandler::getNDIIndexByIp"))
                          .arg(companyDeviceMap.size())
                          .arg(ip));
    return indexByIp(ip);
}

// With a name, the name alone decides: an unlisted name gives -1 even when its address is listed.
// The request then waits, and startWaitingRequests may fall back to the address later.
int NDIServiceHandler::getNDIIndexForRequest(const QString &ip, const QString &ndiFullName)
{
    if (ndiFullName.isEmpty())
        return getNDIIndexByIp(ip);
    const int index = indexByName(ndiFullName);
    Util::writeLog(7, QStringLiteral("%1 ; input ip = %2 ; name = %3 ; ndi %4")
                          .arg(QStringLiteral("NDIServiceHandler::getNDIIndexForRequest"), ip,
                               HeldFolder::printableName(ndiFullName))
                          .arg(index));
    return index;
}

int NDIServiceHandler::getDidByNdiIndex(int ndiIndex) const
{
    // Dids without a source are bound to -1, so a lookup of -1 would find one of them. With the
    // bindings 3 to -1, 5 to 2 and 8 to 2, index 2 gives did 5 and index -1 gives no did.
    if (ndiIndex < 0)
        return -1;
    // Key order: the smallest did first.
    for (auto it = mapDid_NdiIdx.cbegin(); it != mapDid_NdiIdx.cend(); ++it) {
        if (it.value() == ndiIndex)
            return it.key();
    }
    return -1;
}

// Takes no lock itself; the callers here hold it, for reading or for writing as in stopReceive. It
// gives null while closing, so code that has to reach the receivers during the close must read
// didDeviceMap directly.
NDIObj *NDIServiceHandler::getNDIObj(int did) const
{
    if (isClosing)
        return nullptr;
    return didDeviceMap.value(did).data();
}

// The lock covers the lookup only. Use the pointer at once and do not keep it across a return to
// the event loop, where a stopped receiver may be deleted.
NDIObj *NDIServiceHandler::getNDIObjLocked(int did) const
{
    if (isClosing)
        return nullptr;
    QReadLocker locker(&lock);
    return getNDIObj(did);
}

// A did whose receiver has deleted itself counts as absent although its map entry is still there,
// so initNDIObj can give that did a new receiver before rebindDids has tidied up.
bool NDIServiceHandler::containsDid(int did) const
{
    QReadLocker locker(&lock);
    return !didDeviceMap.value(did).isNull();
}

// An index is a position in the latest list and means nothing in the next one; what identifies a
// did's source is the stored name. A did bound to index 2 whose source is now listed first moves
// to index 0.
void NDIServiceHandler::rebindDids()
{
    const QString who = QStringLiteral("NDIServiceHandler::rebindDids");
    QWriteLocker locker(&lock);
    for (auto it = mapDid_NdiIdx.begin(); it != mapDid_NdiIdx.end();) {
        const int did = it.key();
        const QPointer<NDIObj> receiver = didDeviceMap.value(did);
        if (!receiver) {
            // Its receiver has gone (a failed loop ends it): nothing is bound.
            didDeviceMap.remove(did);
            mapDid_NdiName.remove(did);
            Util::writeLog(7,
                           QStringLiteral("%1 ; did %2 has no receiver any more, unbound").arg(who).arg(did));
            it = mapDid_NdiIdx.erase(it);
            continue;
        }
        // No name means that the did has not been bound to a source yet. Its index stays -1 for
        // startWaitingRequests to fill in.
        const QString name = mapDid_NdiName.value(did);
        if (!name.isEmpty()) {
            // When the name has gone, the address is tried, and if that fails too the index
            // becomes -1. The stored name is kept in both cases, so a source that returns under
            // its old name is found again by a later report.
            int index = indexByName(name);
            if (index < 0)
                index = indexByIp(receiver->getIp());
            if (index != it.value())
                Util::writeLog(7, QStringLiteral("%1 ; did %2 ; %3 ; ndi %4 -> %5")
                                      .arg(who)
                                      .arg(did)
                                      .arg(HeldFolder::printableName(name))
                                      .arg(it.value())
                                      .arg(index));
            it.value() = index;
        }
        ++it;
    }
}

// A source is held twice, in ndiDeviceList and grouped in companyDeviceMap. Both copies are
// changed here so that they agree; 1 stands for online and 0 for not known to be.
void NDIServiceHandler::setOnlineStatus(int ndiIndex, int status)
{
    if (ndiIndex < 0 || ndiIndex >= ndiDeviceList.size())
        return;
    ndiDeviceList[ndiIndex].onlineStatus = status;
    for (auto it = companyDeviceMap.begin(); it != companyDeviceMap.end(); ++it) {
        for (NDISourceInfo &entry : it.value()) {
            if (entry.ndiIndex == ndiIndex)
                entry.onlineStatus = status;
        }
    }
}

void NDIServiceHandler::handleFindFinished(const NdiFindPass &pass)
{
    takeSources(pass, true);
}

void NDIServiceHandler::handleSourcesChanged(const NdiFindPass &pass)
{
    takeSources(pass, false);
}

// A binding counts only while its receiver exists, and it counts from the moment of binding,
// before a frame has arrived. takeSources relies on this to keep checkers away from a source that
// is just starting.
bool NDIServiceHandler::isReceived(int ndiIndex) const
{
    if (ndiIndex < 0)
        return false;
    QReadLocker locker(&lock);
    for (auto it = mapDid_NdiIdx.cbegin(); it != mapDid_NdiIdx.cend(); ++it) {
        if (it.value() == ndiIndex && didDeviceMap.value(it.key()))
            return true;
    }
    return false;
}

// Walks the waiting requests from oldest to newest and starts those whose source is listed. It
// runs after each accepted report, after a new waiting request and when fallbackTimer fires, so
// one call may well find nothing to do.
void NDIServiceHandler::startWaitingRequests()
{
    const QString who = QStringLiteral("NDIServiceHandler::handleFindFinished");
    // Each listed source starts one waiting request at most per report, so
    // two requests of one address take two sources of it.
    QSet<int> taken;
    const auto firstFreeOfIp = [&](const QString &ip) {
        if (ip.isEmpty())
            return -1;
        for (auto it = companyDeviceMap.cbegin(); it != companyDeviceMap.cend(); ++it) {
            for (const NDISourceInfo &entry : it.value()) {
                if (entry.ipAddress == ip && !taken.contains(entry.ndiIndex))
                    return entry.ndiIndex;
            }
        }
        return -1;
    };
    for (int w = 0; w < waitInitList.size() && !isClosing;) {
        // A copy, because the entry is removed from the list below while its did and address are
        // still needed.
        const NDISourceInfo request = waitInitList.at(w);
        int index = -1;
        if (request.ndiFullName.isEmpty()) {
            index = firstFreeOfIp(request.ipAddress);
        } else {
            index = indexByName(request.ndiFullName);
            // An older request took this source in the same round. The lookup then goes on as if
            // the name were not listed, so another free source of the same address can serve this
            // request once its wait is over.
            if (index >= 0 && taken.contains(index))
                index = -1;
            if (index < 0 && firstFreeOfIp(request.ipAddress) >= 0) {
                // Its address is listed, its name not (yet): the runtime may
                // report the sources of one host one by one. When the name has
                // not come within a pass's time it is no source's NDI name (a
                // renamed record): the address decides, as it always did.
                if (!fallbackDue.contains(request.deviceDid))
                    fallbackDue.insert(request.deviceDid, QDeadlineTimer(qint64(NDIFinder::FindWaitTries) *
                                                                         qMax(0, timing.findWaitMs)));
                const QDeadlineTimer due = fallbackDue.value(request.deviceDid);
                if (due.hasExpired()) {
                    index = firstFreeOfIp(request.ipAddress);
                    Util::writeLog(
                        4, QStringLiteral("%1 ; waiting did %2 ; no source is named %3 ; the first "
                                          "source of %4 is taken")
                               .arg(who)
                               .arg(request.deviceDid)
                               .arg(HeldFolder::printableName(request.ndiFullName), request.ipAddress));
                } else if (!fallbackTimer.isActive() || fallbackTimer.remainingTime() > due.remainingTime()) {
                    // One timer serves all the waiting requests and is moved only to an earlier
                    // end. With 800 ms left on it, a request due in 300 ms restarts it at 300, and
                    // one due in 900 ms leaves it alone. A later deadline is armed when the
                    // timer's call comes through here again.
                    fallbackTimer.start(int(qMax<qint64>(0, due.remainingTime())));
                }
            } else if (index < 0) {
                // The address is not available either, so the wait starts anew and in full when it
                // is next listed.
                fallbackDue.remove(request.deviceDid);
            }
        }
        if (index < 0) {
            // The position advances only past a request that stays. After removeAt the next
            // request has moved to the same position.
            ++w;
            continue;
        }
        taken.insert(index);
        waitInitList.removeAt(w);
        fallbackDue.remove(request.deviceDid);
        const QString name = ndiDeviceList.at(index).ndiFullName;
        NDIObj *receiver = nullptr;
        {
            QWriteLocker locker(&lock);
            receiver = didDeviceMap.value(request.deviceDid).data();
            // The request may be out of date: its did can have been stopped, or its receiver
            // started, since it was stored. Checking and binding happen under one write lock, and
            // initResource is called after the lock is released.
            if (receiver && !receiver->isStarted()) {
                mapDid_NdiIdx[request.deviceDid] = index;
                mapDid_NdiName[request.deviceDid] = name;
            } else {
                receiver = nullptr;
            }
        }
        if (receiver) {
            Util::writeLog(7, QStringLiteral("%1 ; waiting did %2 starts with ndi %3 ; %4")
                                  .arg(who)
                                  .arg(request.deviceDid)
                                  .arg(index)
                                  .arg(HeldFolder::printableName(name)));
            receiver->initResource(sources, index);
        } else {
            Util::writeLog(7, QStringLiteral("%1 ; waiting did %2 has no receiver to start, dropped")
                                  .arg(who)
                                  .arg(request.deviceDid));
        }
    }
}

// Takes over one report. Known states are saved before the lists are replaced; dids are rebound
// before anything uses their indexes, and waiting requests start before the checks, so that a
// source just given to a receiver gets no checker as well.
void NDIServiceHandler::takeSources(const NdiFindPass &pass, bool passEnded)
{
    if (isClosing)
        return;
    // A source keeps what was known of it (same name and address) until a
    // check or its frames say otherwise, so the list does not fall back to
    // offline with every report.
    QHash<QString, int> known;
    // The line break keeps name and address apart in the key, so two different pairs do not run
    // together into the same text.
    for (const NDISourceInfo &entry : qAsConst(ndiDeviceList))
        known.insert(entry.ndiFullName + QLatin1Char('\n') + entry.ipAddress, entry.onlineStatus);
    companyDeviceMap = pass.companyDeviceMap;
    ndiDeviceList = pass.deviceList;
    sources = pass.sources;
    for (int i = 0; i < ndiDeviceList.size(); ++i) {
        const NDISourceInfo &entry = ndiDeviceList.at(i);
        const int status = known.value(entry.ndiFullName + QLatin1Char('\n') + entry.ipAddress, 0);
        if (status != 0)
            setOnlineStatus(i, status);
    }
    Q_UNUSED(passEnded);
    // From the replacement of the lists until this call the stored indexes still refer to the old
    // list, so nothing in between may look up a did's source.
    rebindDids();
    // Where a receiver whose connection was lost connects again: its source
    // as listed now (a sender that came back may have another port).
    QList<QPointer<NDIObj>> receivers;
    {
        // The receivers are copied under the lock and called without it. The copies are guarded
        // pointers, so one that has been deleted is skipped below.
        QReadLocker locker(&lock);
        receivers = didDeviceMap.values();
    }
    for (const QPointer<NDIObj> &receiver : qAsConst(receivers)) {
        if (receiver)
            receiver->updateListing(sources);
    }
    startWaitingRequests();
    // An empty list is announced too, so that the receivers of the signal learn that the last
    // source has gone.
    if (companyDeviceMap.isEmpty()) {
        emit emitUpdateDeviceList();
        return;
    }

    for (int i = 0; i < ndiDeviceList.size() && !isClosing; ++i) {
        if (isReceived(i)) {
            // Shown or starting: its frames tell whether it is online, and a
            // second connection to it could make the sender drop ours.
            NDIObj *receiver = getNDIObjLocked(getDidByNdiIndex(i));
            if (receiver && receiver->getFramesArriving())
                setOnlineStatus(i, 1);
            continue;
        }
        // An entry carried over as online is not connected to again; the others are checked anew
        // with each report until a check succeeds.
        if (ndiDeviceList.at(i).onlineStatus != 1)
            startChecker(ndiDeviceList.at(i));
    }
    emit emitUpdateDeviceList();
}

// Tests in the background whether a source can be reached. The outcome comes back through
// handleCheckResult, possibly after newer reports have replaced the list.
void NDIServiceHandler::startChecker(const NDISourceInfo &entry)
{
    const QString who = QStringLiteral("NDIServiceHandler::startChecker");
    if (entry.ndiIndex < 0 || entry.ndiIndex >= sources.size())
        return;
    const NdiSource &source = sources.at(entry.ndiIndex);
    const QString name = QString::fromUtf8(source.ndiName);
    // One check per source at a time, so checks cannot pile up in the pool.
    if (checkerControl->hasChecker(name)) {
        Util::writeLog(7, QStringLiteral("%1 ; the check of %2 is still pending")
                              .arg(who, HeldFolder::printableName(name)));
        return;
    }
    auto *checker =
        new NDIConnectionChecker(pNDIlib_v4, source, entry.ndiIndex, timing.check, checkerControl);
    if (!checker->hasReceiver()) {
        Util::writeLog(3, QStringLiteral("%1 ; NDIlib_recv_create_v3 gave no receiver to check %2")
                              .arg(who, HeldFolder::printableName(name)));
        // The pool takes over a checker only when it is started, so one that is not handed over
        // has to be deleted here.
        delete checker;
        return;
    }
    // Queued: the result is emitted on a pool thread. The engine's stop reaches
    // the checker through the shared control, not through a connection, since
    // the pool may delete it at any time.
    connect(
        checker, &NDIConnectionChecker::emitResult, this,
        [this](int res, int ndiIndex, const QString &ndiName) {
            handleCheckResult(res != 0, ndiIndex, ndiName);
        },
        Qt::QueuedConnection);
    QThreadPool::globalInstance()->start(checker, 0);
}

void NDIServiceHandler::handleCheckResult(bool online, int ndiIndex, const QString &ndiFullName)
{
    const QString who = QStringLiteral("NDIServiceHandler::handleCheckResult");
    if (isClosing)
        return;
    // The index dates from the start of the check. It is used only if the same name still stands
    // there; otherwise the name is looked up. If the source has moved from 3 to 1 meanwhile, the
    // result goes to 1 and not to the new number 3.
    int index = ndiIndex;
    if (index < 0 || index >= ndiDeviceList.size() || ndiDeviceList.at(index).ndiFullName != ndiFullName)
        index = indexByName(ndiFullName);
    if (index < 0) {
        Util::writeLog(7, QStringLiteral("%1 ; %2 is no longer among the sources, result dropped")
                              .arg(who, HeldFolder::printableName(ndiFullName)));
        return;
    }
    setOnlineStatus(index, online ? 1 : 0);
    // A source without a did changes only its entry in the list. The status signal is for sources
    // that a did is bound to, for example one bound while the check was running.
    const int did = getDidByNdiIndex(index);
    if (did < 0)
        return;
    emit emitDeviceStatusUpdate(did, getDeviceJson(index));
}

// Creates the receiver first, even without a source, so that the did exists for the other calls.
// If the source is not listed, initNDIObj has added its address to the finder's settings, the
// request is stored, and the search called last rebuilds the finder when that address was new.
void NDIServiceHandler::handleStartReceive(int did, const QString &ip, int bandwidth,
                                           const QString &ndiFullName)
{
    if (!isAcceptedIp(ip)) {
        Util::writeLog(2,
                       QStringLiteral("%1 ; did %2 ; IPAddress [%3] is not an IPv4 address, request refused")
                           .arg(QStringLiteral("NDIServiceHandler::handleStartReceive"))
                           .arg(did)
                           .arg(ip));
        return;
    }
    const int index = getNDIIndexForRequest(ip, ndiFullName);
    initNDIObj(index, ip, did, bandwidth);
    if (index < 0) {
        addWaitInitList(index, ip, did, bandwidth, ndiFullName);
        // A named request whose address is listed already waits a pass's
        // time for its name from now on.
        startWaitingRequests();
        // Not at the next search tick: the finder reports the source as soon
        // as the runtime sees it (a new address rebuilds it first).
        searchNDIDevice();
    }
}

// Creates the did's receiver and enters it in the maps. With a valid index it starts at once; with
// -1 or an index outside the lists it stays unstarted until startWaitingRequests finds its source.
// A did that already has a receiver keeps it, so stopReceive must come first to replace one.
void NDIServiceHandler::initNDIObj(int ndiIndex, const QString &ip, int did, int bandwidth)
{
    const QString who = QStringLiteral("NDIServiceHandler::initNDIObj");
    if (!isAcceptedIp(ip)) {
        Util::writeLog(2,
                       QStringLiteral("%1 ; did %2 ; IPAddress [%3] is not an IPv4 address, nothing created")
                           .arg(who)
                           .arg(did)
                           .arg(ip));
        return;
    }
    if (isClosing) {
        Util::writeLog(3, QStringLiteral("%1 ; closing, no receiver for did %2").arg(who).arg(did));
        return;
    }
    if (containsDid(did)) {
        Util::writeLog(2, QStringLiteral("%1 %2 %3")
                              .arg(who, QStringLiteral("NDI object already exist ; ndiIndex = "))
                              .arg(ndiIndex));
        return;
    }
    addExtraIp(ip);

    const bool known = ndiIndex >= 0 && ndiIndex < sources.size() && ndiIndex < ndiDeviceList.size();
    if (ndiIndex >= 0 && !known)
        Util::writeLog(2, QStringLiteral("%1 ; ndi index %2 not among the %3 sources ; did %4 waits")
                              .arg(who)
                              .arg(ndiIndex)
                              .arg(sources.size())
                              .arg(did));
    NDIObj *receiver = nullptr;
    {
        QWriteLocker locker(&lock);
        // Index, name and receiver are entered under one write lock, so a reader does not meet a
        // half-made binding. A waiting did gets -1 and no name, which is what makes rebindDids
        // pass over it.
        mapDid_NdiIdx[did] = known ? ndiIndex : -1;
        if (known)
            mapDid_NdiName[did] = ndiDeviceList.at(ndiIndex).ndiFullName;
        else
            mapDid_NdiName.remove(did);
        Util::writeLog(
            7, QStringLiteral("%1 mapDid_NdiIdx insert ; did %2 ndi %3").arg(who).arg(did).arg(ndiIndex));
        receiver = new NDIObj(sources, ndiIndex, ip, did, bandwidth, pNDIlib_v4);
        receiver->setTiming(timing.receiver);
        didDeviceMap[did] = receiver;
    }
    connect(receiver, &NDIObj::emitGetObjVideoInfo, this, &NDIServiceHandler::emitGetVideoInfo);
    connect(receiver, &NDIObj::getImageNotify, this, &NDIServiceHandler::emitGetVideoData);
    connect(receiver, &NDIObj::emitGetObjAudioInfo, this, &NDIServiceHandler::emitGetAudioInfo);
    connect(receiver, &NDIObj::audioDataOut, this, &NDIServiceHandler::emitGetAudioData);
    // A failure queued by a receiver that has been stopped since (or replaced
    // by a new one for the same did) is not the did's any more: passing it on
    // would stop the did's new receiver.
    const QPointer<NDIObj> guard(receiver);
    connect(receiver, &NDIObj::emitRunFailEvent, this, [this, guard](int deviceDid, int errorCode) {
        bool current = false;
        {
            QReadLocker locker(&lock);
            current = guard && !isClosing && didDeviceMap.value(deviceDid) == guard;
        }
        if (current)
            emit emitNDIRunFail(deviceDid, errorCode);
        else
            Util::writeLog(7, QStringLiteral("%1 ; did %2 ; code %3 of a stopped receiver dropped")
                                  .arg(QStringLiteral("NDIServiceHandler::emitNDIRunFail"))
                                  .arg(deviceDid)
                                  .arg(errorCode));
    });
    // Started after the connections are made, so that a signal emitted early in the start, a
    // failure above all, is not lost.
    if (known)
        receiver->initResource(sources, ndiIndex);
}

// Requests are appended and so are served in the order of their arrival. The receiver already
// exists when the wait begins; startWaitingRequests needs the did to find it and the name and
// address to choose its source.
void NDIServiceHandler::addWaitInitList(int ndiIndex, const QString &ip, int did, int bandwidth,
                                        const QString &ndiFullName)
{
    const QString who = QStringLiteral("NDIServiceHandler::addWaitInitList");
    if (!isAcceptedIp(ip)) {
        Util::writeLog(2, QStringLiteral("%1 ; did %2 ; IPAddress [%3] is not an IPv4 address, not kept")
                              .arg(who)
                              .arg(did)
                              .arg(ip));
        return;
    }
    Util::writeLog(7, QStringLiteral("%1 ; ip = %2 ; ndiIndex = %3 ; did = %4 ; name = %5")
                          .arg(who, ip)
                          .arg(ndiIndex)
                          .arg(did)
                          .arg(HeldFolder::printableName(ndiFullName)));
    NDISourceInfo request;
    request.ndiFullName = ndiFullName;
    request.ipAddress = ip;
    request.ndiIndex = ndiIndex;
    request.deviceDid = did;
    request.bandwidth = bandwidth;
    waitInitList.append(request);
}

// The caller holds the write lock. The receiver is asked to end but not deleted here;
// stoppedReceivers keeps a guarded pointer to it so that the close can wait for it and the
// destructor can tell whether the runtime is still in use.
void NDIServiceHandler::stopReceiverLocked(int did, NDIObj *receiver)
{
    if (receiver) {
        stoppedReceivers.append(receiver);
        receiver->readyToClose();
    }
    didDeviceMap.remove(did);
    mapDid_NdiIdx.remove(did);
    mapDid_NdiName.remove(did);
}

// Frees the did at once, without waiting for the old receiver to end. A new receiver for the same
// did can therefore exist beside the old one for a while, which is why initNDIObj filters late
// failure signals.
void NDIServiceHandler::stopReceive(int did)
{
    const QString who = QStringLiteral("NDIServiceHandler::stopReceive");
    Util::writeLog(7, QStringLiteral("%1 index %2").arg(who).arg(did));
    if (isClosing)
        return;
    QWriteLocker locker(&lock);
    if (!didDeviceMap.contains(did))
        return;
    stopReceiverLocked(did, getNDIObj(did));
    Util::writeLog(7, QStringLiteral("%1 ; didDeviceMap.remove = %2").arg(who).arg(did));
    // Receivers stopped earlier that have gone need no waiting for.
    stoppedReceivers.removeAll(QPointer<NDIObj>());
}

void NDIServiceHandler::stopReceive()
{
    const QString who = QStringLiteral("NDIServiceHandler::stopReceive");
    QWriteLocker locker(&lock);
    Util::writeLog(7, QStringLiteral("%1 all").arg(who));
    // The keys are copied first because stopReceiverLocked removes entries from the map during the
    // loop.
    const QList<int> dids = didDeviceMap.keys();
    // Read from the map and not through getNDIObj: readyToClose calls this after setting
    // isClosing, when getNDIObj gives null, and the receivers would then be dropped without being
    // told to end.
    for (int did : dids)
        stopReceiverLocked(did, didDeviceMap.value(did).data());
    Util::writeLog(7, QStringLiteral("%1 ; didDeviceMap.clear").arg(who));
    stoppedReceivers.removeAll(QPointer<NDIObj>());
}

void NDIServiceHandler::addExtraIp(const QString &ip)
{
    if (!isAcceptedIp(ip)) {
        Util::writeLog(2, QStringLiteral("%1 ; [%2] is not an IPv4 address, not added")
                              .arg(QStringLiteral("NDIServiceHandler::addExtraIp"), ip));
        return;
    }
    // A known address leaves the settings flag alone, so repeated requests for one camera do not
    // rebuild the finder. The address is not taken out again when its receiver stops.
    if (extraIpSet.contains(ip))
        return;
    extraIpSet.insert(ip);
    findSettingsChanged = true;
}

// Lets one did at most be heard: every receiver is silenced first, then the given one is set.
// Switching a did off therefore leaves all of them silent, and so does naming a did without a
// receiver.
void NDIServiceHandler::handleAudioPlayControl(int did, bool on)
{
    {
        QReadLocker locker(&lock);
        for (const QPointer<NDIObj> &receiver : qAsConst(didDeviceMap)) {
            if (receiver)
                receiver->setAudioPlay(false);
        }
    }
    NDIObj *receiver = getNDIObjLocked(did);
    if (receiver)
        receiver->setAudioPlay(on);
    else
        Util::writeLog(2, QStringLiteral("%1 ; getNDIObj %2 null!")
                              .arg(QStringLiteral("NDIServiceHandler::handleAudioPlayControl"))
                              .arg(did));
}

// Only stores the list and marks the settings as changed. The new groups reach the runtime when
// searchNDIDevice next builds a find instance, at the latest after a timer tick and the end of a
// busy pass.
void NDIServiceHandler::setNDIGroupInfoList(const QList<NDIGroupInfo> &groups)
{
    Util::writeLog(7, QStringLiteral("%1 ; %2 groups")
                          .arg(QStringLiteral("NDIServiceHandler::setNDIGroupInfoList"))
                          .arg(groups.size()));
    ndiGroupInfoList = groups;
    findSettingsChanged = true;
}

// Edits the stored list by type: 0 appends, 1 replaces and 2 removes the first group with the same
// uid. Other types, and a uid that is not found, change nothing.
void NDIServiceHandler::editNDIGroupInfo(int editType, const NDIGroupInfo &group)
{
    Util::writeLog(7, QStringLiteral("%1 ; editType %2 ; uid %3 ; name %4")
                          .arg(QStringLiteral("NDIServiceHandler::editNDIGroupInfo"))
                          .arg(editType)
                          .arg(group.uid)
                          .arg(HeldFolder::printableName(group.name)));
    if (editType == 0) {
        ndiGroupInfoList.append(group);
        return;
    }
    if (editType != 1 && editType != 2)
        return;
    for (int i = 0; i < ndiGroupInfoList.size(); ++i) {
        if (ndiGroupInfoList.at(i).uid != group.uid)
            continue;
        if (editType == 1)
            ndiGroupInfoList[i] = group;
        else
            ndiGroupInfoList.removeAt(i);
        return;
    }
}

QString NDIServiceHandler::getDeviceListJson() const
{
    QList<NdiDeviceRecord> records;
    for (const NDISourceInfo &entry : ndiDeviceList) {
        NdiDeviceRecord record = entry.toRecord();
        // The list describes sources regardless of who receives them, so no did is given;
        // getDeviceJson fills it in for a single source.
        record.deviceDid = -1;
        records << record;
    }
    return NdiMessageBody::encodeDeviceList(records);
}

// An index outside the list gives an empty text. The did in the record is the smallest one bound
// to the source, or -1 when there is none.
QString NDIServiceHandler::getDeviceJson(int ndiIndex) const
{
    if (ndiIndex < 0 || ndiIndex >= ndiDeviceList.size())
        return QString();
    NdiDeviceRecord record = ndiDeviceList.at(ndiIndex).toRecord();
    record.deviceDid = getDidByNdiIndex(ndiIndex);
    return NdiMessageBody::encodeDevice(record);
}

// Gives an empty text while closing, without a receiver, or when the receiver reports no audio
// format. The read lock is held to the end so that the did is not stopped while its format is
// read.
QString NDIServiceHandler::getAudioInfoJson(int did) const
{
    if (isClosing)
        return QString();
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    NdiMessageBody::AudioInfo info;
    if (!receiver ||
        !receiver->getAudioFormat(&info.audioNoSample, &info.audioNoChannel, &info.audioSampleRate))
        return QString();
    return NdiMessageBody::encodeAudioInfo(info);
}

// Here and in the other camera controls the read lock is held across the runtime call. stopReceive
// needs the write lock, so it cannot stop the receiver in the middle of the call.
void NDIServiceHandler::setPanTilt(int did, int pan, int tilt)
{
    const QString who = QStringLiteral("NDIServiceHandler::setPanTilt");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // The sign of pan and tilt gives the direction and the speed step the size. At step 10 a pan
    // of -1 is sent as -0.675 and a tilt of 0 as 0. A pan of 3 at step 1 would be 1.05 and is cut
    // to 1.0.
    const float factor = panTiltFactor(receiver->getSpeedStep());
    // Vantiro sends -1, 0 and 1; anything beyond stays within the runtime's range.
    const float panSpeed = qBound(-1.0f, float(pan) * factor, 1.0f);
    const float tiltSpeed = qBound(-1.0f, float(tilt) * factor, 1.0f);
    Util::writeLog(
        7, QStringLiteral("%1 ; did %2 ; pan %3 tilt %4").arg(who).arg(did).arg(panSpeed).arg(tiltSpeed));
    pNDIlib_v4->ptzPanTiltSpeed(receiver->getReceiverInstance(), panSpeed, tiltSpeed);
}

void NDIServiceHandler::setPTZSpeed(int did, int speed)
{
    const QString who = QStringLiteral("NDIServiceHandler::setPTZSpeed");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // Kept even before the receiver runs.
    receiver->setSpeedStep(speed);
}

void NDIServiceHandler::recallPreset(int did, int number)
{
    const QString who = QStringLiteral("NDIServiceHandler::recallPreset");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // Negative numbers are refused here and in storePreset; 0 is a valid preset, and no upper
    // limit is checked.
    if (number < 0) {
        Util::writeLog(7, QStringLiteral("%1 ; did %2 ; preset %3 ignored").arg(who).arg(did).arg(number));
        return;
    }
    pNDIlib_v4->ptzRecallPreset(receiver->getReceiverInstance(), number, RecallPresetSpeed);
}

void NDIServiceHandler::storePreset(int did, int number)
{
    const QString who = QStringLiteral("NDIServiceHandler::storePreset");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    if (number < 0) {
        Util::writeLog(7, QStringLiteral("%1 ; did %2 ; preset %3 ignored").arg(who).arg(did).arg(number));
        return;
    }
    pNDIlib_v4->ptzStorePreset(receiver->getReceiverInstance(), number);
}

void NDIServiceHandler::setZoom(int did, int direction)
{
    const QString who = QStringLiteral("NDIServiceHandler::setZoom");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // The receiver supplies the size of the speed and direction its sign; a direction of 0 sends
    // speed 0.
    const float speed = qBound(-1.0f, float(direction) * receiver->getZoomFactor(), 1.0f);
    pNDIlib_v4->ptzZoomSpeed(receiver->getReceiverInstance(), speed);
}

void NDIServiceHandler::setFocus(int did, int direction)
{
    const QString who = QStringLiteral("NDIServiceHandler::setFocus");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // The direction goes out unscaled, so -1 becomes -1.0; the speed step plays no part in
    // focusing.
    pNDIlib_v4->ptzFocus(receiver->getReceiverInstance(), float(direction));
}

void NDIServiceHandler::setAutoFocus(int did, bool on)
{
    const QString who = QStringLiteral("NDIServiceHandler::setAutoFocus");
    QReadLocker locker(&lock);
    NDIObj *receiver = getNDIObj(did);
    if (!receiver || !receiver->getReceiverInstance()) {
        Util::writeLog(7, ReceiverMissing.arg(who).arg(did));
        return;
    }
    // Switching it off has no runtime call.
    if (on)
        pNDIlib_v4->ptzAutoFocus(receiver->getReceiverInstance());
}

// Closes in two stages: first everything is told to stop, then each group is waited for, so the
// groups wind down side by side. It blocks the calling thread, with a time limit on each wait, and
// a second call returns at once. What outlasts its limit is left, and the destructor takes account
// of it.
void NDIServiceHandler::readyToClose()
{
    const QString who = QStringLiteral("NDIServiceHandler::readyToClose");
    if (isClosing)
        return;
    Util::writeLog(7, who);
    // Set before anything else, so that late reports, check results and timer ticks handled during
    // the close return without starting new work.
    isClosing = true;
    searchTimer.stop();
    fallbackTimer.stop();

    // Checkers: no result from now on; queued ones never start.
    checkerControl->stopAll();
    emit emitReadyToClose();
    const int cancelled = checkerControl->cancelQueued(QThreadPool::globalInstance());
    if (cancelled > 0)
        Util::writeLog(7, QStringLiteral("%1 ; %2 queued checkers cancelled").arg(who).arg(cancelled));

    stopReceive();

    // A pass ends at its next check, at most one find wait from now.
    if (ndiFinder)
        ndiFinder->stopRequested.store(true);
    workThread->quit();

    waitForFinder();
    if (!checkerControl->waitAllGone(timing.checkerStopWaitMs))
        Util::writeLog(2, QStringLiteral("%1 ; %2 checkers still run after %3 ms ; left to end by themselves")
                              .arg(who)
                              .arg(checkerControl->count())
                              .arg(timing.checkerStopWaitMs));
    waitForReceivers();
    Util::writeLog(7, QStringLiteral("%1 finish ; workThread isRunning = %2")
                          .arg(who)
                          .arg(workThread->isRunning() ? 1 : 0));
}

// Waits for the thread itself, since only its end shows that the find instance is no longer in
// use. After a timeout the thread goes on, and the destructor tries once more before it gives up
// freeing it.
void NDIServiceHandler::waitForFinder()
{
    const QString who = QStringLiteral("NDIServiceHandler::readyToClose");
    if (ndiFinder && !ndiFinder->isFindSrcFinish.load())
        Util::writeLog(3,
                       QStringLiteral("%1 fail to wait ndiFinder->isFindSrcFinish == true, wait").arg(who));
    if (!workThread->wait(QDeadlineTimer(qMax(0, timing.finderStopWaitMs)))) {
        // Not terminated: it is left and never destroyed while it runs.
        finderLeftRunning = true;
        Util::writeLog(2, QStringLiteral("%1 ; the finder's thread still runs after %2 ms ; left running")
                              .arg(who)
                              .arg(timing.finderStopWaitMs));
    }
}

// Waits until the stopped receivers have deleted themselves or the time is up. Their deletion is
// an event of this thread, which is blocked here and would not get to it by itself.
void NDIServiceHandler::waitForReceivers()
{
    const QString who = QStringLiteral("NDIServiceHandler::readyToClose");
    // A negative limit is raised to 0 because a QDeadlineTimer of -1 does not expire, and the
    // close could then hang on one receiver.
    const QDeadlineTimer deadline(qMax(0, timing.receiverStopWaitMs));
    for (;;) {
        // A stopped receiver deletes itself later on this thread; only its
        // own deletion is run here.
        for (const QPointer<NDIObj> &receiver : qAsConst(stoppedReceivers)) {
            // Deleting a receiver here sets its guarded pointer to null and leaves the list itself
            // unchanged, so the loop can go on; the null entries are taken out afterwards.
            if (receiver)
                QCoreApplication::sendPostedEvents(receiver.data(), QEvent::DeferredDelete);
        }
        stoppedReceivers.removeAll(QPointer<NDIObj>());
        if (stoppedReceivers.isEmpty())
            return;
        // Tested after the deletions, so even a limit of 0 gives the receivers one chance to go.
        if (deadline.hasExpired()) {
            Util::writeLog(2, QStringLiteral("%1 ; %2 receivers not ended after %3 ms ; left")
                                  .arg(who)
                                  .arg(stoppedReceivers.size())
                                  .arg(timing.receiverStopWaitMs));
            return;
        }
        // Sleeps in short steps so that an ended receiver is noticed soon: 500 ms left gives a
        // step of 20, 7 left gives 7, and 0 left gives 1.
        Util::waitMs(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
    }
}
