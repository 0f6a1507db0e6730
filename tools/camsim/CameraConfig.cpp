/*
 * Builds the settings of one simulated camera from JSON or from a key=value argument, and writes
 * them back as JSON. The argument parser produces a JSON object with typed values, which can then
 * go through the same validation as any other object. Reading starts from defaults derived from
 * the model and the camera's index, lays the given keys over them, and checks the merged result
 * before handing it out. A new setting therefore has to be added to a key set, to the reader and
 * to the writer.
 */
#include "CameraConfig.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QSet>

namespace {

// These key sets decide the expected JSON type. parseArgument uses the int and bool sets to
// convert text, fromJson uses all three to check types, so a key missing here is refused as
// unknown unless it is a module name.
const QSet<QString> &intKeys()
{
    static const QSet<QString> keys = {
        QStringLiteral("port"),      QStringLiteral("family"),       QStringLiteral("stream"),
        QStringLiteral("frameRate"), QStringLiteral("tracking"),     QStringLiteral("trackingMode"),
        QStringLiteral("autoZoom"),  QStringLiteral("updateDetect"), QStringLiteral("smartShot"),
        QStringLiteral("focusZone"),
    };
    return keys;
}

const QSet<QString> &boolKeys()
{
    static const QSet<QString> keys = {QStringLiteral("fallbackPort"), QStringLiteral("authenticateByText"),
                                       QStringLiteral("strictUpload")};
    return keys;
}

// Being a text is just the first check: dialect, webuiSnapshot, bareAuth and address have their
// values checked later in fromJson.
const QSet<QString> &stringKeys()
{
    static const QSet<QString> keys = {
        QStringLiteral("name"),          QStringLiteral("address"),  QStringLiteral("model"),
        QStringLiteral("dialect"),       QStringLiteral("mac"),      QStringLiteral("firmware"),
        QStringLiteral("serial"),        QStringLiteral("account"),  QStringLiteral("password"),
        QStringLiteral("ndiCameraId"),   QStringLiteral("ndiGroup"), QStringLiteral("snapshot"),
        QStringLiteral("webuiSnapshot"), QStringLiteral("bareAuth"), QStringLiteral("audioFile"),
    };
    return keys;
}

int defaultStreamValue(ModelFamilies::Dialect dialect)
{
    // The "stream only" value of each dialect (the two differ on 1 and 2).
    return dialect == ModelFamilies::DialectCgiBin ? 2 : 1;
}

// Two zones, as x, y, width, height, so focusZone may be 0 or 1 unless the zones are replaced.
QList<QRect> defaultZones()
{
    return {QRect(160, 240, 320, 480), QRect(1040, 200, 400, 560)};
}

} // namespace

// Each family's model list ends with a null pointer. Case is ignored and the first match wins; a
// model found in no list gives NoFamily, which is a valid result and not an error.
int CameraConfig::familyOfModel(const QString &model)
{
    for (const auto &family : ModelFamilies::families) {
        for (const char *const *m = family.models; *m; ++m) {
            if (model.compare(QLatin1String(*m), Qt::CaseInsensitive) == 0)
                return family.index;
        }
    }
    return ModelFamilies::NoFamily;
}

QString CameraConfig::dialectName(ModelFamilies::Dialect dialect)
{
    switch (dialect) {
    case ModelFamilies::DialectStorks:
        return QStringLiteral("storks");
    case ModelFamilies::DialectWebui:
        return QStringLiteral("webui");
    case ModelFamilies::DialectCgiBin:
        return QStringLiteral("cgi-bin");
    case ModelFamilies::DialectUnknown:
        break;
    }
    return QStringLiteral("unknown");
}

// Compares against dialectName, so the two directions cannot drift apart. "unknown" is not
// accepted as input, and on failure *dialect keeps its value.
bool CameraConfig::dialectFromName(const QString &name, ModelFamilies::Dialect *dialect)
{
    for (auto d : {ModelFamilies::DialectStorks, ModelFamilies::DialectWebui, ModelFamilies::DialectCgiBin}) {
        if (name.compare(dialectName(d), Qt::CaseInsensitive) == 0) {
            *dialect = d;
            return true;
        }
    }
    return false;
}

// An explicit "required" or "ifPresent" wins over the dialect. With "auto" the dialect decides,
// and storks is the one that needs authentication.
bool CameraConfig::bareAddressNeedsAuth() const
{
    if (bareAuth == QLatin1String("required"))
        return true;
    if (bareAuth == QLatin1String("ifPresent"))
        return false;
    return dialect == ModelFamilies::DialectStorks;
}

