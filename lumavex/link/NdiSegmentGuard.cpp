#include "NdiSegmentGuard.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {
// The prefixes Qt gives the key files of a segment and of its lock semaphore
// (the rest of both names is the same).
constexpr char SegmentPrefix[] = "qipc_sharedmemory_";
constexpr char LockPrefix[] = "qipc_systemsem_";

// semctl's fourth argument, which the caller defines.
union SemaphoreArgument {
    int val;
    semid_ds *buf;
    unsigned short *array;
};

struct Owner
{
    bool exists = false;
    uid_t uid = 0;
    uid_t cuid = 0;
    unsigned mode = 0;
    int id = -1;
    int attachments = 0; // segments only
    pid_t creatorPid = 0;
    // Set when the object exists but could not be looked at.
    QString error;
};

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Looks up the SysV object of a Qt native key file: key = ftok(file, 'Q'),
// then get(key) gives its id and stat(id, owner) fills in owner and mode
// (each -1 or false with errno). A missing key file or object is absent.
template<typename Get, typename Stat> Owner lookUp(const QString &keyFile, Get get, Stat stat)
{
    Owner owner;
    const key_t key = ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
    const int id = key == -1 ? -1 : get(key);
    if (id == -1) {
        const int error = errno;
        owner.exists = error != ENOENT;
        if (owner.exists)
            owner.error = QStringLiteral("look-up failed: %1").arg(errnoText(error));
        return owner;
    }
    owner.exists = true;
    owner.id = id;
    if (!stat(id, owner)) {
        // EACCES: it denies us even reading its owner, so it is not ours.
        const int error = errno;
        owner.error = QStringLiteral("status refused: %1").arg(errnoText(error));
    }
    return owner;
}

template<typename Permissions> void take(const Permissions &perm, Owner &owner)
{
    owner.uid = perm.uid;
    owner.cuid = perm.cuid;
    owner.mode = perm.mode & 0777;
}

Owner segmentOwner(const QString &keyFile)
{
    return lookUp(
        // No permission bits asked for: the look-up succeeds whoever owns it.
        keyFile, [](key_t key) { return ::shmget(key, 0, 0); },
        [](int id, Owner &owner) {
            shmid_ds info{};
            if (::shmctl(id, IPC_STAT, &info) == -1)
                return false;
            take(info.shm_perm, owner);
            owner.attachments = int(info.shm_nattch);
            owner.creatorPid = info.shm_cpid;
            return true;
        });
}

Owner semaphoreOwner(const QString &keyFile)
{
    return lookUp(
        keyFile, [](key_t key) { return ::semget(key, 0, 0); },
        [](int id, Owner &owner) {
            semid_ds info{};
            SemaphoreArgument argument;
            argument.buf = &info;
            if (::semctl(id, 0, IPC_STAT, argument) == -1)
                return false;
            take(info.sem_perm, owner);
            return true;
        });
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

QString NdiSegmentGuard::lockKeyOf(const QString &segmentNativeKey)
{
    const int at = segmentNativeKey.lastIndexOf(QLatin1String(SegmentPrefix));
    if (at < 0)
        return QString();
    QString lock = segmentNativeKey;
    lock.replace(at, int(sizeof SegmentPrefix) - 1, QLatin1String(LockPrefix));
    return lock;
}

NdiSegmentGuard::Verdict NdiSegmentGuard::check(const QString &segmentNativeKey)
{
    Verdict verdict;
    const uid_t me = ::geteuid();
    const Owner segment = segmentOwner(segmentNativeKey);
    verdict.segmentExists = segment.exists;
    verdict.segmentId = segment.id;
    verdict.attachments = segment.attachments;
    verdict.creatorPid = segment.creatorPid;
    verdict.reason = refusal(QStringLiteral("segment"), segment, me);
    if (verdict.reason.isEmpty()) {
        const QString lockKey = lockKeyOf(segmentNativeKey);
        if (lockKey.isEmpty())
            verdict.reason = QStringLiteral("no lock key for %1").arg(segmentNativeKey);
        else
            verdict.reason = refusal(QStringLiteral("segment lock"), semaphoreOwner(lockKey), me);
    }
    verdict.trusted = verdict.reason.isEmpty();
    return verdict;
}
