#pragma once

#include "StandInScenario.h"
#include "ndiruntime.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// A receiver of the stand-in runtime: connects to a scenario source and plays
// its timeline to the capture calls (video and audio kept apart, each paced by
// the source's rate), hands out pre-rendered frames in the FourCC its colour
// format gives (BGRX, RGBX or UYVY) stamped with the frame number and the
// capture time, and planar float audio ramps (planes apart by the source's
// channel stride). Its bandwidth decides what it takes: metadata only gets no
// video and no audio, audio only no video. Thread-safe: video, audio and PTZ
// may be used from three threads at once.
class StandInReceiver
{
public:
    // Frame numbers and capture times (monotonic ns) are stamped, little-endian,
    // into the first StampBytes bytes of every video frame.
    static constexpr int StampBytes = 16;

    StandInReceiver(std::shared_ptr<const StandInScenario> scenario, int64_t epochNs, int id,
                    NDIlib_recv_color_format_e colorFormat, NDIlib_recv_bandwidth_e bandwidth);
    ~StandInReceiver();
    StandInReceiver(const StandInReceiver &) = delete;
    StandInReceiver &operator=(const StandInReceiver &) = delete;

    int id() const { return receiverId; }
    // Connects by NDI name (else by address); null or unknown: connected to
    // nothing. Leaving a source whose stream it took is announced to the runtime.
    void connect(const NDIlib_source_t *source);
    // Before destruction: leaves its source as connect does.
    void leave();
    // Another receiver that took the stream of source left it: while the
    // source says so (leaveStallMs), no frame comes until untilNs.
    void disturb(const std::shared_ptr<const StandInSource> &left, int64_t nowNs);
    // The FourCC a video frame of this receiver has.
    NDIlib_FourCC_video_type_e deliveredFourcc();
    int connections();
    NDIlib_frame_type_e capture(NDIlib_video_frame_v2_t *video, NDIlib_audio_frame_v2_t *audio,
                                uint32_t timeoutMs);
    void freeVideo(const NDIlib_video_frame_v2_t *video);
    void freeAudio(const NDIlib_audio_frame_v2_t *audio);
    bool ptzSupported();
    // The connected source's NDI name ("" when none), for the call log.
    QByteArray sourceName();

    // The pattern byte of pixel (x, y), channel 0..3 (B, G, R, X): bytes of
    // row padding beyond width × 4 are PaddingByte.
    static uint8_t patternByte(int x, int y, int channel, int width, int height);
    // The same pattern in UYVY (BT.601, video range): byte i (0..3) of the
    // pixel pair that starts at even x: U, Y of x, V, Y of x + 1 (U and V of x).
    static uint8_t uyvyByte(int x, int y, int i, int width, int height);
    // Bytes per pixel of a FourCC the stand-in renders (2 for UYVY, else 4).
    static int bytesPerPixel(NDIlib_FourCC_video_type_e fourcc);
    static constexpr uint8_t PaddingByte = 0xEE;
    // The ramp value of channel c at the stream's sample n.
    static float rampSample(int64_t n, int channel);
    // What fills the floats between two channel planes.
    static constexpr float PaddingSample = 7.0f;

private:
    struct Buffer
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        int width = 0;
        int height = 0;
        int stride = 0;
        NDIlib_FourCC_video_type_e fourcc = NDIlib_FourCC_video_type_BGRX;
        bool inUse = false;
    };

    // Monotonic ns from which the stream flows (INT64_MAX: never).
    int64_t streamStartLocked() const;
    // Monotonic ns from which frames come (firstFrameAfterMs after the stream
    // started; INT64_MAX: never).
    int64_t framesStartLocked() const;
    // Monotonic ns at which the stream ends for good (stall, vanishing, the
    // sender dropping this connection).
    int64_t streamEndLocked() const;
    // Monotonic ns at which the sender drops this connection (Never: it does not).
    int64_t dropLocked() const;
    bool takeEventLocked(int64_t now, int *type, int64_t *next);
    bool takeVideoLocked(int64_t now, NDIlib_video_frame_v2_t *video, int *type, int64_t *next);
    bool takeAudioLocked(int64_t now, NDIlib_audio_frame_v2_t *audio, int *type, int64_t *next);
    void fillVideoLocked(int64_t frameNumber, int64_t now, NDIlib_video_frame_v2_t *video);
    uint8_t *bufferLocked(int width, int height, int stride, NDIlib_FourCC_video_type_e fourcc);
    NDIlib_FourCC_video_type_e deliveredFourccLocked() const;
    // Whether it takes the stream (video or audio) of its source.
    bool takesStream() const { return bandwidth != NDIlib_recv_bandwidth_metadata_only; }
    bool takesVideo() const { return takesStream() && bandwidth != NDIlib_recv_bandwidth_audio_only; }
    // Leaves the current source; the source left when it took its stream.
    std::shared_ptr<const StandInSource> leaveLocked();

    std::shared_ptr<const StandInScenario> scenario;
    const int64_t epochNs;
    const int receiverId;
    const NDIlib_recv_color_format_e colorFormat;
    const NDIlib_recv_bandwidth_e bandwidth;

    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const StandInSource> source;
    int64_t connectNs = 0;
    // Connections made so far, this one included (the sender drops the first
    // few when its source says so).
    int connectionsMade = 0;
    int64_t nextVideo = 0;
    int64_t nextAudio = 0;
    // No frame before this (a receiver that took the same stream left).
    int64_t stalledUntil = 0;
    std::vector<bool> eventTaken;
    std::vector<std::unique_ptr<Buffer>> buffers;
    std::set<float *> audioOut;
};
