/*
 * Loads one NDI library at run time and passes calls on to it, so the program also runs where none
 * is installed. instance builds the list of candidates from the settings and the environment, and
 * the constructor tries them in order until tryLoad accepts one. tryLoad sets table as its last
 * check passes, so a non-null table means that every function pointer is filled in. The forwarding
 * methods test table first and give a neutral answer (false, 0, null or an empty list) without a
 * runtime.
 */
#include "NdiRuntime.h"

#include "Util.h"

#include <HeldFolder.h>
#include <NdiVersionSetting.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {
const QString Who = QStringLiteral("NdiRuntime::NdiRuntime");

QString dlError()
{
    // dlerror clears its text when read, so this must be called once, straight after the failed
    // call.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Whether a dlopen error says the file is missing. glibc words it in the
// language of the process's messages (zh_TW, ko_KR ...), so the locale's own
// text counts as well as the English one.
bool isNotFoundText(const QString &reason)
{
    // Only the end is compared because glibc puts the file name and its own words first, as in
    // "libndi.so.5: cannot open shared object file: No such file or directory".
    return reason.endsWith(QLatin1String("No such file or directory")) ||
           reason.endsWith(QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// The file a dlopen handle stands for.
QString pathOf(void *handle)
{
    // Asks the loader which file it really opened; for a bare name such as "libndi.so.5" the
    // candidate itself does not tell.
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return QString();
    return QString::fromLocal8Bit(map->l_name);
}

// The function type comes from out, so each pointer gets the type it is declared with. missing is
// written only on failure.
template<typename Function> bool resolve(void *handle, const char *name, Function *out, QString *missing)
{
    *out = reinterpret_cast<Function>(dlsym(handle, name));
    if (!*out)
        *missing = QString::fromLatin1(name);
    return *out != nullptr;
}

// Every entry Lumavex calls through the table.
bool tableUsable(const NDIlib_v4 *table)
{
    return table && table->initialize && table->destroy && table->version && table->find_wait_for_sources &&
           table->find_get_current_sources;
}
} // namespace

NdiRuntime *NdiRuntime::instance()
{
    // A local static is built once, on the first call, and other threads calling meanwhile wait
    // for it. The version setting and the environment are therefore read once per process; a later
    // change has no effect until a restart.
    static NdiRuntime runtime([] {
        const int version = configuredVersion();
        const QStringList candidates =
            searchOrder(version, QProcessEnvironment::systemEnvironment(), programFolder());
        Util::writeLog(7, QStringLiteral("NdiRuntime::instance ; NDI version %1 ; looking for %2")
                              .arg(version)
                              .arg(HeldFolder::printableName(candidates.join(QStringLiteral(", ")))));
        return candidates;
    }());
    return &runtime;
}

int NdiRuntime::configuredVersion()
{
    const QString path = Util::getSystemSettingPath();
    if (!Util::settingFileUsable())
        return DefaultVersion;
    const QSettings settings(path, QSettings::IniFormat);
    // A missing key reads as "5" and still goes through versionOf, like any text found in the
    // file.
    const QString version =
        settings.value(QStringLiteral("NDISetting/Version"), QStringLiteral("5")).toString();
    return NdiVersionSetting::versionOf(version);
}

// Builds the list from its arguments alone and does not check that the files exist. With version
// 5, NewestMajor 6 and only NDI_RUNTIME_DIR_V5 set, to /opt/ndi, the order is
// /opt/ndi/libndi.so.5, libndi.so.5, libndi.so.6 and last the file in the program folder's NDI5. A
// version above NewestMajor leaves just that last one.
QStringList NdiRuntime::searchOrder(int version, const QProcessEnvironment &environment,
                                    const QString &programFolder)
{
    QStringList candidates;
    for (int major = version; major <= NewestMajor; ++major) {
        const QString folder = environment.value(QStringLiteral("NDI_RUNTIME_DIR_V%1").arg(major));
        if (!folder.isEmpty())
            candidates << QDir(folder).filePath(QStringLiteral("libndi.so.%1").arg(major));
    }
    for (int major = version; major <= NewestMajor; ++major)
        candidates << QStringLiteral("libndi.so.%1").arg(major);
    candidates
        << QStringLiteral("%1/NDI%2/%3").arg(programFolder).arg(version).arg(QLatin1String(StandInFileName));
    return candidates;
}

QString NdiRuntime::programFolder()
{
    // applicationDirPath needs an application object. Before one exists the path comes from
    // /proc/self/exe, where the section call drops the last part: /opt/app/lumavex gives /opt/app.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// The first candidate that loads ends the search. error is filled only when all have failed, with
// the reasons in the order tried.
NdiRuntime::NdiRuntime(const QStringList &candidates)
{
    QStringList reasons;
    for (const QString &candidate : candidates) {
        QString reason;
        bool notFound = false;
        if (tryLoad(candidate, &reason, &notFound)) {
            // The version is the runtime's own text, the path may be one an
            // environment variable named: both shown escaped.
            Util::writeLog(4, QStringLiteral("%1 ; NDI runtime loaded from %2 ; version %3")
                                  .arg(Who, HeldFolder::printableName(loadedPath),
                                       HeldFolder::printableName(version())));
            return;
        }
        reasons << reason;
        // A runtime the loader path does not have is the usual case, not a fault.
        Util::writeLog(notFound ? 7 : 2, QStringLiteral("%1 ; %2 not used: %3")
                                             .arg(Who, HeldFolder::printableName(candidate),
                                                  HeldFolder::printableName(reason)));
    }
    error = reasons.join(QStringLiteral("; "));
    Util::writeLog(2, QStringLiteral("%1 ; no NDI runtime, running without one: %2")
                          .arg(Who, HeldFolder::printableName(error)));
}

bool NdiRuntime::tryLoad(const QString &fileName, QString *reason, bool *notFound)
{
    // A name without "/" goes through the loader path (LD_LIBRARY_PATH, the
    // loader's cache, the system's folders). The library stays loaded for the
    // rest of the process (no dlclose once called): a receiver may outlive
    // the object that loaded it.
    void *handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW brings unresolved symbols to light here instead of at some later call. A missing
    // file counts as notFound only for a bare name; a missing path with a "/" is logged at level
    // 2.
    if (!handle) {
        *reason = dlError();
        *notFound = !fileName.contains(QLatin1Char('/')) && isNotFoundText(*reason);
        return false;
    }
    // Taken before bind, because the loader's record of the name may go with the handle once
    // dlclose is called.
    const QString path = pathOf(handle);
    if (!bind(handle, path, reason)) {
        // Nothing of it was called yet.
        dlclose(handle);
        return false;
    }
    const NDIlib_v4 *loaded = calls.v4Load();
    // By now code of the library has run, so it stays loaded even when its table is turned down.
    // Only the pointers are reset, so that the next candidate starts with none of them.
    if (!tableUsable(loaded)) {
        calls = Calls();
        *reason = QStringLiteral("NDIlib_v4_load gave no function table (%1)").arg(path);
        return false;
    }
    // Setting table is what switches the forwarding methods on, so it must stay behind every check
    // that can fail.
    table = loaded;
    loadedPath = path;
    return true;
}

// All or nothing: the && chain stops at the first absent symbol, which is the one named in reason.
// The pointers found up to then are cleared again, so calls never keeps half a library. A new
// entry point belongs in this chain, since the forwarding methods do not test single pointers.
bool NdiRuntime::bind(void *handle, const QString &path, QString *reason)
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
        *reason = QStringLiteral("symbol %1 missing in %2").arg(missing, path);
        calls = Calls();
    }
    return all;
}

bool NdiRuntime::initialize() const
{
    // False stands both for no runtime and for a runtime that would not initialize.
    return table && table->initialize();
}

void NdiRuntime::destroy() const
{
    if (table)
        table->destroy();
}

QString NdiRuntime::version() const
{
    // The constructor calls this right after tryLoad, which works because table is already set by
    // then.
    if (!table)
        return QString();
    const char *text = table->version();
    return text ? QString::fromUtf8(text) : QString();
}

NDIlib_find_instance_t NdiRuntime::findCreate(const QByteArray &groups, const QByteArray &extraIps,
                                              bool showLocalSources) const
{
    if (!table)
        return nullptr;
    // Filled by position, so the order must follow the runtime's struct. The pointers refer to the
    // callers' byte arrays, which outlive this call.
    const NDIlib_find_create_t settings{showLocalSources, groups.constData(), extraIps.constData()};
    return calls.findCreate(&settings);
}

void NdiRuntime::findDestroy(NDIlib_find_instance_t finder) const
{
    if (table && finder)
        calls.findDestroy(finder);
}

bool NdiRuntime::findWaitForSources(NDIlib_find_instance_t finder, quint32 timeoutMs) const
{
    // Without a runtime or finder this returns at once instead of waiting timeoutMs, so a loop
    // that takes its pace from it needs a wait of its own.
    return table && finder && table->find_wait_for_sources(finder, timeoutMs);
}

NdiSourceList NdiRuntime::findGetCurrentSources(NDIlib_find_instance_t finder) const
{
    NdiSourceList sources;
    if (!table || !finder)
        return sources;
    uint32_t count = 0;
    const NDIlib_source_t *array = table->find_get_current_sources(finder, &count);
    if (!array)
        return sources;
    sources.reserve(int(count));
    // Copies both texts, because the array belongs to the runtime and may change with the next
    // call on the finder. A null name or address becomes an empty QByteArray.
    for (uint32_t i = 0; i < count; ++i)
        sources.append(NdiSource{QByteArray(array[i].p_ndi_name), QByteArray(array[i].p_url_address)});
    return sources;
}

NDIlib_recv_instance_t NdiRuntime::recvCreate(const NDIlib_recv_create_v3_t *settings) const
{
    return table ? calls.recvCreate(settings) : nullptr;
}

void NdiRuntime::recvConnect(NDIlib_recv_instance_t receiver, const NdiSource &source) const
{
    if (!table || !receiver)
        return;
    // Borrows the bytes of source, so the descriptor is good only while source lives, which covers
    // this call.
    const NDIlib_source_t descriptor{source.ndiName.constData(), source.urlAddress.constData()};
    calls.recvConnect(receiver, &descriptor);
}

int NdiRuntime::recvGetNoConnections(NDIlib_recv_instance_t receiver) const
{
    return table && receiver ? calls.recvGetNoConnections(receiver) : 0;
}

void NdiRuntime::recvDestroy(NDIlib_recv_instance_t receiver) const
{
    if (table && receiver)
        calls.recvDestroy(receiver);
}

bool NdiRuntime::recvPtzIsSupported(NDIlib_recv_instance_t receiver) const
{
    return table && receiver && calls.recvPtzIsSupported(receiver);
}

int NdiRuntime::recvCapture(NDIlib_recv_instance_t receiver, NDIlib_video_frame_v2_t *video,
                            NDIlib_audio_frame_v2_t *audio, quint32 timeoutMs) const
{
    if (!table || !receiver)
        return NDIlib_frame_type_none;
    // The null argument is the metadata frame, so metadata is not captured. The returned type
    // tells which struct was filled: a video frame has to go back through recvFreeVideo and an
    // audio frame through recvFreeAudio, with the same receiver. Without a runtime the answer
    // comes at once, with no wait.
    return int(calls.recvCapture(receiver, video, audio, nullptr, timeoutMs));
}

void NdiRuntime::recvFreeVideo(NDIlib_recv_instance_t receiver, const NDIlib_video_frame_v2_t *video) const
{
    if (table && receiver)
        calls.recvFreeVideo(receiver, video);
}

void NdiRuntime::recvFreeAudio(NDIlib_recv_instance_t receiver, const NDIlib_audio_frame_v2_t *audio) const
{
    if (table && receiver)
        calls.recvFreeAudio(receiver, audio);
}

void NdiRuntime::audioToInterleaved16s(const NDIlib_audio_frame_v2_t *src,
                                       NDIlib_audio_frame_interleaved_16s_t *dst) const
{
    // Reads the samples of src, so it must run before recvFreeAudio returns that frame. Without a
    // runtime dst is left as it was.
    if (table)
        calls.audioToInterleaved(src, dst);
}

bool NdiRuntime::ptzPanTiltSpeed(NDIlib_recv_instance_t receiver, float panSpeed, float tiltSpeed) const
{
    // As in the other ptz calls, false may mean no runtime, no receiver or a command the runtime
    // did not accept; the caller cannot tell which. Speeds go through as given, with no range
    // check here.
    return table && receiver && calls.ptzPanTiltSpeed(receiver, panSpeed, tiltSpeed);
}

bool NdiRuntime::ptzZoomSpeed(NDIlib_recv_instance_t receiver, float zoomSpeed) const
{
    return table && receiver && calls.ptzZoomSpeed(receiver, zoomSpeed);
}

bool NdiRuntime::ptzFocus(NDIlib_recv_instance_t receiver, float focus) const
{
    return table && receiver && calls.ptzFocus(receiver, focus);
}

bool NdiRuntime::ptzAutoFocus(NDIlib_recv_instance_t receiver) const
{
    return table && receiver && calls.ptzAutoFocus(receiver);
}

bool NdiRuntime::ptzStorePreset(NDIlib_recv_instance_t receiver, int presetNo) const
{
    // presetNo is passed on unchecked, here and in ptzRecallPreset.
    return table && receiver && calls.ptzStorePreset(receiver, presetNo);
}

bool NdiRuntime::ptzRecallPreset(NDIlib_recv_instance_t receiver, int presetNo, float speed) const
{
    return table && receiver && calls.ptzRecallPreset(receiver, presetNo, speed);
}
