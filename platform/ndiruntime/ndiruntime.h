/*
 * The NDI runtime as Lumavex calls it: the entry points it binds, with the
 * records they pass. This header belongs to our own stand-in runtime
 * (libndiruntime.so, built into NDI5/ and NDI4/ of the program folder), which
 * simulates NDI sources from a scenario file and sends nothing over the network
 * (README.md in this folder). Lumavex reaches these calls only through its
 * NdiRuntime layer, which loads the library with dlopen.
 *
 * Threads: every call may be made from any thread. One receiver may capture
 * video on one thread, audio on another and take PTZ calls on a third at the
 * same time. Destroying a finder or receiver while another thread still uses it
 * is the caller's fault.
 */
#ifndef BRAXEL_NDIRUNTIME_H
#define BRAXEL_NDIRUNTIME_H

#include <stdbool.h>
#include <stdint.h>

#if defined(NDIRT_BUILDING_LIBRARY)
#define NDIRT_API __attribute__((visibility("default")))
#else
#define NDIRT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles of a finder and of a receiver. */
typedef struct ndirt_find *ndirt_find_instance;
typedef struct ndirt_recv *ndirt_recv_instance;

/* One source: its NDI name ("MAKER (UNIT)") and its address text
 * ("127.0.0.2:5961"). In an array from find_get_current_sources both texts are
 * owned by the finder. */
typedef struct ndirt_source
{
    const char *ndi_name;
    const char *url_address;
} ndirt_source;

/* What a finder looks for: groups and extra addresses are comma-separated
 * texts; null or "" means the public group / no extra address. */
typedef struct ndirt_find_settings
{
    bool show_local_sources;
    const char *groups;
    const char *extra_ips;
} ndirt_find_settings;

/* Colour formats of a receiver; the stand-in delivers what its scenario says. */
enum
{
    NDIRT_COLOR_FORMAT_BGRX_BGRA = 0
};

typedef struct ndirt_recv_settings
{
    /* Source to connect to at once; ndi_name and url_address null for none. */
    ndirt_source source_to_connect_to;
    int color_format;
    int bandwidth;
    bool allow_video_fields;
    /* Receiver name, null for none. */
    const char *recv_name;
} ndirt_recv_settings;

/* What a capture delivered. */
enum ndirt_frame_type
{
    NDIRT_FRAME_TYPE_NONE = 0,
    NDIRT_FRAME_TYPE_VIDEO = 1,
    NDIRT_FRAME_TYPE_AUDIO = 2,
    NDIRT_FRAME_TYPE_METADATA = 3,
    NDIRT_FRAME_TYPE_ERROR = 4,
    NDIRT_FRAME_TYPE_STATUS_CHANGE = 100,
    NDIRT_FRAME_TYPE_MAX = 0x7FFFFFFF
};

/* Four characters packed first-in-lowest-byte: NDIRT_FOURCC('B','G','R','X'). */
#define NDIRT_FOURCC(a, b, c, d)                                                                             \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) |               \
     ((uint32_t)(uint8_t)(d) << 24))
#define NDIRT_FOURCC_BGRX NDIRT_FOURCC('B', 'G', 'R', 'X')
#define NDIRT_FOURCC_BGRA NDIRT_FOURCC('B', 'G', 'R', 'A')

/* A captured video frame: yres rows of line_stride_in_bytes bytes at data.
 * Owned by the runtime until handed back with recv_free_video_v2. */
typedef struct ndirt_video_frame
{
    int xres;
    int yres;
    uint32_t fourcc;
    int frame_rate_n;
    int frame_rate_d;
    int line_stride_in_bytes;
    uint8_t *data;
} ndirt_video_frame;

/* A captured audio frame: no_channels planes of no_samples floats, each plane
 * channel_stride_in_bytes after the previous. Owned by the runtime until handed
 * back with recv_free_audio_v2. */
typedef struct ndirt_audio_frame
{
    int sample_rate;
    int no_channels;
    int no_samples;
    int channel_stride_in_bytes;
    float *data;
} ndirt_audio_frame;

