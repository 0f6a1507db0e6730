// The exported calls of the stand-in runtime: thin C entry points over the
// finder, the receiver and the process-wide state.
#include "ndiruntime.h"
#include "ndiruntime_standin.h"

#include "StandInFinder.h"
#include "StandInReceiver.h"
#include "StandInRuntime.h"

#include <cmath>
#include <limits>

namespace {
StandInFinder *finderOf(ndirt_find_instance instance)
{
    return reinterpret_cast<StandInFinder *>(instance);
}

StandInReceiver *receiverOf(ndirt_recv_instance instance)
{
    return reinterpret_cast<StandInReceiver *>(instance);
}

void logReceiverCall(StandInReceiver *receiver, const char *call, std::initializer_list<QVariant> values)
{
    StandInRuntime::get().callLog().write(call, receiver->sourceName(), receiver->id(), "recv", values);
}

bool initializeRuntime()
{
    StandInRuntime::get().reload();
    return StandInRuntime::get().scenario()->initializeResult;
}

void destroyRuntime() {}

const char *runtimeVersion()
{
    return StandInRuntime::get().version();
}

bool findWaitForSources(ndirt_find_instance instance, uint32_t timeoutMs)
{
    return instance && finderOf(instance)->waitForSources(timeoutMs);
}

const ndirt_source *findGetCurrentSources(ndirt_find_instance instance, uint32_t *count)
{
    if (!instance) {
        if (count)
            *count = 0;
        return nullptr;
    }
    return finderOf(instance)->currentSources(count);
}

const ndirt_v4_table table = {initializeRuntime, destroyRuntime, runtimeVersion, findWaitForSources,
                              findGetCurrentSources};

QByteArray textOf(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}
} // namespace

