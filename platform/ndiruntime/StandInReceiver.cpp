/*
 * Plays a scenario source as a live stream without a producer thread. Each capture() works out
 * from the clock which event, video frame or audio block is due, fills it in, or sleeps until the
 * next due time or its deadline. connect() sets the time base and restarts the frame and block
 * counts; methods ending in Locked expect the mutex to be held. Memory handed out stays registered
 * here until freeVideo() or freeAudio() returns it. The runtime is told of a departure only after
 * the lock is released.
 */
#include "StandInReceiver.h"

#include "StandInClock.h"
#include "StandInRuntime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {
constexpr int64_t NsPerMs = 1000000;
constexpr int64_t NsPerSecond = 1000000000;
// Being the largest value, it drops out of every std::min(). Test for it before adding an offset,
// since the sum would overflow.
constexpr int64_t Never = std::numeric_limits<int64_t>::max();
// Pace of a stream whose rate is not a positive fraction.
constexpr int DefaultFps = 30;
// Free buffers of one size kept for the next frames.
constexpr int SpareBuffers = 3;

// Offset of frame k from the stream's start: k × D / N seconds.
int64_t videoOffsetNs(const StandInSource &source, int64_t k)
{
    // Computed from k rather than summed up, so rounding does not build up: at 30000/1001, frame
    // 30 lies at 1001000000 ns. The product needs 128 bits, because with fpsD 1001 it passes 64
    // bits after about 9.2 million frames.
    if (source.fpsN > 0 && source.fpsD > 0)
        return int64_t(__int128(k) * NsPerSecond * source.fpsD / source.fpsN);
    return k * NsPerSecond / DefaultFps;
}

// Offset of audio block k: k × samples / rate seconds.
int64_t audioOffsetNs(const StandInSource &source, int64_t k)
{
    // Block 3 of 1600 samples at 48000 Hz starts at 100000000 ns. The rate is a divisor and must
    // not be zero.
    return int64_t(__int128(k) * source.samples * NsPerSecond / source.rate);
}

// The first block (index >= from) not dropped at now, and whether any is due:
// a block due longer than queuedNs ago is skipped when a later one is due, as
// a live source drops what its receiver was too late for.
template<typename Offset>
int64_t catchUp(int64_t start, int64_t from, int64_t now, int64_t queuedNs, Offset offset)
{
    // Example with blocks 100 ms apart, from = 0 and now 1050 ms after the start: a 200 ms queue
    // puts the limit at 850 ms, so block 9 (900 ms) is returned. With a 20 ms queue the limit is
    // 1030 ms and the search lands on block 11, which is not due yet, so it steps back to block
    // 10.
    if (now - (start + offset(from)) <= queuedNs)
        return from;
    // Binary search for the first index due within the queue window.
    int64_t low = from;
    int64_t high = from + 1;
    // Doubles the distance until a block is recent enough, so even a long pause takes few steps.
    while (start + offset(high) < now - queuedNs)
        high = low + (high - low) * 2;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (start + offset(mid) < now - queuedNs)
            low = mid + 1;
        else
            high = mid;
    }
    // Never skip past the newest block that is due.
    if (start + offset(low) > now)
        --low;
    return std::max(from, low);
}

// Writes the lowest byte first whatever the byte order of the machine.
void putLittle64(uint8_t *dest, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        dest[i] = uint8_t(value >> (8 * i));
}

// Valid only where steady_clock counts from the same origin as CLOCK_MONOTONIC.
std::chrono::steady_clock::time_point steadyAt(int64_t ns)
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}
} // namespace

StandInReceiver::StandInReceiver(std::shared_ptr<const StandInScenario> scenario, int64_t epochNs, int id,
                                 NDIlib_recv_color_format_e colorFormat, NDIlib_recv_bandwidth_e bandwidth)
    : scenario(std::move(scenario)), epochNs(epochNs), receiverId(id), colorFormat(colorFormat),
      bandwidth(bandwidth)
{
}

// Audio blocks the caller never returned are released here, so their pointers must not outlive the
// receiver.
StandInReceiver::~StandInReceiver()
{
    for (float *samples : audioOut)
        delete[] samples;
}

