// The exported calls of the stand-in runtime, with the published interface of
// the NDI runtime: NDIlib_v4_load's table and the direct calls, thin C entry
// points over the finder, the receiver and the process-wide state.
#include "ndiruntime.h"
#include "ndiruntime_exports.h"
#include "ndiruntime_standin.h"

#include "StandInFinder.h"
#include "StandInReceiver.h"
#include "StandInRuntime.h"

#include <cmath>
#include <limits>

namespace {
// Turns the C calls into calls on StandInFinder and StandInReceiver objects, whose addresses,
// cast, serve as the opaque handles. Loading the table or calling its initialize entry rereads the
// scenario, and each create call hands its new object the scenario and epoch current at that
// moment. A receiver is also registered with the process-wide runtime from creation to
// destruction. Handles own their objects, so each must go back to the matching destroy call once
// and not be used afterwards.
StandInFinder *finderOf(NDIlib_find_instance_t instance)
{
    return reinterpret_cast<StandInFinder *>(instance);
}

StandInReceiver *receiverOf(NDIlib_recv_instance_t instance)
{
    return reinterpret_cast<StandInReceiver *>(instance);
}

// Reads the source name from the receiver at the moment of logging, so where a caller places this
// relative to connect() and leave() decides which state the entry shows. The receiver must not be
// null.
void logReceiverCall(StandInReceiver *receiver, const char *call, std::initializer_list<QVariant> values)
{
    StandInRuntime::get().callLog().write(call, receiver->sourceName(), receiver->id(), "recv", values);
}

// Reloads first, so the result comes from the scenario just read and not from the one loaded
// before.
bool initializeRuntime()
{
    StandInRuntime::get().reload();
    return StandInRuntime::get().scenario()->initializeResult;
}

// Releases nothing: finders and receivers still open live on until their own destroy calls.
void destroyRuntime() {}

const char *runtimeVersion()
{
    return StandInRuntime::get().version();
}

// A null finder gives false at once, without waiting out the timeout.
bool findWaitForSources(NDIlib_find_instance_t instance, uint32_t timeoutMs)
{
    return instance && finderOf(instance)->waitForSources(timeoutMs);
}

const NDIlib_source_t *findGetCurrentSources(NDIlib_find_instance_t instance, uint32_t *count)
{
    if (!instance) {
        // The count is optional; when given, it is zeroed so that a caller looping over it never
        // touches the null array.
        if (count)
            *count = 0;
        return nullptr;
    }
    return finderOf(instance)->currentSources(count);
}

// The whole published table; the entries of calls the stand-in does not have
// stay null.
NDIlib_v4 makeTable()
{
    // Value-initialisation nulls every entry before some are filled in.
    NDIlib_v4 table{};
    ndirtPointAtDirectCalls(table);
    // These five are assigned by hand because they have no exported direct call, only their table
    // entry.
    table.initialize = initializeRuntime;
    table.destroy = destroyRuntime;
    table.version = runtimeVersion;
    table.find_wait_for_sources = findWaitForSources;
    table.find_get_current_sources = findGetCurrentSources;
    return table;
}

// Null becomes an empty array, so later code can treat an absent text and an empty one alike.
QByteArray textOf(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}
} // namespace

