/*
 * Runs one VISCA simulator for a camera and turns its datagrams into log lines. start() checks the
 * "visca" settings, creates the simulator on the camera's address, sets its behaviour and then
 * opens it; a failure at any step leaves the module stopped. The pointer visca doubles as the
 * running state: endpoint() and stop() go by whether it is set.
 */
#include "ViscaCameraModule.h"

#include "SimCamera.h"
#include "ViscaCameraSim.h"

#include <QDateTime>
#include <QSet>

ViscaCameraModule::ViscaCameraModule() = default;

ViscaCameraModule::~ViscaCameraModule()
{
    stop();
}

bool ViscaCameraModule::start(SimCamera *camera, QString *error)
{
    // Ends an earlier run before the settings are read, so a start refused for a bad key also
    // leaves no old simulator behind.
    stop();
    const QJsonObject settings = camera->moduleSettings(name());
    static const QSet<QString> known = {QStringLiteral("port"), QStringLiteral("silent"),
                                        QStringLiteral("replyDelayMs"), QStringLiteral("powerErrorForm"),
                                        QStringLiteral("wrongSequence")};
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown visca key \"%1\"").arg(it.key());
            return false;
        }
    }
    // A missing or non-integer value gives the default port. Zero passes the range check, and
    // endpoint() takes the port from the simulator, not from this setting.
    const int port = settings.value(QStringLiteral("port")).toInt(ViscaCameraSim::DefaultPort);
    if (port < 0 || port > 65535) {
        *error = QStringLiteral("visca port must be 0..65535");
        return false;
    }
    // The behaviour is set before start(), so the first datagram already meets it.
    visca.reset(new ViscaCameraSim(camera->hostAddress(), quint16(port)));
    visca->setSilent(settings.value(QStringLiteral("silent")).toBool(false));
    visca->setReplyDelayMs(settings.value(QStringLiteral("replyDelayMs")).toInt(0));
    visca->setPowerErrorForm(settings.value(QStringLiteral("powerErrorForm")).toBool(false));
    visca->setWrongSequence(settings.value(QStringLiteral("wrongSequence")).toBool(false));
    if (!visca->start()) {
        *error = QStringLiteral("VISCA on %1:%2: %3")
                     .arg(camera->hostAddress().toString())
                     .arg(port)
                     .arg(visca->errorString());
        // Reset only after the message is built, since errorString() belongs to the simulator.
        visca.reset();
        return false;
    }
    // The connection ends when the simulator is destroyed, so stop() needs no disconnect, and the
    // handler can use visca without a test.
    connect(visca.get(), &ViscaCameraSim::datagramReceived, this, [this](const ViscaDatagramRecord &r) {
        if (!logSink)
            return;
        logSink(QStringLiteral("%1 %2:%3 <- %4:%5 VISCA %6")
                    .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")),
                         visca->address().toString())
                    .arg(visca->port())
                    .arg(r.source.toString())
                    .arg(r.sourcePort)
                    .arg(QString::fromLatin1(r.bytes.toHex(' '))));
    });
    return true;
}

// May be called repeatedly, or before any start; without a simulator it does nothing.
void ViscaCameraModule::stop()
{
    if (visca)
        visca->stop();
    visca.reset();
}

QString ViscaCameraModule::endpoint() const
{
    if (!visca)
        return QString();
    return QStringLiteral("visca://%1:%2").arg(visca->address().toString()).arg(visca->port());
}

void ViscaCameraModule::setLogSink(const std::function<void(const QString &)> &sink)
{
    logSink = sink;
}
