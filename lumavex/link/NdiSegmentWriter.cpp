#include "NdiSegmentWriter.h"

#include "NdiSegmentOwner.h"

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

NdiSegmentWriter::NdiSegmentWriter(int did)
    : did(did), name(NdiSharedFrameHeader::segmentKey(did)), keyName(NdiSegmentGuard::keyFileName(did)),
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
    if (keyFileWritten.isValid()) {
        // Under the lock, so no other writer of the did puts its own key
        // file in place between the look and the removal.
        QString error;
        if (segmentLock.lock(&error)) {
            folder.removeKeyFile(keyName, keyFileWritten, &error);
            segmentLock.unlock();
        }
        keyFileWritten = NdiSegmentFolder::FileId();
    }
    mapping.detach();
}

bool NdiSegmentWriter::ensureSegment(qint64 needed, Result *result)
{
    if (mapping.isAttached()) {
        if (mapping.size() >= needed)
            return keepNamed(result);
        // The picture grew beyond the segment: start over with a bigger one.
        // A reader may still map the old one; it goes with that mapping, and
        // the reader sees by the key file that it was replaced.
        mapping.remove();
        return create(needed, result);
    }
    // Whatever the key file names now is never taken over: a segment an
    // earlier writer left goes with its last mapping by itself, and the id
    // may have come round to another segment since. Only what is not ours
    // alone is worth a word.
    const NdiSegmentFolder::KeyFile file = folder.readKeyFile(keyName);
    switch (file.state) {
    case NdiSegmentFolder::KeyFile::Failed:
        result->error = file.error;
        return false;
    case NdiSegmentFolder::KeyFile::Ours: {
        const NdiSegmentGuard::Verdict named = NdiSegmentGuard::inspect(file.segmentId);
        if (named.segmentExists && !named.trusted)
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
    return create(needed, result);
}

bool NdiSegmentWriter::create(qint64 needed, Result *result)
{
    // No key: nobody can name it before it exists, or take its place.
    const int id = ::shmget(IPC_PRIVATE, size_t(needed), IPC_CREAT | 0600);
    if (id < 0) {
        const int code = errno;
        result->error = QStringLiteral("create %1 bytes failed: %2").arg(needed).arg(qt_error_string(code));
        result->systemRefused = code == ENOSPC || code == ENOMEM || code == EACCES;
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
    NdiSegmentOwner owner;
    owner.did = did;
    owner.tag = NdiSegmentOwner::newTag();
    owner.store(mapping.data(), mapping.size());
    if (!folder.writeKeyFile(keyName, id, did, owner.tag, &result->error, &keyFileWritten)) {
        // Nobody could find it: it goes with this mapping.
        mapping.detach();
        return false;
    }
    tag = owner.tag;
    result->setup = QStringLiteral("created %1 bytes").arg(needed);
    return true;
}

bool NdiSegmentWriter::keepNamed(Result *result)
{
    // One look a frame: the key file stays the one written unless another
    // writer of the did (one that was ending as this one began) put its own
    // in place or removed it.
    if (keyFileWritten.isValid() && folder.fileId(keyName) == keyFileWritten)
        return true;
    if (!folder.writeKeyFile(keyName, mapping.id(), did, tag, &result->error, &keyFileWritten))
        return false;
    result->setup = QStringLiteral("named segment %1 again in its key file").arg(mapping.id());
    return true;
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
    if (!ensureSegment(NdiSegmentOwner::segmentSize(bytes), &result)) {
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
