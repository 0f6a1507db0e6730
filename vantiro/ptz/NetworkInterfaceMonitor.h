#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

// The process-wide watcher of the local IPv4 addresses (other than 127.0.0.1):
// polls them and signals when the set changes, so the UDP services rebind.
class NetworkInterfaceMonitor : public QObject
{
    Q_OBJECT

public:
    static NetworkInterfaceMonitor *acquire();
    static void release();

    // Poll period for new monitors and the running one; 1000 ms unless a test
    // shortens it.
    static void setPollInterval(int ms);
    static int pollInterval();

    // False (and out emptied) when there is no address; else out is a copy.
    bool getAddresses(QList<QHostAddress> &out);

signals:
    void networkInterfaceHasChanged();

private slots:
    void networkInterfaceMonitorFunc();

private:
    NetworkInterfaceMonitor();
    ~NetworkInterfaceMonitor() override;

    static QList<QHostAddress> readFilteredAddresses();

    QList<QHostAddress> addressList;
    QTimer pollTimer;
};