CameraConfig CameraConfig::forModel(const QString &model, int index)
{
    CameraConfig c;
    c.name = QStringLiteral("cam%1").arg(index);
    c.address = QStringLiteral("127.0.0.%1").arg(qBound(2, index + 1, 254));
    c.model = model;
    c.family = familyOfModel(model);
    // A model of no family speaks cgi-bin, as the program's session assumes.
    c.dialect = c.family == ModelFamilies::NoFamily ? ModelFamilies::DialectCgiBin
                                                    : ModelFamilies::dialectOfFamily(c.family);
    // The low 16 bits of the index fill the last two bytes: index 300 is 0x012C and gives
    // 02:00:00:00:01:2C. The leading 02 marks a locally administered address.
    c.mac = QStringLiteral("02:00:00:00:%1:%2")
                .arg((index >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                .arg(index & 0xFF, 2, 16, QLatin1Char('0'))
                .toUpper();
    c.serial = QStringLiteral("SIM%1").arg(index, 5, 10, QLatin1Char('0'));
    c.ndiCameraId = QStringLiteral("CAMSIM-%1").arg(index);
    // Depends on the dialect, so it has to follow the choice above.
    c.streamValue = defaultStreamValue(c.dialect);
    c.zones = defaultZones();
    return c;
}

// Turns "port=8080,modules=a+b" into {"port": 8080, "modules": ["a", "b"]}. Empty parts between
// commas are skipped, and a repeated key keeps its last value. An empty object is returned both
// for an empty argument and on failure, so the caller has to look at error, which is empty on
// success.
QJsonObject CameraConfig::parseArgument(const QString &argument, QString *error)
{
    QJsonObject o;
    const QStringList pairs = argument.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // Refuses a missing "=" as well as one at the very start, which would leave no key.
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is not key=value").arg(pair);
            return QJsonObject();
        }
        const QString key = pair.left(eq).trimmed();
        // Split at the first "=", so a value may contain more of them. It is not trimmed, unlike
        // the key, and it cannot contain a comma.
        const QString value = pair.mid(eq + 1);
        if (intKeys().contains(key)) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("%1 needs a whole number, not \"%2\"").arg(key, value);
                return QJsonObject();
            }
            o.insert(key, n);
        } else if (boolKeys().contains(key)) {
            if (value != QLatin1String("true") && value != QLatin1String("false")) {
                *error = QStringLiteral("%1 needs true or false, not \"%2\"").arg(key, value);
                return QJsonObject();
            }
            o.insert(key, value == QLatin1String("true"));
        } else if (key == QLatin1String("modules")) {
            // The comma already separates pairs, so module names are joined with "+".
            o.insert(key, QJsonArray::fromStringList(value.split(QLatin1Char('+'), Qt::SkipEmptyParts)));
        } else {
            // Unknown keys pass through as text; fromJson, which knows the module names, is the
            // one that refuses them. Keys that need a list or an object, such as zones or module
            // settings, end up as text here and are refused there too.
            o.insert(key, value);
        }
    }
    error->clear();
    return o;
}

