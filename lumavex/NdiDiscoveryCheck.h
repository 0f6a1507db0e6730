#pragma once

#include <QObject>
#include <QString>

class NdiRuntime;

// Whether the NDI runtime Lumavex runs can find sources announced on the
// network. The maker's runtime for Linux discovers and announces through
// avahi-daemon on the system bus (it brings libavahi-client with it); with no
// daemon answering there it finds only the addresses named to it (the devices
// Vantiro asks for), and says nothing about it. This check asks the daemon
// once, without blocking the thread, and logs once at level 2 when none
// answers. Runtimes that do not use avahi (our stand-in) are not asked about.
class NdiDiscoveryCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int AnswerTimeoutMs = 5000;

    explicit NdiDiscoveryCheck(QObject *parent = nullptr) : QObject(parent) {}

    // Whether the process has the avahi client library loaded: the runtime
    // brought it in (Lumavex itself never links it).
    static bool runtimeUsesAvahi();

    // Asks avahi-daemon when the loaded runtime uses it; finished follows.
    // Nothing happens for any other runtime.
    void start(const NdiRuntime &runtime);

signals:
    // answered: avahi-daemon gave its version; false also when no bus answers.
    void finished(bool answered, const QString &detail);

private:
    void report(bool answered, const QString &detail);
};