// Channels run blue, green, red, alpha: a ramp from left to right, a ramp from top to bottom, a
// checkerboard of 32-pixel squares, and opaque. At width 640, x = 320 gives 320 * 255 / 639 = 127.
// A width or height of 1 would divide by zero, hence the tests.
uint8_t StandInReceiver::patternByte(int x, int y, int channel, int width, int height)
{
    switch (channel) {
    case 0:
        return uint8_t(width > 1 ? x * 255 / (width - 1) : 0);
    case 1:
        return uint8_t(height > 1 ? y * 255 / (height - 1) : 0);
    case 2:
        return ((x / 32 + y / 32) & 1) ? 0xC0 : 0x40;
    default:
        return 0xFF;
    }
}

// Four bytes, U Y V Y, describe two pixels, and i picks one of them. Both chroma bytes and the
// first luma come from the left pixel of the pair, the last luma from the right one.
uint8_t StandInReceiver::uyvyByte(int x, int y, int i, int width, int height)
{
    const int first = x - (x & 1);
    const int pixel = (i == 3) ? first + 1 : first;
    const int b = patternByte(pixel, y, 0, width, height);
    const int g = patternByte(pixel, y, 1, width, height);
    const int r = patternByte(pixel, y, 2, width, height);
    switch (i) {
    case 0:
        // BT.601 in integers scaled by 256, where 128 rounds before the shift. White (255, 255,
        // 255) gives luma 219 + 16 = 235 and black gives 16. The chroma weights add up to zero, so
        // any grey gives 128.
        return uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    case 2:
        return uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    default:
        return uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    }
}

int StandInReceiver::bytesPerPixel(NDIlib_FourCC_video_type_e fourcc)
{
    return fourcc == NDIlib_FourCC_video_type_UYVY ? 2 : 4;
}

// The ramp repeats every 512 samples, and each channel runs 64 samples ahead of the one before, so
// mixed-up channels show. At n = 0 channel 0 gives -1.25 and channel 1 about -0.94.
float StandInReceiver::rampSample(int64_t n, int channel)
{
    // -1.25 .. +1.25 over 512 samples, so the 16-bit conversion has to clip.
    return -1.25f + 2.5f * float((n + 64 * channel) % 512) / 511.0f;
}

// Always drops the source, but returns it only if this receiver took its stream; otherwise there
// is no departure to report.
std::shared_ptr<const StandInSource> StandInReceiver::leaveLocked()
{
    std::shared_ptr<const StandInSource> left = takesStream() ? source : nullptr;
    source.reset();
    return left;
}

// Replaces any earlier connection, which counts as leaving it. If no source results, the receiver
// stays idle and capture() just times out.
void StandInReceiver::connect(const NDIlib_source_t *newSource)
{
    std::shared_ptr<const StandInSource> left;
    {
        std::lock_guard<std::mutex> lock(mutex);
        left = leaveLocked();
        if (newSource)
            source =
                scenario->findSource(QByteArray(newSource->p_ndi_name), QByteArray(newSource->p_url_address));
        connectNs = StandInClock::nowNs();
        // Runs on over the receiver's whole life, as dropLocked() chooses by it when this
        // connection breaks.
        if (source)
            ++connectionsMade;
        // The new connection starts at frame and block 0 with no stall left over, and each of its
        // events can be delivered once more.
        nextVideo = 0;
        nextAudio = 0;
        stalledUntil = 0;
        eventTaken.assign(source ? size_t(source->frameEvents.size()) : 0, false);
        changed.notify_all();
    }
    // Outside this receiver's lock: the runtime locks the others.
    if (left)
        StandInRuntime::get().receiverLeft(this, left);
}

// Clearing the source is enough to stop delivery; counters and times may stay stale, as connect()
// resets them. A waiting capture() is woken to see the change.
void StandInReceiver::leave()
{
    std::shared_ptr<const StandInSource> left;
    {
        std::lock_guard<std::mutex> lock(mutex);
        left = leaveLocked();
        changed.notify_all();
    }
    if (left)
        StandInRuntime::get().receiverLeft(this, left);
}

// Holds back frames for a while after another receiver left the same source; a negative
// leaveStallMs turns this off.
void StandInReceiver::disturb(const std::shared_ptr<const StandInSource> &left, int64_t nowNs)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!source || source != left || left->leaveStallMs < 0)
        return;
    // Overlapping stalls extend but never shorten each other: a stall until 5000 ms stays when a
    // leave at 4200 ms asks for 500 ms more.
    stalledUntil = std::max(stalledUntil, nowNs + left->leaveStallMs * NsPerMs);
    changed.notify_all();
}

