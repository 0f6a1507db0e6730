#include "NetworkInterfaceMonitor.h"

#include <QMutex>
#include <QNetworkInterface>

#include <atomic>

namespace {
QMutex monitorMutex;
NetworkInterfaceMonitor *monitorInstance = nullptr;
int monitorRefCount = 0;
std::atomic<int> monitorPollMs{1000};

bool passesFilter(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol &&
           address != QHostAddress(QHostAddress::LocalHost);
}
} // namespace

NetworkInterfaceMonitor *NetworkInterfaceMonitor::acquire()
{
    QMutexLocker lock(&monitorMutex);
    if (!monitorInstance)
        monitorInstance = new NetworkInterfaceMonitor();
    ++monitorRefCount;
    return monitorInstance;
}

void NetworkInterfaceMonitor::release()
{
    NetworkInterfaceMonitor *toDelete = nullptr;
    {
        QMutexLocker lock(&monitorMutex);
        if (monitorRefCount <= 0)
            return;
        if (--monitorRefCount == 0) {
            toDelete = monitorInstance;
            monitorInstance = nullptr;
        }
    }
    // Deleted after the lock is released, so the destructor does not run under monitorMutex. The
    // pointer was cleared under it, so an acquire in the meantime builds a new instance.
    delete toDelete;
}

void NetworkInterfaceMonitor::setPollInterval(int ms)
{
    if (ms <= 0)
        return;
    // Stored even when no instance exists: the constructor reads it for the next one.
    monitorPollMs = ms;
    QMutexLocker lock(&monitorMutex);
    if (monitorInstance) {
        // The timer belongs to the monitor's thread.
        QMetaObject::invokeMethod(
            monitorInstance, [inst = monitorInstance, ms] { inst->pollTimer.setInterval(ms); },
            Qt::AutoConnection);
    }
}

int NetworkInterfaceMonitor::pollInterval()
{
    return monitorPollMs;
}

NetworkInterfaceMonitor::NetworkInterfaceMonitor()
{
    addressList = readFilteredAddresses();
    pollTimer.setInterval(monitorPollMs);
    pollTimer.setSingleShot(true);
    connect(&pollTimer, &QTimer::timeout, this, &NetworkInterfaceMonitor::networkInterfaceMonitorFunc);
    pollTimer.start();
}

NetworkInterfaceMonitor::~NetworkInterfaceMonitor()
{
    addressList.clear();
    disconnect(&pollTimer, &QTimer::timeout, this, &NetworkInterfaceMonitor::networkInterfaceMonitorFunc);
    pollTimer.stop();
}

bool NetworkInterfaceMonitor::getAddresses(QList<QHostAddress> &out)
{
    if (addressList.isEmpty()) {
        out.clear();
        return false;
    }
    out = addressList;
    return true;
}

QList<QHostAddress> NetworkInterfaceMonitor::readFilteredAddresses()
{
    QList<QHostAddress> result;
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        if (passesFilter(address))
            result.append(address);
    }
    return result;
}

void NetworkInterfaceMonitor::networkInterfaceMonitorFunc()
{
    int count = 0;
    int newCount = 0;
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : all) {
        if (!passesFilter(address))
            continue;
        ++count;
        if (!addressList.contains(address))
            ++newCount;
    }
    // Losing the last address is not reported: users keep their sockets until
    // an address is back, which is then a change.
    if (count == 0)
        addressList.clear();
    // A new address shows in newCount, a lost one only in the count: with two stored and one of
    // them left, newCount is 0 but 1 differs from 2.
    if (newCount > 0 || (count > 0 && count != addressList.size())) {
        addressList = readFilteredAddresses();
        emit networkInterfaceHasChanged();
    }
    // The timer is single shot and restarted last, so a slow check delays the next one instead of
    // piling up.
    pollTimer.start();
}
