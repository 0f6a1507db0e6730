#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Turns Unix signals (SIGTERM, SIGINT, ...) into a Qt signal on the thread that
// created the watcher, so a program can end in order when the system or a peer
// asks it to. One watcher at a time; its destructor restores the default actions.
class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(const QList<int> &signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

    bool isActive() const { return notifier != nullptr; }

signals:
    void signalReceived(int signalNumber);

private:
    void readSignals();

    QList<int> watched;
    int fds[2] = {-1, -1};
    QSocketNotifier *notifier = nullptr;
};