NDIlib_FourCC_video_type_e StandInReceiver::deliveredFourccLocked() const
{
    // A format fixed by the scenario overrides the one the receiver asked for.
    if (source && source->fourccGiven)
        return source->fourcc;
    switch (colorFormat) {
    case NDIlib_recv_color_format_BGRX_BGRA:
        return NDIlib_FourCC_video_type_BGRX;
    case NDIlib_recv_color_format_RGBX_RGBA:
        return NDIlib_FourCC_video_type_RGBX;
    default:
        // UYVY_BGRA, UYVY_RGBA, fastest and best give UYVY for video without alpha.
        return NDIlib_FourCC_video_type_UYVY;
    }
}

NDIlib_FourCC_video_type_e StandInReceiver::deliveredFourcc()
{
    std::lock_guard<std::mutex> lock(mutex);
    return deliveredFourccLocked();
}

QByteArray StandInReceiver::sourceName()
{
    std::lock_guard<std::mutex> lock(mutex);
    return source ? source->name : QByteArray();
}

bool StandInReceiver::ptzSupported()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!source || !source->ptz)
        return false;
    // Learnt from the sender once the connection is up.
    const int64_t start = streamStartLocked();
    return start != Never && StandInClock::nowNs() >= start + source->ptzKnownAfterMs * NsPerMs;
}

// The later of two moments: a connect 500 ms after the epoch with a 200 ms delay would start at
// 700 ms, but a source appearing at 1000 ms moves it to 1000 ms.
int64_t StandInReceiver::streamStartLocked() const
{
    if (!source || source->neverConnects)
        return Never;
    return std::max(connectNs + source->connectDelayMs * NsPerMs, epochNs + source->appearMs * NsPerMs);
}

int64_t StandInReceiver::framesStartLocked() const
{
    const int64_t start = streamStartLocked();
    return start == Never ? Never : start + source->firstFrameAfterMs * NsPerMs;
}

// When this connection breaks, or Never. A non-empty list has one entry per connection: with 500,
// -1, 2000 the first breaks after 500 ms, the second holds, the third breaks after 2000 ms and
// later ones hold. Without a list, the first dropConnections connections share dropAfterMs. The
// source must be set.
int64_t StandInReceiver::dropLocked() const
{
    int64_t afterMs = -1;
    if (!source->dropEachAfterMs.isEmpty()) {
        if (connectionsMade >= 1 && connectionsMade <= source->dropEachAfterMs.size())
            afterMs = source->dropEachAfterMs.at(connectionsMade - 1);
    } else if (connectionsMade <= source->dropConnections) {
        afterMs = source->dropAfterMs;
    }
    if (afterMs < 0)
        return Never;
    const int64_t start = streamStartLocked();
    return start == Never ? Never : start + afterMs * NsPerMs;
}

// The earliest end wins, though each has its own origin: a drop counts from the stream's start, a
// stall from connect() and a vanishing from the epoch. The source must be set.
int64_t StandInReceiver::streamEndLocked() const
{
    int64_t end = dropLocked();
    if (source->stallAfterMs >= 0)
        end = std::min(end, connectNs + source->stallAfterMs * NsPerMs);
    if (source->vanishMs >= 0)
        end = std::min(end, epochNs + source->vanishMs * NsPerMs);
    return end;
}

// A stalled stream still counts as connected; only a drop, a vanishing or a missing start gives 0.
int StandInReceiver::connections()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Never also covers a missing source, so this test has to come before the source is used
    // below.
    const int64_t start = streamStartLocked();
    if (start == Never)
        return 0;
    const int64_t now = StandInClock::nowNs();
    const bool vanished = source->vanishMs >= 0 && now >= epochNs + source->vanishMs * NsPerMs;
    return now >= start && !vanished && now < dropLocked() ? 1 : 0;
}

