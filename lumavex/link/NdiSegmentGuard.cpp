#include "NdiSegmentGuard.h"

#include "NdiSharedFrameHeader.h"

#include <PrivateRuntimeDir.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char KeySuffix[] = ".frame";
constexpr char LockSuffix[] = ".lock";

struct Owner
{
    bool exists = false;
    uid_t uid = 0;
    uid_t cuid = 0;
    unsigned mode = 0;
    int id = -1;
    int attachments = 0;
    pid_t creatorPid = 0;
    // Set when the object exists but could not be looked at.
    QString error;
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Looks up the segment of a Qt native key file the way Qt does: key =
// ftok(file, 'Q'), then shmget(key) gives its id and IPC_STAT its owner and
// mode. A missing key file or segment is absent.
Owner segmentOwner(const QString &keyFile)
{
    Owner owner;
    const key_t key = ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
    // No permission bits asked for: the look-up succeeds whoever owns it.
    const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
    if (id == -1) {
        const int error = errno;
        owner.exists = error != ENOENT;
        if (owner.exists)
            owner.error = QStringLiteral("look-up failed: %1").arg(errnoText(error));
        return owner;
    }
    owner.exists = true;
    owner.id = id;
    shmid_ds info{};
    if (::shmctl(id, IPC_STAT, &info) == -1) {
        // EACCES: it denies us even reading its owner, so it is not ours.
        owner.error = QStringLiteral("status refused: %1").arg(errnoText(errno));
        return owner;
    }
    owner.uid = info.shm_perm.uid;
    owner.cuid = info.shm_perm.cuid;
    owner.mode = info.shm_perm.mode & 0777;
    owner.attachments = int(info.shm_nattch);
    owner.creatorPid = info.shm_cpid;
    return owner;
}

QString refusal(const QString &what, const Owner &owner, uid_t me)
{
    if (!owner.exists)
        return QString();
    if (!owner.error.isEmpty())
        return QStringLiteral("%1 is not ours: %2").arg(what, owner.error);
    return NdiSegmentGuard::judge(what, owner.uid, owner.cuid, owner.mode, me);
}
} // namespace

QString NdiSegmentGuard::judge(const QString &what, uid_t owner, uid_t creator, unsigned mode, uid_t me)
{
    // The creator keeps the owner's rights (and may change owner and mode
    // again), so a segment handed over to us by someone else is not ours.
    if (owner != me || creator != me)
        return QStringLiteral("%1 belongs to uid %2 (created by uid %3), not to uid %4")
            .arg(what)
            .arg(owner)
            .arg(creator)
            .arg(me);
    if (mode & 077)
        return QStringLiteral("%1 is open to group or others (mode %2)")
            .arg(what)
            .arg(mode & 0777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString NdiSegmentGuard::keyFileOf(int did, QString *error)
{
    const QString folder = PrivateRuntimeDir::path(error);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + NdiSharedFrameHeader::segmentKey(did) + QLatin1String(KeySuffix);
}

QString NdiSegmentGuard::lockFileOf(const QString &keyFile)
{
    if (!keyFile.endsWith(QLatin1String(KeySuffix)))
        return QString();
    return keyFile.left(keyFile.size() - int(sizeof KeySuffix - 1)) + QLatin1String(LockSuffix);
}

NdiSegmentGuard::Verdict NdiSegmentGuard::check(const QString &keyFile)
{
    Verdict verdict;
    const uid_t me = ::geteuid();
    struct stat st;
    if (keyFile.isEmpty()) {
        verdict.reason = QStringLiteral("segment has no key file");
        return verdict;
    }
    if (::lstat(QFile::encodeName(keyFile).constData(), &st) != 0) {
        if (errno == ENOENT) {
            verdict.trusted = true;
            return verdict;
        }
        verdict.reason = QStringLiteral("segment key file %1: %2").arg(keyFile, errnoText(errno));
        return verdict;
    }
    // Only this user can make files in the private folder; anything else
    // there was not made by us and is not followed.
    if (!S_ISREG(st.st_mode) || st.st_uid != me) {
        verdict.reason = QStringLiteral("segment key file %1 is not a file of uid %2").arg(keyFile).arg(me);
        return verdict;
    }
    const Owner segment = segmentOwner(keyFile);
    verdict.segmentExists = segment.exists;
    verdict.segmentId = segment.id;
    verdict.attachments = segment.attachments;
    verdict.creatorPid = segment.creatorPid;
    verdict.reason = refusal(QStringLiteral("segment"), segment, me);
    verdict.trusted = verdict.reason.isEmpty();
    return verdict;
}
