/*
 * Turns the text of a process's status file into byte counts. Reading a pid only fetches the text;
 * parsing goes line by line and ignores unknown fields. A bad pid or an unreadable file gives the
 * default result, with valid false and zero figures.
 */
#include "ProcessMemory.h"

#include <QFile>
#include <QList>

namespace {
// A value line reads "VmRSS:\t   1234 kB"; the figure is in kibibytes.
bool parseKibibytes(const QByteArray &line, const QByteArray &key, quint64 *bytes)
{
    // The colon must follow at once, so a longer field name that merely begins with the key is
    // refused.
    if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != ':')
        return false;
    QByteArray value = line.mid(key.size() + 1).trimmed();
    if (value.endsWith(" kB"))
        value.chop(3);
    bool ok = false;
    const quint64 kib = value.trimmed().toULongLong(&ok);
    // At the limit, 2^53 * 1024 is 2^63, which still fits quint64; 1234 kB becomes 1263616 bytes.
    if (!ok || kib > (quint64(1) << 53))
        return false;
    *bytes = kib * 1024;
    return true;
}
} // namespace

ProcessMemory ProcessMemory::parseStatus(const QByteArray &status)
{
    ProcessMemory result;
    const QList<QByteArray> lines = status.split('\n');
    for (const QByteArray &line : lines) {
        // Only this field sets valid; the others stay 0 when their line is absent.
        if (parseKibibytes(line, "VmRSS", &result.vmRssBytes))
            result.valid = true;
        else if (parseKibibytes(line, "RssAnon", &result.rssAnonBytes) ||
                 parseKibibytes(line, "VmData", &result.vmDataBytes) ||
                 parseKibibytes(line, "VmSwap", &result.vmSwapBytes))
            continue;
    }
    return result;
}

ProcessMemory ProcessMemory::read(qint64 pid, const QString &procRoot)
{
    if (pid <= 0)
        return ProcessMemory();
    QFile file(procRoot + QStringLiteral("/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return ProcessMemory();
    // The file is a few kilobytes; the limit only guards against a wrong root.
    return parseStatus(file.read(64 * 1024));
}
