// A runtime with the NDI runtime's published interface, built by the tests
// from our header and installed by them as libndi.so.5 (or .6), where an
// operator installs the maker's runtime. Of the stand-in's code it shares only
// ndirtPointAtDirectCalls (the table entries of the direct calls); the calls
// themselves are its own and deliver what real runtimes deliver, so the tests
// see Lumavex find it, call it at the published offsets and cope with it:
//   - one source, video rows followed by padding and planar audio with a gap
//     (NaN) between the planes, as InstalledRuntimeFacts.h says; blocks more
//     than a second late are skipped, so a block's timecode tells its first
//     sample;
//   - a new source array for every find_get_current_sources: the previous one
//     is overwritten with 'X' and freed, as a caller holding it would notice;
//   - every table entry filled: one that Lumavex never calls ends the process
//     with a line naming its index;
//   - each call other than capture and free appended to the file that
//     INSTALLED_NDI_LOG names, one line per call.
// Built once more without NDIlib_recv_ptz_recall_preset among its exports
// (INSTALLED_NDI_LEAVE_OUT_RECALL_PRESET): a runtime that lacks a call.
#include "InstalledRuntimeFacts.h"

#include <ndiruntime.h>
#include <ndiruntime_exports.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#define INSTALLED_API extern "C" __attribute__((visibility("default")))

namespace {
using namespace InstalledRuntimeFacts;

using Clock = std::chrono::steady_clock;

std::mutex logMutex;

void logCall(const std::string &line)
{
    const char *path = std::getenv("INSTALLED_NDI_LOG");
    if (!path || !*path)
        return;
    std::lock_guard<std::mutex> lock(logMutex);
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string textOf(const char *text)
{
    return text ? text : "(null)";
}

struct Finder
{
    std::mutex mutex;
    NDIlib_source_t *array = nullptr;
    bool reported = false;

    void freeArray()
    {
        if (!array)
            return;
        for (const char *text : {array[0].p_ndi_name, array[0].p_url_address}) {
            std::memset(const_cast<char *>(text), 'X', std::strlen(text));
            std::free(const_cast<char *>(text));
        }
        std::memset(array, 0, sizeof(NDIlib_source_t));
        delete[] array;
        array = nullptr;
    }
};

struct Receiver
{
    std::mutex mutex;
    bool connected = false;
    Clock::time_point start;
    long long nextVideo = 0;
    long long nextAudio = 0;
    std::set<const void *> handedOut;
};

Clock::duration videoOffset(long long k)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(k * 1000000000LL * RateD / RateN));
}

Clock::duration audioOffset(long long k)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(k * 1000000000LL * Samples / SampleRate));
}

// Skips blocks more than a second old, as a runtime's queue drops them.
template<typename Offset>
long long catchUp(const Receiver &r, long long k, Clock::time_point now, Offset offset)
{
    while (now - (r.start + offset(k)) > std::chrono::seconds(1))
        k += 10;
    return k;
}

bool initializeRuntime()
{
    logCall("initialize");
    return true;
}

void destroyRuntime()
{
    logCall("destroy");
}

const char *runtimeVersion()
{
    return Version;
}

bool findWaitForSources(NDIlib_find_instance_t instance, uint32_t timeoutMs)
{
    auto *finder = reinterpret_cast<Finder *>(instance);
    {
        std::lock_guard<std::mutex> lock(finder->mutex);
        if (!finder->reported)
            return true;
    }
    // The one source never changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
}

const NDIlib_source_t *findGetCurrentSources(NDIlib_find_instance_t instance, uint32_t *count)
{
    auto *finder = reinterpret_cast<Finder *>(instance);
    std::lock_guard<std::mutex> lock(finder->mutex);
    finder->freeArray();
    finder->array = new NDIlib_source_t[1];
    finder->array[0].p_ndi_name = strdup(SourceName);
    finder->array[0].p_url_address = strdup(SourceUrl);
    finder->reported = true;
    if (count)
        *count = 1;
    return finder->array;
}

