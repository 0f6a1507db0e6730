/*
 * Turns a text of comma-separated name=milliseconds entries into a set of time-outs.
 * fromEnvironment fetches the text and gives it to parse, which copies base and then works through
 * the entries from left to right, looking up each name in a fixed table for its bounds and the
 * field to write. An entry that cannot be used leaves a line in problems and the loop goes on, so
 * one bad entry does not cost the others.
 */
#include "NDIServiceTimeouts.h"

namespace {
struct Entry
{
    const char *name;
    int minimum;
    int maximum;
    // Returns a reference, so one loop in parse can write fields at different depths of Timing,
    // such as receiver.captureTimeoutMs, without a branch per name.
    int &(*field)(NDIServiceHandler::Timing &);
};

// Bounds keep a typing slip from stalling Lumavex or spinning it.
const Entry entries[] = {
    {"search", 100, 3600 * 1000, [](NDIServiceHandler::Timing &t) -> int & { return t.searchIntervalMs; }},
    {"findWait", 10, 60 * 1000, [](NDIServiceHandler::Timing &t) -> int & { return t.findWaitMs; }},
    {"capture", 50, 60 * 1000,
     [](NDIServiceHandler::Timing &t) -> int & { return t.receiver.captureTimeoutMs; }},
    {"check", 50, 600 * 1000, [](NDIServiceHandler::Timing &t) -> int & { return t.check.checkTimeoutMs; }},
    {"checkPoll", 10, 60 * 1000, [](NDIServiceHandler::Timing &t) -> int & { return t.check.pollMs; }},
    {"lossLines", 10, 3600 * 1000,
     [](NDIServiceHandler::Timing &t) -> int & { return t.receiver.lossLineMs; }},
    {"held", 10, 3600 * 1000,
     [](NDIServiceHandler::Timing &t) -> int & { return t.receiver.connectionHeldMs; }},
    {"backoff", 0, 3600 * 1000,
     [](NDIServiceHandler::Timing &t) -> int & { return t.receiver.reconnectBackoffMs; }},
    {"backoffMax", 0, 3600 * 1000,
     [](NDIServiceHandler::Timing &t) -> int & { return t.receiver.reconnectBackoffMaxMs; }},
};
} // namespace

NDIServiceTimeouts::Result NDIServiceTimeouts::parse(const QString &text,
                                                     const NDIServiceHandler::Timing &base)
{
    Result result;
    result.timing = base;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        const int equals = part.indexOf(QLatin1Char('='));
        // Covers both a missing "=" (-1) and an empty name (0, as in "=500"). "capture=" passes
        // here and is turned down later, because its empty value is no number.
        if (equals <= 0) {
            result.problems << QStringLiteral("entry [%1] ignored: not name=milliseconds").arg(part);
            continue;
        }
        const QString name = part.left(equals).trimmed();
        const QString valueText = part.mid(equals + 1).trimmed();
        const Entry *entry = nullptr;
        for (const Entry &candidate : entries) {
            if (name == QLatin1String(candidate.name))
                entry = &candidate;
        }
        if (!entry) {
            result.problems << QStringLiteral("entry [%1] ignored: unknown name %2").arg(part, name);
            continue;
        }
        bool ok = false;
        // Read as 64 bits so that a value too large for int is still bounded: "search=5000000000"
        // becomes 3600000. Only text beyond 64 bits fails here and is ignored.
        const qlonglong value = valueText.toLongLong(&ok);
        if (!ok) {
            result.problems
                << QStringLiteral("entry [%1] ignored: %2 is no whole number").arg(part, valueText);
            continue;
        }
        const int bounded = int(qBound<qlonglong>(entry->minimum, value, entry->maximum));
        if (bounded != value)
            result.problems << QStringLiteral("entry [%1]: %2 brought to %3 (bounds %4..%5)")
                                   .arg(part)
                                   .arg(value)
                                   .arg(bounded)
                                   .arg(entry->minimum)
                                   .arg(entry->maximum);
        // A name given twice is written twice and the later entry wins: "search=200,search=300"
        // leaves 300, with both listed in applied.
        entry->field(result.timing) = bounded;
        result.applied << QStringLiteral("%1=%2").arg(name).arg(bounded);
    }
    return result;
}

NDIServiceTimeouts::Result NDIServiceTimeouts::fromEnvironment(const NDIServiceHandler::Timing &base)
{
    if (!qEnvironmentVariableIsSet(VariableName)) {
        Result result;
        result.timing = base;
        return result;
    }
    return parse(qEnvironmentVariable(VariableName), base);
}
