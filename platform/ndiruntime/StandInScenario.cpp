/*
 * Turns a JSON file named by an environment variable into a scenario with its list of sources, and
 * looks sources up by name or address. fromEnvironment calls fromFile, which calls fromJson, which
 * hands each element of "sources" to parseSource. Parsing is strict and all or nothing: an unknown
 * key in the root or in a source, or a value that fails a check, puts a message in the error
 * string and yields a default scenario. On success the error string is left untouched, so callers
 * pass in an empty one and test it afterwards.
 */
#include "StandInScenario.h"

#include "ndiruntime.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace {
const char ScenarioVariable[] = "BRAXEL_NDI_SCENARIO";

// The keys fromJson accepts at the root. A new global setting must be added here as well as read
// there, or each scenario that uses it is refused.
const QSet<QString> &globalKeys()
{
    static const QSet<QString> keys{QStringLiteral("version"), QStringLiteral("loadFails"),
                                    QStringLiteral("initializeResult"), QStringLiteral("recvCreateFails"),
                                    QStringLiteral("sources")};
    return keys;
}

// The keys parseSource accepts in a source, with the same rule: a field that is read but not
// listed here makes its source fail as unknown. Keys inside a frame event are not checked against
// any list.
const QSet<QString> &sourceKeys()
{
    static const QSet<QString> keys{QStringLiteral("name"),
                                    QStringLiteral("url"),
                                    QStringLiteral("groups"),
                                    QStringLiteral("extraIpOnly"),
                                    QStringLiteral("appearMs"),
                                    QStringLiteral("vanishMs"),
                                    QStringLiteral("width"),
                                    QStringLiteral("height"),
                                    QStringLiteral("fpsN"),
                                    QStringLiteral("fpsD"),
                                    QStringLiteral("fourcc"),
                                    QStringLiteral("strideExtra"),
                                    QStringLiteral("sizeChangeAfterFrames"),
                                    QStringLiteral("newWidth"),
                                    QStringLiteral("newHeight"),
                                    QStringLiteral("sizeChangeOnce"),
                                    QStringLiteral("stallAfterMs"),
                                    QStringLiteral("errorAfterMs"),
                                    QStringLiteral("badFrameAfterFrames"),
                                    QStringLiteral("queueMs"),
                                    QStringLiteral("frameEvents"),
                                    QStringLiteral("rate"),
                                    QStringLiteral("channels"),
                                    QStringLiteral("samples"),
                                    QStringLiteral("channelPadding"),
                                    QStringLiteral("connectDelayMs"),
                                    QStringLiteral("firstFrameAfterMs"),
                                    QStringLiteral("neverConnects"),
                                    QStringLiteral("recvCreateFails"),
                                    QStringLiteral("ptz"),
                                    QStringLiteral("ptzKnownAfterMs"),
                                    QStringLiteral("leaveStallMs"),
                                    QStringLiteral("dropAfterMs"),
                                    QStringLiteral("dropConnections"),
                                    QStringLiteral("dropEachAfterMs")};
    return keys;
}

// A whole number of the object, or fallback when absent; a value of another
// kind is an error.
bool readInt(const QJsonObject &object, const char *key, int64_t *out, QString *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent key is a success that leaves *out alone, so the default already in the field
    // stands.
    if (value.isUndefined())
        return true;
    const double number = value.toDouble(qQNaN());
    // The round trip through int64_t rejects fractions: 2.5 becomes 2, which differs from 2.5,
    // while 30.0 passes. The bound of 2147483647 either way is what lets the int overload narrow
    // the result without loss. A value that is not a number stops at isDouble, before the NaN
    // could reach the cast.
    if (!value.isDouble() || number != double(int64_t(number)) || qAbs(number) > 2147483647.0) {
        *error = QStringLiteral("\"%1\" is not a whole number").arg(QLatin1String(key));
        return false;
    }
    *out = int64_t(number);
    return true;
}

bool readInt(const QJsonObject &object, const char *key, int *out, QString *error)
{
    // Starts from the present value, so that an absent key writes the same default back.
    int64_t value = *out;
    if (!readInt(object, key, &value, error))
        return false;
    *out = int(value);
    return true;
}

bool readBool(const QJsonObject &object, const char *key, bool *out, QString *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isBool()) {
        *error = QStringLiteral("\"%1\" is not true or false").arg(QLatin1String(key));
        return false;
    }
    *out = value.toBool();
    return true;
}