// Delivers at most one event per call, in list order when several are due, and none before the
// stream has started. Stalls and the stream's end do not hold events back. If nothing is due, next
// is lowered to the earliest pending event.
bool StandInReceiver::takeEventLocked(int64_t now, int *type, int64_t *next)
{
    const int64_t start = streamStartLocked();
    if (start == Never)
        return false;
    for (size_t i = 0; i < eventTaken.size(); ++i) {
        if (eventTaken[i])
            continue;
        const StandInSource::Event &event = source->frameEvents.at(int(i));
        const int64_t due = std::max(start, connectNs + event.atMs * NsPerMs);
        if (due <= now) {
            eventTaken[i] = true;
            *type = event.type;
            return true;
        }
        *next = std::min(*next, due);
    }
    return false;
}

// On true, type says what was delivered. On false, next is lowered to the moment worth trying
// again, or left alone when this connection has no more frames to give.
bool StandInReceiver::takeVideoLocked(int64_t now, NDIlib_video_frame_v2_t *video, int *type, int64_t *next)
{
    const int64_t start = framesStartLocked();
    if (start == Never || !takesVideo())
        return false;
    // Frames falling due during a stall are not saved up: afterwards catchUp() skips those older
    // than the queue.
    if (now < stalledUntil) {
        *next = std::min(*next, stalledUntil);
        return false;
    }
    const StandInSource &s = *source;
    const auto offset = [&s](int64_t k) { return videoOffsetNs(s, k); };
    const int64_t k = catchUp(start, nextVideo, now, s.queueMs * NsPerMs, offset);
    const int64_t due = start + offset(k);
    // Compares the frame's due time, not the present, so a frame due before the end can still be
    // fetched shortly after it.
    if (due >= streamEndLocked())
        return false;
    if (due > now) {
        *next = std::min(*next, due);
        return false;
    }
    // Advanced before the error test too, so an error uses up its frame and the next call moves
    // on.
    nextVideo = k + 1;
    if (s.errorAfterMs >= 0 && due >= connectNs + s.errorAfterMs * NsPerMs) {
        *type = NDIlib_frame_type_error;
        return true;
    }
    fillVideoLocked(k, now, video);
    *type = NDIlib_frame_type_video;
    return true;
}

// Follows the same steps as takeVideoLocked() with its own counter, so audio and video are paced
// independently.
bool StandInReceiver::takeAudioLocked(int64_t now, NDIlib_audio_frame_v2_t *audio, int *type, int64_t *next)
{
    const int64_t start = framesStartLocked();
    if (start == Never || source->samples <= 0 || !takesStream())
        return false;
    if (now < stalledUntil) {
        *next = std::min(*next, stalledUntil);
        return false;
    }
    const StandInSource &s = *source;
    const auto offset = [&s](int64_t k) { return audioOffsetNs(s, k); };
    const int64_t k = catchUp(start, nextAudio, now, s.queueMs * NsPerMs, offset);
    const int64_t due = start + offset(k);
    if (due >= streamEndLocked())
        return false;
    if (due > now) {
        *next = std::min(*next, due);
        return false;
    }
    nextAudio = k + 1;
    if (s.errorAfterMs >= 0 && due >= connectNs + s.errorAfterMs * NsPerMs) {
        *type = NDIlib_frame_type_error;
        return true;
    }
    // Channels lie one after another, each followed by its padding: 1600 samples and 16 padding
    // floats make 1616 floats, a stride of 6464 bytes. A reader that ignores the stride runs into
    // PaddingSample values.
    const size_t planeFloats = size_t(s.samples) + size_t(s.channelPadding);
    float *samples = new float[size_t(s.channels) * planeFloats];
    for (int c = 0; c < s.channels; ++c) {
        float *plane = samples + size_t(c) * planeFloats;
        // Numbering samples from the start of the stream carries the ramp on across blocks, so a
        // lost block shows as a jump.
        for (int i = 0; i < s.samples; ++i)
            plane[i] = rampSample(k * s.samples + i, c);
        std::fill(plane + s.samples, plane + planeFloats, PaddingSample);
    }
    // freeAudio() accepts only pointers recorded here.
    audioOut.insert(samples);
    audio->sample_rate = s.rate;
    audio->no_channels = s.channels;
    audio->no_samples = s.samples;
    // The timecode follows the schedule, while the timestamp below tells when the block was handed
    // out; both count 100 ns units.
    audio->timecode = due / 100;
    audio->p_data = samples;
    audio->channel_stride_in_bytes = int(planeFloats * sizeof(float));
    audio->p_metadata = nullptr;
    audio->timestamp = now / 100;
    *type = NDIlib_frame_type_audio;
    return true;
}

