/*
 * Finds out whether avahi-daemon is there for an NDI runtime that depends on it. start first looks
 * for the avahi client library in the process, so the runtime has to be loaded before it is
 * called. It then sends one asynchronous question over the system bus, and report logs the outcome
 * and emits finished.
 */
#include "NdiDiscoveryCheck.h"

#include "NdiRuntime.h"
#include "Util.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <dlfcn.h>

namespace {
const QString Who = QStringLiteral("NdiDiscoveryCheck");
} // namespace

bool NdiDiscoveryCheck::runtimeUsesAvahi()
{
    // RTLD_NOLOAD: only a look whether it is there, nothing is loaded.
    void *handle = dlopen("libavahi-client.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    // A successful dlopen raises the library's reference count even with RTLD_NOLOAD; this gives
    // that count back.
    dlclose(handle);
    return true;
}

void NdiDiscoveryCheck::start(const NdiRuntime &runtime)
{
    if (!runtime.isLoaded() || !runtimeUsesAvahi()) {
        Util::writeLog(7, QStringLiteral("%1 ; the NDI runtime does not discover through avahi-daemon").arg(Who));
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Here finished is emitted before start returns, so receivers must be connected before the
        // call.
        report(false, QStringLiteral("no system bus: %1").arg(bus.lastError().message()));
        return;
    }
    const QDBusMessage question =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Avahi"), QStringLiteral("/"),
                                       QStringLiteral("org.freedesktop.Avahi.Server"),
                                       QStringLiteral("GetVersionString"));
    // No answer within AnswerTimeoutMs arrives as an error reply and so ends in report(false). As
    // a child of this object the watcher goes with it, and no late answer reaches a deleted check.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(question, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QString> reply = *call;
        // Deleted later, not at once, because the watcher is still emitting the signal that runs
        // this code.
        call->deleteLater();
        if (reply.isError())
            report(false, reply.error().message());
        else
            report(true, reply.value());
    });
}

void NdiDiscoveryCheck::report(bool answered, const QString &detail)
{
    if (answered)
        Util::writeLog(7, QStringLiteral("%1 ; avahi-daemon answers: %2").arg(Who, detail));
    else
        Util::writeLog(2, QStringLiteral("%1 ; no avahi-daemon answers on the system bus (%2) ; the NDI runtime "
                                         "finds only the addresses named to it, not the sources announced on the "
                                         "network")
                              .arg(Who, detail));
    emit finished(answered, detail);
}
