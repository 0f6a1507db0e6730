#include "PidFile.h"

#include "HeldFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A pid, a line end and some slack; anything longer is not a pid file.
constexpr qint64 MaxFileBytes = 32;

// The id a pid file's text names; 0 when it holds anything but one positive
// decimal number.
qint64 pidIn(const QByteArray &text)
{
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
    return pidIn(file.read(MaxFileBytes + 1));
}

bool PidFile::removeIfNamed(const QString &path, qint64 pid)
{
    if (pid <= 0)
        return false;
    // The folder held (a link on the way followed only where nobody else can
    // have put it), the file read and removed by its name in it, and removed
    // only while it is still the file that was read.
    const QFileInfo info(path);
    const HeldFolder folder = HeldFolder::reach(info.absolutePath());
    if (!folder.isValid())
        return false;
    const int fd = ::openat(folder.descriptor(), QFile::encodeName(info.fileName()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    QByteArray text(int(MaxFileBytes + 1), '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (got < 0 || pidIn(text.left(int(got))) != pid)
        return false;
    return folder.removeFileIf(info.fileName(), quint64(st.st_dev), quint64(st.st_ino));
}