/* Interleaved signed 16-bit audio. The caller sets reference_level (dB) and
 * data (no_channels × no_samples samples); the conversion fills the rest. */
typedef struct ndirt_audio_frame_16s
{
    int sample_rate;
    int no_channels;
    int no_samples;
    int reference_level;
    int16_t *data;
} ndirt_audio_frame_16s;

/* Never delivered by the stand-in; capture takes a null pointer here. */
typedef struct ndirt_metadata_frame ndirt_metadata_frame;

/* The function table. */
typedef struct ndirt_v4_table
{
    bool (*initialize)(void);
    void (*destroy)(void);
    const char *(*version)(void);
    /* True when the finder's visible sources differ from the set its last
     * find_get_current_sources returned; waits up to timeout_ms for a change. */
    bool (*find_wait_for_sources)(ndirt_find_instance instance, uint32_t timeout_ms);
    /* The visible sources. The array stays the finder's and is freed by the
     * next call on the same finder or by its destruction. */
    const ndirt_source *(*find_get_current_sources)(ndirt_find_instance instance, uint32_t *count);
} ndirt_v4_table;

/* The table; null when the runtime cannot run. */
NDIRT_API const ndirt_v4_table *NDIlib_v4_load(void);

NDIRT_API ndirt_find_instance NDIlib_find_create_v2(const ndirt_find_settings *settings);
NDIRT_API void NDIlib_find_destroy(ndirt_find_instance instance);

/* Null settings: the defaults (no source, BGRX/BGRA, highest bandwidth).
 * Returns null when no receiver can be made. */
NDIRT_API ndirt_recv_instance NDIlib_recv_create_v3(const ndirt_recv_settings *settings);
/* Connects to source; null disconnects. */
NDIRT_API void NDIlib_recv_connect(ndirt_recv_instance instance, const ndirt_source *source);
NDIRT_API int NDIlib_recv_get_no_connections(ndirt_recv_instance instance);
NDIRT_API void NDIlib_recv_destroy(ndirt_recv_instance instance);

/* Waits up to timeout_ms for a frame of a kind the caller asked for (video
 * frames and video-side events only when video is given, audio only when audio
 * is given) and returns its ndirt_frame_type. */
NDIRT_API int NDIlib_recv_capture_v2(ndirt_recv_instance instance, ndirt_video_frame *video,
                                     ndirt_audio_frame *audio, ndirt_metadata_frame *metadata,
                                     uint32_t timeout_ms);
NDIRT_API void NDIlib_recv_free_video_v2(ndirt_recv_instance instance, const ndirt_video_frame *video);
NDIRT_API void NDIlib_recv_free_audio_v2(ndirt_recv_instance instance, const ndirt_audio_frame *audio);

/* Planar float to interleaved int16: sample × 32767 × 10^(reference_level/20),
 * rounded and clipped to -32768..32767. */
NDIRT_API void NDIlib_util_audio_to_interleaved_16s_v2(const ndirt_audio_frame *src,
                                                       ndirt_audio_frame_16s *dst);

/* PTZ: true when the connected source takes PTZ commands. */
NDIRT_API bool NDIlib_recv_ptz_is_supported(ndirt_recv_instance instance);
NDIRT_API bool NDIlib_recv_ptz_pan_tilt_speed(ndirt_recv_instance instance, float pan_speed,
                                              float tilt_speed);
NDIRT_API bool NDIlib_recv_ptz_zoom_speed(ndirt_recv_instance instance, float zoom_speed);
NDIRT_API bool NDIlib_recv_ptz_focus(ndirt_recv_instance instance, float focus);
NDIRT_API bool NDIlib_recv_ptz_auto_focus(ndirt_recv_instance instance);
NDIRT_API bool NDIlib_recv_ptz_store_preset(ndirt_recv_instance instance, int preset_no);
NDIRT_API bool NDIlib_recv_ptz_recall_preset(ndirt_recv_instance instance, int preset_no, float speed);

#ifdef __cplusplus
}
#endif

#endif
