#include "NdiRuntime.h"

#include "Util.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace {
const QString Who = QStringLiteral("NdiRuntime::NdiRuntime");

QString dlError()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// The folder of the running program, also without an application object.
QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// The file a dlopen handle stands for.
QString pathOf(void *handle)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return QString();
    return QString::fromLocal8Bit(map->l_name);
}

template<typename Function> bool resolve(void *handle, const char *name, Function *out, QString *missing)
{
    *out = reinterpret_cast<Function>(dlsym(handle, name));
    if (!*out)
        *missing = QString::fromLatin1(name);
    return *out != nullptr;
}
} // namespace

NdiRuntime *NdiRuntime::instance()
{
    static NdiRuntime runtime;
    return &runtime;
}

NdiRuntime::NdiRuntime(const QString &fileName)
{
    void *handle = openLibrary(fileName);
    if (!handle) {
        Util::writeLog(2, QStringLiteral("%1 ; no NDI runtime, running without one: %2").arg(Who, error));
        return;
    }
    const QString path = pathOf(handle);
    if (!bind(handle, path)) {
        Util::writeLog(2, QStringLiteral("%1 ; no NDI runtime, running without one: %2").arg(Who, error));
        return;
    }
    loadedPath = path;
    table = calls.v4Load();
    if (!table || !table->initialize || !table->destroy || !table->version || !table->find_wait_for_sources ||
        !table->find_get_current_sources) {
        table = nullptr;
        error = QStringLiteral("NDIlib_v4_load gave no function table (%1)").arg(loadedPath);
        loadedPath.clear();
        Util::writeLog(2, QStringLiteral("%1 ; no NDI runtime, running without one: %2").arg(Who, error));
        return;
    }
    Util::writeLog(4, QStringLiteral("%1 ; NDI runtime loaded from %2").arg(Who, loadedPath));
}

void *NdiRuntime::openLibrary(const QString &fileName)
{
    // The library stays loaded for the rest of the process (no dlclose): a
    // receiver may outlive the object that loaded it.
    const int flags = RTLD_NOW | RTLD_LOCAL;
    if (fileName.contains(QLatin1Char('/'))) {
        void *handle = dlopen(QFile::encodeName(fileName).constData(), flags);
        if (!handle)
            error = dlError();
        return handle;
    }
    // Through the loader path first: LD_LIBRARY_PATH, then the system's folders.
    void *handle = dlopen(QFile::encodeName(fileName).constData(), flags);
    if (handle)
        return handle;
    const QString first = dlError();
    const QString beside =
        programFolder() + QLatin1Char('/') + QLatin1String(DefaultFolder) + QLatin1Char('/') + fileName;
    handle = dlopen(QFile::encodeName(beside).constData(), flags);
    if (!handle)
        error = first + QStringLiteral("; ") + dlError();
    return handle;
}