// Fills source field by field and stops at the first problem, so after false it may be half
// filled; fromJson then drops it with the whole scenario.
bool parseSource(const QJsonObject &object, StandInSource *source, QString *error)
{
    // Checked before anything is read, so a misspelt key is reported instead of silently leaving a
    // default in force.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!sourceKeys().contains(it.key())) {
            *error = QStringLiteral("unknown source key \"%1\"").arg(it.key());
            return false;
        }
    }
    // A value that is not a string reads as empty here, which makes "name" fail the next check but
    // leaves "url" merely empty.
    source->name = object.value(QStringLiteral("name")).toString().toUtf8();
    source->url = object.value(QStringLiteral("url")).toString().toUtf8();
    if (source->name.isEmpty()) {
        *error = QStringLiteral("a source without \"name\"");
        return false;
    }
    // Groups are stored trimmed and in lower case, so " Studio" becomes "studio"; whoever compares
    // against them needs the same form. Entries that end up empty are removed below.
    for (const QJsonValue &group : object.value(QStringLiteral("groups")).toArray())
        source->groups << group.toString().trimmed().toLower();
    source->groups.removeAll(QString());

    // Records that the key is present, which the value alone cannot tell: a source that asks for
    // BGRX and one that gets it by default hold the same fourcc.
    source->fourccGiven = object.contains(QStringLiteral("fourcc"));
    const QString fourcc = object.value(QStringLiteral("fourcc")).toString(QStringLiteral("BGRX"));
    // With each character at most 0x7E, toLatin1 gives exactly four bytes, which the indexing
    // below relies on.
    if (fourcc.size() != 4 ||
        std::any_of(fourcc.cbegin(), fourcc.cend(), [](QChar c) { return c.unicode() > 0x7E; })) {
        *error = QStringLiteral("\"fourcc\" must be four ASCII characters");
        return false;
    }
    const QByteArray four = fourcc.toLatin1();
    source->fourcc = NDIlib_FourCC_video_type_e(NDIRT_FOURCC(four[0], four[1], four[2], four[3]));

    // The chain stops at the first failing read, so error names that key and no later read
    // overwrites it.
    bool ok = readBool(object, "extraIpOnly", &source->extraIpOnly, error) &&
              readInt(object, "appearMs", &source->appearMs, error) &&
              readInt(object, "vanishMs", &source->vanishMs, error) &&
              readInt(object, "width", &source->width, error) &&
              readInt(object, "height", &source->height, error) &&
              readInt(object, "fpsN", &source->fpsN, error) &&
              readInt(object, "fpsD", &source->fpsD, error) &&
              readInt(object, "strideExtra", &source->strideExtra, error) &&
              readInt(object, "sizeChangeAfterFrames", &source->sizeChangeAfterFrames, error) &&
              readInt(object, "newWidth", &source->newWidth, error) &&
              readInt(object, "newHeight", &source->newHeight, error) &&
              readBool(object, "sizeChangeOnce", &source->sizeChangeOnce, error) &&
              readInt(object, "stallAfterMs", &source->stallAfterMs, error) &&
              readInt(object, "errorAfterMs", &source->errorAfterMs, error) &&
              readInt(object, "badFrameAfterFrames", &source->badFrameAfterFrames, error) &&
              readInt(object, "queueMs", &source->queueMs, error) &&
              readInt(object, "rate", &source->rate, error) &&
              readInt(object, "channels", &source->channels, error) &&
              readInt(object, "samples", &source->samples, error) &&
              readInt(object, "channelPadding", &source->channelPadding, error) &&
              readInt(object, "connectDelayMs", &source->connectDelayMs, error) &&
              readInt(object, "firstFrameAfterMs", &source->firstFrameAfterMs, error) &&
              readBool(object, "neverConnects", &source->neverConnects, error) &&
              readBool(object, "recvCreateFails", &source->recvCreateFails, error) &&
              readBool(object, "ptz", &source->ptz, error) &&
              readInt(object, "ptzKnownAfterMs", &source->ptzKnownAfterMs, error) &&
              readInt(object, "leaveStallMs", &source->leaveStallMs, error) &&
              readInt(object, "dropAfterMs", &source->dropAfterMs, error) &&
              readInt(object, "dropConnections", &source->dropConnections, error);
    if (!ok)
        return false;
    // A negative count asks for no size change and skips this check; 0 already counts as a change
    // and needs both new dimensions.
    if (source->sizeChangeAfterFrames >= 0 && (source->newWidth <= 0 || source->newHeight <= 0)) {
        *error = QStringLiteral("\"sizeChangeAfterFrames\" needs \"newWidth\" and \"newHeight\"");
        return false;
    }
    if (source->firstFrameAfterMs < 0) {
        *error = QStringLiteral("\"firstFrameAfterMs\" of \"%1\" is negative")
                     .arg(QString::fromUtf8(source->name));
        return false;
    }
    // The stand-in's buffers stay within what a test machine can hold.
    const auto bufferBytes = [&](qint64 width, qint64 height) {
        // Counts four bytes per pixel whatever the FourCC, in 64 bits so that large sizes do not
        // overflow: 1920 x 1080 without extra stride is 7680 * 1080 = 8294400 bytes. Each factor
        // is clamped at 0 because two negative ones would multiply to a positive size.
        return qMax<qint64>(0, width * 4 + source->strideExtra) * qMax<qint64>(0, height);
    };
    // 256 MiB, a limit that is itself allowed: 8192 x 8192 at four bytes is exactly 268435456
    // bytes and passes.
    constexpr qint64 MaxFrameBytes = 256ll * 1024 * 1024;
    // The new size is held to the same limit even when no size change is asked for. A width or
    // height of 0 is accepted.
    if (source->width < 0 || source->height < 0 ||
        bufferBytes(source->width, source->height) > MaxFrameBytes ||
        bufferBytes(source->newWidth, source->newHeight) > MaxFrameBytes) {
        *error = QStringLiteral("frame size of \"%1\" out of range").arg(QString::fromUtf8(source->name));
        return false;
    }
    // Rate and channels must be positive only when samples is; with samples at 0 a source may
    // leave both at 0.
    if (source->samples < 0 || source->samples > 1000000 || source->channels < 0 || source->channels > 64 ||
        source->channelPadding < 0 || source->channelPadding > 1000000 ||
        (source->samples > 0 && (source->rate <= 0 || source->channels <= 0))) {
        *error = QStringLiteral("audio of \"%1\" out of range").arg(QString::fromUtf8(source->name));
        return false;
    }
    // An absent key or a value that is not an array gives an empty array, so the list stays empty.
    // Entries keep their file order, and -1 is the one negative value let through.
    for (const QJsonValue &value : object.value(QStringLiteral("dropEachAfterMs")).toArray()) {
        const double ms = value.toDouble(qQNaN());
        if (!value.isDouble() || ms != double(int64_t(ms)) || ms < -1 || ms > 2147483647.0) {
            *error = QStringLiteral("\"dropEachAfterMs\" of \"%1\" holds a value that is not -1 or more")
                         .arg(QString::fromUtf8(source->name));
            return false;
        }
        source->dropEachAfterMs << int64_t(ms);
    }
    for (const QJsonValue &value : object.value(QStringLiteral("frameEvents")).toArray()) {
        StandInSource::Event event;
        const QJsonObject eventObject = value.toObject();
        // An absent "atMs" or "type" keeps the default of Event, and the test below applies to a
        // defaulted type too.
        if (!readInt(eventObject, "atMs", &event.atMs, error) ||
            !readInt(eventObject, "type", &event.type, error))
            return false;
        if (event.type < 0) {
            *error = QStringLiteral("a frame event of negative type");
            return false;
        }
        // Events are appended in file order and are not sorted by atMs.
        source->frameEvents << event;
    }
    return true;
}
} // namespace

