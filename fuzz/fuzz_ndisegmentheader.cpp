// Fuzz target: the checks and the copy a reader of a shared-memory video frame
// makes before it trusts the segment. Input: 4 bytes little-endian of the
// caller's buffer size (taken modulo 1 MiB), 4 bytes of the last counter taken,
// then the segment itself (header and pixels), exactly as long as given.
#include <NdiSegmentReader.h>

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const qint64 capacity = qFromLittleEndian<quint32>(data) % (1024 * 1024);
    const int lastCounter = qFromLittleEndian<qint32>(data + 4);
    // Own copies of exactly the given sizes, so any read or write past either
    // end is seen by the address sanitizer.
    std::vector<uchar> segment(data + 8, data + size);
    std::vector<uchar> buffer(static_cast<size_t>(capacity));
    const qint64 segmentBytes = qint64(segment.size());
    const NdiSegmentReader::Result result =
        NdiSegmentReader::inspect(segment.empty() ? nullptr : segment.data(), segmentBytes, lastCounter,
                                  buffer.empty() ? nullptr : buffer.data(), capacity);
    if (result.status == NdiSegmentReader::Copied || result.status == NdiSegmentReader::Unchanged) {
        const NdiSharedFrameHeader &h = result.header;
        const qint64 bytes = qint64(h.width) * h.height * 4;
        if (h.width < 1 || h.width > 8192 || h.height < 1 || h.height > 8192 || h.byteSize != bytes ||
            bytes + 32 > segmentBytes || bytes > capacity)
            std::abort();
        if (result.status == NdiSegmentReader::Copied &&
            (h.counter == lastCounter || std::memcmp(buffer.data(), segment.data() + 20, size_t(bytes)) != 0))
            std::abort();
    } else if (result.status != NdiSegmentReader::Refused || result.reason.isEmpty()) {
        std::abort();
    }
    return 0;
}
