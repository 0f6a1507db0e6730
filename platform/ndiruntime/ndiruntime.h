/*
 * The NDI runtime's interface as the NDI SDK publishes it for x86-64 Linux
 * (LP64), written down here in our own layout: the records Lumavex passes and
 * reads, the enumeration values it uses, the function table that
 * NDIlib_v4_load returns and the direct calls. A runtime of the SDK's maker
 * (libndi.so.4, .5 or .6) and our stand-in (libndiruntime.so in NDI5/ and NDI4/
 * beside the program, README.md) both answer exactly this, so Lumavex reaches
 * either through the same code (lumavex/NdiRuntime).
 *
 * Every record keeps the published field order and types, so its size and the
 * offset of every field match the runtime's; the static_asserts at the end pin
 * them as numbers. Deprecated alternative names of a field or table entry are
 * left out: each stands for the same bytes.
 *
 * Threads (the runtime's rules): captures of video, audio and PTZ calls on one
 * receiver may run on different threads at once; a finder's source array is
 * valid only until the next find_get_current_sources on that finder or its
 * destruction.
 */
#ifndef BRAXEL_NDIRUNTIME_H
#define BRAXEL_NDIRUNTIME_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(NDIRT_BUILDING_LIBRARY)
#define NDIRT_API __attribute__((visibility("default")))
#else
#define NDIRT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Four characters packed first-in-lowest-byte: NDIRT_FOURCC('B','G','R','X'). */
#define NDIRT_FOURCC(a, b, c, d)                                                                             \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) |               \
     ((uint32_t)(uint8_t)(d) << 24))

/* What a capture returned. Newer runtimes add source_change (101); Lumavex
 * treats it as any other unknown type. */
typedef enum NDIlib_frame_type_e
{
    NDIlib_frame_type_none = 0,
    NDIlib_frame_type_video = 1,
    NDIlib_frame_type_audio = 2,
    NDIlib_frame_type_metadata = 3,
    NDIlib_frame_type_error = 4,
    NDIlib_frame_type_status_change = 100,
    NDIlib_frame_type_source_change = 101,
    NDIlib_frame_type_max = 0x7fffffff
} NDIlib_frame_type_e;

/* Pixel layouts of a video frame. */
typedef enum NDIlib_FourCC_video_type_e
{
    NDIlib_FourCC_video_type_UYVY = NDIRT_FOURCC('U', 'Y', 'V', 'Y'),
    NDIlib_FourCC_video_type_UYVA = NDIRT_FOURCC('U', 'Y', 'V', 'A'),
    NDIlib_FourCC_video_type_P216 = NDIRT_FOURCC('P', '2', '1', '6'),
    NDIlib_FourCC_video_type_PA16 = NDIRT_FOURCC('P', 'A', '1', '6'),
    NDIlib_FourCC_video_type_YV12 = NDIRT_FOURCC('Y', 'V', '1', '2'),
    NDIlib_FourCC_video_type_I420 = NDIRT_FOURCC('I', '4', '2', '0'),
    NDIlib_FourCC_video_type_NV12 = NDIRT_FOURCC('N', 'V', '1', '2'),
    NDIlib_FourCC_video_type_BGRA = NDIRT_FOURCC('B', 'G', 'R', 'A'),
    NDIlib_FourCC_video_type_BGRX = NDIRT_FOURCC('B', 'G', 'R', 'X'),
    NDIlib_FourCC_video_type_RGBA = NDIRT_FOURCC('R', 'G', 'B', 'A'),
    NDIlib_FourCC_video_type_RGBX = NDIRT_FOURCC('R', 'G', 'B', 'X'),
    NDIlib_FourCC_video_type_max = 0x7fffffff
} NDIlib_FourCC_video_type_e;