extern "C" {

const NDIlib_v4 *NDIlib_v4_load(void)
{
    // Built on the first call and kept for the life of the library, so the returned pointer stays
    // valid across later loads; only the scenario is read anew each time.
    static const NDIlib_v4 table = makeTable();
    StandInRuntime::get().reload();
    return StandInRuntime::get().scenario()->loadFails ? nullptr : &table;
}

NDIlib_find_instance_t NDIlib_find_create_v2(const NDIlib_find_create_t *settings)
{
    StandInRuntime &runtime = StandInRuntime::get();
    const int id = runtime.nextId();
    // Null settings are logged as local sources shown, with empty groups and extra addresses.
    runtime.callLog().write("find_create_v2", QByteArray(), id, "find",
                            {settings ? settings->show_local_sources : true,
                             QString::fromUtf8(textOf(settings ? settings->p_groups : nullptr)),
                             QString::fromUtf8(textOf(settings ? settings->p_extra_ips : nullptr))});
    auto *finder = new StandInFinder(runtime.scenario(), runtime.epochNs(), settings);
    return reinterpret_cast<NDIlib_find_instance_t>(finder);
}

void NDIlib_find_destroy(NDIlib_find_instance_t instance)
{
    delete finderOf(instance);
}

NDIlib_recv_instance_t NDIlib_recv_create_v3(const NDIlib_recv_create_v3_t *settings)
{
    StandInRuntime &runtime = StandInRuntime::get();
    const auto scenario = runtime.scenario();
    // The runtime's defaults for null settings.
    const NDIlib_recv_create_v3_t defaults = {
        {nullptr, nullptr}, NDIlib_recv_color_format_UYVY_BGRA, NDIlib_recv_bandwidth_highest, true, nullptr};
    const NDIlib_recv_create_v3_t &used = settings ? *settings : defaults;
    const QByteArray name = textOf(used.source_to_connect_to.p_ndi_name);
    const QByteArray url = textOf(used.source_to_connect_to.p_url_address);
    // May be null when the scenario has no such source; creation still goes on, and only the
    // scenario-wide flag can then make it fail.
    const auto named = scenario->findSource(name, url);
    const bool fails = scenario->recvCreateFails || (named && named->recvCreateFails);
    // A failed creation is logged with id 0 and takes no number from the counter that finders and
    // receivers share.
    const int id = fails ? 0 : runtime.nextId();
    runtime.callLog().write("recv_create_v3", named ? named->name : name, id, "recv",
                            {used.color_format, used.bandwidth, used.allow_video_fields,
                             QString::fromUtf8(textOf(used.p_ndi_recv_name)), !fails});
    if (fails)
        return nullptr;
    auto *receiver = new StandInReceiver(scenario, runtime.epochNs(), id, used.color_format, used.bandwidth);
    // Registered before connecting, so the runtime already knows the receiver when its first
    // connection begins.
    runtime.addReceiver(receiver);
    // With both texts empty the receiver starts unconnected and waits for NDIlib_recv_connect; one
    // text is enough to connect.
    if (!name.isEmpty() || !url.isEmpty())
        receiver->connect(&used.source_to_connect_to);
    return reinterpret_cast<NDIlib_recv_instance_t>(receiver);
}

void NDIlib_recv_connect(NDIlib_recv_instance_t instance, const NDIlib_source_t *source)
{
    if (!instance)
        return;
    StandInReceiver *receiver = receiverOf(instance);
    receiver->connect(source);
    // Logged after connect(), so the entry's source name reflects the new connection, while the
    // values keep the texts the caller passed.
    logReceiverCall(receiver, "recv_connect",
                    {QString::fromUtf8(textOf(source ? source->p_ndi_name : nullptr)),
                     QString::fromUtf8(textOf(source ? source->p_url_address : nullptr))});
}

int NDIlib_recv_get_no_connections(NDIlib_recv_instance_t instance)
{
    return instance ? receiverOf(instance)->connections() : 0;
}

void NDIlib_recv_destroy(NDIlib_recv_instance_t instance)
{
    if (!instance)
        return;
    StandInReceiver *receiver = receiverOf(instance);
    // The order matters: the entry is written before leave() can change the source name, and the
    // deletion comes last because the steps before it still use the object. Calls on other threads
    // must have ended by then.
    logReceiverCall(receiver, "recv_destroy", {});
    receiver->leave();
    StandInRuntime::get().removeReceiver(receiver);
    delete receiver;
}

NDIlib_frame_type_e NDIlib_recv_capture_v2(NDIlib_recv_instance_t instance, NDIlib_video_frame_v2_t *video,
                                           NDIlib_audio_frame_v2_t *audio, NDIlib_metadata_frame_t *metadata,
                                           uint32_t timeout_ms)
{
    // The receiver's capture is not given this record, so it is cleared here, even for a null
    // receiver, and the caller never reads stale metadata.
    if (metadata)
        *metadata = NDIlib_metadata_frame_t{};
    if (!instance)
        return NDIlib_frame_type_none;
    return receiverOf(instance)->capture(video, audio, timeout_ms);
}

void NDIlib_recv_free_video_v2(NDIlib_recv_instance_t instance, const NDIlib_video_frame_v2_t *video)
{
    if (instance)
        receiverOf(instance)->freeVideo(video);
}

void NDIlib_recv_free_audio_v2(NDIlib_recv_instance_t instance, const NDIlib_audio_frame_v2_t *audio)
{
    if (instance)
        receiverOf(instance)->freeAudio(audio);
}

void NDIlib_util_audio_to_interleaved_16s_v2(const NDIlib_audio_frame_v2_t *src,
                                             NDIlib_audio_frame_interleaved_16s_t *dst)
{
    StandInCpuScope cpu;
    if (!src || !dst)
        return;
    // The description is filled in before the data pointers are checked, so a caller without a
    // buffer still learns the rate and the counts.
    dst->sample_rate = src->sample_rate;
    dst->no_channels = src->no_channels;
    dst->no_samples = src->no_samples;
    dst->timecode = src->timecode;
    if (!src->p_data || !dst->p_data)
        return;
    // Every 20 dB multiplies by ten: at level 0 a sample of 0.5 gives 16383.5, at level 20 a
    // sample of 0.05 gives the same.
    const double scale = 32767.0 * std::pow(10.0, dst->reference_level / 20.0);
    // Planes lie channel_stride_in_bytes apart, which may be more than the samples fill.
    const int planeFloats = src->channel_stride_in_bytes / int(sizeof(float));
    // A stride shorter than the samples would make one channel read into the next plane, and the
    // last one past the end. The output samples then stay untouched.
    if (src->no_channels < 0 || src->no_samples < 0 || planeFloats < src->no_samples)
        return;
    for (int i = 0; i < src->no_samples; ++i) {
        for (int c = 0; c < src->no_channels; ++c) {
            // With 2 channels and a stride of 6656 bytes, planes are 1664 floats apart: sample 3
            // of channel 1 is read at 1664 + 3 = 1667 and written at 3 × 2 + 1 = 7.
            const double value =
                std::lrint(double(src->p_data[size_t(c) * size_t(planeFloats) + size_t(i)]) * scale);
            // Clamped before the cast, since converting an out-of-range double to int16_t is
            // undefined; 1.5 at level 0 ends as 32767.
            dst->p_data[size_t(i) * size_t(src->no_channels) + size_t(c)] =
                int16_t(std::max(-32768.0, std::min(32767.0, value)));
        }
    }
}

bool NDIlib_recv_ptz_is_supported(NDIlib_recv_instance_t instance)
{
    if (!instance)
        return false;
    // Asked once, so that the logged answer and the returned one cannot differ as support becomes
    // known over time.
    const bool supported = receiverOf(instance)->ptzSupported();
    logReceiverCall(receiverOf(instance), "recv_ptz_is_supported", {supported});
    return supported;
}

bool NDIlib_recv_ptz_pan_tilt_speed(NDIlib_recv_instance_t instance, float pan_speed, float tilt_speed)
{
    if (!instance)
        return false;
    // Logged whether or not the source takes PTZ, so refused commands show up too. The speeds go
    // only to the log; the other PTZ commands work the same way.
    logReceiverCall(receiverOf(instance), "recv_ptz_pan_tilt_speed", {pan_speed, tilt_speed});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_zoom_speed(NDIlib_recv_instance_t instance, float zoom_speed)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_zoom_speed", {zoom_speed});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_focus(NDIlib_recv_instance_t instance, float focus)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_focus", {focus});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_auto_focus(NDIlib_recv_instance_t instance)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_auto_focus", {});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_store_preset(NDIlib_recv_instance_t instance, int preset_no)
{
    if (!instance)
        return false;
    logReceiverCall(receiverOf(instance), "recv_ptz_store_preset", {preset_no});
    return receiverOf(instance)->ptzSupported();
}

bool NDIlib_recv_ptz_recall_preset(NDIlib_recv_instance_t instance, int preset_no, float speed)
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

void ndiruntime_standin_hold_find_waits(int hold)
{
    // Any non-zero value holds the waits and 0 lets them go.
    StandInRuntime::get().holdFindWaits(hold != 0);
}

int ndiruntime_standin_held_find_waits(void)
{
    return StandInRuntime::get().heldFindWaits();
}
}
