// ndisender: NDI sources of our own on the maker's runtime, for tests and
// benchmarks of Lumavex. One process offers one or more sources of one host
// (the runtime gives them the same address and ports 5961, 5962 ...); each
// sends the test pattern (NdiTestPattern.h) with its sender id and frame
// number at the given size and rate, optionally audio (48 kHz stereo), and can
// announce that it takes PTZ. PTZ and other metadata a receiver sends to a
// source are printed on stdout, so a test sees what reached the camera.
//
// --drop-first MS cuts each source's first receiver connection MS after it
// came, as a sender on a busy machine was seen to: the source's TCP
// connections are shut down under the runtime (the sender itself goes on, with
// the same name and port), once per source; later connections stay.
//
//   ndisender --runtime DIR/libndi.so.6 [--width 640] [--height 360] [--fps 30]
//             [--fourcc BGRX|UYVY] [--audio] [--ptz] [--groups a,b]
//             [--drop-first MS] --source NAME:ID [--source NAME:ID ...]
//
// stdout, one line each, flushed:
//   version TEXT                   the runtime's version
//   source INDEX ID FULLNAME       a source was made ("MACHINE (NAME)")
//   ready PID                      every source sends
//   connections INDEX N            the number of receivers of a source changed
//   dropped INDEX N MS             N connections of the source were cut (--drop-first)
//                                  at MS, the monotonic clock's milliseconds
//   metadata INDEX TEXT            metadata a receiver sent to that source
//   sent INDEX FRAMES              answer to "stats", one per source
//   error TEXT                     and exit 1
// stdin: "stats" asks for the frame counts; "quit" or its end stops the
// program, as do SIGTERM and SIGINT.
#include "NdiTestPattern.h"

#include <ndiruntime_send.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Runtime
{
    NDIlib_initialize_fn initialize = nullptr;
    NDIlib_destroy_fn destroy = nullptr;
    NDIlib_version_fn version = nullptr;
    NDIlib_send_create_fn sendCreate = nullptr;
    NDIlib_send_destroy_fn sendDestroy = nullptr;
    NDIlib_send_send_video_v2_fn sendVideo = nullptr;
    NDIlib_send_send_audio_v2_fn sendAudio = nullptr;
    NDIlib_send_capture_fn capture = nullptr;
    NDIlib_send_free_metadata_fn freeMetadata = nullptr;
    NDIlib_send_get_no_connections_fn connections = nullptr;
    NDIlib_send_add_connection_metadata_fn addConnectionMetadata = nullptr;
    NDIlib_send_get_source_name_fn sourceName = nullptr;
};

struct Options
{
    std::string runtime;
    int width = 640;
    int height = 360;
    int fps = 30;
    bool uyvy = false;
    bool audio = false;
    bool ptz = false;
    std::string groups;
    // Each source's first receiver connection is cut this long after it came; -1: never.
    int dropFirstMs = -1;
    std::vector<std::pair<std::string, int>> sources;
};

std::mutex outputMutex;

uint32_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}
std::atomic<bool> stopping{false};

void say(const std::string &line)
{
    std::lock_guard<std::mutex> locker(outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string &text)
{
    say("error " + text);
    std::exit(1);
}

template<typename T> void bindCall(void *library, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(library, name));
    if (!*out)
        fail(std::string("the runtime has no ") + name);
}

Runtime load(const std::string &path)
{
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        fail("cannot load " + path + ": " + (why ? why : "unknown"));
    }
    Runtime r;
    bindCall(library, "NDIlib_initialize", &r.initialize);
    bindCall(library, "NDIlib_destroy", &r.destroy);
    bindCall(library, "NDIlib_version", &r.version);
    bindCall(library, "NDIlib_send_create", &r.sendCreate);
    bindCall(library, "NDIlib_send_destroy", &r.sendDestroy);
    bindCall(library, "NDIlib_send_send_video_v2", &r.sendVideo);
    bindCall(library, "NDIlib_send_send_audio_v2", &r.sendAudio);
    bindCall(library, "NDIlib_send_capture", &r.capture);
    bindCall(library, "NDIlib_send_free_metadata", &r.freeMetadata);
    bindCall(library, "NDIlib_send_get_no_connections", &r.connections);
    bindCall(library, "NDIlib_send_add_connection_metadata", &r.addConnectionMetadata);
    bindCall(library, "NDIlib_send_get_source_name", &r.sourceName);
    return r;
}

int toInt(const std::string &text, const char *what, int low, int high)
{
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        fail(std::string("bad ") + what + ": " + text);
    return int(value);
}

// The TCP port a source's receivers connect to: the one in its address text
// ("10.86.0.11:5961"), else the runtime's order (5961 for the first source of
// the process, 5962 for the second ...).
int sourcePort(const NDIlib_source_t *source, int index)
{
    if (source && source->p_url_address) {
        const char *colon = std::strrchr(source->p_url_address, ':');
        char *end = nullptr;
        const long port = colon ? std::strtol(colon + 1, &end, 10) : 0;
        if (colon && end != colon + 1 && *end == '\0' && port > 0 && port < 65536)
            return int(port);
    }
    return 5961 + index;
}

