#pragma once

#include "NdiSource.h"

#include <ndiruntime.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Lumavex's one way to the NDI runtime: finds the runtime library as the NDI
// SDK documents it on Linux, binds its published interface (the table of
// NDIlib_v4_load and the direct calls, ndiruntime.h) and forwards to them. An
// installed runtime of the SDK's maker and our stand-in are called through the
// same code.
//
// Look-up for NDI version n (searchOrder): $NDI_RUNTIME_DIR_V<m>/libndi.so.<m>
// for m = n .. 6, then libndi.so.<m> for m = n .. 6 through the loader path,
// then our stand-in NDI<n>/libndiruntime.so beside the program. The first
// candidate that loads, has every call and gives a table is used (level 4: its
// file and version text); each one passed over is logged with its reason
// (level 2; level 7 for a name the loader path does not have). Without any,
// one level-2 line, and every call answers as a runtime without sources would
// (version "", no finder, no receiver, captures that find nothing).
//
// Calls are as thread-safe as the runtime's; the object itself is immutable
// after construction.
class NdiRuntime
{
public:
    static constexpr const char *StandInFileName = "libndiruntime.so";
    // The newest runtime major version looked for; newer runtimes still serve
    // the v4 table.
    static constexpr int NewestMajor = 6;
    // The NDI version Lumavex uses when the settings do not name one.
    static constexpr int DefaultVersion = 5;

    // The process's runtime, found at the first call for configuredVersion().
    static NdiRuntime *instance();

    // [NDISetting] Version of Vantiro's settings file as Vantiro reads it:
    // exactly "5" (also when absent) is 5, any other text 4 (NdiVersionSetting).
    static int configuredVersion();
    // The files to try for NDI version `version`, in order: paths, and bare
    // names that the loader path resolves. Variables that are unset or empty
    // give no candidate.
    static QStringList searchOrder(int version, const QProcessEnvironment &environment,
                                   const QString &programFolder);
    // The folder of the running program, also without an application object.
    static QString programFolder();

    // Tries each candidate in turn, as instance() does.
    explicit NdiRuntime(const QStringList &candidates);
    // Loads just this file (a path, or a bare name through the loader path).
    explicit NdiRuntime(const QString &fileName) : NdiRuntime(QStringList{fileName}) {}
    // The library stays loaded: receivers of other objects may still use it.
    ~NdiRuntime() = default;
    NdiRuntime(const NdiRuntime &) = delete;
    NdiRuntime &operator=(const NdiRuntime &) = delete;

    bool isLoaded() const { return table != nullptr; }
    // The file the library was loaded from; "" when not loaded.
    QString libraryPath() const { return loadedPath; }
    // Why no runtime was loaded (each candidate's reason); "" when loaded.
    QString loadError() const { return error; }

    // The table's entries.
    bool initialize() const;
    void destroy() const;
    QString version() const;

    NDIlib_find_instance_t findCreate(const QByteArray &groups, const QByteArray &extraIps,
                                      bool showLocalSources = true) const;
    void findDestroy(NDIlib_find_instance_t finder) const;
    bool findWaitForSources(NDIlib_find_instance_t finder, quint32 timeoutMs) const;
    // The finder's current sources, copied out of the runtime's array at once
    // (the runtime frees it at the next call on that finder).
    NdiSourceList findGetCurrentSources(NDIlib_find_instance_t finder) const;

    // Null settings: the runtime's defaults.
    NDIlib_recv_instance_t recvCreate(const NDIlib_recv_create_v3_t *settings) const;
    void recvConnect(NDIlib_recv_instance_t receiver, const NdiSource &source) const;
    int recvGetNoConnections(NDIlib_recv_instance_t receiver) const;
    void recvDestroy(NDIlib_recv_instance_t receiver) const;
    bool recvPtzIsSupported(NDIlib_recv_instance_t receiver) const;
    // The frame type (NDIlib_frame_type_e); none without a runtime.
    int recvCapture(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t *video,
                    NDIlib_audio_frame_v2_t *audio, quint32 timeoutMs) const;
    void recvFreeVideo(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t *video) const;
    void recvFreeAudio(NDIlib_recv_instance_t receiver, const NDIlib_audio_frame_v2_t *audio) const;
    void audioToInterleaved16s(const NDIlib_audio_frame_v2_t *src,
                               NDIlib_audio_frame_interleaved_16s_t *dst) const;

    bool ptzPanTiltSpeed(NDIlib_recv_instance_t receiver, float panSpeed, float tiltSpeed) const;
    bool ptzZoomSpeed(NDIlib_recv_instance_t receiver, float zoomSpeed) const;
    bool ptzFocus(NDIlib_recv_instance_t receiver, float focus) const;
    bool ptzAutoFocus(NDIlib_recv_instance_t receiver) const;
    bool ptzStorePreset(NDIlib_recv_instance_t receiver, int presetNo) const;
    bool ptzRecallPreset(NDIlib_recv_instance_t receiver, int presetNo, float speed) const;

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

    // Loads one candidate; on failure *reason says why and nothing is kept.
    bool tryLoad(const QString &fileName, QString *reason, bool *notFound);
    bool bind(void *handle, const QString &path, QString *reason);

    Calls calls;
    const NDIlib_v4 *table = nullptr;
    QString loadedPath;
    QString error;
};
