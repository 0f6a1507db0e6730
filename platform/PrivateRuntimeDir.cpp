#include "PrivateRuntimeDir.h"

#include "HeldFolder.h"
#include "OnceReporter.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

OnceReporter &reporting()
{
    // Each reason once: path() runs for every socket and segment.
    static OnceReporter reporter;
    return reporter;
}

void report(const QString &text)
{
    reporting().report(text, text);
}

// The host name as part of a folder name: a home folder may be shared
// between machines; sockets and SysV keys are not.
QString hostTag()
{
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return host;
}

// Inside a user namespace root, the owner of the system's folders, is not
// mapped and shows as the overflow uid, as every other user does. So only
// folders known to be the system's count (HeldFolder::isSystemFolder), or a
// sandbox would refuse every candidate in a home below /home (whoever may
// change them may change the home, and all in it, already). A temp folder
// elsewhere ($TMPDIR need not be /tmp) does not: from inside, a folder of
// root's there cannot be told from another user's folder open to all, whose
// owner could rename our folder away.
// The check of one folder above a candidate; "" when it is safe.
QString unsafeAncestor(const QString &folder, const QString &dir)
{
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("%1 above %2: %3").arg(folder, dir, errnoText());
    // Resolved a moment ago: a link here now means it is being changed.
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 above %2 is not a folder").arg(folder, dir);
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me) {
        // An owner outside the namespace is root only for the system's
        // folders: a sandbox that maps our own uid alone shows every other
        // user's folder the same way.
        const bool unmapped = HeldFolder::isUnmappedOwner(st.st_uid);
        if (!unmapped || !HeldFolder::isSystemFolder(folder))
            return QStringLiteral("%1 above %2 belongs to uid %3%4")
                .arg(folder, dir)
                .arg(st.st_uid)
                .arg(unmapped ? QStringLiteral(" (a user outside this user namespace)") : QString());
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("%1 above %2 may be changed by group or others (mode %3)")
            .arg(folder, dir, modeText(st.st_mode));
    return QString();
}

// mkdir with mode 0700 unless it is there, then the check (and repair) of
// what is there: a name someone else made first is refused, never used. The
// folders above are checked first, so nothing is made in a folder of
// somebody else's.
bool makePrivateFolder(const QString &dir, QString *resolved, QString *error)
{
    if (!PrivateRuntimeDir::safeAncestors(dir, resolved, error))
        return false;
    if (::mkdir(QFile::encodeName(*resolved).constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("%1: %2").arg(*resolved, errnoText());
        return false;
    }
    if (!PrivateRuntimeDir::isPrivateFolder(*resolved, true, error))
        return false;
    // A folder of ours that an older start left open may hold what another
    // user put there meanwhile (a socket or a pid file under our names): it
    // is moved aside, never taken for ours, and the folder is used only when
    // nothing of anybody else's is left in it.
    const HeldFolder held = HeldFolder::reach(*resolved);
    QStringList stuck;
    const QList<HeldFolder::MovedAside> moved = held.moveOthersAside({}, &stuck);
    if (!moved.isEmpty()) {
        // Their names by their bytes, as another user chose them.
        QStringList names;
        for (const HeldFolder::MovedAside &entry : moved)
            names << QStringLiteral("%1 (uid %2, now %3)")
                         .arg(HeldFolder::printableName(entry.nativeName))
                         .arg(entry.owner)
                         .arg(HeldFolder::printableName(entry.nativeNewName));
        report(QStringLiteral("private runtime folder: %1: another user's entries moved aside: %2")
                   .arg(HeldFolder::printableName(*resolved), HeldFolder::boundedPrintableList(names)));
    }
    if (!held.isValid() || !stuck.isEmpty()) {
        *error = held.isValid()
                     ? QStringLiteral("%1 holds another user's entries: %2")
                           .arg(HeldFolder::printableName(*resolved), HeldFolder::boundedPrintableList(stuck))
                     : QStringLiteral("%1: %2").arg(*resolved,
                                                    QString::fromLocal8Bit(std::strerror(held.errorCode())));
        return false;
    }
    return true;
}
} // namespace

void PrivateRuntimeDir::setReporter(std::function<void(const QString &)> reporter)
{
    reporting().setSink(std::move(reporter));
}

