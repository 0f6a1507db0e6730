/*
 * Decides whether a scripted fault applies to a request, bends the reply it gets, and converts
 * faults to and from JSON. matches() selects by method, path and remaining count. shape() then
 * edits a finished HttpResponse in place, starting with the status because that replaces the whole
 * reply. A field at its default means "leave the reply alone", and shape(), describe(), toJson()
 * and fromJson() all rest on that convention. The static constructors start from at() and set just
 * the fields that their fault needs.
 */
#include "HttpFault.h"

#include "HttpResponse.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

namespace {

struct ActionName
{
    HttpFault::Action action;
    const char *name;
};

// Read in both directions: actionName() turns the value into text and fromJson() turns the text
// into a value. A new Action needs a row here, otherwise it is described and saved as "reply" and
// cannot be read from JSON.
constexpr ActionName actionNames[] = {
    {HttpFault::Reply, "reply"},
    {HttpFault::NoAnswer, "noAnswer"},
    {HttpFault::Drop, "drop"},
    {HttpFault::StopMidUpload, "stopMidUpload"},
    {HttpFault::SilentAfterBody, "silentAfterBody"},
    {HttpFault::Hold, "hold"},
};

QString actionName(HttpFault::Action action)
{
    for (const auto &a : actionNames) {
        if (a.action == action)
            return QString::fromLatin1(a.name);
    }
    return QStringLiteral("reply");
}

// The target without a trailing cache-busting suffix ("&_=123", "&123", "&X").
QString withoutCacheBuster(const QString &target)
{
    // The suffix must follow an '&', so "/a?b=1&_=123" becomes "/a?b=1", while "/a?_=123" and
    // "/a?b=1&n=5" stay whole.
    static const QRegularExpression suffix(QStringLiteral("&(?:_=)?(?:\\d+|X)$"));
    QString t = target;
    t.remove(suffix);
    return t;
}

// Unreadable bytes of the same length as the real body (at least a few), so a
// reader finds no key and no marker in them.
QByteArray garbageOf(int size)
{
    // An empty body still becomes 16 bytes, so a garbage reply is never empty.
    QByteArray g(qMax(size, 16), '\0');
    // The start value is fixed, so the same size gives the same bytes on every run. It must not be
    // zero: the shifts and xors below would then yield zero forever.
    quint32 x = 0x9E3779B9u;
    for (char &c : g) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(0x80 | (x & 0x7F)); // never ASCII
    }
    return g;
}

} // namespace

// Tests run from cheap to costly: count, method, then text. The method is const and leaves times
// as it is, so asking does not use up a fault. Path text is compared case-sensitively, unlike the
// method.
bool HttpFault::matches(const HttpRequest &request) const
{
    if (times == 0)
        return false;
    if (!method.isEmpty() && method.compare(request.method, Qt::CaseInsensitive) != 0)
        return false;
    const QString target = request.decodedTarget();
    if (prefix)
        return target.startsWith(path);
    // The exact comparison comes first, so a fault path that itself ends in "&123" can still
    // match. With path "/a?x=1", the target "/a?x=1&_=55" matches through the stripped form.
    if (path.contains(QLatin1Char('?')))
        return target == path || withoutCacheBuster(target) == path;
    // Without a '?' in the fault's path the query is ignored: "/a" also matches "/a?x=1".
    return request.path == path;
}

