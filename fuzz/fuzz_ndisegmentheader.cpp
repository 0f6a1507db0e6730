// Fuzz target: the checks and the copy a reader of a shared-memory video frame
// makes before it trusts the segment. Input: 4 bytes little-endian of the
// caller's buffer size (taken modulo 1 MiB), 4 bytes of the last counter taken,
// then the segment itself (header and pixels), exactly as long as given.
#include <NdiSegmentReader.h>

#include <QtEndian>

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr qint64 MaxCapacity = 1024 * 1024;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    const qint64 capacity = qFromLittleEndian<quint32>(data) % MaxCapacity;
    const int lastCounter = qFromLittleEndian<qint32>(data + 4);
    // An own copy of the segment of exactly the given size, and the caller's
    // buffer: one block made once, of which only the first capacity bytes
    // are addressable for this input (the rest poisoned), so a read or write
    // past either end is seen by the address sanitizer without a fresh
    // megabyte for every input.
    std::vector<uchar> segment(data + 8, data + size);
    static std::vector<uchar> block(MaxCapacity);
    ASAN_UNPOISON_MEMORY_REGION(block.data(), block.size());
    ASAN_POISON_MEMORY_REGION(block.data() + capacity, block.size() - size_t(capacity));
    uchar *buffer = capacity > 0 ? block.data() : nullptr;
    const qint64 segmentBytes = qint64(segment.size());
    const NdiSegmentReader::Result result = NdiSegmentReader::inspect(
        segment.empty() ? nullptr : segment.data(), segmentBytes, lastCounter, buffer, capacity);
    if (result.status == NdiSegmentReader::Copied || result.status == NdiSegmentReader::Unchanged) {
        const NdiSharedFrameHeader &h = result.header;
        const qint64 bytes = qint64(h.width) * h.height * 4;
        if (h.width < 1 || h.width > 8192 || h.height < 1 || h.height > 8192 || h.byteSize != bytes ||
            bytes + 32 > segmentBytes || bytes > capacity)
            std::abort();
        if (result.status == NdiSegmentReader::Copied &&
            (h.counter == lastCounter || std::memcmp(buffer, segment.data() + 20, size_t(bytes)) != 0))
            std::abort();
    } else if (result.status != NdiSegmentReader::Refused || result.reason.isEmpty()) {
        std::abort();
    }
    return 0;
}
