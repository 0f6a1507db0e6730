/*
 * Builds each log line in memory and appends it with a single write. The mutex guards the path and
 * stays held until the line is out, so setPath() cannot switch files halfway through one. The file
 * is opened anew for each line, and a line that cannot be opened or written is dropped silently.
 */
#include "StandInCallLog.h"

#include "StandInClock.h"

#include <QMutexLocker>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

void StandInCallLog::setPath(const QByteArray &newPath)
{
    QMutexLocker lock(&mutex);
    path = newPath;
}

QByteArray StandInCallLog::quoted(const QByteArray &utf8)
{
    QByteArray out("\"");
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

QByteArray StandInCallLog::formatValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return QByteArray::number(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // JSON has no notation for NaN or infinity.
        if (!std::isfinite(number))
            return "null";
        char text[40];
        std::snprintf(text, sizeof text, "%.9g", number);
        return text;
    }
    default:
        return quoted(value.toString().toUtf8());
    }
}

void StandInCallLog::write(const char *call, const QByteArray &source, int id, const char *idKey,
                           std::initializer_list<QVariant> values)
{
    QMutexLocker lock(&mutex);
    if (path.isEmpty())
        return;
    QByteArray line = "{\"t\":" + QByteArray::number(qint64(StandInClock::nowNs())) +
                      ",\"call\":" + quoted(call) + ",\"source\":" + quoted(source);
    // A null idKey leaves the id out. The key is not escaped, so it must be plain text.
    if (idKey)
        line += ",\"" + QByteArray(idKey) + "\":" + QByteArray::number(id);
    line += ",\"values\":[";
    bool first = true;
    for (const QVariant &value : values) {
        if (!first)
            line += ',';
        first = false;
        line += formatValue(value);
    }
    line += "]}\n";
    // O_APPEND makes the kernel place each write at the current end of the file, whoever wrote
    // there last.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    Q_UNUSED(written);
    ::close(fd);
}
