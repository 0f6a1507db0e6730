#include "NdiSegmentMapping.h"

#include "NdiSegmentGuard.h"

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

NdiSegmentMapping::~NdiSegmentMapping()
{
    detach();
}

bool NdiSegmentMapping::attach(int id, bool readOnly, QString *error, bool *refused)
{
    *refused = false;
    void *at = ::shmat(id, nullptr, readOnly ? SHM_RDONLY : 0);
    if (at == reinterpret_cast<void *>(-1)) {
        const int code = errno;
        *error = QStringLiteral("attach failed: %1").arg(qt_error_string(code));
        // EACCES: it does not let us map it, so it is not ours.
        *refused = code == EACCES;
        return false;
    }
    // The id names one segment as long as it exists, and a mapping keeps it
    // in existence: this status is the status of what was just mapped.
    const NdiSegmentGuard::Verdict mapped = NdiSegmentGuard::inspect(id);
    if (!mapped.trusted || !mapped.segmentExists) {
        ::shmdt(at);
        *error = mapped.segmentExists ? mapped.reason : QStringLiteral("attach failed: segment gone");
        *refused = mapped.segmentExists;
        return false;
    }
    address = static_cast<uchar *>(at);
    segmentId = id;
    bytes = mapped.size;
    return true;
}

void NdiSegmentMapping::detach()
{
    if (!address)
        return;
    ::shmdt(address);
    address = nullptr;
    bytes = 0;
    // Ours (checked when mapped); the id is still its own while it exists.
    shmid_ds info{};
    if (::shmctl(segmentId, IPC_STAT, &info) == 0 && info.shm_nattch == 0 &&
        !(info.shm_perm.mode & SHM_DEST) && info.shm_perm.uid == ::geteuid() &&
        info.shm_perm.cuid == ::geteuid())
        ::shmctl(segmentId, IPC_RMID, nullptr);
    segmentId = -1;
}

void NdiSegmentMapping::letGo()
{
    if (!address)
        return;
    ::shmdt(address);
    address = nullptr;
    bytes = 0;
    segmentId = -1;
}

void NdiSegmentMapping::markForRemoval()
{
    if (address)
        ::shmctl(segmentId, IPC_RMID, nullptr);
}

void NdiSegmentMapping::remove()
{
    markForRemoval();
    detach();
}
