#pragma once

#include <cstring>

// One block of decoded audio queued for playback: interleaved signed 16-bit
// little-endian samples. The item owns its bytes; whoever takes an item out of
// a queue deletes it, and the bytes go with it.
struct AudioDataItem
{
    AudioDataItem() = default;
    // Takes ownership of `ownedData`, a buffer allocated with new char[].
    AudioDataItem(char *ownedData, int bytes) : data(ownedData), size(bytes) {}
    ~AudioDataItem() { delete[] data; }

    AudioDataItem(const AudioDataItem &) = delete;
    AudioDataItem &operator=(const AudioDataItem &) = delete;

    // A new item holding a copy of `bytes` bytes from `source`; null for a
    // negative size or a missing source with a positive size.
    static AudioDataItem *copyOf(const void *source, int bytes)
    {
        if (bytes < 0 || (bytes > 0 && !source))
            return nullptr;
        char *copy = new char[bytes > 0 ? bytes : 1];
        if (bytes > 0)
            std::memcpy(copy, source, static_cast<size_t>(bytes));
        return new AudioDataItem(copy, bytes);
    }

    char *data = nullptr;
    int size = 0; // bytes
};