// Fills *out only after every check has passed, so on failure the caller's config is unchanged and
// *error says why. The types of all keys are checked first, because the conversions further down
// would silently turn a wrong type into 0, false or an empty text.
bool CameraConfig::fromJson(const QJsonObject &o, int index, const QStringList &moduleNames,
                            CameraConfig *out, QString *error)
{
    auto fail = [error](const QString &text) {
        *error = text;
        return false;
    };
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString &key = it.key();
        if (intKeys().contains(key)) {
            // toInt() gives 0 for a fraction or a number outside the int range, so 2.5 is compared
            // with 0 and refused, while 3.0 passes.
            if (!it.value().isDouble() || it.value().toDouble() != double(it.value().toInt()))
                return fail(QStringLiteral("\"%1\" must be a whole number").arg(key));
        } else if (boolKeys().contains(key)) {
            if (!it.value().isBool())
                return fail(QStringLiteral("\"%1\" must be true or false").arg(key));
        } else if (stringKeys().contains(key)) {
            if (!it.value().isString())
                return fail(QStringLiteral("\"%1\" must be a text").arg(key));
        } else if (key == QLatin1String("zones") || key == QLatin1String("faults") ||
                   key == QLatin1String("modules")) {
            if (!it.value().isArray())
                return fail(QStringLiteral("\"%1\" must be a list").arg(key));
        } else if (!moduleNames.contains(key)) {
            return fail(QStringLiteral("unknown camera key \"%1\"").arg(key));
        }
    }

    // The model decides the defaults, so it is settled first: the given model, else the first
    // model of the given family, else the first model of family 0. A model from no list is
    // accepted too.
    QString model;
    if (o.contains(QStringLiteral("model"))) {
        model = o.value(QStringLiteral("model")).toString().trimmed();
        if (model.isEmpty())
            return fail(QStringLiteral("\"model\" must not be empty"));
    } else if (o.contains(QStringLiteral("family"))) {
        const int family = o.value(QStringLiteral("family")).toInt();
        if (family < 0 || family >= ModelFamilies::FamilyCount)
            return fail(QStringLiteral("\"family\" must be 0..%1").arg(ModelFamilies::FamilyCount - 1));
        model = QString::fromLatin1(ModelFamilies::families[family].models[0]);
    } else {
        model = QString::fromLatin1(ModelFamilies::families[0].models[0]);
    }
    CameraConfig c = forModel(model, index);
    // With both keys given, the family has to match the one looked up from the model; it cannot
    // override it.
    if (o.contains(QStringLiteral("family")) && o.contains(QStringLiteral("model")) &&
        o.value(QStringLiteral("family")).toInt() != c.family)
        return fail(QStringLiteral("model %1 is not of family %2").arg(model).arg(o.value("family").toInt()));
    if (o.contains(QStringLiteral("dialect"))) {
        if (!dialectFromName(o.value(QStringLiteral("dialect")).toString(), &c.dialect))
            return fail(QStringLiteral("\"dialect\" must be storks, webui or cgi-bin"));
        // forModel chose the stream value for the model's own dialect, so it is chosen again here.
        // This has to come before "stream" is read below, so that an explicit stream value still
        // wins.
        c.streamValue = defaultStreamValue(c.dialect);
    }

    // These helpers leave a field alone when its key is absent, which keeps the default from
    // forModel.
    auto str = [&](const char *key, QString *field) {
        if (o.contains(QLatin1String(key)))
            *field = o.value(QLatin1String(key)).toString();
    };
    auto num = [&](const char *key, int *field) {
        if (o.contains(QLatin1String(key)))
            *field = o.value(QLatin1String(key)).toInt();
    };
    auto flag = [&](const char *key, bool *field) {
        if (o.contains(QLatin1String(key)))
            *field = o.value(QLatin1String(key)).toBool();
    };
    str("name", &c.name);
    str("address", &c.address);
    num("port", &c.port);
    flag("fallbackPort", &c.fallbackPort);
    str("mac", &c.mac);
    str("firmware", &c.firmware);
    str("serial", &c.serial);
    str("account", &c.account);
    str("password", &c.password);
    num("stream", &c.streamValue);
    str("ndiCameraId", &c.ndiCameraId);
    str("ndiGroup", &c.ndiGroup);
    num("frameRate", &c.frameRate);
    num("tracking", &c.tracking);
    num("trackingMode", &c.trackingMode);
    num("autoZoom", &c.autoZoom);
    num("updateDetect", &c.updateDetect);
    num("smartShot", &c.smartShot);
    num("focusZone", &c.focusZone);
    str("snapshot", &c.snapshotFile);
    str("webuiSnapshot", &c.webuiSnapshot);
    flag("authenticateByText", &c.authenticateByText);
    str("bareAuth", &c.bareAuth);
    flag("strictUpload", &c.strictUpload);
    str("audioFile", &c.audioFile);

    // The text is parsed as a literal address without a name lookup, so host names are refused
    // along with IPv6. This and the checks below look at the merged config, not just at the keys
    // that were given.
    if (QHostAddress(c.address).protocol() != QAbstractSocket::IPv4Protocol)
        return fail(QStringLiteral("\"address\" %1 is not an IPv4 address").arg(c.address));
    if (c.port < 0 || c.port > 65535)
        return fail(QStringLiteral("\"port\" must be 0..65535"));
    if (c.webuiSnapshot != QLatin1String("v1") && c.webuiSnapshot != QLatin1String("v2"))
        return fail(QStringLiteral("\"webuiSnapshot\" must be v1 or v2"));
    if (c.bareAuth != QLatin1String("auto") && c.bareAuth != QLatin1String("required") &&
        c.bareAuth != QLatin1String("ifPresent"))
        return fail(QStringLiteral("\"bareAuth\" must be auto, required or ifPresent"));
    if (c.trackingMode < 1 || c.trackingMode > 3)
        return fail(QStringLiteral("\"trackingMode\" must be 1..3"));
    // Basic authentication sends account and password joined by a colon and splits them at the
    // first one, so "a:b" as account would be read as account "a". The password may contain
    // colons.
    if (c.account.contains(QLatin1Char(':')))
        return fail(QStringLiteral("\"account\" must not contain ':' (Basic authentication)"));

    if (o.contains(QStringLiteral("zones"))) {
        // Given zones replace the default pair instead of adding to it, and an empty list leaves
        // the camera without zones. An entry that is not a list counts as size 0 and is refused.
        c.zones.clear();
        for (const QJsonValue &z : o.value(QStringLiteral("zones")).toArray()) {
            const QJsonArray a = z.toArray();
            if (a.size() != 4)
                return fail(QStringLiteral("each zone must be [x, y, width, height]"));
            c.zones.append(QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
        }
    }
    // Checked after the zones are final, since the list may have just changed: with three zones
    // 0..2 is accepted. Without zones there is nothing to index and any value from 0 up passes.
    if (c.focusZone < 0 || (c.focusZone >= c.zones.size() && !c.zones.isEmpty()))
        return fail(QStringLiteral("\"focusZone\" must index one of the zones"));
    if (o.contains(QStringLiteral("faults"))) {
        for (const QJsonValue &f : o.value(QStringLiteral("faults")).toArray()) {
            if (!f.isObject())
                return fail(QStringLiteral("each fault must be an object"));
            QString why;
            const HttpFault fault = HttpFault::fromJson(f.toObject(), &why);
            // The fault parser reports failure through the text, not through its return value.
            if (!why.isEmpty())
                return fail(why);
            c.faults.append(fault);
        }
    }
    if (o.contains(QStringLiteral("modules"))) {
        c.modules.clear();
        for (const QJsonValue &m : o.value(QStringLiteral("modules")).toArray()) {
            if (!moduleNames.contains(m.toString()))
                return fail(QStringLiteral("unknown module \"%1\" (known: %2)")
                                .arg(m.toString(), moduleNames.join(QStringLiteral(", "))));
            c.modules.append(m.toString());
        }
    }
    // Settings are taken for every known module, whether or not it is named in "modules".
    for (const QString &module : moduleNames) {
        if (o.contains(module)) {
            if (!o.value(module).isObject())
                return fail(QStringLiteral("\"%1\" settings must be an object").arg(module));
            c.moduleSettings.insert(module, o.value(module));
        }
    }
    *out = c;
    error->clear();
    return true;
}

