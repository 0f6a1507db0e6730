#include "NdiSegmentReader.h"

#include <cstring>

NdiSegmentReader::NdiSegmentReader(int did) : memory(NdiSharedFrameHeader::segmentKey(did)) {}

NdiSegmentReader::Result NdiSegmentReader::inspect(const uchar *segment, qint64 segmentBytes, int lastCounter,
                                                   uchar *buffer, qint64 capacity)
{
    Result result;
    result.status = Refused;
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

NdiSegmentReader::Result NdiSegmentReader::read(int lastCounter, uchar *buffer, qint64 capacity)
{
    if (!memory.attach(QSharedMemory::ReadOnly)) {
        Result result;
        result.status = memory.error() == QSharedMemory::NotFound ? NoSegment : Refused;
        result.reason = QStringLiteral("attach failed: %1").arg(memory.errorString());
        return result;
    }
    Result result;
    if (memory.lock()) {
        result = inspect(static_cast<const uchar *>(memory.constData()), memory.size(), lastCounter, buffer,
                         capacity);
        memory.unlock();
    } else {
        result.status = Refused;
        result.reason = QStringLiteral("lock failed: %1").arg(memory.errorString());
    }
    memory.detach();
    return result;
}