/* Sample layout of audio: planar 32-bit float, one plane per channel. */
typedef enum NDIlib_FourCC_audio_type_e
{
    NDIlib_FourCC_audio_type_FLTP = NDIRT_FOURCC('F', 'L', 'T', 'p'),
    NDIlib_FourCC_audio_type_max = 0x7fffffff
} NDIlib_FourCC_audio_type_e;

typedef enum NDIlib_frame_format_type_e
{
    NDIlib_frame_format_type_interleaved = 0,
    NDIlib_frame_format_type_progressive = 1,
    NDIlib_frame_format_type_field_0 = 2,
    NDIlib_frame_format_type_field_1 = 3,
    NDIlib_frame_format_type_max = 0x7fffffff
} NDIlib_frame_format_type_e;

/* What a receiver asks the source for. */
typedef enum NDIlib_recv_bandwidth_e
{
    NDIlib_recv_bandwidth_metadata_only = -10,
    NDIlib_recv_bandwidth_audio_only = 10,
    NDIlib_recv_bandwidth_lowest = 0,
    NDIlib_recv_bandwidth_highest = 100,
    NDIlib_recv_bandwidth_max = 0x7fffffff
} NDIlib_recv_bandwidth_e;

/* The colour format a receiver delivers; BGRX_BGRA gives BGRX, or BGRA for a
 * source with alpha. */
typedef enum NDIlib_recv_color_format_e
{
    NDIlib_recv_color_format_BGRX_BGRA = 0,
    NDIlib_recv_color_format_UYVY_BGRA = 1,
    NDIlib_recv_color_format_RGBX_RGBA = 2,
    NDIlib_recv_color_format_UYVY_RGBA = 3,
    NDIlib_recv_color_format_fastest = 100,
    NDIlib_recv_color_format_best = 101,
    NDIlib_recv_color_format_max = 0x7fffffff
} NDIlib_recv_color_format_e;

/* Opaque handles of a finder and of a receiver. */
typedef struct NDIlib_find_instance_type *NDIlib_find_instance_t;
typedef struct NDIlib_recv_instance_type *NDIlib_recv_instance_t;

/* One source: its NDI name ("MACHINE (SOURCE)") and its address text, in
 * practice "ip:port". In an array from find_get_current_sources both texts
 * belong to the finder. */
typedef struct NDIlib_source_t
{
    const char *p_ndi_name;
    const char *p_url_address;
} NDIlib_source_t;

/* What a finder looks for: groups and extra addresses are comma-separated
 * texts; null means the public group / no extra address. */
typedef struct NDIlib_find_create_t
{
    bool show_local_sources;
    const char *p_groups;
    const char *p_extra_ips;
} NDIlib_find_create_t;

typedef struct NDIlib_recv_create_v3_t
{
    /* Source to connect to at once; both texts null for none. */
    NDIlib_source_t source_to_connect_to;
    NDIlib_recv_color_format_e color_format;
    NDIlib_recv_bandwidth_e bandwidth;
    bool allow_video_fields;
    /* Receiver name, null for the runtime's own choice. */
    const char *p_ndi_recv_name;
} NDIlib_recv_create_v3_t;

/* A captured video frame: yres rows of line_stride_in_bytes bytes at p_data
 * (a stride may exceed xres × 4). The frame rate is frame_rate_N /
 * frame_rate_D (30000/1001 for 29.97). Owned by the runtime until handed back
 * with recv_free_video_v2. Times are in 100 ns units. */
typedef struct NDIlib_video_frame_v2_t
{
    int xres;
    int yres;
    NDIlib_FourCC_video_type_e FourCC;
    int frame_rate_N;
    int frame_rate_D;
    float picture_aspect_ratio;
    NDIlib_frame_format_type_e frame_format_type;
    int64_t timecode;
    uint8_t *p_data;
    int line_stride_in_bytes;
    const char *p_metadata;
    int64_t timestamp;
} NDIlib_video_frame_v2_t;

/* A captured audio frame: no_channels planes of no_samples floats, plane c at
 * p_data + c × channel_stride_in_bytes (a stride may exceed no_samples × 4).
 * Owned by the runtime until handed back with recv_free_audio_v2. */
