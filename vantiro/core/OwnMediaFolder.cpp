#include "OwnMediaFolder.h"

#include <HeldFolder.h>
#include <PTZAccount.h>
#include <PrivateFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {
QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// More levels than any path has: a walk up that has not met the top by then
// is given up.
constexpr int MaxLevelsUp = 4096;

// Why `folder` was not reached, from the errno of the held walk.
QString refusalOf(const QString &folder, int error)
{
    if (error == ELOOP)
        return QStringLiteral("%1 leads through a link another user could have put there").arg(folder);
    if (error == EPERM)
        return QStringLiteral("%1 leads through a folder of another user's").arg(folder);
    return QStringLiteral("%1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}
} // namespace

QString OwnMediaFolder::root()
{
    // The default snapshot folder's parent.
    return QFileInfo(QDir::cleanPath(PTZAccount::defaultSnapshotFolder())).path();
}

bool OwnMediaFolder::holds(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(root());
    QString level = cleanAbsolute(folder);
    if (level != base && !level.startsWith(base + QLatin1Char('/')))
        return false;
    // Every level that is there, from `folder` up to the root, is a real folder.
    for (;;) {
        struct stat info;
        if (::lstat(QFile::encodeName(level).constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            return false;
        if (level == base)
            return true;
        level = QFileInfo(level).path();
    }
}

bool OwnMediaFolder::holds(const HeldFolder &folder)
{
    struct stat at;
    if (!folder.isValid() || ::fstat(folder.descriptor(), &at) != 0 || !S_ISDIR(at.st_mode) ||
        at.st_uid != ::geteuid())
        return false;
    const HeldFolder own = HeldFolder::reach(root());
    struct stat ownInfo;
    if (!own.isValid() || ::fstat(own.descriptor(), &ownInfo) != 0)
        return false;
    // Each ".." is taken from the folder actually held, as the kernel goes
    // up (across mounts too), never from a path: where the folder really
    // lies decides, not the name it was reached by.
    int current = ::fcntl(folder.descriptor(), F_DUPFD_CLOEXEC, 0);
    bool inside = false;
    for (int levels = 0; current >= 0 && levels < MaxLevelsUp; ++levels) {
        if (sameFile(at, ownInfo)) {
            inside = true;
            break;
        }
        const int up = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat upInfo;
        const bool stepped = up >= 0 && ::fstat(up, &upInfo) == 0;
        ::close(current);
        current = up;
        // At the top ".." is the folder itself.
        if (!stepped || sameFile(upInfo, at))
            break;
        at = upInfo;
    }
    if (current >= 0)
        ::close(current);
    return inside;
}

bool OwnMediaFolder::make(const QString &folder, QString *refusal)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(root());
    const QString clean = cleanAbsolute(folder);
    const auto refuse = [refusal, &clean](int error) {
        if (refusal)
            *refusal = refusalOf(clean, error);
        return false;
    };
    if (clean != base && !clean.startsWith(base + QLatin1Char('/'))) {
        // A folder chosen elsewhere: its missing levels as the umask allows,
        // made only where the link rule leads (another user's link on the
        // way could lead into a private folder of the operator's).
        const HeldFolder made = HeldFolder::reach(clean, 0777);
        return made.isValid() || refuse(made.errorCode());
    }
    // From the maker's folder down, each level is opened (or made) from the
    // one above it: a level swapped for a link after it was checked leads
    // nowhere else. The levels up to the maker's folder are made as every
    // private folder is.
    HeldFolder at = HeldFolder::reach(QFileInfo(base).path(), 0700);
    const QStringList names = clean.mid(QFileInfo(base).path().size() + 1).split(QLatin1Char('/'));
    bool own = true;
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(name);
        bool link = false;
        // Past a link the folders are the operator's choice: the umask's.
        HeldFolder next = at.level(native, own ? 0700 : 0777, &link);
        if (!next.isValid() && link) {
            own = false;
            next = at.through(native);
        }
        if (!next.isValid())
            return refuse(next.errorCode());
        at = std::move(next);
    }
    // An older version may have left it open to others.
    if (own)
        at.narrow();
    return true;
}