QByteArray StandInSource::ip() const
{
    // Cuts at the last colon, so only the port goes: "host:5961" gives "host", and colons inside
    // the host part survive. A url without a colon gives an empty result, not the whole text.
    const int colon = url.lastIndexOf(':');
    return colon < 0 ? QByteArray() : url.left(colon);
}

// Each failure returns a default scenario, never the sources parsed so far, so a caller that goes
// on after an error plays no sources.
StandInScenario StandInScenario::fromJson(const QByteArray &json, QString *error)
{
    StandInScenario scenario;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return scenario;
    }
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (!globalKeys().contains(it.key())) {
            *error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return StandInScenario();
        }
    }
    scenario.version = root.value(QStringLiteral("version")).toString().toUtf8();
    if (!readBool(root, "loadFails", &scenario.loadFails, error) ||
        !readBool(root, "initializeResult", &scenario.initializeResult, error) ||
        !readBool(root, "recvCreateFails", &scenario.recvCreateFails, error))
        return StandInScenario();
    for (const QJsonValue &value : root.value(QStringLiteral("sources")).toArray()) {
        auto source = std::make_shared<StandInSource>();
        if (!value.isObject()) {
            *error = QStringLiteral("a source that is not an object");
            return StandInScenario();
        }
        if (!parseSource(value.toObject(), source.get(), error))
            return StandInScenario();
        // Names and addresses are not checked for duplicates; of two equal ones, findSource
        // returns the one listed first.
        scenario.sources << source;
    }
    return scenario;
}

StandInScenario StandInScenario::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return StandInScenario();
    }
    return fromJson(file.readAll(), error);
}

StandInScenario StandInScenario::fromEnvironment(QString *error)
{
    const QString path = qEnvironmentVariable(ScenarioVariable);
    // An unset variable is not an error: the scenario is the default one and the error string
    // stays empty, so the runtime prints nothing.
    if (path.isEmpty())
        return StandInScenario();
    StandInScenario scenario = fromFile(path, error);
    // A non-empty string is the sole sign of failure here, so text left in it from before the call
    // would be taken for a new error.
    if (!error->isEmpty())
        *error = path + QStringLiteral(": ") + *error;
    return scenario;
}

// Two passes, so that a name match anywhere in the list beats an address match earlier in it: if A
// has the address asked for and B the name, the result is B. An empty name or address matches
// nothing, and with both empty the result is null.
std::shared_ptr<const StandInSource> StandInScenario::findSource(const QByteArray &name,
                                                                 const QByteArray &url) const
{
    for (const auto &source : sources) {
        if (!name.isEmpty() && source->name == name)
            return source;
    }
    for (const auto &source : sources) {
        if (!url.isEmpty() && source->url == url)
            return source;
    }
    return nullptr;
}