typedef struct NDIlib_audio_frame_v2_t
{
    int sample_rate;
    int no_channels;
    int no_samples;
    int64_t timecode;
    float *p_data;
    int channel_stride_in_bytes;
    const char *p_metadata;
    int64_t timestamp;
} NDIlib_audio_frame_v2_t;

/* Interleaved signed 16-bit audio. The caller sets reference_level (dB of
 * headroom above the float range) and p_data (no_channels × no_samples
 * samples); the conversion fills the rest. */
typedef struct NDIlib_audio_frame_interleaved_16s_t
{
    int sample_rate;
    int no_channels;
    int no_samples;
    int64_t timecode;
    int reference_level;
    int16_t *p_data;
} NDIlib_audio_frame_interleaved_16s_t;

/* Lumavex never asks for metadata (captures get a null pointer here). */
typedef struct NDIlib_metadata_frame_t
{
    int length;
    int64_t timecode;
    char *p_data;
} NDIlib_metadata_frame_t;

/* An entry of the table that Lumavex never calls: one pointer wide. */
typedef void (*NDIlib_unused_entry)(void);

/* The table of NDIlib_v4_load: every entry in the published order (the runtime
 * versions that added them are noted), so the entries Lumavex calls sit at
 * their published offsets. Newer runtimes return a longer table with this one
 * as its beginning. */
