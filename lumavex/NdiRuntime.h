#pragma once

#include "NdiSource.h"

#include <ndiruntime.h>

#include <QString>

// Lumavex's one way to the NDI runtime library: loads libndiruntime.so with
// dlopen, binds every call Lumavex makes and the function table of
// NDIlib_v4_load, and forwards to them. A runtime that cannot be loaded (no
// library, a missing symbol, no table) is reported with one level-2 line; every
// call then answers as a runtime without sources would (version "", no finder,
// no receiver, captures that find nothing), so Lumavex runs on without it.
// Calls are as thread-safe as the runtime's; the object itself is immutable
// after construction.
class NdiRuntime
{
public:
    static constexpr const char *LibraryFileName = "libndiruntime.so";
    // The folder beside the program looked in when the loader path has none.
    static constexpr const char *DefaultFolder = "NDI5";

    // The process's runtime: loaded at the first call by file name through the
    // loader path (Vantiro puts its chosen NDI5/ or NDI4/ first in
    // LD_LIBRARY_PATH), else from NDI5/ beside the program.
    static NdiRuntime *instance();

    // Loads fileName: a bare name as instance() does, a path as it stands.
    explicit NdiRuntime(const QString &fileName = QString::fromLatin1(LibraryFileName));
    // The library stays loaded: receivers of other objects may still use it.
    ~NdiRuntime() = default;
    NdiRuntime(const NdiRuntime &) = delete;
    NdiRuntime &operator=(const NdiRuntime &) = delete;

    bool isLoaded() const { return table != nullptr; }
    // The file the library was loaded from; "" when not loaded.
    QString libraryPath() const { return loadedPath; }
    // Why the runtime is missing; "" when loaded.
    QString loadError() const { return error; }

    // The table's entries.
    bool initialize() const;
    void destroy() const;
    QString version() const;

    ndirt_find_instance findCreate(const QByteArray &groups, const QByteArray &extraIps,
                                   bool showLocalSources = true) const;
    void findDestroy(ndirt_find_instance finder) const;
    bool findWaitForSources(ndirt_find_instance finder, quint32 timeoutMs) const;
    // The finder's current sources, copied out of the runtime's array at once.
    NdiSourceList findGetCurrentSources(ndirt_find_instance finder) const;

    // Null settings: the runtime's defaults.
    ndirt_recv_instance recvCreate(const ndirt_recv_settings *settings) const;
    void recvConnect(ndirt_recv_instance receiver, const NdiSource &source) const;
    int recvGetNoConnections(ndirt_recv_instance receiver) const;
    void recvDestroy(ndirt_recv_instance receiver) const;
    bool recvPtzIsSupported(ndirt_recv_instance receiver) const;
    // Frame type as ndirt_frame_type; NDIRT_FRAME_TYPE_NONE without a runtime.
    int recvCapture(ndirt_recv_instance receiver, ndirt_video_frame *video, ndirt_audio_frame *audio,
                    quint32 timeoutMs) const;
    void recvFreeVideo(ndirt_recv_instance receiver, const ndirt_video_frame *video) const;
    void recvFreeAudio(ndirt_recv_instance receiver, const ndirt_audio_frame *audio) const;
    void audioToInterleaved16s(const ndirt_audio_frame *src, ndirt_audio_frame_16s *dst) const;

    bool ptzPanTiltSpeed(ndirt_recv_instance receiver, float panSpeed, float tiltSpeed) const;
    bool ptzZoomSpeed(ndirt_recv_instance receiver, float zoomSpeed) const;
    bool ptzFocus(ndirt_recv_instance receiver, float focus) const;
    bool ptzAutoFocus(ndirt_recv_instance receiver) const;
    bool ptzStorePreset(ndirt_recv_instance receiver, int presetNo) const;
    bool ptzRecallPreset(ndirt_recv_instance receiver, int presetNo, float speed) const;

private:
    struct Calls
    {
        decltype(&NDIlib_v4_load) v4Load = nullptr;
        decltype(&NDIlib_find_create_v2) findCreate = nullptr;
        decltype(&NDIlib_find_destroy) findDestroy = nullptr;
        decltype(&NDIlib_recv_create_v3) recvCreate = nullptr;
        decltype(&NDIlib_recv_connect) recvConnect = nullptr;
        decltype(&NDIlib_recv_get_no_connections) recvGetNoConnections = nullptr;
        decltype(&NDIlib_recv_destroy) recvDestroy = nullptr;
        decltype(&NDIlib_recv_ptz_is_supported) recvPtzIsSupported = nullptr;
        decltype(&NDIlib_recv_capture_v2) recvCapture = nullptr;
        decltype(&NDIlib_recv_free_video_v2) recvFreeVideo = nullptr;
        decltype(&NDIlib_recv_free_audio_v2) recvFreeAudio = nullptr;
        decltype(&NDIlib_util_audio_to_interleaved_16s_v2) audioToInterleaved = nullptr;
        decltype(&NDIlib_recv_ptz_pan_tilt_speed) ptzPanTiltSpeed = nullptr;
        decltype(&NDIlib_recv_ptz_zoom_speed) ptzZoomSpeed = nullptr;
        decltype(&NDIlib_recv_ptz_focus) ptzFocus = nullptr;
        decltype(&NDIlib_recv_ptz_auto_focus) ptzAutoFocus = nullptr;
        decltype(&NDIlib_recv_ptz_store_preset) ptzStorePreset = nullptr;
        decltype(&NDIlib_recv_ptz_recall_preset) ptzRecallPreset = nullptr;
    };

    void *openLibrary(const QString &fileName);
    bool bind(void *handle, const QString &path);

    Calls calls;
    const ndirt_v4_table *table = nullptr;
    QString loadedPath;
    QString error;
};