// Hands out a free buffer of exactly this layout, or renders a new one; null when there is no
// area. The receiver keeps ownership, and the bytes stay put until the buffer is freed.
uint8_t *StandInReceiver::bufferLocked(int width, int height, int stride, NDIlib_FourCC_video_type_e fourcc)
{
    // Negative values are raised to 0 first, as they would turn into huge sizes when made
    // unsigned.
    const size_t size = size_t(std::max(0, stride)) * size_t(std::max(0, height));
    if (size == 0)
        return nullptr;
    for (const auto &buffer : buffers) {
        if (!buffer->inUse && buffer->width == width && buffer->height == height &&
            buffer->stride == stride && buffer->fourcc == fourcc) {
            buffer->inUse = true;
            return buffer->bytes.get();
        }
    }
    auto buffer = std::make_unique<Buffer>();
    buffer->bytes.reset(new uint8_t[size]);
    buffer->size = size;
    buffer->width = width;
    buffer->height = height;
    buffer->stride = stride;
    buffer->fourcc = fourcc;
    buffer->inUse = true;
    // Rendered once per buffer; later frames only get a new stamp.
    uint8_t *bytes = buffer->bytes.get();
    // Fills everything first, so the bytes beyond each row's pixels keep the padding value.
    std::memset(bytes, PaddingByte, size);
    const bool uyvy = fourcc == NDIlib_FourCC_video_type_UYVY;
    const bool rgb = fourcc == NDIlib_FourCC_video_type_RGBX || fourcc == NDIlib_FourCC_video_type_RGBA;
    // A stride shorter than the pixels cuts the row off, so it cannot run into the next row or
    // past the buffer.
    const int rowBytes = std::min(width * bytesPerPixel(fourcc), stride);
    for (int y = 0; y < height; ++y) {
        uint8_t *row = bytes + size_t(y) * size_t(stride);
        for (int i = 0; i < rowBytes; ++i) {
            if (uyvy) {
                // Four bytes cover two pixels: byte 6 belongs to the pair starting at x = 2 and is
                // position 2 within it.
                row[i] = uyvyByte((i / 4) * 2, y, i % 4, width, height);
            } else {
                // RGBX carries red first: channels 0 and 2 swap places.
                const int channel = rgb && (i % 4) != 1 && (i % 4) != 3 ? 2 - i % 4 : i % 4;
                row[i] = patternByte(i / 4, y, channel, width, height);
            }
        }
    }
    buffers.push_back(std::move(buffer));
    return bytes;
}

void StandInReceiver::fillVideoLocked(int64_t frameNumber, int64_t now, NDIlib_video_frame_v2_t *video)
{
    const StandInSource &s = *source;
    // With sizeChangeAfterFrames 100, frame 99 has the old size and frame 100 the new one. Without
    // sizeChangeOnce a reconnect begins again at the old size, because frame numbers restart.
    bool changedSize = s.sizeChangeAfterFrames >= 0 && frameNumber >= s.sizeChangeAfterFrames;
    if (s.sizeChangeAfterFrames >= 0 && s.sizeChangeOnce) {
        // Once changed, the source keeps its new size for every receiver.
        if (changedSize)
            s.sizeChanged.store(true);
        else
            changedSize = s.sizeChanged.load();
    }
    const int width = changedSize ? s.newWidth : s.width;
    const int height = changedSize ? s.newHeight : s.height;
    video->xres = width;
    video->yres = height;
    const NDIlib_FourCC_video_type_e fourcc = deliveredFourccLocked();
    video->FourCC = fourcc;
    video->frame_rate_N = s.fpsN;
    video->frame_rate_D = s.fpsD;
    video->picture_aspect_ratio = 0.0f;
    video->frame_format_type = NDIlib_frame_format_type_progressive;
    // Times in 100 ns units, as the runtime gives them.
    video->timecode = (connectNs + videoOffsetNs(s, frameNumber)) / 100;
    video->p_metadata = nullptr;
    video->timestamp = now / 100;
    // Matches a single frame; a negative setting matches none, since frame numbers start at 0.
    if (frameNumber == s.badFrameAfterFrames) {
        // A frame whose pixels are missing.
        video->line_stride_in_bytes = 0;
        video->p_data = nullptr;
        return;
    }
    // 640 pixels of UYVY with strideExtra 64 give 640 * 2 + 64 = 1344 bytes.
    const int stride = width * bytesPerPixel(fourcc) + s.strideExtra;
    video->line_stride_in_bytes = stride;
    video->p_data = bufferLocked(width, height, stride, fourcc);
    // Written over the first pixels for each frame, because a reused buffer still carries its old
    // stamp: the frame number at byte 0, the hand-out time in nanoseconds at byte 8. Rows too
    // short for it go without.
    if (video->p_data && stride >= StampBytes && height >= 1) {
        putLittle64(video->p_data, uint64_t(frameNumber));
        putLittle64(video->p_data + 8, uint64_t(now));
    }
}

