#include "NdiSegmentReader.h"

#include "NdiSegmentGuard.h"
#include "NdiSegmentOwner.h"

#include <cstring>
#include <sys/mman.h>

namespace {
// A fresh mapping faults in page by page as the copy touches it, which costs
// more than the copy itself for a big frame; populating the page tables in one
// call is cheaper. Advice only: where the kernel lacks it, nothing changes.
void prefault(const uchar *segment, qint64 size)
{
#ifdef MADV_POPULATE_READ
    ::madvise(const_cast<uchar *>(segment), size_t(size), MADV_POPULATE_READ);
#else
    Q_UNUSED(segment);
    Q_UNUSED(size);
#endif
}
NdiSegmentReader::Result outcome(NdiSegmentReader::Status status, const QString &reason)
{
    NdiSegmentReader::Result result;
    result.status = status;
    result.reason = reason;
    return result;
}
} // namespace

NdiSegmentReader::NdiSegmentReader(int did)
    : did(did), name(NdiSharedFrameHeader::segmentKey(did)), keyName(NdiSegmentGuard::keyFileName(did)),
      segmentLock(folder.descriptor(), NdiSegmentGuard::lockFileName(did),
                  folder.pathOf(NdiSegmentGuard::lockFileName(did)))
{
}

NdiSegmentReader::Result NdiSegmentReader::inspect(const uchar *segment, qint64 segmentBytes, int lastCounter,
                                                   uchar *buffer, qint64 capacity)
{
    Result result;
    result.status = Refused;
    result.segmentBytes = segmentBytes;
    if (!segment || segmentBytes < NdiSharedFrameHeader::HeaderBytes) {
        result.reason = QStringLiteral("segment of %1 bytes holds no header").arg(segmentBytes);
        return result;
    }
    result.header = NdiSharedFrameHeader::load(segment);
    if (!buffer)
        capacity = 0;
    if (!result.header.acceptable(segmentBytes, capacity, &result.reason))
        return result;
    if (result.header.counter == lastCounter) {
        result.status = Unchanged;
        return result;
    }
    std::memcpy(buffer, segment + NdiSharedFrameHeader::PixelOffset, size_t(result.header.byteSize));
    result.status = Copied;
    return result;
}

void NdiSegmentReader::release()
{
    mapping.detach();
}

NdiSegmentReader::Result NdiSegmentReader::read(int lastCounter, uchar *buffer, qint64 capacity)
{
    if (!folder.isOpen())
        return outcome(Untrusted, folder.error());
    // Looked up before every read: the writer may have replaced the segment
    // or left it, and nothing of another user's may be read.
    const NdiSegmentGuard::Verdict before = NdiSegmentGuard::check(folder, keyName);
    if (!before.trusted) {
        release();
        return outcome(Untrusted, before.reason);
    }
    if (!before.segmentExists) {
        release();
        Result none = outcome(NoSegment,
                              before.malformed ? before.reason : QStringLiteral("attach failed: no segment"));
        none.malformedKeyFile = before.malformed;
        return none;
    }
    if (before.keyDid != did) {
        release();
        return outcome(Untrusted, QStringLiteral("segment key file %1 names did %2, not did %3")
                                      .arg(keyFile())
                                      .arg(before.keyDid)
                                      .arg(did));
    }
    if (mapping.isAttached()) {
        // The writer named a new segment in the key file (the mapping held
        // is the old one), or the writer has gone and only this mapping keeps
        // the segment: let go of it, which removes a segment nobody writes.
        const bool replaced = before.segmentId != mapping.id() || before.tag != mappedTag;
        const bool left = !replaced && before.attachments <= 1;
        if (replaced || left)
            release();
        if (left)
            return outcome(NoSegment, QStringLiteral("attach failed: no segment"));
    }
    const bool fresh = !mapping.isAttached();
    if (fresh) {
        QString error;
        bool refused = false;
        if (!segmentLock.prepare(&error, &refused))
            return outcome(refused ? Untrusted : Refused, error);
        // The id approved, not the key again: what is mapped is what was checked.
        if (!mapping.attach(before.segmentId, true, &error, &refused))
            return outcome(refused ? Untrusted : NoSegment, error);
        // Written before any key file named the segment, and never changed.
        const QString foreign =
            NdiSegmentOwner::mismatch(mapping.data(), mapping.size(), mapping.id(), did, before.tag);
        if (!foreign.isEmpty()) {
            mapping.letGo();
            return outcome(Untrusted, foreign);
        }
        mappedTag = before.tag;
    }
    Result result;
    bool lockRefused = false;
    if (segmentLock.lock(&result.reason, &lockRefused)) {
        const uchar *segment = mapping.data();
        // The frame area: the owner record after it is no part of a frame.
        const qint64 size = NdiSegmentOwner::frameArea(mapping.size());
        // Pages stay mapped once touched; only a new mapping needs them populated.
        if (fresh && size >= NdiSharedFrameHeader::HeaderBytes &&
            NdiSharedFrameHeader::load(segment).counter != lastCounter)
            prefault(segment, size);
        result = inspect(segment, size, lastCounter, buffer, capacity);
        segmentLock.unlock();
    } else {
        result.status = lockRefused ? Untrusted : Refused;
        if (lockRefused)
            release();
    }
    // Mapping a frame-sized segment and dropping it again costs more than the
    // copy (page tables, TLB shoot-downs, the address-space lock every other
    // receiver thread needs too), so the mapping is kept while the writer
    // has it. A segment nobody else maps (left by a crash) is read once and
    // let go, which removes it.
    if (fresh && before.attachments <= 0)
        release();
    return result;
}