typedef struct NDIlib_v4
{
    /* 1.5 */
    bool (*initialize)(void);
    void (*destroy)(void);
    const char *(*version)(void);
    NDIlib_unused_entry is_supported_CPU;
    NDIlib_unused_entry find_create;
    NDIlib_find_instance_t (*find_create_v2)(const NDIlib_find_create_t *settings);
    void (*find_destroy)(NDIlib_find_instance_t instance);
    NDIlib_unused_entry find_get_sources;
    NDIlib_unused_entry send_create;
    NDIlib_unused_entry send_destroy;
    NDIlib_unused_entry send_send_video;
    NDIlib_unused_entry send_send_video_async;
    NDIlib_unused_entry send_send_audio;
    NDIlib_unused_entry send_send_metadata;
    NDIlib_unused_entry send_capture;
    NDIlib_unused_entry send_free_metadata;
    NDIlib_unused_entry send_get_tally;
    NDIlib_unused_entry send_get_no_connections;
    NDIlib_unused_entry send_clear_connection_metadata;
    NDIlib_unused_entry send_add_connection_metadata;
    NDIlib_unused_entry send_set_failover;
    NDIlib_unused_entry recv_create_v2;
    NDIlib_unused_entry recv_create;
    void (*recv_destroy)(NDIlib_recv_instance_t instance);
    NDIlib_unused_entry recv_capture;
    NDIlib_unused_entry recv_free_video;
    NDIlib_unused_entry recv_free_audio;
    NDIlib_unused_entry recv_free_metadata;
    NDIlib_unused_entry recv_send_metadata;
    NDIlib_unused_entry recv_set_tally;
    NDIlib_unused_entry recv_get_performance;
    NDIlib_unused_entry recv_get_queue;
    NDIlib_unused_entry recv_clear_connection_metadata;
    NDIlib_unused_entry recv_add_connection_metadata;
    int (*recv_get_no_connections)(NDIlib_recv_instance_t instance);
    NDIlib_unused_entry routing_create;
    NDIlib_unused_entry routing_destroy;
    NDIlib_unused_entry routing_change;
    NDIlib_unused_entry routing_clear;
    NDIlib_unused_entry util_send_send_audio_interleaved_16s;
    NDIlib_unused_entry util_audio_to_interleaved_16s;
    NDIlib_unused_entry util_audio_from_interleaved_16s;
    /* 2 */
    /* True when the visible sources differ from the set the last
     * find_get_current_sources returned; waits up to timeout_ms for that. */
    bool (*find_wait_for_sources)(NDIlib_find_instance_t instance, uint32_t timeout_ms);
    /* The visible sources; valid until the next call on this finder or its
     * destruction. */
    const NDIlib_source_t *(*find_get_current_sources)(NDIlib_find_instance_t instance, uint32_t *count);
    NDIlib_unused_entry util_audio_to_interleaved_32f;
    NDIlib_unused_entry util_audio_from_interleaved_32f;
    NDIlib_unused_entry util_send_send_audio_interleaved_32f;
    /* 3 */
    void (*recv_free_video_v2)(NDIlib_recv_instance_t instance, const NDIlib_video_frame_v2_t *video);
    void (*recv_free_audio_v2)(NDIlib_recv_instance_t instance, const NDIlib_audio_frame_v2_t *audio);
    NDIlib_frame_type_e (*recv_capture_v2)(NDIlib_recv_instance_t instance, NDIlib_video_frame_v2_t *video,
                                           NDIlib_audio_frame_v2_t *audio, NDIlib_metadata_frame_t *metadata,
                                           uint32_t timeout_ms);
    NDIlib_unused_entry send_send_video_v2;
    NDIlib_unused_entry send_send_video_async_v2;
    NDIlib_unused_entry send_send_audio_v2;
    void (*util_audio_to_interleaved_16s_v2)(const NDIlib_audio_frame_v2_t *src,
                                             NDIlib_audio_frame_interleaved_16s_t *dst);
    NDIlib_unused_entry util_audio_from_interleaved_16s_v2;
    NDIlib_unused_entry util_audio_to_interleaved_32f_v2;
    NDIlib_unused_entry util_audio_from_interleaved_32f_v2;
    /* 3.01 */
    NDIlib_unused_entry recv_free_string;
    bool (*recv_ptz_is_supported)(NDIlib_recv_instance_t instance);
    NDIlib_unused_entry recv_recording_is_supported;
    NDIlib_unused_entry recv_get_web_control;
    NDIlib_unused_entry recv_ptz_zoom;
    bool (*recv_ptz_zoom_speed)(NDIlib_recv_instance_t instance, float zoom_speed);
    NDIlib_unused_entry recv_ptz_pan_tilt;
    bool (*recv_ptz_pan_tilt_speed)(NDIlib_recv_instance_t instance, float pan_speed, float tilt_speed);
    bool (*recv_ptz_store_preset)(NDIlib_recv_instance_t instance, int preset_no);
    bool (*recv_ptz_recall_preset)(NDIlib_recv_instance_t instance, int preset_no, float speed);
    bool (*recv_ptz_auto_focus)(NDIlib_recv_instance_t instance);
    bool (*recv_ptz_focus)(NDIlib_recv_instance_t instance, float focus_value);
    NDIlib_unused_entry recv_ptz_focus_speed;
    NDIlib_unused_entry recv_ptz_white_balance_auto;
    NDIlib_unused_entry recv_ptz_white_balance_indoor;
    NDIlib_unused_entry recv_ptz_white_balance_outdoor;
    NDIlib_unused_entry recv_ptz_white_balance_oneshot;
    NDIlib_unused_entry recv_ptz_white_balance_manual;
    NDIlib_unused_entry recv_ptz_exposure_auto;
    NDIlib_unused_entry recv_ptz_exposure_manual;
    NDIlib_unused_entry recv_recording_start;
    NDIlib_unused_entry recv_recording_stop;
    NDIlib_unused_entry recv_recording_set_audio_level;
    NDIlib_unused_entry recv_recording_is_recording;
    NDIlib_unused_entry recv_recording_get_filename;
    NDIlib_unused_entry recv_recording_get_error;
    NDIlib_unused_entry recv_recording_get_times;
    /* 3.1 */
    NDIlib_recv_instance_t (*recv_create_v3)(const NDIlib_recv_create_v3_t *settings);
    /* 3.5 */
    void (*recv_connect)(NDIlib_recv_instance_t instance, const NDIlib_source_t *source);
    /* 3.6 */
    NDIlib_unused_entry framesync_create;
    NDIlib_unused_entry framesync_destroy;
    NDIlib_unused_entry framesync_capture_audio;
    NDIlib_unused_entry framesync_free_audio;
    NDIlib_unused_entry framesync_capture_video;
    NDIlib_unused_entry framesync_free_video;
    NDIlib_unused_entry util_send_send_audio_interleaved_32s;
    NDIlib_unused_entry util_audio_to_interleaved_32s_v2;
    NDIlib_unused_entry util_audio_from_interleaved_32s_v2;
    /* 3.8 */
    NDIlib_unused_entry send_get_source_name;
    /* 4.0 */
    NDIlib_unused_entry send_send_audio_v3;
    NDIlib_unused_entry util_V210_to_P216;
    NDIlib_unused_entry util_P216_to_V210;
    /* 4.1 */
    NDIlib_unused_entry routing_get_no_connections;
    NDIlib_unused_entry routing_get_source_name;
    NDIlib_unused_entry recv_capture_v3;
    NDIlib_unused_entry recv_free_audio_v3;
    NDIlib_unused_entry framesync_capture_audio_v2;
    NDIlib_unused_entry framesync_free_audio_v2;
    NDIlib_unused_entry framesync_audio_queue_depth;
} NDIlib_v4;

