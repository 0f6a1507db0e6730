/*
 * Finds cameras by broadcasting a probe from each local address and collecting what comes back.
 * Each timeout of the single-shot send timer ages the found list, drops silent entries, sends the
 * probe and rearms the timer. Datagrams go from a socket's readyRead through readPending,
 * takeAnswers and handleAnswer into the list, and a changed list size is signalled once per pass.
 * An interface change replaces the per-address sockets but leaves the found list alone. Callers
 * pair acquire with release, since the last release deletes the shared object.
 */
#include "UtilitySearch.h"

#include "AppLog.h"
#include "DiscoveryDatagram.h"
#include "HeldFolder.h"
#include "NetworkInterfaceMonitor.h"

#include <QPointer>
#include <QUdpSocket>

#include <atomic>

namespace {
// Guards the instance pointer and the reference count.
QMutex searchSingletonMutex;
// Null while searchRefCount is 0: the first acquire creates the object and the release that brings
// the count back to 0 takes it away.
UtilitySearch *searchInstance = nullptr;
int searchRefCount = 0;
// Atomic because setSendInterval writes it before taking the singleton mutex.
std::atomic<int> searchSendIntervalMs{UtilitySearch::DefaultSendIntervalMs};

QString camText(const QString &what, const UtilitySearchCamInfo &info)
{
    // All six texts go into one arg call, so a "%1" inside a camera's name is printed as it is and
    // not taken for a placeholder.
    return QStringLiteral("utilitySearch %1 Cam,IP=[%2],mac=[%3],model=[%4],name=[%5],softVersion=[%6]")
        .arg(what, info.ipAdr, info.mac, info.model, info.name, info.softVersion);
}
} // namespace

UtilitySearch *UtilitySearch::acquire()
{
    // Held during construction too, so two first callers cannot create two objects. The mutex is
    // not recursive: the constructor must not call acquire, release or setSendInterval.
    QMutexLocker lock(&searchSingletonMutex);
    if (!searchInstance)
        searchInstance = new UtilitySearch();
    ++searchRefCount;
    appLog(4, QStringLiteral("acquireUtilitySearch,refCount=[%1]").arg(searchRefCount));
    return searchInstance;
}

void UtilitySearch::release()
{
    // The object is unhooked under the lock but deleted after it, so the destructor does not run
    // with the singleton mutex held.
    UtilitySearch *toDelete = nullptr;
    {
        QMutexLocker lock(&searchSingletonMutex);
        // A surplus release changes nothing; the count never drops below 0.
        if (searchRefCount <= 0)
            return;
        --searchRefCount;
        appLog(4, QStringLiteral("%2 release,refCount=[%1]")
                      .arg(searchRefCount)
                      .arg(QStringLiteral("UtilitySearch::release")));
        if (searchRefCount == 0) {
            toDelete = searchInstance;
            searchInstance = nullptr;
        }
    }
    delete toDelete;
}

void UtilitySearch::setSendInterval(int ms)
{
    if (ms <= 0)
        return;
    // Stored before the instance is looked up: an object being built at this moment either reads
    // the new value itself or is found below once the lock is free.
    searchSendIntervalMs = ms;
    QMutexLocker lock(&searchSingletonMutex);
    if (searchInstance) {
        // The timer belongs to the instance's thread.
        QMetaObject::invokeMethod(
            searchInstance, [inst = searchInstance, ms] { inst->sendTimer.setInterval(ms); },
            Qt::AutoConnection);
    }
}

UtilitySearch::UtilitySearch()
{
    probe = DiscoveryDatagram::probeText();
    interfaceMonitor = NetworkInterfaceMonitor::acquire();
    interfaceMonitor->getAddresses(localAddressList);
    for (const QHostAddress &address : qAsConst(localAddressList))
        socketList.append(bindSocket(address, true));
    // Without a local address there is no receiver yet; the first rebind that finds an address
    // makes it.
    if (!localAddressList.isEmpty())
        bindBroadcastReceiver();
    sendTimer.setInterval(searchSendIntervalMs);
    // The cycle rearms the timer itself at its end, so a slow cycle delays the next one and
    // timeouts do not pile up.
    sendTimer.setSingleShot(true);
    connect(&sendTimer, &QTimer::timeout, this, &UtilitySearch::utilitySearchBrcSendFuncWithTimer);
    // The first probe leaves one full interval from now; sendProbe is the way to ask sooner.
    sendTimer.start();
    connect(interfaceMonitor, &NetworkInterfaceMonitor::networkInterfaceHasChanged, this,
            &UtilitySearch::networkInterfaceChanged);
    // A new object is already searching, and startSearch relies on this flag to know that the
    // timer is connected.
    running = 1;
}

