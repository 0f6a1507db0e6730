#include "PrivateRuntimeDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool PrivateRuntimeDir::isPrivateFolder(const QString &dir, bool repair, QString *error)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder of this user").arg(dir);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (!repair || ::chmod(native.constData(), 0700) != 0) {
            if (error)
                *error = QStringLiteral("%1 is open to other users").arg(dir);
            return false;
        }
    }
    return true;
}

QString PrivateRuntimeDir::path(QString *error)
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // The session's runtime folder is the system's: use it only as it is.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false))
        return QDir::cleanPath(runtime);

    const QString fallback = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(fallback);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fallback, QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    if (!isPrivateFolder(fallback, true, error))
        return QString();
    return fallback;
}
