/*
 * Decides whether the SysV segment a key file names may be used by this process. check() reads the
 * key file through the folder object and, when its state is Ours, hands the id to inspect(), which
 * asks the kernel for the status of that id and lets judge() compare owner, creator and mode with
 * the effective uid. The answer travels in a Verdict, with the reason as text. Nothing is kept
 * between calls, so a verdict holds only for the moment of the look; NdiSegmentMapping therefore
 * calls inspect() again once it has mapped the id.
 */
#include "NdiSegmentGuard.h"

#include "NdiSegmentFolder.h"
#include "NdiSharedFrameHeader.h"

#include <PrivateRuntimeDir.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace {
constexpr char KeySuffix[] = ".frame";
constexpr char LockSuffix[] = ".lock";

// Owner and creator of a segment that denies us even its status, as the
// kernel shows them to everybody; "" when it is not listed.
QString holderOf(int id)
{
    QFile list(QStringLiteral("/proc/sysvipc/shm"));
    if (!list.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = list.readAll().split('\n');
    // key shmid perms size cpid lpid nattch uid gid cuid cgid ...
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 9 (cuid) is the last one used, so a line needs at least ten fields. The heading
        // line drops out by itself, as its second word is no number.
        if (fields.size() > 9 && fields[1] == QByteArray::number(id))
            return QStringLiteral(" (uid %1, created by uid %2)")
                .arg(QString::fromLatin1(fields[7]), QString::fromLatin1(fields[9]));
    }
    return QString();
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
    // 077 masks the six group and other bits: 0600 gives 0 and passes, 0640 gives 040 and is
    // refused with "mode 0640" in the text.
    if (mode & 077)
        return QStringLiteral("%1 is open to group or others (mode %2)")
            .arg(what)
            .arg(mode & 0777, 4, 8, QLatin1Char('0'));
    return QString();
}

QString NdiSegmentGuard::keyFileName(int did)
{
    return NdiSharedFrameHeader::segmentKey(did) + QLatin1String(KeySuffix);
}

QString NdiSegmentGuard::lockFileName(int did)
{
    return NdiSharedFrameHeader::segmentKey(did) + QLatin1String(LockSuffix);
}

QString NdiSegmentGuard::keyFileOf(int did, QString *error)
{
    const QString folder = PrivateRuntimeDir::path(error);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + keyFileName(did);
}

QString NdiSegmentGuard::lockFileOf(const QString &keyFile)
{
    if (!keyFile.endsWith(QLatin1String(KeySuffix)))
        return QString();
    // sizeof counts the terminating zero, so six characters are cut: "x.frame" becomes "x.lock".
    return keyFile.left(keyFile.size() - int(sizeof KeySuffix - 1)) + QLatin1String(LockSuffix);
}

NdiSegmentGuard::Verdict NdiSegmentGuard::inspect(int id)
{
    Verdict verdict;
    verdict.segmentId = id;
    shmid_ds info{};
    if (::shmctl(id, IPC_STAT, &info) == -1) {
        // Kept before the reason is built, since holderOf() opens and reads a file and may
        // overwrite errno.
        const int error = errno;
        // Gone meanwhile: nothing to misuse.
        if (error == EINVAL || error == EIDRM) {
            verdict.segmentId = -1;
            verdict.trusted = true;
            return verdict;
        }
        // EACCES: it denies us even reading its owner, so it is not ours.
        verdict.segmentExists = true;
        verdict.reason = QStringLiteral("segment is not ours: status refused: %1%2")
                             .arg(qt_error_string(error), holderOf(id));
        return verdict;
    }
    verdict.segmentExists = true;
    verdict.attachments = int(info.shm_nattch);
    verdict.creatorPid = info.shm_cpid;
    verdict.size = qint64(info.shm_segsz);
    verdict.removalMarked = (info.shm_perm.mode & SHM_DEST) != 0;
    verdict.reason = judge(QStringLiteral("segment"), info.shm_perm.uid, info.shm_perm.cuid,
                           info.shm_perm.mode & 0777, ::geteuid());
    // judge() returns an empty text exactly when it finds no objection, so flag and reason cannot
    // disagree.
    verdict.trusted = verdict.reason.isEmpty();
    return verdict;
}

NdiSegmentGuard::Verdict NdiSegmentGuard::check(const NdiSegmentFolder &folder, const QString &keyName)
{
    const NdiSegmentFolder::KeyFile file = folder.readKeyFile(keyName);
    Verdict verdict;
    switch (file.state) {
    case NdiSegmentFolder::KeyFile::Missing:
        verdict.trusted = true;
        return verdict;
    case NdiSegmentFolder::KeyFile::Malformed:
        verdict.trusted = true;
        verdict.malformed = true;
        verdict.reason = file.error;
        return verdict;
    case NdiSegmentFolder::KeyFile::Ours:
        // inspect() returns a whole new Verdict, so did and tag have to be filled in after it; set
        // earlier, they would be replaced by their defaults of 0.
        verdict = inspect(file.segmentId);
        verdict.keyDid = file.did;
        verdict.tag = file.tag;
        return verdict;
    // No segment is looked at for these two states: trusted keeps its default of false and the
    // file's error becomes the reason.
    case NdiSegmentFolder::KeyFile::NotOurs:
    case NdiSegmentFolder::KeyFile::Failed:
        break;
    }
    verdict.reason = file.error;
    return verdict;
}

NdiSegmentGuard::Verdict NdiSegmentGuard::check(const QString &keyFile)
{
    // keyFileOf() gives an empty name when there is no private folder, and this turns it into a
    // refusal instead of a missing key file.
    if (keyFile.isEmpty()) {
        Verdict verdict;
        verdict.reason = QStringLiteral("segment has no key file");
        return verdict;
    }
    const QFileInfo info(keyFile);
    const NdiSegmentFolder folder(info.path());
    return check(folder, info.fileName());
}