void fillVideo(NDIlib_video_frame_v2_t *video, long long k)
{
    auto *pixels = new uint8_t[size_t(Stride) * Height];
    std::memset(pixels, PaddingByte, size_t(Stride) * Height);
    for (int y = 0; y < Height; ++y) {
        uint8_t *row = pixels + size_t(y) * Stride;
        for (int x = 0; x < Width; ++x) {
            for (int channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = pixelByte(x, y, channel);
        }
    }
    *video = NDIlib_video_frame_v2_t{};
    video->xres = Width;
    video->yres = Height;
    video->FourCC = NDIlib_FourCC_video_type_BGRX;
    video->frame_rate_N = RateN;
    video->frame_rate_D = RateD;
    video->picture_aspect_ratio = 16.0f / 9.0f;
    video->frame_format_type = NDIlib_frame_format_type_progressive;
    video->timecode = k * 10000000LL * RateD / RateN;
    video->p_data = pixels;
    video->line_stride_in_bytes = Stride;
    video->timestamp = video->timecode;
}

void fillAudio(NDIlib_audio_frame_v2_t *audio, long long k)
{
    auto *samples = new float[size_t(Channels) * PlaneFloats];
    for (int i = 0; i < PlaneFloats; ++i) {
        const long long n = k * Samples + i;
        const bool padding = i >= Samples;
        samples[i] = padding ? NAN : leftSample(n);
        samples[PlaneFloats + i] = padding ? NAN : -leftSample(n);
    }
    *audio = NDIlib_audio_frame_v2_t{};
    audio->sample_rate = SampleRate;
    audio->no_channels = Channels;
    audio->no_samples = Samples;
    audio->timecode = audioTimecode(k);
    audio->p_data = samples;
    audio->channel_stride_in_bytes = PlaneFloats * int(sizeof(float));
    audio->timestamp = audio->timecode;
}

// The table's unused entries: each ends the process with its index.
template<size_t Index> void unusedEntry()
{
    std::fprintf(stderr, "installed NDI runtime: table entry %zu called, which Lumavex never calls\n", Index);
    std::abort();
}

template<size_t... Index> void fillUnused(NDIlib_unused_entry *entries, std::index_sequence<Index...>)
{
    ((entries[Index] = &unusedEntry<Index>), ...);
}

constexpr size_t TableEntries = sizeof(NDIlib_v4) / sizeof(NDIlib_unused_entry);

NDIlib_v4 makeTable();
} // namespace

INSTALLED_API const NDIlib_v4 *NDIlib_v4_load(void)
{
    static const NDIlib_v4 table = makeTable();
    logCall("NDIlib_v4_load");
    return &table;
}

INSTALLED_API NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t *settings)
{
    logCall("find_create_v2 local=" + std::to_string(settings ? settings->show_local_sources : true) +
            " groups=" + textOf(settings ? settings->p_groups : nullptr) +
            " extra=" + textOf(settings ? settings->p_extra_ips : nullptr));
    return reinterpret_cast<NDIlib_find_instance_t>(new Finder);
}

INSTALLED_API void NDIlib_find_destroy(NDIlib_find_instance_t instance)
{
    logCall("find_destroy");
    auto *finder = reinterpret_cast<Finder *>(instance);
    if (finder)
        finder->freeArray();
    delete finder;
}

INSTALLED_API NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t *settings)
{
    if (settings)
        logCall("recv_create_v3 color=" + std::to_string(int(settings->color_format)) +
                " bandwidth=" + std::to_string(int(settings->bandwidth)) + " fields=" +
                std::to_string(settings->allow_video_fields) + " name=" + textOf(settings->p_ndi_recv_name));
    else
        logCall("recv_create_v3 defaults");
    return reinterpret_cast<NDIlib_recv_instance_t>(new Receiver);
}

INSTALLED_API void NDIlib_recv_connect(NDIlib_recv_instance_t instance, const NDIlib_source_t *source)
{
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    const std::string name = textOf(source ? source->p_ndi_name : nullptr);
    const std::string url = textOf(source ? source->p_url_address : nullptr);
    logCall("recv_connect " + name + " at " + url);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    receiver->connected = name == SourceName || url == SourceUrl;
    receiver->start = Clock::now();
    receiver->nextVideo = 0;
    receiver->nextAudio = 0;
}

INSTALLED_API int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t instance)
{
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    return receiver->connected ? 1 : 0;
}

INSTALLED_API void NDIlib_recv_destroy(NDIlib_recv_instance_t instance)
{
    logCall("recv_destroy");
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    if (receiver && !receiver->handedOut.empty())
        std::fprintf(stderr, "installed NDI runtime: receiver destroyed with %zu frames not handed back\n",
                     receiver->handedOut.size());
    delete receiver;
}

INSTALLED_API NDIlib_frame_type_e NDIlib_recv_capture_v2(NDIlib_recv_instance_t instance,
                                                         NDIlib_video_frame_v2_t *video,
                                                         NDIlib_audio_frame_v2_t *audio,
                                                         NDIlib_metadata_frame_t *metadata,
                                                         uint32_t timeoutMs)
{
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (metadata)
        *metadata = NDIlib_metadata_frame_t{};
    std::unique_lock<std::mutex> lock(receiver->mutex);
    if (!receiver->connected || (!video && !audio)) {
        lock.unlock();
        std::this_thread::sleep_until(deadline);
        return NDIlib_frame_type_none;
    }
    Clock::time_point due;
    if (video) {
        receiver->nextVideo = catchUp(*receiver, receiver->nextVideo, Clock::now(), videoOffset);
        due = receiver->start + videoOffset(receiver->nextVideo);
    } else {
        receiver->nextAudio = catchUp(*receiver, receiver->nextAudio, Clock::now(), audioOffset);
        due = receiver->start + audioOffset(receiver->nextAudio);
    }
    if (due > deadline) {
        lock.unlock();
        std::this_thread::sleep_until(deadline);
        return NDIlib_frame_type_none;
    }
    lock.unlock();
    std::this_thread::sleep_until(due);
    lock.lock();
    if (video) {
        fillVideo(video, receiver->nextVideo++);
        receiver->handedOut.insert(video->p_data);
        return NDIlib_frame_type_video;
    }
    fillAudio(audio, receiver->nextAudio++);
    receiver->handedOut.insert(audio->p_data);
    return NDIlib_frame_type_audio;
}