// Shuts down every connected TCP socket of this process on that local port
// (the runtime keeps its descriptors; it sees the connection end, as when the
// peer goes); how many were cut.
int cutConnections(int port)
{
    int cut = 0;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        int type = 0;
        socklen_t typeLength = sizeof(type);
        if (getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        sockaddr_in peer{};
        length = sizeof(peer);
        // The listening socket has no peer and stays.
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
            continue;
        if (shutdown(int(fd), SHUT_RDWR) == 0)
            ++cut;
    }
    closedir(dir);
    return cut;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value of " + arg);
            return argv[++i];
        };
        if (arg == "--runtime")
            o.runtime = value();
        else if (arg == "--width")
            o.width = toInt(value(), "width", 16, 7680);
        else if (arg == "--height")
            o.height = toInt(value(), "height", 16, 4320);
        else if (arg == "--fps")
            o.fps = toInt(value(), "fps", 1, 120);
        else if (arg == "--fourcc") {
            const std::string f = value();
            if (f != "BGRX" && f != "UYVY")
                fail("fourcc must be BGRX or UYVY");
            o.uyvy = f == "UYVY";
        } else if (arg == "--audio")
            o.audio = true;
        else if (arg == "--ptz")
            o.ptz = true;
        else if (arg == "--groups")
            o.groups = value();
        else if (arg == "--drop-first")
            o.dropFirstMs = toInt(value(), "drop time", 0, 600000);
        else if (arg == "--source") {
            const std::string s = value();
            const size_t colon = s.rfind(':');
            if (colon == std::string::npos || colon == 0)
                fail("a source is NAME:ID");
            o.sources.emplace_back(s.substr(0, colon), toInt(s.substr(colon + 1), "sender id", 0, 255));
        } else
            fail("unknown argument " + arg);
    }
    if (o.runtime.empty() || o.sources.empty())
        fail("usage: ndisender --runtime LIB --source NAME:ID [...]");
    if (!NdiTestPattern::fits(o.width, o.height))
        fail("the picture is too small for the pattern");
    return o;
}

class Source
{
public:
    Source(const Runtime &runtime, const Options &options, int index, const std::string &name, int senderId)
        : runtime(runtime), options(options), index(index), senderId(senderId)
    {
        NDIlib_send_create_t settings{};
        settings.p_ndi_name = name.c_str();
        settings.p_groups = options.groups.empty() ? nullptr : options.groups.c_str();
        // The sender paces itself, so the time in a frame's stamp is when the
        // frame was handed over; audio goes out with each frame.
        settings.clock_video = false;
        settings.clock_audio = false;
        instance = runtime.sendCreate(&settings);
        if (!instance)
            fail("no sender for " + name);
        if (options.ptz) {
            static const char capabilities[] = "<ndi_capabilities ntk_ptz=\"true\"/>";
            NDIlib_metadata_frame_t frame{};
            frame.length = int(sizeof(capabilities));
            frame.timecode = NDIRT_SEND_TIMECODE_SYNTHESIZE;
            frame.p_data = const_cast<char *>(capabilities);
            runtime.addConnectionMetadata(instance, &frame);
        }
        const NDIlib_source_t *source = runtime.sourceName(instance);
        fullName = source && source->p_ndi_name ? source->p_ndi_name : name;
        port = sourcePort(source, index);
    }
    ~Source()
    {
        if (video.joinable())
            video.join();
        if (metadata.joinable())
            metadata.join();
        runtime.sendDestroy(instance);
    }

    void start()
    {
        video = std::thread([this] { sendLoop(); });
        metadata = std::thread([this] { captureLoop(); });
    }