bool NdiRuntime::bind(void *handle, const QString &path)
{
    QString missing;
    const bool all =
        resolve(handle, "NDIlib_v4_load", &calls.v4Load, &missing) &&
        resolve(handle, "NDIlib_find_create_v2", &calls.findCreate, &missing) &&
        resolve(handle, "NDIlib_find_destroy", &calls.findDestroy, &missing) &&
        resolve(handle, "NDIlib_recv_create_v3", &calls.recvCreate, &missing) &&
        resolve(handle, "NDIlib_recv_connect", &calls.recvConnect, &missing) &&
        resolve(handle, "NDIlib_recv_get_no_connections", &calls.recvGetNoConnections, &missing) &&
        resolve(handle, "NDIlib_recv_destroy", &calls.recvDestroy, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_is_supported", &calls.recvPtzIsSupported, &missing) &&
        resolve(handle, "NDIlib_recv_capture_v2", &calls.recvCapture, &missing) &&
        resolve(handle, "NDIlib_recv_free_video_v2", &calls.recvFreeVideo, &missing) &&
        resolve(handle, "NDIlib_recv_free_audio_v2", &calls.recvFreeAudio, &missing) &&
        resolve(handle, "NDIlib_util_audio_to_interleaved_16s_v2", &calls.audioToInterleaved, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_pan_tilt_speed", &calls.ptzPanTiltSpeed, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_zoom_speed", &calls.ptzZoomSpeed, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_focus", &calls.ptzFocus, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_auto_focus", &calls.ptzAutoFocus, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_store_preset", &calls.ptzStorePreset, &missing) &&
        resolve(handle, "NDIlib_recv_ptz_recall_preset", &calls.ptzRecallPreset, &missing);
    if (!all) {
        error = QStringLiteral("symbol %1 missing in %2").arg(missing, path);
        calls = Calls();
    }
    return all;
}

bool NdiRuntime::initialize() const
{
    return table && table->initialize();
}

void NdiRuntime::destroy() const
{
    if (table)
        table->destroy();
}

QString NdiRuntime::version() const
{
    if (!table)
        return QString();
    const char *text = table->version();
    return text ? QString::fromUtf8(text) : QString();
}

ndirt_find_instance NdiRuntime::findCreate(const QByteArray &groups, const QByteArray &extraIps,
                                           bool showLocalSources) const
{
    if (!table)
        return nullptr;
    const ndirt_find_settings settings{showLocalSources, groups.constData(), extraIps.constData()};
    return calls.findCreate(&settings);
}

void NdiRuntime::findDestroy(ndirt_find_instance finder) const
{
    if (table && finder)
        calls.findDestroy(finder);
}

bool NdiRuntime::findWaitForSources(ndirt_find_instance finder, quint32 timeoutMs) const
{
    return table && finder && table->find_wait_for_sources(finder, timeoutMs);
}

NdiSourceList NdiRuntime::findGetCurrentSources(ndirt_find_instance finder) const
{
    NdiSourceList sources;
    if (!table || !finder)
        return sources;
    uint32_t count = 0;
    const ndirt_source *array = table->find_get_current_sources(finder, &count);
    if (!array)
        return sources;
    sources.reserve(int(count));
    for (uint32_t i = 0; i < count; ++i)
        sources.append(NdiSource{QByteArray(array[i].ndi_name), QByteArray(array[i].url_address)});
    return sources;
}

ndirt_recv_instance NdiRuntime::recvCreate(const ndirt_recv_settings *settings) const
{
    return table ? calls.recvCreate(settings) : nullptr;
}

void NdiRuntime::recvConnect(ndirt_recv_instance receiver, const NdiSource &source) const
{
    if (!table || !receiver)
        return;
    const ndirt_source descriptor{source.ndiName.constData(), source.urlAddress.constData()};
    calls.recvConnect(receiver, &descriptor);
}

int NdiRuntime::recvGetNoConnections(ndirt_recv_instance receiver) const
{
    return table && receiver ? calls.recvGetNoConnections(receiver) : 0;
}

void NdiRuntime::recvDestroy(ndirt_recv_instance receiver) const
{
    if (table && receiver)
        calls.recvDestroy(receiver);
}

bool NdiRuntime::recvPtzIsSupported(ndirt_recv_instance receiver) const
{
    return table && receiver && calls.recvPtzIsSupported(receiver);
}

int NdiRuntime::recvCapture(ndirt_recv_instance receiver, ndirt_video_frame *video, ndirt_audio_frame *audio,
                            quint32 timeoutMs) const
{
    if (!table || !receiver)
        return NDIRT_FRAME_TYPE_NONE;
    return calls.recvCapture(receiver, video, audio, nullptr, timeoutMs);
}

void NdiRuntime::recvFreeVideo(ndirt_recv_instance receiver, const ndirt_video_frame *video) const
{
    if (table && receiver)
        calls.recvFreeVideo(receiver, video);
}

void NdiRuntime::recvFreeAudio(ndirt_recv_instance receiver, const ndirt_audio_frame *audio) const
{
    if (table && receiver)
        calls.recvFreeAudio(receiver, audio);
}

void NdiRuntime::audioToInterleaved16s(const ndirt_audio_frame *src, ndirt_audio_frame_16s *dst) const
{
    if (table)
        calls.audioToInterleaved(src, dst);
}

bool NdiRuntime::ptzPanTiltSpeed(ndirt_recv_instance receiver, float panSpeed, float tiltSpeed) const
{
    return table && receiver && calls.ptzPanTiltSpeed(receiver, panSpeed, tiltSpeed);
}

bool NdiRuntime::ptzZoomSpeed(ndirt_recv_instance receiver, float zoomSpeed) const
{
    return table && receiver && calls.ptzZoomSpeed(receiver, zoomSpeed);
}

bool NdiRuntime::ptzFocus(ndirt_recv_instance receiver, float focus) const
{
    return table && receiver && calls.ptzFocus(receiver, focus);
}

bool NdiRuntime::ptzAutoFocus(ndirt_recv_instance receiver) const
{
    return table && receiver && calls.ptzAutoFocus(receiver);
}

bool NdiRuntime::ptzStorePreset(ndirt_recv_instance receiver, int presetNo) const
{
    return table && receiver && calls.ptzStorePreset(receiver, presetNo);
}

bool NdiRuntime::ptzRecallPreset(ndirt_recv_instance receiver, int presetNo, float speed) const
{
    return table && receiver && calls.ptzRecallPreset(receiver, presetNo, speed);
}
