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
        // A reader may still map the old one; it goes with that mapping, and
        // the reader sees by the key file that it was replaced.
        mapping.remove();
        return create(needed, QString(), result);
    }
    const NdiSegmentFolder::KeyFile file = folder.readKeyFile(keyName);
    switch (file.state) {
    case NdiSegmentFolder::KeyFile::Failed:
        result->error = file.error;
        return false;
    case NdiSegmentFolder::KeyFile::Ours: {
        // Left by a run that ended while a reader still mapped its segment,
        // or before it marked it; or an id that has come back to somebody
        // else since ours went: used only when it is ours alone.
        const NdiSegmentGuard::Verdict named = NdiSegmentGuard::inspect(file.segmentId);
        if (named.segmentExists && named.trusted)
            return takeOver(named, needed, result);
        if (named.segmentExists)
            result->passedBy = named.reason;
        break;
    }
    case NdiSegmentFolder::KeyFile::NotOurs:
        // Only root could have put it in our folder; it is replaced, never read.
        result->passedBy = file.error;
        break;
    case NdiSegmentFolder::KeyFile::Missing:
    case NdiSegmentFolder::KeyFile::Malformed:
        break;
    }
    return create(needed, QString(), result);
}

bool NdiSegmentWriter::create(qint64 needed, const QString &setup, Result *result)
{
    // No key: nobody can name it before it exists, or take its place.
    const int id = ::shmget(IPC_PRIVATE, size_t(needed), IPC_CREAT | 0600);
    if (id < 0) {
        result->error = QStringLiteral("create %1 bytes failed: %2").arg(needed).arg(qt_error_string(errno));
        return false;
    }
    bool refused = false;
    if (!mapping.attach(id, false, &result->error, &refused)) {
        // New and ours, but of no use unmapped.
        ::shmctl(id, IPC_RMID, nullptr);
        result->refused = refused;
        return false;
    }
    mapping.markForRemoval();
    if (!folder.writeKeyFile(keyName, id, &result->error)) {
        // Nobody could find it: it goes with this mapping.
        mapping.detach();
        return false;
    }
    result->setup = setup.isEmpty() ? QStringLiteral("created %1 bytes").arg(needed) : setup;
    return true;
}

bool NdiSegmentWriter::takeOver(const NdiSegmentGuard::Verdict &stale, qint64 needed, Result *result)
{
    QString unused;
    bool refused = false;
    // Gone or changed hands since the look: a new one is made.
    if (!mapping.attach(stale.segmentId, false, &unused, &refused))
        return create(needed, QString(), result);
    const qint64 staleBytes = mapping.size();
    if (staleBytes >= needed) {
        mapping.markForRemoval();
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
    return create(needed,
                  QStringLiteral("re-created %1 bytes in place of a stale segment of %2 bytes")
                      .arg(needed)
                      .arg(staleBytes),
                  result);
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
    if (!folder.isOpen()) {
        result.refused = true;
        result.error = folder.error();
        return result;
    }
    const qint64 bytes = NdiSharedFrameHeader::frameBytes(width, height);
    if (!segmentLock.lock(&result.error, &result.refused))
        return result;
    if (!ensureSegment(NdiSharedFrameHeader::segmentSize(bytes), &result)) {
        segmentLock.unlock();
        return result;
    }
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
