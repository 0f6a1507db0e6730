#include "PidFile.h"

#include <QFile>
#include <QSaveFile>

namespace {
// A pid, a line end and some slack; anything longer is not a pid file.
constexpr qint64 MaxFileBytes = 32;
} // namespace

bool PidFile::write(const QString &path, qint64 pid, QString *error)
{
    QSaveFile file(path);
    if (pid <= 0 || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = pid <= 0 ? QStringLiteral("no process id") : file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::number(pid) + '\n');
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

qint64 PidFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.read(MaxFileBytes + 1);
    if (text.size() > MaxFileBytes)
        return 0;
    const QByteArray digits = text.endsWith('\n') ? text.left(text.size() - 1) : text;
    if (digits.isEmpty())
        return 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
    }
    bool ok = false;
    const qint64 pid = digits.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool PidFile::removeIfNamed(const QString &path, qint64 pid)
{
    return pid > 0 && read(path) == pid && QFile::remove(path);
}
