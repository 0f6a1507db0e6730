#include "PrivateRuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// mkdir with mode 0700 unless it is there, then the check (and repair) of
// what is there: a name someone else made first is refused, never used.
bool makePrivateFolder(const QString &dir, QString *error)
{
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("%1: %2").arg(dir, errnoText());
        return false;
    }
    return PrivateRuntimeDir::isPrivateFolder(dir, true, error);
}
} // namespace

bool PrivateRuntimeDir::isPrivateFolder(const QString &dir, bool repair, QString *error)
{
    const QByteArray native = QFile::encodeName(dir);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(dir, errnoText());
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

QString PrivateRuntimeDir::homeFallback()
{
    QString host = QSysInfo::machineHostName();
    // A home folder may be shared between machines; sockets and SysV keys are not.
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    return QDir::cleanPath(cache) + QStringLiteral("/braxel-runtime-") + host;
}

QString PrivateRuntimeDir::path(QString *error)
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // The session's runtime folder is the system's: use it only as it is.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, false))
        return QDir::cleanPath(runtime);

    QString tempError;
    const QString temp = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
    if (makePrivateFolder(temp, &tempError))
        return temp;

    // The shared temp folder's name was taken (another user can make it before
    // we first run): our cache folder is out of everybody else's reach.
    QString homeError;
    const QString home = homeFallback();
    if (home.isEmpty())
        homeError = QStringLiteral("no cache folder");
    else if (QDir().mkpath(QFileInfo(home).path()) && makePrivateFolder(home, &homeError))
        return home;
    else if (homeError.isEmpty())
        homeError = QStringLiteral("%1: cannot make its parent folder").arg(home);
    if (error)
        *error = tempError + QStringLiteral("; ") + homeError;
    return QString();
}