extern "C" {

const ndirt_v4_table *NDIlib_v4_load(void)
{
    StandInRuntime::get().reload();
    return StandInRuntime::get().scenario()->loadFails ? nullptr : &table;
}

ndirt_find_instance NDIlib_find_create_v2(const ndirt_find_settings *settings)
{
    StandInRuntime &runtime = StandInRuntime::get();
    const int id = runtime.nextId();
    runtime.callLog().write("find_create_v2", QByteArray(), id, "find",
                            {settings ? settings->show_local_sources : true,
                             QString::fromUtf8(textOf(settings ? settings->groups : nullptr)),
                             QString::fromUtf8(textOf(settings ? settings->extra_ips : nullptr))});
    auto *finder = new StandInFinder(runtime.scenario(), runtime.epochNs(), settings);
    return reinterpret_cast<ndirt_find_instance>(finder);
}

void NDIlib_find_destroy(ndirt_find_instance instance)
{
    delete finderOf(instance);
}

ndirt_recv_instance NDIlib_recv_create_v3(const ndirt_recv_settings *settings)
{
    StandInRuntime &runtime = StandInRuntime::get();
    const auto scenario = runtime.scenario();
    const ndirt_recv_settings defaults = {
        {nullptr, nullptr}, NDIRT_COLOR_FORMAT_BGRX_BGRA, 100, true, nullptr};
    const ndirt_recv_settings &used = settings ? *settings : defaults;
    const QByteArray name = textOf(used.source_to_connect_to.ndi_name);
    const QByteArray url = textOf(used.source_to_connect_to.url_address);
    const auto named = scenario->findSource(name, url);
    const bool fails = scenario->recvCreateFails || (named && named->recvCreateFails);
    const int id = fails ? 0 : runtime.nextId();
    runtime.callLog().write("recv_create_v3", named ? named->name : name, id, "recv",
                            {used.color_format, used.bandwidth, used.allow_video_fields,
                             QString::fromUtf8(textOf(used.recv_name)), !fails});
    if (fails)
        return nullptr;
    auto *receiver = new StandInReceiver(scenario, runtime.epochNs(), id);
    if (!name.isEmpty() || !url.isEmpty())
        receiver->connect(&used.source_to_connect_to);
    return reinterpret_cast<ndirt_recv_instance>(receiver);
}

void NDIlib_recv_connect(ndirt_recv_instance instance, const ndirt_source *source)
{
    if (!instance)
        return;
    StandInReceiver *receiver = receiverOf(instance);
    receiver->connect(source);
    logReceiverCall(receiver, "recv_connect",
                    {QString::fromUtf8(textOf(source ? source->ndi_name : nullptr)),
                     QString::fromUtf8(textOf(source ? source->url_address : nullptr))});
}

int NDIlib_recv_get_no_connections(ndirt_recv_instance instance)
{
    return instance ? receiverOf(instance)->connections() : 0;
}

void NDIlib_recv_destroy(ndirt_recv_instance instance)
{
    if (!instance)
        return;
    StandInReceiver *receiver = receiverOf(instance);
    logReceiverCall(receiver, "recv_destroy", {});
    delete receiver;
}

int NDIlib_recv_capture_v2(ndirt_recv_instance instance, ndirt_video_frame *video, ndirt_audio_frame *audio,
                           ndirt_metadata_frame *metadata, uint32_t timeout_ms)
{
    Q_UNUSED(metadata);
    if (!instance)
        return NDIRT_FRAME_TYPE_NONE;
    return receiverOf(instance)->capture(video, audio, timeout_ms);
}

void NDIlib_recv_free_video_v2(ndirt_recv_instance instance, const ndirt_video_frame *video)
{
    if (instance)
        receiverOf(instance)->freeVideo(video);
}

void NDIlib_recv_free_audio_v2(ndirt_recv_instance instance, const ndirt_audio_frame *audio)
{
    if (instance)
        receiverOf(instance)->freeAudio(audio);
}

void NDIlib_util_audio_to_interleaved_16s_v2(const ndirt_audio_frame *src, ndirt_audio_frame_16s *dst)
{
    StandInCpuScope cpu;
    if (!src || !dst)
        return;
    dst->sample_rate = src->sample_rate;
    dst->no_channels = src->no_channels;
    dst->no_samples = src->no_samples;
    if (!src->data || !dst->data)
        return;
    const double scale = 32767.0 * std::pow(10.0, dst->reference_level / 20.0);
    const int planeFloats = src->channel_stride_in_bytes / int(sizeof(float));
    if (src->no_channels < 0 || src->no_samples < 0 || planeFloats < src->no_samples)
        return;
    for (int i = 0; i < src->no_samples; ++i) {
        for (int c = 0; c < src->no_channels; ++c) {
            const double value =
                std::lrint(double(src->data[size_t(c) * size_t(planeFloats) + size_t(i)]) * scale);
            dst->data[size_t(i) * size_t(src->no_channels) + size_t(c)] =
                int16_t(std::max(-32768.0, std::min(32767.0, value)));
        }
    }
}

bool NDIlib_recv_ptz_is_supported(ndirt_recv_instance instance)
{
    if (!instance)
        return false;
    const bool supported = receiverOf(instance)->ptzSupported();
    logReceiverCall(receiverOf(instance), "recv_ptz_is_supported", {supported});
    return supported;
}

bool NDIlib_recv_ptz_pan_tilt_speed(ndirt_recv_instance instance, float pan_speed, float tilt_speed)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_pan_tilt_speed", {pan_speed, tilt_speed});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_zoom_speed(ndirt_recv_instance instance, float zoom_speed)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_zoom_speed", {zoom_speed});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_focus(ndirt_recv_instance instance, float focus)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_focus", {focus});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_auto_focus(ndirt_recv_instance instance)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_auto_focus", {});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_store_preset(ndirt_recv_instance instance, int preset_no)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_store_preset", {preset_no});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_recall_preset(ndirt_recv_instance instance, int preset_no, float speed)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_recall_preset", {preset_no, speed});
    return receiverOf(instance)->ptzSupported();
}

uint64_t ndiruntime_standin_cpu_ns(void)
{
    return StandInRuntime::get().cpuTotalNs();
}
}