// Returns one item per call, trying events, then video, then audio; events are looked at only when
// the caller passes a video frame. Both structures are cleared first, so a time-out leaves no
// stale pointers in them.
NDIlib_frame_type_e StandInReceiver::capture(NDIlib_video_frame_v2_t *video, NDIlib_audio_frame_v2_t *audio,
                                             uint32_t timeoutMs)
{
    StandInCpuScope cpu;
    if (video)
        *video = NDIlib_video_frame_v2_t{};
    if (audio)
        *audio = NDIlib_audio_frame_v2_t{};
    const int64_t deadline = StandInClock::nowNs() + int64_t(timeoutMs) * NsPerMs;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        const int64_t now = StandInClock::nowNs();
        int64_t next = Never;
        int type = NDIlib_frame_type_none;
        if (video && (takeEventLocked(now, &type, &next) || takeVideoLocked(now, video, &type, &next)))
            return NDIlib_frame_type_e(type);
        if (audio && takeAudioLocked(now, audio, &type, &next))
            return NDIlib_frame_type_e(type);
        // Tested after the attempts, so a zero time-out still collects whatever is already due.
        if (now >= deadline)
            return NDIlib_frame_type_none;
        // Woken early by a new connection.
        changed.wait_until(lock, steadyAt(std::min(deadline, next)));
    }
}

void StandInReceiver::freeVideo(const NDIlib_video_frame_v2_t *video)
{
    StandInCpuScope cpu;
    if (!video || !video->p_data)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    // Requiring inUse means a second free of a buffer still kept as a spare is reported instead of
    // accepted.
    auto it = std::find_if(buffers.begin(), buffers.end(), [video](const std::unique_ptr<Buffer> &buffer) {
        return buffer->inUse && buffer->bytes.get() == video->p_data;
    });
    if (it == buffers.end()) {
        std::fprintf(stderr, "ndiruntime: recv_free_video_v2 with a frame this receiver did not hand out\n");
        return;
    }
    (*it)->inUse = false;
    const int width = (*it)->width;
    const int height = (*it)->height;
    const int stride = (*it)->stride;
    const NDIlib_FourCC_video_type_e fourcc = (*it)->fourcc;
    // Keep a few spares of the freed size; drop spares of other sizes.
    int spares = 0;
    // The buffer just freed counts as a spare as well: when a fourth of its layout becomes free,
    // one is erased. Buffers still in the caller's hands are kept whatever their size.
    for (auto b = buffers.begin(); b != buffers.end();) {
        const bool sameSize = (*b)->width == width && (*b)->height == height && (*b)->stride == stride &&
                              (*b)->fourcc == fourcc;
        if (!(*b)->inUse && (!sameSize || ++spares > SpareBuffers))
            b = buffers.erase(b);
        else
            ++b;
    }
}

// Audio blocks are not reused. Looking the pointer up first keeps an unknown or already freed one
// away from delete[].
void StandInReceiver::freeAudio(const NDIlib_audio_frame_v2_t *audio)
{
    StandInCpuScope cpu;
    if (!audio || !audio->p_data)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = audioOut.find(audio->p_data);
    if (it == audioOut.end()) {
        std::fprintf(stderr, "ndiruntime: recv_free_audio_v2 with a frame this receiver did not hand out\n");
        return;
    }
    delete[] * it;
    audioOut.erase(it);
}