    std::string describe() const
    {
        return "source " + std::to_string(index) + " " + std::to_string(senderId) + " " + fullName;
    }
    uint64_t framesSent() const { return sent.load(); }
    int sourceIndex() const { return index; }

private:
    void sendLoop()
    {
        const int w = options.width;
        const int h = options.height;
        const int bgrxStride = w * 4;
        std::vector<uint8_t> bgrx(size_t(bgrxStride) * size_t(h));
        NdiTestPattern::Stamp stamp;
        stamp.senderId = senderId;
        NdiTestPattern::renderBgrx(bgrx.data(), w, h, bgrxStride, stamp);
        const int uyvyStride = w * 2;
        std::vector<uint8_t> uyvy;
        if (options.uyvy) {
            uyvy.resize(size_t(uyvyStride) * size_t(h));
            NdiTestPattern::bgrxToUyvy(bgrx.data(), w, h, bgrxStride, uyvy.data(), uyvyStride);
        }
        const int band = std::min(h, NdiTestPattern::bandRows(w));

        NDIlib_video_frame_v2_t frame{};
        frame.xres = w;
        frame.yres = h;
        frame.FourCC = options.uyvy ? NDIlib_FourCC_video_type_UYVY : NDIlib_FourCC_video_type_BGRX;
        frame.frame_rate_N = options.fps;
        frame.frame_rate_D = 1;
        frame.picture_aspect_ratio = float(w) / float(h);
        frame.frame_format_type = NDIlib_frame_format_type_progressive;
        frame.timecode = NDIRT_SEND_TIMECODE_SYNTHESIZE;
        frame.p_data = options.uyvy ? uyvy.data() : bgrx.data();
        frame.line_stride_in_bytes = options.uyvy ? uyvyStride : bgrxStride;

        const int samples = 48000 / options.fps;
        std::vector<float> planes(size_t(samples) * 2);
        NDIlib_audio_frame_v2_t audio{};
        audio.sample_rate = 48000;
        audio.no_channels = 2;
        audio.no_samples = samples;
        audio.timecode = NDIRT_SEND_TIMECODE_SYNTHESIZE;
        audio.p_data = planes.data();
        audio.channel_stride_in_bytes = samples * int(sizeof(float));
        uint64_t sampleClock = 0;

        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        const int64_t startNs = int64_t(start.tv_sec) * 1000000000 + start.tv_nsec;
        for (uint64_t n = 0; !stopping.load(); ++n) {
            const int64_t dueNs = startNs + int64_t(n * 1000000000ull / uint64_t(options.fps));
            timespec due{time_t(dueNs / 1000000000), long(dueNs % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR && !stopping.load()) {
            }
            stamp.frameNumber = uint32_t(n) & NdiTestPattern::FrameMask;
            stamp.sentMs = monotonicMs();
            NdiTestPattern::renderBgrx(bgrx.data(), w, h, bgrxStride, stamp, 0, band);
            if (options.uyvy)
                NdiTestPattern::bgrxToUyvy(bgrx.data(), w, band, bgrxStride, uyvy.data(), uyvyStride);
            runtime.sendVideo(instance, &frame);
            sent.fetch_add(1);
            if (options.audio) {
                // 440 Hz left, 880 Hz right, at half scale.
                for (int i = 0; i < samples; ++i) {
                    const double t = double(sampleClock + uint64_t(i)) / 48000.0;
                    planes[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 440 * t));
                    planes[size_t(samples + i)] = float(0.5 * std::sin(2 * M_PI * 880 * t));
                }
                sampleClock += uint64_t(samples);
                runtime.sendAudio(instance, &audio);
            }
        }
    }

    void captureLoop()
    {
        int lastConnections = -1;
        bool dropped = options.dropFirstMs < 0;
        uint32_t connectedAt = 0;
        bool connected = false;
        while (!stopping.load()) {
            NDIlib_metadata_frame_t frame{};
            const NDIlib_frame_type_e type = runtime.capture(instance, &frame, 100);
            if (type == NDIlib_frame_type_metadata) {
                std::string text = frame.p_data ? std::string(frame.p_data) : std::string();
                for (char &c : text) {
                    if (c == '\n' || c == '\r')
                        c = ' ';
                }
                say("metadata " + std::to_string(index) + " " + text);
                runtime.freeMetadata(instance, &frame);
            }
            const int connections = runtime.connections(instance, 0);
            if (connections != lastConnections) {
                lastConnections = connections;
                say("connections " + std::to_string(index) + " " + std::to_string(connections));
            }
            if (!dropped && connections > 0 && !connected) {
                connected = true;
                connectedAt = monotonicMs();
            }
            if (!dropped && connected && monotonicMs() - connectedAt >= uint32_t(options.dropFirstMs)) {
                dropped = true;
                const int cut = cutConnections(port);
                say("dropped " + std::to_string(index) + " " + std::to_string(cut) + " " +
                    std::to_string(monotonicMs()));
            }
        }
    }

    const Runtime &runtime;
    const Options &options;
    const int index;
    const int senderId;
    NDIlib_send_instance_t instance = nullptr;
    std::string fullName;
    int port = 0;
    std::atomic<uint64_t> sent{0};
    std::thread video;
    std::thread metadata;
};

// Without SA_RESTART the signal also ends the read of stdin (EINTR).
void onSignal(int)
{
    stopping.store(true);
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    const Runtime runtime = load(options.runtime);
    if (!runtime.initialize())
        fail("the runtime does not run on this machine");
    say(std::string("version ") + (runtime.version() ? runtime.version() : ""));

    struct sigaction action{};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::vector<std::unique_ptr<Source>> sources;
    for (size_t i = 0; i < options.sources.size(); ++i)
        sources.push_back(std::make_unique<Source>(runtime, options, int(i), options.sources[i].first,
                                                   options.sources[i].second));
    for (const auto &source : sources) {
        say(source->describe());
        source->start();
    }
    say("ready " + std::to_string(getpid()));

    std::string line;
    while (!stopping.load() && std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        if (line == "stats") {
            for (const auto &source : sources)
                say("sent " + std::to_string(source->sourceIndex()) + " " + std::to_string(source->framesSent()));
        }
    }
    stopping.store(true);
    sources.clear();
    runtime.destroy();
    return 0;
}
