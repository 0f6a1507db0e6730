/*
 * For a runtime library that defines the direct calls of ndiruntime.h (our
 * stand-in, and the runtime the tests install): the entries of the published
 * table that stand for those calls, pointed at them. Lumavex never uses this.
 */
#ifndef BRAXEL_NDIRUNTIME_EXPORTS_H
#define BRAXEL_NDIRUNTIME_EXPORTS_H

#include "ndiruntime.h"

inline void ndirtPointAtDirectCalls(NDIlib_v4 &table)
{
    table.find_create_v2 = NDIlib_find_create_v2;
    table.find_destroy = NDIlib_find_destroy;
    table.recv_destroy = NDIlib_recv_destroy;
    table.recv_get_no_connections = NDIlib_recv_get_no_connections;
    table.recv_free_video_v2 = NDIlib_recv_free_video_v2;
    table.recv_free_audio_v2 = NDIlib_recv_free_audio_v2;
    table.recv_capture_v2 = NDIlib_recv_capture_v2;
    table.util_audio_to_interleaved_16s_v2 = NDIlib_util_audio_to_interleaved_16s_v2;
    table.recv_ptz_is_supported = NDIlib_recv_ptz_is_supported;
    table.recv_ptz_zoom_speed = NDIlib_recv_ptz_zoom_speed;
    table.recv_ptz_pan_tilt_speed = NDIlib_recv_ptz_pan_tilt_speed;
    table.recv_ptz_store_preset = NDIlib_recv_ptz_store_preset;
    table.recv_ptz_recall_preset = NDIlib_recv_ptz_recall_preset;
    table.recv_ptz_auto_focus = NDIlib_recv_ptz_auto_focus;
    table.recv_ptz_focus = NDIlib_recv_ptz_focus;
    table.recv_create_v3 = NDIlib_recv_create_v3;
    table.recv_connect = NDIlib_recv_connect;
}

#endif