// Uses the key names fromJson reads, which differ from some fields: "stream" for streamValue,
// "snapshot" for snapshotFile. The order of the inserts has no effect, as QJsonObject sorts its
// keys.
QJsonObject CameraConfig::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("address"), address);
    o.insert(QStringLiteral("port"), port);
    o.insert(QStringLiteral("fallbackPort"), fallbackPort);
    // The family is not written, because fromJson finds it again from the model.
    o.insert(QStringLiteral("model"), model);
    o.insert(QStringLiteral("dialect"), dialectName(dialect));
    o.insert(QStringLiteral("mac"), mac);
    o.insert(QStringLiteral("firmware"), firmware);
    o.insert(QStringLiteral("serial"), serial);
    o.insert(QStringLiteral("account"), account);
    o.insert(QStringLiteral("password"), password);
    // Written next to the dialect, since reading a dialect back resets the stream value unless
    // "stream" is present too.
    o.insert(QStringLiteral("stream"), streamValue);
    o.insert(QStringLiteral("ndiCameraId"), ndiCameraId);
    o.insert(QStringLiteral("ndiGroup"), ndiGroup);
    o.insert(QStringLiteral("frameRate"), frameRate);
    o.insert(QStringLiteral("tracking"), tracking);
    o.insert(QStringLiteral("trackingMode"), trackingMode);
    o.insert(QStringLiteral("autoZoom"), autoZoom);
    o.insert(QStringLiteral("updateDetect"), updateDetect);
    o.insert(QStringLiteral("smartShot"), smartShot);
    QJsonArray zoneArray;
    for (const QRect &z : zones)
        zoneArray.append(QJsonArray{z.x(), z.y(), z.width(), z.height()});
    o.insert(QStringLiteral("zones"), zoneArray);
    o.insert(QStringLiteral("focusZone"), focusZone);
    // An empty file name means none is set, so the key is left out; the same goes for audioFile
    // and an empty module list.
    if (!snapshotFile.isEmpty())
        o.insert(QStringLiteral("snapshot"), snapshotFile);
    o.insert(QStringLiteral("webuiSnapshot"), webuiSnapshot);
    o.insert(QStringLiteral("authenticateByText"), authenticateByText);
    o.insert(QStringLiteral("bareAuth"), bareAuth);
    o.insert(QStringLiteral("strictUpload"), strictUpload);
    if (!audioFile.isEmpty())
        o.insert(QStringLiteral("audioFile"), audioFile);
    QJsonArray faultArray;
    for (const HttpFault &f : faults)
        faultArray.append(f.toJson());
    o.insert(QStringLiteral("faults"), faultArray);
    if (!modules.isEmpty())
        o.insert(QStringLiteral("modules"), QJsonArray::fromStringList(modules));
    // Module settings go to the top level under the module's name, where fromJson looks for them.
    for (auto it = moduleSettings.begin(); it != moduleSettings.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