/* The table; null when the runtime cannot run. */
NDIRT_API const NDIlib_v4 *NDIlib_v4_load(void);

/* The direct calls Lumavex makes (each also has its entry in the table). */
NDIRT_API NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t *settings);
NDIRT_API void NDIlib_find_destroy(NDIlib_find_instance_t instance);

/* Null settings: the runtime's defaults. Null when no receiver can be made. */
NDIRT_API NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t *settings);
/* Connects to source; null disconnects. */
NDIRT_API void NDIlib_recv_connect(NDIlib_recv_instance_t instance, const NDIlib_source_t *source);
NDIRT_API int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t instance);
NDIRT_API void NDIlib_recv_destroy(NDIlib_recv_instance_t instance);

/* Waits up to timeout_ms for a frame of a kind the caller gave a record for
 * (any of the three may be null). */
NDIRT_API NDIlib_frame_type_e NDIlib_recv_capture_v2(NDIlib_recv_instance_t instance,
                                                     NDIlib_video_frame_v2_t *video,
                                                     NDIlib_audio_frame_v2_t *audio,
                                                     NDIlib_metadata_frame_t *metadata, uint32_t timeout_ms);
NDIRT_API void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t instance,
                                         const NDIlib_video_frame_v2_t *video);
NDIRT_API void NDIlib_recv_free_audio_v2(NDIlib_recv_instance_t instance,
                                         const NDIlib_audio_frame_v2_t *audio);

/* Planar float to interleaved 16-bit, honouring the source's channel stride. */
NDIRT_API void NDIlib_util_audio_to_interleaved_16s_v2(const NDIlib_audio_frame_v2_t *src,
                                                       NDIlib_audio_frame_interleaved_16s_t *dst);

/* PTZ: true when the connected source takes PTZ commands; each command returns
 * whether it was sent. */
NDIRT_API bool NDIlib_recv_ptz_is_supported(NDIlib_recv_instance_t instance);
NDIRT_API bool NDIlib_recv_ptz_pan_tilt_speed(NDIlib_recv_instance_t instance, float pan_speed,
                                              float tilt_speed);
NDIRT_API bool NDIlib_recv_ptz_zoom_speed(NDIlib_recv_instance_t instance, float zoom_speed);
NDIRT_API bool NDIlib_recv_ptz_focus(NDIlib_recv_instance_t instance, float focus_value);
NDIRT_API bool NDIlib_recv_ptz_auto_focus(NDIlib_recv_instance_t instance);
NDIRT_API bool NDIlib_recv_ptz_store_preset(NDIlib_recv_instance_t instance, int preset_no);
NDIRT_API bool NDIlib_recv_ptz_recall_preset(NDIlib_recv_instance_t instance, int preset_no, float speed);