INSTALLED_API void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t instance,
                                             const NDIlib_video_frame_v2_t *video)
{
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    if (!video || receiver->handedOut.erase(video->p_data) == 0) {
        std::fprintf(stderr, "installed NDI runtime: recv_free_video_v2 with a frame it did not hand out\n");
        return;
    }
    delete[] video->p_data;
}

INSTALLED_API void NDIlib_recv_free_audio_v2(NDIlib_recv_instance_t instance,
                                             const NDIlib_audio_frame_v2_t *audio)
{
    auto *receiver = reinterpret_cast<Receiver *>(instance);
    std::lock_guard<std::mutex> lock(receiver->mutex);
    if (!audio || receiver->handedOut.erase(audio->p_data) == 0) {
        std::fprintf(stderr, "installed NDI runtime: recv_free_audio_v2 with a frame it did not hand out\n");
        return;
    }
    delete[] audio->p_data;
}

INSTALLED_API void NDIlib_util_audio_to_interleaved_16s_v2(const NDIlib_audio_frame_v2_t *src,
                                                           NDIlib_audio_frame_interleaved_16s_t *dst)
{
    dst->sample_rate = src->sample_rate;
    dst->no_channels = src->no_channels;
    dst->no_samples = src->no_samples;
    dst->timecode = src->timecode;
    const double scale = 32767.0 * std::pow(10.0, dst->reference_level / 20.0);
    const auto *planes = reinterpret_cast<const uint8_t *>(src->p_data);
    for (int c = 0; c < src->no_channels; ++c) {
        const auto *plane =
            reinterpret_cast<const float *>(planes + size_t(c) * size_t(src->channel_stride_in_bytes));
        for (int i = 0; i < src->no_samples; ++i) {
            const double value = std::max(-32768.0, std::min(32767.0, std::nearbyint(plane[i] * scale)));
            dst->p_data[size_t(i) * size_t(src->no_channels) + size_t(c)] = int16_t(value);
        }
    }
}

INSTALLED_API bool NDIlib_recv_ptz_is_supported(NDIlib_recv_instance_t)
{
    logCall("recv_ptz_is_supported");
    return true;
}

INSTALLED_API bool NDIlib_recv_ptz_pan_tilt_speed(NDIlib_recv_instance_t, float panSpeed, float tiltSpeed)
{
    logCall("recv_ptz_pan_tilt_speed " + number(panSpeed) + " " + number(tiltSpeed));
    return true;
}

INSTALLED_API bool NDIlib_recv_ptz_zoom_speed(NDIlib_recv_instance_t, float zoomSpeed)
{
    logCall("recv_ptz_zoom_speed " + number(zoomSpeed));
    return true;
}

INSTALLED_API bool NDIlib_recv_ptz_focus(NDIlib_recv_instance_t, float focus)
{
    logCall("recv_ptz_focus " + number(focus));
    return true;
}

INSTALLED_API bool NDIlib_recv_ptz_auto_focus(NDIlib_recv_instance_t)
{
    logCall("recv_ptz_auto_focus");
    return true;
}

INSTALLED_API bool NDIlib_recv_ptz_store_preset(NDIlib_recv_instance_t, int preset)
{
    logCall("recv_ptz_store_preset " + std::to_string(preset));
    return true;
}

// Left out of the incomplete copy's exports (hidden, as every other symbol).
#ifndef INSTALLED_NDI_LEAVE_OUT_RECALL_PRESET
INSTALLED_API
#else
extern "C"
#endif
bool NDIlib_recv_ptz_recall_preset(NDIlib_recv_instance_t, int preset, float speed)
{
    logCall("recv_ptz_recall_preset " + std::to_string(preset) + " " + number(speed));
    return true;
}

namespace {
NDIlib_v4 makeTable()
{
    NDIlib_unused_entry entries[TableEntries];
    fillUnused(entries, std::make_index_sequence<TableEntries>());
    NDIlib_v4 table;
    static_assert(sizeof entries == sizeof table, "one pointer per entry");
    std::memcpy(&table, entries, sizeof table);
    ndirtPointAtDirectCalls(table);
    table.initialize = initializeRuntime;
    table.destroy = destroyRuntime;
    table.version = runtimeVersion;
    table.find_wait_for_sources = findWaitForSources;
    table.find_get_current_sources = findGetCurrentSources;
    return table;
}
} // namespace