UtilitySearch::~UtilitySearch()
{
    // Cut before the monitor is handed back, so no interface change can start a rebind during
    // teardown.
    disconnect(interfaceMonitor, nullptr, this, nullptr);
    NetworkInterfaceMonitor::release();
    interfaceMonitor = nullptr;
    sendTimer.stop();
    // This only schedules the deletion of the sockets; as children of this object they are deleted
    // by the base destructor at the latest.
    closeSockets();
    if (broadcastReceiver) {
        broadcastReceiver->disconnect();
        broadcastReceiver->close();
        delete broadcastReceiver;
        broadcastReceiver = nullptr;
    }
    camInfoList.clear();
}

QUdpSocket *UtilitySearch::bindSocket(const QHostAddress &address, bool logResult)
{
    // The socket is returned even if binding fails, which keeps socketList in step with
    // localAddressList. The constructor asks for the result to be logged, the rebinds do not.
    auto *socket = new QUdpSocket(this);
    const bool bound = socket->bind(address, SearchPort, QAbstractSocket::ReuseAddressHint);
    if (bound)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    if (logResult) {
        if (bound)
            appLog(4, "bind udp success,port:%d", int(SearchPort));
        else
            appLog(4, "bind udp fail,port:%d", int(SearchPort));
    }
    connect(socket, &QUdpSocket::readyRead, this, &UtilitySearch::utilitySearchBrcRecvFunc);
    return socket;
}

void UtilitySearch::bindBroadcastReceiver()
{
    // Every rebind calls this, so an existing receiver is kept as it is.
    if (broadcastReceiver)
        return;
    broadcastReceiver = new QUdpSocket(this);
    // Shared with the per-address sockets of the same port.
    const bool bound =
        broadcastReceiver->bind(QHostAddress(QHostAddress::AnyIPv4), SearchPort,
                                QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    if (bound)
        broadcastReceiver->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                           ReceiveBufferBytes);
    appLog(4, QStringLiteral("UtilitySearch::bindBroadcastReceiver ; 0.0.0.0:%1 %2")
                  .arg(SearchPort)
                  .arg(bound ? QStringLiteral("bound")
                             : QStringLiteral("not bound: ") + broadcastReceiver->errorString()));
    connect(broadcastReceiver, &QUdpSocket::readyRead, this, &UtilitySearch::utilitySearchBrcRecvFunc);
}

void UtilitySearch::closeSockets()
{
    for (QUdpSocket *socket : qAsConst(socketList)) {
        // Disconnected first, so a socket awaiting deletion can no longer reach the receive slot.
        socket->disconnect();
        socket->close();
        // Later: a rebind may come from a handler of one of its own signals.
        socket->deleteLater();
    }
    socketList.clear();
}

void UtilitySearch::startSearch()
{
    {
        QMutexLocker lock(&searchMutex);
        if (running) {
            // Without this a second start would connect the timeout twice, and each timeout would
            // age the entries by two steps: a camera would go after two silent timeouts instead of
            // four.
            disconnect(&sendTimer, &QTimer::timeout, this, &UtilitySearch::utilitySearchBrcSendFuncWithTimer);
            sendTimer.stop();
        }
        connect(&sendTimer, &QTimer::timeout, this, &UtilitySearch::utilitySearchBrcSendFuncWithTimer);
        sendTimer.start();
        running = 1;
    }
    // What came while the search was stopped counts now.
    QList<QByteArray> held;
    // Taken out before they are handled, so each held answer counts once. This happens outside the
    // mutex because a handler of the list signal may call startSearch or stopSearch, which lock
    // it.
    held.swap(heldAnswers);
    takeAnswers(held);
}

void UtilitySearch::stopSearch()
{
    QMutexLocker lock(&searchMutex);
    // With no timeouts nothing ages, so the found list stays as it was until the next start. The
    // sockets remain open and their answers go to heldAnswers.
    disconnect(&sendTimer, &QTimer::timeout, this, &UtilitySearch::utilitySearchBrcSendFuncWithTimer);
    sendTimer.stop();
    running = 0;
}