#ifdef __cplusplus
}

/* The published x86-64 Linux layout, as numbers: pointers 8 bytes, int,
 * float and enumerations 4, int64_t 8, bool 1, each field at the next
 * multiple of its own size. */
static_assert(sizeof(void *) == 8, "the published layout is that of a 64-bit (LP64) build");
static_assert(sizeof(NDIlib_frame_type_e) == 4 && sizeof(NDIlib_FourCC_video_type_e) == 4 &&
                  sizeof(NDIlib_recv_color_format_e) == 4 && sizeof(NDIlib_recv_bandwidth_e) == 4 &&
                  sizeof(NDIlib_frame_format_type_e) == 4,
              "enumerations are 4 bytes");

static_assert(sizeof(NDIlib_source_t) == 16, "NDIlib_source_t");
static_assert(offsetof(NDIlib_source_t, p_ndi_name) == 0, "NDIlib_source_t");
static_assert(offsetof(NDIlib_source_t, p_url_address) == 8, "NDIlib_source_t");

static_assert(sizeof(NDIlib_find_create_t) == 24, "NDIlib_find_create_t");
static_assert(offsetof(NDIlib_find_create_t, show_local_sources) == 0, "NDIlib_find_create_t");
static_assert(offsetof(NDIlib_find_create_t, p_groups) == 8, "NDIlib_find_create_t");
static_assert(offsetof(NDIlib_find_create_t, p_extra_ips) == 16, "NDIlib_find_create_t");

static_assert(sizeof(NDIlib_recv_create_v3_t) == 40, "NDIlib_recv_create_v3_t");
static_assert(offsetof(NDIlib_recv_create_v3_t, source_to_connect_to) == 0, "NDIlib_recv_create_v3_t");
static_assert(offsetof(NDIlib_recv_create_v3_t, color_format) == 16, "NDIlib_recv_create_v3_t");
static_assert(offsetof(NDIlib_recv_create_v3_t, bandwidth) == 20, "NDIlib_recv_create_v3_t");
static_assert(offsetof(NDIlib_recv_create_v3_t, allow_video_fields) == 24, "NDIlib_recv_create_v3_t");
static_assert(offsetof(NDIlib_recv_create_v3_t, p_ndi_recv_name) == 32, "NDIlib_recv_create_v3_t");

static_assert(sizeof(NDIlib_video_frame_v2_t) == 72, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, xres) == 0, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, yres) == 4, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, FourCC) == 8, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_rate_N) == 12, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_rate_D) == 16, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, picture_aspect_ratio) == 20, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, frame_format_type) == 24, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, timecode) == 32, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, p_data) == 40, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, line_stride_in_bytes) == 48, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, p_metadata) == 56, "NDIlib_video_frame_v2_t");
static_assert(offsetof(NDIlib_video_frame_v2_t, timestamp) == 64, "NDIlib_video_frame_v2_t");

static_assert(sizeof(NDIlib_audio_frame_v2_t) == 56, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, sample_rate) == 0, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, no_channels) == 4, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, no_samples) == 8, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, timecode) == 16, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, p_data) == 24, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, channel_stride_in_bytes) == 32, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, p_metadata) == 40, "NDIlib_audio_frame_v2_t");
static_assert(offsetof(NDIlib_audio_frame_v2_t, timestamp) == 48, "NDIlib_audio_frame_v2_t");

static_assert(sizeof(NDIlib_audio_frame_interleaved_16s_t) == 40, "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, sample_rate) == 0,
              "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, no_channels) == 4,
              "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, no_samples) == 8,
              "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, timecode) == 16,
              "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, reference_level) == 24,
              "NDIlib_audio_frame_interleaved_16s_t");
