/*
 * Gives one simulated camera its LAN discovery by entering it in a responder that all modules of
 * the process share. start() checks the settings, builds the camera's record, takes a share in the
 * responder and enters the record under an id of its own; stop() undoes this in reverse. The
 * shared pointer and its user count are plain globals without a lock, so modules have to be
 * started and stopped on one thread.
 */
#include "DiscoveryCameraModule.h"

#include "DiscoveryResponder.h"
#include "SimCamera.h"

#include <QSet>
#include <QTime>

namespace {
// shared is set exactly while sharedUsers is above zero, outside the two functions below. Each
// successful acquire needs one release.
DiscoveryResponder *shared = nullptr;
int sharedUsers = 0;
// Only ever counts up, so two cameras both labelled "cam" still get different ids, such as "cam#1"
// and "cam#2".
int nextId = 1;

// Returns null with the error filled in when the port cannot be opened. The count is then
// unchanged, so the caller must not release.
DiscoveryResponder *acquireResponder(QString *error)
{
    if (!shared) {
        auto *responder = new DiscoveryResponder;
        if (!responder->start()) {
            *error = QStringLiteral("discovery on 0.0.0.0:%1: %2")
                         .arg(DiscoveryResponder::DefaultPort)
                         .arg(responder->errorString());
            delete responder;
            return nullptr;
        }
        shared = responder;
    }
    ++sharedUsers;
    return shared;
}

void releaseResponder()
{
    if (sharedUsers > 0 && --sharedUsers == 0) {
        delete shared;
        shared = nullptr;
    }
}
} // namespace

DiscoveryCameraModule::DiscoveryCameraModule() = default;

DiscoveryCameraModule::~DiscoveryCameraModule()
{
    stop();
}

DiscoveryResponder *DiscoveryCameraModule::sharedResponder()
{
    return shared;
}

bool DiscoveryCameraModule::start(SimCamera *camera, QString *error)
{
    // A restart first gives back the old share; otherwise the count would never return to zero.
    stop();
    const QJsonObject settings = camera->moduleSettings(name());
    static const QSet<QString> known = {QStringLiteral("mask"),   QStringLiteral("gateway"),
                                        QStringLiteral("name"),   QStringLiteral("broadcast"),
                                        QStringLiteral("silent"), QStringLiteral("size")};
    // A misspelled key is an error rather than a silently ignored setting. No share is held yet,
    // so these early returns have nothing to undo.
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown discovery key \"%1\"").arg(it.key());
            return false;
        }
    }
    const CameraConfig config = camera->config();
    DiscoveryCameraRecord record;
    record.address = camera->hostAddress().toString();
    record.mac = config.mac;
    record.model = config.model;
    record.firmware = config.firmware;
    record.name = settings.value(QStringLiteral("name")).toString(config.name);
    // The record's own initial mask is the default when the key is absent or not a string.
    record.mask = settings.value(QStringLiteral("mask")).toString(record.mask);
    record.gateway = settings.value(QStringLiteral("gateway")).toString();
    record.broadcast = settings.value(QStringLiteral("broadcast")).toBool(false);
    record.silent = settings.value(QStringLiteral("silent")).toBool(false);
    record.answerSize = settings.value(QStringLiteral("size")).toInt(DiscoveryCameraRecord::AnswerSize);
    if (record.answerSize < 0 || record.answerSize > 65000) {
        *error = QStringLiteral("discovery size must be 0..65000");
        return false;
    }
    responder = acquireResponder(error);
    if (!responder)
        return false;
    id = QStringLiteral("%1#%2").arg(config.name).arg(nextId++);
    if (!responder->addCamera(id, record, error)) {
        // Cleared before the release, which may delete the responder, so that a later stop() does
        // not touch it.
        responder = nullptr;
        releaseResponder();
        return false;
    }
    address = record.address;
    // The signal reports answers for every camera on the responder, hence the test of the id.
    // logSink is looked up at each answer, so a sink set after start() works too.
    connect(responder, &DiscoveryResponder::answered, this,
            [this](const QString &who, const QHostAddress &to, quint16 port, qint64 written) {
                if (who != id || !logSink)
                    return;
                logSink(QStringLiteral("%1 %2 -> %3:%4 discovery answer %5")
                            .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")), address,
                                 to.toString())
                            .arg(port)
                            .arg(written >= 0 ? QStringLiteral("%1 bytes").arg(written)
                                              : QStringLiteral("not sent")));
            });
    return true;
}

void DiscoveryCameraModule::stop()
{
    if (!responder)
        return;
    // The responder may live on for other cameras. Without the disconnect, a restarted module
    // would be connected twice and log each answer twice. The release comes last because it may
    // delete the object used here.
    disconnect(responder, nullptr, this, nullptr);
    responder->removeCamera(id);
    responder = nullptr;
    releaseResponder();
}

QString DiscoveryCameraModule::endpoint() const
{
    if (!responder)
        return QString();
    return QStringLiteral("discovery://%1:%2").arg(address).arg(responder->port());
}

void DiscoveryCameraModule::setLogSink(const std::function<void(const QString &)> &sink)
{
    logSink = sink;
}