bool PrivateRuntimeDir::safeAncestors(const QString &dir, QString *resolved, QString *error)
{
    QString unused;
    if (!error)
        error = &unused;
    const QString clean = QDir::cleanPath(dir);
    if (!QDir::isAbsolutePath(clean) || clean == QLatin1String("/")) {
        *error = QStringLiteral("%1 is not an absolute folder name").arg(dir);
        return false;
    }
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    const QString name = clean.mid(cut + 1);
    const QString parent = cut == 0 ? QStringLiteral("/") : clean.left(cut);
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(parent).constData(), real)) {
        *error = QStringLiteral("%1 above %2: %3").arg(parent, dir, errnoText());
        return false;
    }
    const QString realParent = QFile::decodeName(real);
    // From the root down: a folder an attacker may change makes everything
    // below it changeable too.
    QString folder = QStringLiteral("/");
    const QStringList parts = realParent.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i <= parts.size(); ++i) {
        if (i > 0)
            folder += (i > 1 ? QStringLiteral("/") : QString()) + parts[i - 1];
        const QString why = unsafeAncestor(folder, dir);
        if (!why.isEmpty()) {
            *error = why;
            return false;
        }
    }
    if (resolved)
        *resolved = (realParent == QLatin1String("/") ? QString() : realParent) + QLatin1Char('/') + name;
    return true;
}

bool PrivateRuntimeDir::isPrivateFolder(const QString &dir, bool repair, QString *error, QString *resolved)
{
    QString unused;
    if (!error)
        error = &unused;
    QString real;
    if (!safeAncestors(dir, &real, error))
        return false;
    const QByteArray native = QFile::encodeName(real);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        *error = QStringLiteral("%1: %2").arg(real, errnoText());
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 is not a folder of this user").arg(real);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (!repair || ::chmod(native.constData(), 0700) != 0) {
            *error = QStringLiteral("%1 is open to other users").arg(real);
            return false;
        }
    }
    if (resolved)
        *resolved = real;
    return true;
}

QString PrivateRuntimeDir::homeFallback()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return QString();
    return QDir::cleanPath(cache) + QStringLiteral("/braxel-runtime-") + hostTag();
}

QString PrivateRuntimeDir::lastResort()
{
    // $HOME, else the root folder, which is nobody's home.
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home.isEmpty() || home == QDir::rootPath())
        return QString();
    return home + QStringLiteral("/.braxel-runtime-") + hostTag();
}

QString PrivateRuntimeDir::path(QString *error)
{
    QString folder;
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // The session's runtime folder is the system's: use it only as it is.
    QString runtimeError;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        if (isPrivateFolder(runtime, false, &runtimeError, &folder))
            return folder;
        report(QStringLiteral("private runtime folder: $XDG_RUNTIME_DIR not used: %1").arg(runtimeError));
    }

    QString tempError;
    const QString temp = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
    if (makePrivateFolder(temp, &folder, &tempError))
        return folder;
    report(QStringLiteral("private runtime folder: %1 not used: %2").arg(temp, tempError));

    // The shared temp folder's name was taken (another user can make it before
    // we first run): our cache folder is out of everybody else's reach.
    QString homeError;
    const QString home = homeFallback();
    const QString cache = QFileInfo(home).path();
    if (home.isEmpty()) {
        homeError = QStringLiteral("no cache folder");
    } else if (safeAncestors(cache, nullptr, &homeError)) {
        // The cache folder is made only below safe folders, and 0700 so that
        // a wide umask cannot leave it refused for good; whether it is safe
        // itself is checked with the folder in it. A cache folder that is
        // there already is the user's own business and keeps its mode.
        const bool cacheThere = QFileInfo(cache).isDir() || PrivateFiles::makeFolder(cache);
        if (cacheThere && makePrivateFolder(home, &folder, &homeError))
            return folder;
        if (homeError.isEmpty())
            homeError = QStringLiteral("%1: cannot make its parent folder").arg(home);
    }
    report(QStringLiteral("private runtime folder: %1 not used: %2").arg(home, homeError));

    // A umask-002 desktop leaves ~/.cache open to the user's own group, and
    // the temp name may be taken: a folder we make ourselves directly in the
    // home folder, which such a desktop still keeps the user's alone, is
    // then the last one left. Only then: it is a folder in the home the user
    // did not ask for.
    QString lastError;
    const QString last = lastResort();
    if (last.isEmpty()) {
        lastError = QStringLiteral("no home folder");
    } else if (makePrivateFolder(last, &folder, &lastError)) {
        report(
            QStringLiteral("private runtime folder: %1 used, every other candidate was refused").arg(folder));
        return folder;
    }
    report(QStringLiteral("private runtime folder: %1 not used: %2")
               .arg(last.isEmpty() ? QStringLiteral("a folder in the home folder") : last, lastError));
    if (error)
        *error = (runtimeError.isEmpty() ? QString() : runtimeError + QStringLiteral("; ")) + tempError +
                 QStringLiteral("; ") + homeError + QStringLiteral("; ") + lastError;
    return QString();
}