void UtilitySearch::sendProbe()
{
    // Does nothing while the search is stopped. The single-shot timer is also inactive during a
    // timeout, so a list-signal handler calling this from within the ageing pass gets no extra
    // probe.
    if (!sendTimer.isActive())
        return;
    networkInterfaceChanged();
    writeProbe();
}

QTimer *UtilitySearch::getSendTimer()
{
    return &sendTimer;
}

QList<QHostAddress> UtilitySearch::socketAddresses() const
{
    return localAddressList;
}

bool UtilitySearch::isBroadcastReceiverBound() const
{
    // The pointer alone is not enough, as the receiver object exists also when its bind failed.
    return broadcastReceiver && broadcastReceiver->state() == QAbstractSocket::BoundState;
}

void UtilitySearch::writeProbe()
{
    for (QUdpSocket *socket : qAsConst(socketList))
        socket->writeDatagram(probe, QHostAddress(QHostAddress::Broadcast), SearchPort);
}

void UtilitySearch::networkInterfaceChanged()
{
    ++rebinds;
    interfaceMonitor->getAddresses(localAddressList);
    // The sockets are replaced even if the addresses are the same as before, so none is left over
    // from an interface that went away and came back.
    closeSockets();
    for (const QHostAddress &address : qAsConst(localAddressList))
        socketList.append(bindSocket(address, false));
    if (!localAddressList.isEmpty())
        bindBroadcastReceiver();
}

void UtilitySearch::utilitySearchBrcSendFuncWithTimer()
{
    // Ageing comes before the probe, so answers to this cycle's probe arrive after the count and
    // bear on the next one.
    const int before = camInfoList.size();
    for (int i = 0; i < camInfoList.size();) {
        UtilitySearchCamInfo &entry = camInfoList[i];
        ++entry.aliveCount;
        // An entry standing at 0 reads 1, 2 and 3 at the next three timeouts and is removed at the
        // fourth, when it reads 4.
        if (entry.aliveCount >= RemoveAliveCount) {
            // Logged before removal, because entry refers into the list. The index then stays put,
            // since the next entry has moved into this place.
            appLog(4, camText(QStringLiteral("removeAt"), entry));
            camInfoList.removeAt(i);
            changedFlag = 1;
        } else {
            ++i;
        }
    }
    // Only removals happen above, so comparing sizes is enough, and several removals give one
    // signal.
    if (camInfoList.size() != before)
        emit emitUtilitySearchCamListSizeChange();
    writeProbe();
    sendTimer.start();
}

void UtilitySearch::utilitySearchBrcRecvFunc()
{
    // Each socket is read in answer to its own readyRead, and only then: Qt
    // reports a socket again only after a read that follows its notice, so a
    // notice left unread (or a queue emptied from elsewhere, which leaves the
    // socket a notice for nothing) would make it deaf for good.
    QPointer<QUdpSocket> socket = qobject_cast<QUdpSocket *>(sender());
    // There is no sender when the slot is called directly, and a closed socket is no longer in the
    // bound state.
    if (!socket || socket->state() != QAbstractSocket::BoundState)
        return;
    // Kept across the rounds of the loop, so the extra read that readPending makes for an empty
    // notice happens at most once per notice.
    bool readAny = false;
    do {
        takeAnswers(readPending(socket, readAny));
        // A handler of the list's signal may have run an event loop of its
        // own, in which Qt does not repeat this socket's notice: read what
        // came meanwhile here.
    } while (socket && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams());
}

QList<QByteArray> UtilitySearch::readPending(QUdpSocket *socket, bool &readAny)
{
    QList<QByteArray> answers;
    while (socket->hasPendingDatagrams()) {
        const qint64 pending = socket->pendingDatagramSize();
        // One byte at least, so an empty datagram is taken off the queue too.
        QByteArray buffer(int(qBound<qint64>(1, pending, 65536)), Qt::Uninitialized);
        const qint64 length = socket->readDatagram(buffer.data(), buffer.size());
        // A failed read ends the loop, which could otherwise spin on the same pending datagram.
        if (length < 0)
            break;
        readAny = true;
        // Datagrams of another size are taken off the queue and dropped here; they do not count in
        // answerCount.
        if (length == DiscoveryDatagram::AnswerSize && pending == DiscoveryDatagram::AnswerSize) {
            ++answerCount;
            answers.append(buffer);
        }
    }
    if (!readAny) {
        // A notice with nothing to read (a datagram the kernel dropped after
        // announcing it): read all the same, or Qt stays silent.
        char byte = 0;
        socket->readDatagram(&byte, 1);
        readAny = true;
    }
    return answers;
}