static_assert(offsetof(NDIlib_audio_frame_interleaved_16s_t, p_data) == 32,
              "NDIlib_audio_frame_interleaved_16s_t");

static_assert(sizeof(NDIlib_metadata_frame_t) == 24, "NDIlib_metadata_frame_t");

/* The table: 106 entries of 8 bytes; entry k at k × 8. */
static_assert(sizeof(NDIlib_v4) == 848, "NDIlib_v4 has 106 entries");
static_assert(offsetof(NDIlib_v4, initialize) == 0, "NDIlib_v4 entry 0");
static_assert(offsetof(NDIlib_v4, destroy) == 8, "NDIlib_v4 entry 1");
static_assert(offsetof(NDIlib_v4, version) == 16, "NDIlib_v4 entry 2");
static_assert(offsetof(NDIlib_v4, find_create_v2) == 40, "NDIlib_v4 entry 5");
static_assert(offsetof(NDIlib_v4, find_destroy) == 48, "NDIlib_v4 entry 6");
static_assert(offsetof(NDIlib_v4, recv_destroy) == 184, "NDIlib_v4 entry 23");
static_assert(offsetof(NDIlib_v4, recv_get_no_connections) == 272, "NDIlib_v4 entry 34");
static_assert(offsetof(NDIlib_v4, find_wait_for_sources) == 336, "NDIlib_v4 entry 42");
static_assert(offsetof(NDIlib_v4, find_get_current_sources) == 344, "NDIlib_v4 entry 43");
static_assert(offsetof(NDIlib_v4, recv_free_video_v2) == 376, "NDIlib_v4 entry 47");
static_assert(offsetof(NDIlib_v4, recv_free_audio_v2) == 384, "NDIlib_v4 entry 48");
static_assert(offsetof(NDIlib_v4, recv_capture_v2) == 392, "NDIlib_v4 entry 49");
static_assert(offsetof(NDIlib_v4, util_audio_to_interleaved_16s_v2) == 424, "NDIlib_v4 entry 53");
static_assert(offsetof(NDIlib_v4, recv_ptz_is_supported) == 464, "NDIlib_v4 entry 58");
static_assert(offsetof(NDIlib_v4, recv_ptz_zoom_speed) == 496, "NDIlib_v4 entry 62");
static_assert(offsetof(NDIlib_v4, recv_ptz_pan_tilt_speed) == 512, "NDIlib_v4 entry 64");
static_assert(offsetof(NDIlib_v4, recv_ptz_store_preset) == 520, "NDIlib_v4 entry 65");
static_assert(offsetof(NDIlib_v4, recv_ptz_recall_preset) == 528, "NDIlib_v4 entry 66");
static_assert(offsetof(NDIlib_v4, recv_ptz_auto_focus) == 536, "NDIlib_v4 entry 67");
static_assert(offsetof(NDIlib_v4, recv_ptz_focus) == 544, "NDIlib_v4 entry 68");
static_assert(offsetof(NDIlib_v4, recv_create_v3) == 672, "NDIlib_v4 entry 84");
static_assert(offsetof(NDIlib_v4, recv_connect) == 680, "NDIlib_v4 entry 85");
static_assert(offsetof(NDIlib_v4, framesync_audio_queue_depth) == 840, "NDIlib_v4 entry 105");

/* The values Lumavex relies on. */
static_assert(NDIlib_frame_type_status_change == 100 && NDIlib_frame_type_max == 0x7fffffff, "frame types");
static_assert(NDIlib_recv_color_format_BGRX_BGRA == 0 && NDIlib_recv_bandwidth_highest == 100,
              "receiver settings");
static_assert(NDIlib_FourCC_video_type_BGRX == 0x58524742u && NDIlib_FourCC_video_type_BGRA == 0x41524742u,
              "FourCC codes");
#endif

#endif