// The order of steps matters. A status builds a new response and discards the handler's, so it
// must come before the reason, body and type changes, which would otherwise be lost.
void HttpFault::shape(HttpResponse &response) const
{
    if (status > 0) {
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307;
        if (redirect)
            response = HttpResponse::redirect(status, location);
        else if (status == 401)
            response = HttpResponse::unauthorized();
        else
            response = HttpResponse::html("<html><body><h1>" + QByteArray::number(status) + ' ' +
                                              HttpResponse::reasonPhrase(status) + "</h1></body></html>\r\n",
                                          status);
        // redirect() has already added the header, and a second one would be a duplicate. This
        // branch serves other codes, such as a 201 with a location.
        if (!redirect && !location.isEmpty())
            response.headers.append({"Location", location});
    }
    if (!reason.isEmpty())
        response.reason = reason;
    // Works on whatever body stands at this point, the handler's or the status page made above,
    // and keeps its length when that is 16 bytes or more.
    if (garbageBody)
        response.body = garbageOf(response.body.size());
    if (!contentType.isEmpty())
        response.contentType = contentType;
    // Without a length, the end of the connection is what tells the client that the body is over,
    // so the two flags go together.
    if (omitContentLength) {
        response.omitContentLength = true;
        response.closeAfter = true;
    }
    if (trickleBytes > 0 && trickleIntervalMs > 0) {
        response.trickleBytes = trickleBytes;
        response.trickleIntervalMs = trickleIntervalMs;
    }
    // Zero is a real setting here (stall before the first body byte), hence the test against a
    // negative value and not against zero.
    if (stallAfterBytes >= 0)
        response.stallAfterBytes = stallAfterBytes;
}

// Lists the fields that differ from their defaults, always led by the action. A prefix fault on
// "/a" with status 404 reads "fault /a*: reply, status 404".
QString HttpFault::describe() const
{
    QStringList parts;
    parts << actionName(action);
    if (delayMs > 0)
        parts << QStringLiteral("delay %1 ms").arg(delayMs);
    if (status > 0)
        parts << QStringLiteral("status %1").arg(status);
    if (!location.isEmpty())
        parts << QStringLiteral("location %1").arg(QString::fromLatin1(location));
    if (garbageBody)
        parts << QStringLiteral("garbage body");
    if (!contentType.isEmpty())
        parts << QStringLiteral("content type %1").arg(QString::fromLatin1(contentType));
    if (omitContentLength)
        parts << QStringLiteral("no content length");
    if (trickleBytes > 0)
        parts << QStringLiteral("trickle %1 bytes/%2 ms").arg(trickleBytes).arg(trickleIntervalMs);
    if (stallAfterBytes >= 0)
        parts << QStringLiteral("stall after %1 bytes").arg(stallAfterBytes);
    if (action == StopMidUpload)
        parts << QStringLiteral("after %1 bytes").arg(stopAfterBytes);
    // The three texts go in with one arg() call, so a "%2" inside the path is not taken for a
    // place marker.
    return QStringLiteral("fault %1%2: %3")
        .arg(path, prefix ? QStringLiteral("*") : QString(), parts.join(QStringLiteral(", ")));
}

