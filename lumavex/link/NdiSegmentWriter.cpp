#include "NdiSegmentWriter.h"

#include "NdiSegmentGuard.h"

#include <cstring>
#include <cerrno>
#include <csignal>
#include <sys/shm.h>
#include <unistd.h>

NdiSegmentWriter::NdiSegmentWriter(int did)
    : name(NdiSharedFrameHeader::segmentKey(did)), keyPath(NdiSegmentGuard::keyFileOf(did, &folderError)),
      segmentLock(NdiSegmentGuard::lockFileOf(keyPath))
{
    renew();
}

void NdiSegmentWriter::renew()
{
    memory = std::make_unique<QSharedMemory>();
    memory->setNativeKey(keyPath);
}

NdiSegmentWriter::~NdiSegmentWriter()
{
    release();
}

void NdiSegmentWriter::release()
{
    if (memory->isAttached())
        memory->detach();
}

bool NdiSegmentWriter::trusted(Result *result, int *id)
{
    if (keyPath.isEmpty()) {
        result->refused = true;
        result->error = QStringLiteral("no private folder for the segment: %1").arg(folderError);
        return false;
    }
    const NdiSegmentGuard::Verdict verdict = NdiSegmentGuard::check(keyPath);
    if (id)
        *id = verdict.segmentId;
    if (verdict.trusted)
        return true;
    result->refused = true;
    result->error = verdict.reason;
    return false;
}

void NdiSegmentWriter::dropSegment()
{
    // A reader may still map the segment: marked for removal first, it frees
    // the key for a new segment at once and goes with its last mapping, and
    // the reader sees by the key that it was replaced.
    const NdiSegmentGuard::Verdict verdict = NdiSegmentGuard::check(keyPath);
    if (verdict.trusted && verdict.segmentId >= 0)
        ::shmctl(verdict.segmentId, IPC_RMID, nullptr);
    memory->detach();
}

bool NdiSegmentWriter::ensureSegment(qint64 needed, Result *result)
{
    if (memory->isAttached()) {
        if (memory->size() >= needed)
            return true;
        // The picture grew beyond the segment: start over with a bigger one.
        dropSegment();
    }
    // Before Qt attaches: a segment may have been planted under the key.
    return trusted(result) && segmentLock.prepare(&result->error, &result->refused) && setUp(needed, result);
}

bool NdiSegmentWriter::setUp(qint64 needed, Result *result)
{
    renew();
    if (memory->create(int(needed), QSharedMemory::ReadWrite)) {
        result->setup = QStringLiteral("created %1 bytes").arg(needed);
        return true;
    }
    if (memory->error() != QSharedMemory::AlreadyExists) {
        result->error = QStringLiteral("create %1 bytes failed: %2").arg(needed).arg(memory->errorString());
        return false;
    }
    // Made since the first check, or left by a run that ended without
    // detaching (SysV segments survive a crash): ours only when it passes now.
    int approved = -1;
    if (!trusted(result, &approved))
        return false;
    renew();
    if (memory->attach(QSharedMemory::ReadWrite)) {
        // Qt looks the key up again: only the segment approved may be used. Nobody
        // else can remove a segment of ours, so a different one means ours went
        // meanwhile and whatever took its key is not known to be ours.
        int attached = -1;
        if (!trusted(result, &attached) || attached != approved) {
            memory->detach();
            if (!result->refused)
                result->error = QStringLiteral("segment replaced while attaching");
            return false;
        }
        const qint64 stale = memory->size();
        if (stale >= needed) {
            result->setup = QStringLiteral("reused a stale segment of %1 bytes").arg(stale);
            return true;
        }
        // A segment another live process made is that process's: detached,
        // it goes only when nobody maps it. One this process made (an earlier
        // writer of the did) or a dead one left is removed even while a reader
        // still maps it.
        const NdiSegmentGuard::Verdict held = NdiSegmentGuard::check(keyPath);
        const bool othersOwn = held.creatorPid > 0 && held.creatorPid != ::getpid() &&
                               (::kill(held.creatorPid, 0) == 0 || errno == EPERM);
        if (othersOwn)
            memory->detach();
        else
            dropSegment();
        renew();
        if (memory->create(int(needed), QSharedMemory::ReadWrite)) {
            result->setup = QStringLiteral("re-created %1 bytes in place of a stale segment of %2 bytes")
                                .arg(needed)
                                .arg(stale);
            return true;
        }
    }
    result->error =
        QStringLiteral("segment of %1 bytes unavailable: %2").arg(needed).arg(memory->errorString());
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
    uchar *base = static_cast<uchar *>(memory->data());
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
