#include "NdiSegmentWriter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

NdiSegmentWriter::NdiSegmentWriter(int did)
    : name(NdiSharedFrameHeader::segmentKey(did)), keyName(NdiSegmentGuard::keyFileName(did)),
      segmentLock(folder.descriptor(), NdiSegmentGuard::lockFileName(did),
                  folder.pathOf(NdiSegmentGuard::lockFileName(did)))
{
}

NdiSegmentWriter::~NdiSegmentWriter()
{
    release();
}

void NdiSegmentWriter::release()
{
    mapping.detach();
}

bool NdiSegmentWriter::ensureSegment(qint64 needed, Result *result)
{
    if (mapping.isAttached()) {
        if (mapping.size() >= needed)
            return true;
        // The picture grew beyond the segment: start over with a bigger one.
        // A reader may still map it: marked for removal first, it frees the
        // key for a new segment at once and goes with its last mapping, and
        // the reader sees by the key that it was replaced.
        mapping.remove();
    }
    if (!folder.isOpen()) {
        result->refused = true;
        result->error = folder.error();
        return false;
    }
    return segmentLock.prepare(&result->error, &result->refused) && setUp(needed, result);
}

bool NdiSegmentWriter::create(key_t key, qint64 needed, Result *result, int *code)
{
    const int id = ::shmget(key, size_t(needed), IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0) {
        *code = errno;
        return false;
    }
    bool refused = false;
    if (mapping.attach(id, false, &result->error, &refused))
        return true;
    // New and ours, but of no use unmapped.
    ::shmctl(id, IPC_RMID, nullptr);
    result->refused = refused;
    *code = EIO;
    return false;
}

bool NdiSegmentWriter::setUp(qint64 needed, Result *result)
{
    int renewals = 0;
    // A segment that goes between the creation and the look-up is looked for
    // again, a few times.
    for (int round = 0; round <= KeyRenewals + 2; ++round) {
        const NdiSegmentFolder::KeyFile file = folder.keyFile(keyName, true);
        if (file.state != NdiSegmentFolder::KeyFile::Ours) {
            result->refused = file.state == NdiSegmentFolder::KeyFile::NotOurs;
            result->error = file.error;
            return false;
        }
        int code = 0;
        if (create(file.key, needed, result, &code)) {
            result->setup = QStringLiteral("created %1 bytes").arg(needed);
            return true;
        }
        if (code != EEXIST) {
            if (result->error.isEmpty())
                result->error =
                    QStringLiteral("create %1 bytes failed: %2").arg(needed).arg(qt_error_string(code));
            return false;
        }
        // Left by a run that ended without detaching (SysV segments survive
        // a crash), or planted under our key by somebody else: used only
        // when it is ours alone.
        const NdiSegmentGuard::Verdict held = NdiSegmentGuard::lookUp(file.key);
        if (held.trusted && held.segmentExists)
            return takeOver(held, needed, result);
        if (held.trusted)
            continue;
        if (renewals == KeyRenewals) {
            result->refused = true;
            result->error =
                QStringLiteral("%1 ; still so after %2 new key files").arg(held.reason).arg(renewals);
            return false;
        }
        // The key comes from the key file's inode: a new file gives a new key.
        const QString taken = QStringLiteral("key of %1 held: %2 ; made a new key file")
                                  .arg(folder.pathOf(keyName), held.reason);
        result->keyTaken += (result->keyTaken.isEmpty() ? QString() : QStringLiteral(" ; ")) + taken;
        if (!folder.renewKeyFile(keyName, file.key, &result->error))
            return false;
        ++renewals;
    }
    result->error = QStringLiteral("segment of %1 bytes unavailable: its key keeps changing").arg(needed);
    return false;
}

bool NdiSegmentWriter::takeOver(const NdiSegmentGuard::Verdict &stale, qint64 needed, Result *result)
{
    bool refused = false;
    if (!mapping.attach(stale.segmentId, false, &result->error, &refused)) {
        result->refused = refused;
        return false;
    }
    const qint64 staleBytes = mapping.size();
    if (staleBytes >= needed) {
        result->setup = QStringLiteral("reused a stale segment of %1 bytes").arg(staleBytes);
        return true;
    }
    // A segment another live process made is that process's: detached, it
    // goes only when nobody maps it. One this process made (an earlier writer
    // of the did) or a dead one left is removed even while a reader still
    // maps it.
    const bool othersOwn = stale.creatorPid > 0 && stale.creatorPid != ::getpid() &&
                           (::kill(stale.creatorPid, 0) == 0 || errno == EPERM);
    if (othersOwn)
        mapping.detach();
    else
        mapping.remove();
    int code = 0;
    if (create(stale.key, needed, result, &code)) {
        result->setup = QStringLiteral("re-created %1 bytes in place of a stale segment of %2 bytes")
                            .arg(needed)
                            .arg(staleBytes);
        return true;
    }
    if (result->error.isEmpty())
        result->error =
            QStringLiteral("segment of %1 bytes unavailable: %2").arg(needed).arg(qt_error_string(code));
    return false;
}

NdiSegmentWriter::Result NdiSegmentWriter::write(int width, int height, int fps, const uchar *pixels,
                                                 qint64 stride)
{
    Result result;
    if (!NdiSharedFrameHeader::validSide(width) || !NdiSharedFrameHeader::validSide(height)) {
        result.error = QStringLiteral("frame size %1 x %2 outside 1..%3")
                           .arg(width)
                           .arg(height)
                           .arg(NdiSharedFrameHeader::MaxSide);
        return result;
    }
    const qint64 rowBytes = qint64(width) * NdiSharedFrameHeader::BytesPerPixel;
    if (!pixels || stride < rowBytes) {
        result.error =
            QStringLiteral("no pixels or stride %1 below the row of %2 bytes").arg(stride).arg(rowBytes);
        return result;
    }
    const qint64 bytes = NdiSharedFrameHeader::frameBytes(width, height);
    if (!ensureSegment(NdiSharedFrameHeader::segmentSize(bytes), &result))
        return result;
    if (!segmentLock.lock(&result.error, &result.refused))
        return result;
    uchar *base = mapping.data();
    NdiSharedFrameHeader header;
    header.width = width;
    header.height = height;
    header.fps = fps;
    header.byteSize = qint32(bytes);
    header.counter = frameCounter;
    header.store(base);
    uchar *dest = base + NdiSharedFrameHeader::PixelOffset;
    if (stride == rowBytes) {
        std::memcpy(dest, pixels, size_t(bytes));
    } else {
        for (int row = 0; row < height; ++row)
            std::memcpy(dest + row * rowBytes, pixels + row * stride, size_t(rowBytes));
    }
    segmentLock.unlock();
    frameCounter = NdiSharedFrameHeader::nextCounter(frameCounter);
    result.written = true;
    return result;
}