// On failure the result is a default fault with an empty path and the reason is in *error; on
// success *error is cleared. The text is what tells the two apart, though error may be null. A
// value of the wrong JSON type falls back to its default: "times": "3" counts as -1, every
// request.
HttpFault HttpFault::fromJson(const QJsonObject &o, QString *error)
{
    static const QSet<QString> known = {
        QStringLiteral("method"),
        QStringLiteral("path"),
        QStringLiteral("prefix"),
        QStringLiteral("times"),
        QStringLiteral("action"),
        QStringLiteral("delayMs"),
        QStringLiteral("status"),
        QStringLiteral("location"),
        QStringLiteral("garbageBody"),
        QStringLiteral("contentType"),
        QStringLiteral("noContentLength"),
        QStringLiteral("trickleBytes"),
        QStringLiteral("trickleIntervalMs"),
        QStringLiteral("stallAfterBytes"),
        QStringLiteral("stopAfterBytes"),
    };
    HttpFault f;
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return HttpFault();
    };
    // Unknown keys are refused, so a misspelt name is reported instead of quietly leaving a
    // default in force. A new field must be added to the set above as well.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key()))
            return fail(QStringLiteral("unknown fault key \"%1\"").arg(it.key()));
    }
    const QJsonValue pathValue = o.value(QStringLiteral("path"));
    if (!pathValue.isString() || !pathValue.toString().startsWith(QLatin1Char('/')))
        return fail(QStringLiteral("a fault needs a \"path\" that starts with \"/\""));
    f.path = pathValue.toString();
    // Upper case here gives toJson() one spelling to write; matches() ignores case anyway.
    f.method = o.value(QStringLiteral("method")).toString().toLatin1().toUpper();
    f.prefix = o.value(QStringLiteral("prefix")).toBool(false);
    f.times = o.value(QStringLiteral("times")).toInt(-1);
    const QString action = o.value(QStringLiteral("action")).toString(QStringLiteral("reply"));
    bool actionFound = false;
    for (const auto &a : actionNames) {
        // A held answer needs a release call: no configuration file can give one.
        if (a.action != Hold && action == QLatin1String(a.name)) {
            f.action = a.action;
            actionFound = true;
        }
    }
    if (!actionFound)
        return fail(QStringLiteral("unknown fault action \"%1\" (reply, noAnswer, drop, stopMidUpload, "
                                   "silentAfterBody)")
                        .arg(action));
    f.delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
    f.status = o.value(QStringLiteral("status")).toInt(0);
    f.location = o.value(QStringLiteral("location")).toString().toUtf8();
    f.garbageBody = o.value(QStringLiteral("garbageBody")).toBool(false);
    f.contentType = o.value(QStringLiteral("contentType")).toString().toLatin1();
    f.omitContentLength = o.value(QStringLiteral("noContentLength")).toBool(false);
    f.trickleBytes = o.value(QStringLiteral("trickleBytes")).toInt(0);
    f.trickleIntervalMs = o.value(QStringLiteral("trickleIntervalMs")).toInt(0);
    // Read as double because toInt() would drop counts beyond the int range to the default. Whole
    // numbers up to 2^53 survive the trip.
    f.stallAfterBytes = qint64(o.value(QStringLiteral("stallAfterBytes")).toDouble(-1));
    f.stopAfterBytes = qint64(o.value(QStringLiteral("stopAfterBytes")).toDouble(0));
    // times and stallAfterBytes are left out because a negative value has a meaning there: no
    // limit and no stall.
    if (f.delayMs < 0 || f.trickleBytes < 0 || f.trickleIntervalMs < 0 || f.stopAfterBytes < 0)
        return fail(QStringLiteral("fault values must not be negative (%1)").arg(f.path));
    // Zero passes since it means "keep the real reply"; any other value has to lie in 100 to 599.
    if (f.status != 0 && (f.status < 100 || f.status > 599))
        return fail(QStringLiteral("fault status %1 is not an HTTP status").arg(f.status));
    if ((f.status == 301 || f.status == 302) && f.location.isEmpty())
        return fail(QStringLiteral("a %1 fault needs a \"location\"").arg(f.status));
    // Both are known to be non-negative here, so this refuses exactly one of the pair being set:
    // 100 bytes with 0 ms fails, while 0 with 0 means no trickle.
    if ((f.trickleBytes > 0) != (f.trickleIntervalMs > 0))
        return fail(QStringLiteral("a trickle needs both \"trickleBytes\" and \"trickleIntervalMs\""));
    if (error)
        error->clear();
    return f;
}

