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
// The check of one folder above a candidate; "" when it is safe. Both are
// named by their bytes: a level whose name is no valid UTF-8 is still the
// folder it is.
QString unsafeAncestor(const QByteArray &folder, const QByteArray &dir)
{
    const QString shownFolder = HeldFolder::printableName(folder);
    const QString shownDir = HeldFolder::printableName(dir);
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0)
        return QStringLiteral("%1 above %2: %3").arg(shownFolder, shownDir, errnoText());
    // Resolved a moment ago: a link here now means it is being changed.
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 above %2 is not a folder").arg(shownFolder, shownDir);
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me) {
        // An owner outside the namespace is root only for the system's
        // folders: a sandbox that maps our own uid alone shows every other
        // user's folder the same way.
        const bool unmapped = HeldFolder::isUnmappedOwner(st.st_uid);
        if (!unmapped || !HeldFolder::isSystemFolder(QFile::decodeName(folder)))
            return QStringLiteral("%1 above %2 belongs to uid %3%4")
                .arg(shownFolder, shownDir)
                .arg(st.st_uid)
                .arg(unmapped ? QStringLiteral(" (a user outside this user namespace)") : QString());
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("%1 above %2 may be changed by group or others (mode %3)")
            .arg(shownFolder, shownDir, modeText(st.st_mode));
    return QString();
}

// safeAncestors and isPrivateFolder by the path's bytes, as the kernel has
// them; *resolved is in bytes too.
bool safeAncestorBytes(const QByteArray &dir, QByteArray *resolved, QString *error)
{
    const QString shown = HeldFolder::printableName(dir);
    // As QDir::cleanPath does it, by bytes: no empty, "." or ".." level.
    QList<QByteArray> levels;
    for (const QByteArray &level : dir.split('/')) {
        if (level == "..") {
            if (!levels.isEmpty())
                levels.removeLast();
        } else if (!level.isEmpty() && level != ".") {
            levels << level;
        }
    }
    if (!dir.startsWith('/') || levels.isEmpty()) {
        *error = QStringLiteral("%1 is not an absolute folder name").arg(shown);
        return false;
    }
    const QByteArray name = levels.takeLast();
    const QByteArray parent = '/' + levels.join('/');
    char real[PATH_MAX];
    if (!::realpath(parent.constData(), real)) {
        const QString why = errnoText();
        *error = QStringLiteral("%1 above %2: %3").arg(HeldFolder::printableName(parent), shown, why);
        return false;
    }
    const QByteArray realParent(real);
    // From the root down: a folder an attacker may change makes everything
    // below it changeable too.
    QByteArray folder("/");
    const QList<QByteArray> parts = realParent.split('/');
    QString why = unsafeAncestor(folder, dir);
    for (const QByteArray &part : parts) {
        if (!why.isEmpty())
            break;
        if (part.isEmpty())
            continue;
        folder += (folder == "/" ? QByteArray() : QByteArray("/")) + part;
        why = unsafeAncestor(folder, dir);
    }
    if (!why.isEmpty()) {
        *error = why;
        return false;
    }
    if (resolved)
        *resolved = (realParent == "/" ? QByteArray() : realParent) + '/' + name;
    return true;
}

bool isPrivateFolderBytes(const QByteArray &dir, bool repair, QString *error, QByteArray *resolved)
{
    QByteArray real;
    if (!safeAncestorBytes(dir, &real, error))
        return false;
    const QString shown = HeldFolder::printableName(real);
    struct stat st;
    if (::lstat(real.constData(), &st) != 0) {
        *error = QStringLiteral("%1: %2").arg(shown, errnoText());
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 is not a folder of this user").arg(shown);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (!repair || ::chmod(real.constData(), 0700) != 0) {
            *error = QStringLiteral("%1 is open to other users").arg(shown);
            return false;
        }
    }
    if (resolved)
        *resolved = real;
    return true;
}

// The path as the programs hold it, or "" with *error set when its bytes
// cannot be held as text (a level whose name is no valid UTF-8): the
// sockets and keys below it would be looked for under another name.
QString asText(const QByteArray &path, QString *error)
{
    const QString text = QFile::decodeName(path);
    if (QFile::encodeName(text) == path)
        return text;
    *error = QStringLiteral("%1: its name is no valid text in this locale, and a folder below it "
                            "could not be named again")
                 .arg(HeldFolder::printableName(path));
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
// A check by bytes of `dir` given as text, its resolved path handed back
// as text.
template<typename Check>
bool checkedAsText(const QString &dir, QString *resolved, QString *error, Check check)
{
    QString unused;
    if (!error)
        error = &unused;
    QByteArray real;
    if (!check(QFile::encodeName(dir), &real, error))
        return false;
    const QString text = asText(real, error);
    if (text.isEmpty())
        return false;
    if (resolved)
        *resolved = text;
    return true;
}
} // namespace

void PrivateRuntimeDir::setReporter(std::function<void(const QString &)> reporter)
{
    reporting().setSink(std::move(reporter));
}

bool PrivateRuntimeDir::safeAncestors(const QString &dir, QString *resolved, QString *error)
{
    return checkedAsText(dir, resolved, error, [](const QByteArray &path, QByteArray *real, QString *why) {
        return safeAncestorBytes(path, real, why);
    });
}

bool PrivateRuntimeDir::isPrivateFolder(const QString &dir, bool repair, QString *error, QString *resolved)
{
    return checkedAsText(dir, resolved, error,
                         [repair](const QByteArray &path, QByteArray *real, QString *why) {
                             return isPrivateFolderBytes(path, repair, why, real);
                         });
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
    // By its bytes: a level of it whose name is no valid UTF-8 is named as
    // it is, not as a decoded name that leads nowhere.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The session's runtime folder is the system's: use it only as it is.
    QString runtimeError;
    if (runtime.startsWith('/')) {
        QByteArray real;
        if (isPrivateFolderBytes(runtime, false, &runtimeError, &real)) {
            folder = asText(real, &runtimeError);
            if (!folder.isEmpty())
                return folder;
        }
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