void UtilitySearch::takeAnswers(const QList<QByteArray> &answers)
{
    if (answers.isEmpty())
        return;
    if (!running) {
        // Stopped: nothing changes the list; the answers count once started again.
        for (const QByteArray &answer : answers) {
            // When the store is full the newcomers are dropped and the earlier answers stay.
            if (heldAnswers.size() < MaxHeldAnswers)
                heldAnswers.append(answer);
        }
        return;
    }
    // Measured around the whole batch, so ten new cameras in one read give one signal. An entry
    // that only changed its contents gives none.
    const int before = camInfoList.size();
    for (const QByteArray &answer : answers)
        handleAnswer(answer.constData(), answer.size());
    if (camInfoList.size() != before)
        emit emitUtilitySearchCamListSizeChange();
}

void UtilitySearch::handleAnswer(const char *data, qint64 size)
{
    UtilitySearchCamInfo answer;
    if (!DiscoveryDatagram::parseAnswer(data, size, answer))
        return;
    int index = -1;
    // merge reports where the entry stands through index, which is used only for appended and
    // updated entries. The other two outcomes leave changedFlag alone.
    switch (DiscoveryDatagram::merge(camInfoList, answer, &index)) {
    case DiscoveryDatagram::Appended:
        appLog(4, camText(QStringLiteral("append"), camInfoList.at(index)));
        changedFlag = 1;
        break;
    case DiscoveryDatagram::Updated:
        appLog(4, camText(QStringLiteral("Update"), camInfoList.at(index)));
        changedFlag = 1;
        break;
    case DiscoveryDatagram::Refreshed:
    case DiscoveryDatagram::Dropped:
        break;
    }
}

void UtilitySearch::logList()
{
    // Changes are counted per query of the list, not per event: three cameras appended between two
    // queries raise changeCount by one.
    if (changedFlag) {
        changedFlag = 0;
        ++changeCount;
    }
    if (changeCount > ListLogEvery) {
        changeCount = 0;
        appLog(4, QStringLiteral("getUtilitySearchCamInfoList Size=[%1]").arg(camInfoList.size()));
        for (const UtilitySearchCamInfo &entry : qAsConst(camInfoList))
            appLog(4, camText(QStringLiteral("List"), entry));
    }
}

bool UtilitySearch::getUtilitySearchCamInfoList(QList<UtilitySearchCamInfo> &out)
{
    // A true result does not promise entries: if all found cameras fail isValidItem, out is set to
    // an empty list.
    if (camInfoList.isEmpty())
        return false;
    logList();
    QList<UtilitySearchCamInfo> valid;
    for (const UtilitySearchCamInfo &entry : qAsConst(camInfoList)) {
        if (isValidItem(entry)) {
            valid.append(entry);
        } else {
            // The entry is left out of the result only; it stays in camInfoList, so it is checked
            // and logged again at the next query until it changes or ages out.
            appLog(4, QStringLiteral("%5 remove false Item IP:[%1] MAC:[%2]MODEL:[%3] FWVer:[%4]")
                          .arg(entry.ipAdr, HeldFolder::printableName(entry.mac),
                               HeldFolder::printableName(entry.model),
                               HeldFolder::printableName(entry.softVersion),
                               QStringLiteral("UtilitySearch::getUtilitySearchCamInfoList")));
        }
    }
    out = valid;
    return true;
}

// Address, MAC, model and software version must be present. The name is not checked, so an unnamed
// camera is still listed.
bool UtilitySearch::isValidItem(const UtilitySearchCamInfo &item)
{
    const QString where = QStringLiteral("UtilitySearch::isValidItem");
    if (item.ipAdr.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; error, ipAdr.size = 0").arg(where));
        return false;
    }
    // The unspecified address as a whole (answers give dotted quads without
    // leading zeros): 10.0.0.0 or 100.0.0.0 are cameras.
    if (item.ipAdr == QLatin1String("0.0.0.0")) {
        appLog(4, QStringLiteral("%1 ; error, IP contains [%2]").arg(where, item.ipAdr));
        return false;
    }
    if (item.mac.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; error, mac.size = 0").arg(where));
        return false;
    }
    if (item.model.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; error, model.size = 0").arg(where));
        return false;
    }
    if (item.softVersion.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; error, softVersion.size = 0").arg(where));
        return false;
    }
    return true;
}
