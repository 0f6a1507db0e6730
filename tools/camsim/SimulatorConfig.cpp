/*
 * Converts a simulator set-up from JSON and back. fromFile() reads the bytes and leaves the rest
 * to fromJson(), which fills a local result and copies it to the caller only when every check has
 * passed, so a failure leaves *out as it was. toJson() writes the same keys that fromJson() reads.
 * checkAddresses() is a separate step that parsing does not run. The error pointers are written
 * without a null test, so callers must pass a real string.
 */
#include "SimulatorConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Handles what both servers have in common. The caller passes address and port already holding
// their defaults, and a missing or wrongly typed value keeps them: "port": "80" is a string, so
// the port stays at its default. Keys are checked first, so a misspelt one is reported instead of
// quietly leaving a default in force.
bool readServerObject(const QJsonObject &o, const QSet<QString> &known, const QString &what, QString *address,
                      int *port, QString *error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key())) {
            *error = QStringLiteral("unknown %1 key \"%2\"").arg(what, it.key());
            return false;
        }
    }
    *address = o.value(QStringLiteral("address")).toString(*address);
    *port = o.value(QStringLiteral("port")).toInt(*port);
    if (*port < 0 || *port > 65535) {
        *error = QStringLiteral("%1 port must be 0..65535").arg(what);
        return false;
    }
    return true;
}

} // namespace

bool SimulatorConfig::fromJson(const QByteArray &json, const QStringList &moduleNames, int firstIndex,
                               SimulatorConfig *out, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not valid JSON at offset %1: %2")
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return false;
    }
    // A top-level array is valid JSON too, so it passes the parser and has to be caught here.
    if (!doc.isObject()) {
        *error = QStringLiteral("the configuration must be a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    static const QSet<QString> rootKeys = {QStringLiteral("cameras"), QStringLiteral("mailRelay"),
                                           QStringLiteral("fileServer")};
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!rootKeys.contains(it.key())) {
            *error = QStringLiteral("unknown key \"%1\" (cameras, mailRelay, fileServer)").arg(it.key());
            return false;
        }
    }
    SimulatorConfig c;
    const QJsonValue cameras = root.value(QStringLiteral("cameras"));
    // Without the key the value is undefined, which is accepted and gives no cameras. An explicit
    // null is neither undefined nor an array and is refused.
    if (!cameras.isUndefined() && !cameras.isArray()) {
        *error = QStringLiteral("\"cameras\" must be a list");
        return false;
    }
    // Runs on from firstIndex, while messages count from 1 within this JSON: with firstIndex 5 the
    // third camera gets index 7 and is reported as camera 3.
    int index = firstIndex;
    for (const QJsonValue &v : cameras.toArray()) {
        CameraConfig camera;
        QString why;
        // The type is tested first because toObject() would turn a number or string into an empty
        // object, hiding the real mistake.
        if (!v.isObject() || !CameraConfig::fromJson(v.toObject(), index, moduleNames, &camera, &why)) {
            *error = QStringLiteral("camera %1: %2")
                         .arg(index - firstIndex + 1)
                         .arg(v.isObject() ? why : "not an object");
            return false;
        }
        c.cameras.append(camera);
        ++index;
    }
    // The key's presence alone switches the relay on: "mailRelay": {} runs it with the default
    // address, port and mode.
    if (root.contains(QStringLiteral("mailRelay"))) {
        const QJsonObject o = root.value(QStringLiteral("mailRelay")).toObject();
        static const QSet<QString> known = {QStringLiteral("address"), QStringLiteral("port"),
                                            QStringLiteral("mode"), QStringLiteral("tlsCertificate"),
                                            QStringLiteral("tlsKey")};
        if (!readServerObject(o, known, QStringLiteral("mailRelay"), &c.mailRelayAddress, &c.mailRelayPort,
                              error))
            return false;
        c.mailRelay = true;
        c.mailRelayMode = o.value(QStringLiteral("mode")).toString(c.mailRelayMode);
        c.tlsCertificate = o.value(QStringLiteral("tlsCertificate")).toString();
        c.tlsKey = o.value(QStringLiteral("tlsKey")).toString();
        // These are the names MailRelayDouble::modeFromName() knows; a new mode has to be added in
        // both places.
        if (c.mailRelayMode != QLatin1String("ok") && c.mailRelayMode != QLatin1String("fail") &&
            c.mailRelayMode != QLatin1String("silent")) {
            *error = QStringLiteral("mailRelay mode must be ok, fail or silent");
            return false;
        }
        // The two differ only when exactly one is given; both or neither passes.
        if (c.tlsCertificate.isEmpty() != c.tlsKey.isEmpty()) {
            *error = QStringLiteral("mailRelay needs both tlsCertificate and tlsKey, or neither");
            return false;
        }
    }
    if (root.contains(QStringLiteral("fileServer"))) {
        const QJsonObject o = root.value(QStringLiteral("fileServer")).toObject();
        static const QSet<QString> known = {QStringLiteral("address"), QStringLiteral("port"),
                                            QStringLiteral("root")};
        if (!readServerObject(o, known, QStringLiteral("fileServer"), &c.fileServerAddress, &c.fileServerPort,
                              error))
            return false;
        // As with the relay, presence is enough; without "root" the path is an empty string.
        c.fileServer = true;
        c.fileServerRoot = o.value(QStringLiteral("root")).toString();
    }
    *out = c;
    // Clears what an earlier failed call may have left in the string.
    error->clear();
    return true;
}

bool SimulatorConfig::fromFile(const QString &path, const QStringList &moduleNames, int firstIndex,
                               SimulatorConfig *out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // fromJson() has already put its reason in *error; the path goes in front. Passing both to one
    // arg() call keeps a "%1" or "%2" inside the path from being taken for a placeholder.
    if (!fromJson(file.readAll(), moduleNames, firstIndex, out, error)) {
        *error = QStringLiteral("%1: %2").arg(path, *error);
        return false;
    }
    return true;
}

QJsonObject SimulatorConfig::toJson() const
{
    QJsonObject root;
    QJsonArray list;
    for (const CameraConfig &c : cameras)
        list.append(c.toJson());
    root.insert(QStringLiteral("cameras"), list);
    // Left out when off, since fromJson() would read even an empty object as on.
    if (mailRelay) {
        QJsonObject o{{QStringLiteral("address"), mailRelayAddress},
                      {QStringLiteral("port"), mailRelayPort},
                      {QStringLiteral("mode"), mailRelayMode}};
        // Testing one is enough for a parsed configuration, where both are set or neither is.
        if (!tlsCertificate.isEmpty()) {
            o.insert(QStringLiteral("tlsCertificate"), tlsCertificate);
            o.insert(QStringLiteral("tlsKey"), tlsKey);
        }
        root.insert(QStringLiteral("mailRelay"), o);
    }
    if (fileServer) {
        root.insert(QStringLiteral("fileServer"), QJsonObject{{QStringLiteral("address"), fileServerAddress},
                                                              {QStringLiteral("port"), fileServerPort},
                                                              {QStringLiteral("root"), fileServerRoot}});
    }
    return root;
}

bool SimulatorConfig::checkAddresses(QString *error) const
{
    QSet<QString> taken;
    for (const CameraConfig &c : cameras) {
        // Port 0 is not a fixed port, so any number of cameras may have it.
        if (c.port == 0)
            continue;
        const QString key = QStringLiteral("%1:%2").arg(c.address).arg(c.port);
        if (taken.contains(key)) {
            *error = QStringLiteral("two cameras on %1 (%2 is the second)").arg(key, c.name);
            return false;
        }
        taken.insert(key);
    }
    error->clear();
    return true;
}
