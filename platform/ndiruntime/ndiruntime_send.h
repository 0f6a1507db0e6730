/*
 * The sending side of the NDI runtime's published interface for x86-64 Linux,
 * in our own words: what a program that offers NDI sources calls. Lumavex
 * never sends; our test sender (tools/ndisender) and the benchmarks bind these
 * calls from the maker's runtime (libndi.so.6) with dlsym, so nothing here is
 * linked. The records shared with receiving (video and audio frames, metadata
 * frames, source descriptors) are those of ndiruntime.h.
 *
 * Threads (the runtime's rules): video, audio and capture calls on one sender
 * may come from different threads at once; a metadata frame that capture
 * returns belongs to the runtime until it is handed back.
 */
#ifndef BRAXEL_NDIRUNTIME_SEND_H
#define BRAXEL_NDIRUNTIME_SEND_H

#include "ndiruntime.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of a sender. */
typedef struct NDIlib_send_instance_type *NDIlib_send_instance_t;

/* What a sender is: its name (the runtime puts the machine's name in front:
 * "MACHINE (name)"), the comma-separated groups it is seen in (null: the public
 * group), and whether the runtime paces video and audio submissions to their
 * frame and sample rates (a clocked submission blocks until its time). */
typedef struct NDIlib_send_create_t
{
    const char *p_ndi_name;
    const char *p_groups;
    bool clock_video;
    bool clock_audio;
} NDIlib_send_create_t;

/* A timecode the runtime makes up itself from its clock. */
#define NDIRT_SEND_TIMECODE_SYNTHESIZE INT64_MAX

/* The calls, as pointer types for dlsym. Each exists in the library under the
 * name without the trailing "_fn". */
typedef bool (*NDIlib_initialize_fn)(void);
typedef void (*NDIlib_destroy_fn)(void);
typedef const char *(*NDIlib_version_fn)(void);

/* Null when no sender can be made. */
typedef NDIlib_send_instance_t (*NDIlib_send_create_fn)(const NDIlib_send_create_t *settings);
typedef void (*NDIlib_send_destroy_fn)(NDIlib_send_instance_t instance);
/* Sends one frame; with clock_video it returns at the frame's time. The
 * caller's buffer may be reused once the call returns. */
typedef void (*NDIlib_send_send_video_v2_fn)(NDIlib_send_instance_t instance,
                                             const NDIlib_video_frame_v2_t *video);
/* Planar float audio, planes channel_stride_in_bytes apart. */
typedef void (*NDIlib_send_send_audio_v2_fn)(NDIlib_send_instance_t instance,
                                             const NDIlib_audio_frame_v2_t *audio);
/* Waits up to timeout_ms for metadata a receiver sent to this source (PTZ
 * commands arrive this way): NDIlib_frame_type_metadata with the frame filled,
 * none at the time-out, status_change when something else changed. */
typedef NDIlib_frame_type_e (*NDIlib_send_capture_fn)(NDIlib_send_instance_t instance,
                                                      NDIlib_metadata_frame_t *metadata, uint32_t timeout_ms);
typedef void (*NDIlib_send_free_metadata_fn)(NDIlib_send_instance_t instance,
                                             const NDIlib_metadata_frame_t *metadata);
/* Receivers connected now; waits up to timeout_ms for one when there is none. */
typedef int (*NDIlib_send_get_no_connections_fn)(NDIlib_send_instance_t instance, uint32_t timeout_ms);
/* Metadata every new connection gets first (an XML text, e.g. the source's
 * capabilities); a connection that exists gets it at once. */
typedef void (*NDIlib_send_add_connection_metadata_fn)(NDIlib_send_instance_t instance,
                                                       const NDIlib_metadata_frame_t *metadata);
typedef void (*NDIlib_send_clear_connection_metadata_fn)(NDIlib_send_instance_t instance);
/* The source as receivers see it (full NDI name); owned by the sender. */
typedef const NDIlib_source_t *(*NDIlib_send_get_source_name_fn)(NDIlib_send_instance_t instance);

#ifdef __cplusplus
}

static_assert(sizeof(NDIlib_send_create_t) == 24, "NDIlib_send_create_t");
static_assert(offsetof(NDIlib_send_create_t, p_groups) == 8, "NDIlib_send_create_t");
static_assert(offsetof(NDIlib_send_create_t, clock_video) == 16, "NDIlib_send_create_t");
static_assert(offsetof(NDIlib_send_create_t, clock_audio) == 17, "NDIlib_send_create_t");
#endif

#endif