// Writes what differs from the defaults, since fromJson() fills in the rest: at("/x") becomes just
// {"path": "/x"}. The reason field has no key and is not saved. A Hold fault is written as "hold",
// which fromJson() refuses.
QJsonObject HttpFault::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("path"), path);
    if (!method.isEmpty())
        o.insert(QStringLiteral("method"), QString::fromLatin1(method));
    if (prefix)
        o.insert(QStringLiteral("prefix"), true);
    // Zero is written too, because a used-up fault must not read back as an endless one.
    if (times >= 0)
        o.insert(QStringLiteral("times"), times);
    if (action != Reply)
        o.insert(QStringLiteral("action"), actionName(action));
    if (delayMs > 0)
        o.insert(QStringLiteral("delayMs"), delayMs);
    if (status > 0)
        o.insert(QStringLiteral("status"), status);
    if (!location.isEmpty())
        o.insert(QStringLiteral("location"), QString::fromUtf8(location));
    if (garbageBody)
        o.insert(QStringLiteral("garbageBody"), true);
    if (!contentType.isEmpty())
        o.insert(QStringLiteral("contentType"), QString::fromLatin1(contentType));
    if (omitContentLength)
        o.insert(QStringLiteral("noContentLength"), true);
    // The two keys are written together, as fromJson() refuses one without the other.
    if (trickleBytes > 0) {
        o.insert(QStringLiteral("trickleBytes"), trickleBytes);
        o.insert(QStringLiteral("trickleIntervalMs"), trickleIntervalMs);
    }
    if (stallAfterBytes >= 0)
        o.insert(QStringLiteral("stallAfterBytes"), double(stallAfterBytes));
    if (action == StopMidUpload)
        o.insert(QStringLiteral("stopAfterBytes"), double(stopAfterBytes));
    return o;
}

// Everything but the path keeps its default: any method, no prefix matching, every request, plain
// reply.
HttpFault HttpFault::at(const QString &path)
{
    HttpFault f;
    f.path = path;
    return f;
}

// The action stays Reply and no status is set, so runsHandler() is true and the real answer is
// still produced.
HttpFault HttpFault::delay(const QString &path, int ms)
{
    HttpFault f = at(path);
    f.delayMs = ms;
    return f;
}

HttpFault HttpFault::noAnswer(const QString &path)
{
    HttpFault f = at(path);
    f.action = NoAnswer;
    return f;
}

HttpFault HttpFault::hold(const QString &path)
{
    HttpFault f = at(path);
    f.action = Hold;
    return f;
}

HttpFault HttpFault::drop(const QString &path)
{
    HttpFault f = at(path);
    f.action = Drop;
    return f;
}

// A positive status makes runsHandler() false, so the handler's side effects do not happen either.
HttpFault HttpFault::withStatus(const QString &path, int status)
{
    HttpFault f = at(path);
    f.status = status;
    return f;
}

// The status is not checked here. With 301, 302, 303 or 307, shape() builds a page linking to
// location; with other codes it just adds the header.
HttpFault HttpFault::redirect(const QString &path, int status, const QByteArray &location)
{
    HttpFault f = withStatus(path, status);
    f.location = location;
    return f;
}

HttpFault HttpFault::garbage(const QString &path)
{
    HttpFault f = at(path);
    f.garbageBody = true;
    return f;
}

HttpFault HttpFault::wrongContentType(const QString &path, const QByteArray &contentType)
{
    HttpFault f = at(path);
    f.contentType = contentType;
    return f;
}

HttpFault HttpFault::noContentLength(const QString &path)
{
    HttpFault f = at(path);
    f.omitContentLength = true;
    return f;
}

HttpFault HttpFault::trickle(const QString &path, int bytes, int intervalMs)
{
    HttpFault f = at(path);
    f.trickleBytes = bytes;
    f.trickleIntervalMs = intervalMs;
    return f;
}

// Pass 0 to stall before any body byte; a negative count leaves the fault without effect.
HttpFault HttpFault::stall(const QString &path, qint64 afterBytes)
{
    HttpFault f = at(path);
    f.stallAfterBytes = afterBytes;
    return f;
}

HttpFault HttpFault::stopMidUpload(const QString &path, qint64 afterBytes)
{
    HttpFault f = at(path);
    f.action = StopMidUpload;
    f.stopAfterBytes = afterBytes;
    return f;
}

HttpFault HttpFault::silentAfterBody(const QString &path)
{
    HttpFault f = at(path);
    f.action = SilentAfterBody;
    return f;
}
