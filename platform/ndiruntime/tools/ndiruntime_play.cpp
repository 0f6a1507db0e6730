// Plays a scenario through the stand-in runtime and prints what a program
// using the runtime would see: the sources a finder reports as they change and,
// for a named source, a line a second with the frames and audio blocks it
// delivers. For trying scenarios by hand (README.md in the folder above).
//   BRAXEL_NDI_SCENARIO=demo-scenario.json ndiruntime_play [options] [source name]
//     --library PATH    the runtime to load (default: NDI5/libndiruntime.so
//                       below the program folder this was built beside)
//     --seconds N       how long to run (default 5)
//     --groups TEXT     the finder's groups (default: public)
//     --extra-ips TEXT  the finder's extra addresses
#include "ndiruntime.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <thread>

namespace {
// Callers name the type as decltype(&call), which takes the signature from the header without
// linking to the call itself. A missing symbol ends the program here with status 1, so no caller
// has to test for null.
template<typename Function> Function bind(void *handle, const char *name)
{
    auto function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function) {
        std::fprintf(stderr, "ndiruntime_play: %s missing\n", name);
        std::exit(1);
    }
    return function;
}

// Runs on the steady clock, so setting the system time during a run neither shortens nor lengthens
// it.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

int main(int argc, char **argv)
{
    std::string library = NDIRUNTIME_PLAY_DEFAULT_LIBRARY;
    std::string groups;
    std::string extraIps;
    std::string sourceName;
    int seconds = 5;
    // An option that comes last without its value, such as a closing "--seconds", fails its
    // hasValue test and, because of its dash, ends at the usage text with status 2. When several
    // plain arguments are given, the last one is the source name.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--library" && hasValue)
            library = argv[++i];
        else if (arg == "--seconds" && hasValue)
            seconds = std::atoi(argv[++i]);
        else if (arg == "--groups" && hasValue)
            groups = argv[++i];
        else if (arg == "--extra-ips" && hasValue)
            extraIps = argv[++i];
        else if (!arg.empty() && arg[0] != '-')
            sourceName = arg;
        else {
            std::fprintf(stderr,
                         "usage: %s [--library PATH] [--seconds N] [--groups TEXT] [--extra-ips TEXT] "
                         "[source name]\n",
                         argv[0]);
            return 2;
        }
    }
    // RTLD_NOW makes a library with unresolved functions fail here rather than at some later call.
    // RTLD_LOCAL keeps its symbols out of the global scope, so they are reached through this
    // handle.
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "ndiruntime_play: %s\n", dlerror());
        return 1;
    }
    const NDIlib_v4 *table = bind<decltype(&NDIlib_v4_load)>(handle, "NDIlib_v4_load")();
    if (!table) {
        std::fprintf(stderr, "ndiruntime_play: NDIlib_v4_load gave no table (loadFails?)\n");
        return 1;
    }
    // These are all bound before initialize is called and before a finder exists, so the exit in
    // bind has nothing to take down.
    auto findCreate = bind<decltype(&NDIlib_find_create_v2)>(handle, "NDIlib_find_create_v2");
    auto findDestroy = bind<decltype(&NDIlib_find_destroy)>(handle, "NDIlib_find_destroy");
    auto recvCreate = bind<decltype(&NDIlib_recv_create_v3)>(handle, "NDIlib_recv_create_v3");
    auto recvConnect = bind<decltype(&NDIlib_recv_connect)>(handle, "NDIlib_recv_connect");
    auto recvConnections =
        bind<decltype(&NDIlib_recv_get_no_connections)>(handle, "NDIlib_recv_get_no_connections");
    auto recvCapture = bind<decltype(&NDIlib_recv_capture_v2)>(handle, "NDIlib_recv_capture_v2");
    auto recvFreeVideo = bind<decltype(&NDIlib_recv_free_video_v2)>(handle, "NDIlib_recv_free_video_v2");
    auto recvFreeAudio = bind<decltype(&NDIlib_recv_free_audio_v2)>(handle, "NDIlib_recv_free_audio_v2");
    auto recvDestroy = bind<decltype(&NDIlib_recv_destroy)>(handle, "NDIlib_recv_destroy");

    std::printf("version: %s ; initialize: %s\n", table->version(), table->initialize() ? "true" : "false");
    const NDIlib_find_create_t settings{true, groups.c_str(), extraIps.c_str()};
    NDIlib_find_instance_t finder = findCreate(&settings);
    const auto start = std::chrono::steady_clock::now();
    // Holds finder and start by reference. It runs once straight away and, when no source is
    // named, again after each wait that reports a change; with a count of zero only the heading
    // line appears.
    const auto printSources = [&] {
        uint32_t count = 0;
        const NDIlib_source_t *sources = table->find_get_current_sources(finder, &count);
        std::printf("%6.2f s  %u source(s)\n", secondsSince(start), count);
        for (uint32_t i = 0; i < count; ++i)
            std::printf("          %u: \"%s\" at \"%s\"\n", i, sources[i].p_ndi_name,
                        sources[i].p_url_address);
    };
    printSources();

    // Without a source name only the finder is watched. The 200 ms time-out brings a quiet loop
    // back to its deadline check, so a 5 s run normally ends by about 5.2 s.
    if (sourceName.empty()) {
        while (secondsSince(start) < seconds) {
            if (table->find_wait_for_sources(finder, 200))
                printSources();
        }
        findDestroy(finder);
        table->destroy();
        return 0;
    }

    // The colour format Lumavex asks for (the runtime's default would give UYVY).
    NDIlib_recv_create_v3_t receiverSettings{};
    receiverSettings.color_format = NDIlib_recv_color_format_BGRX_BGRA;
    receiverSettings.bandwidth = NDIlib_recv_bandwidth_highest;
    receiverSettings.allow_video_fields = true;
    NDIlib_recv_instance_t receiver = recvCreate(&receiverSettings);
    if (!receiver) {
        std::printf("no receiver (recvCreateFails?)\n");
        return 1;
    }
    // The address is null, so the runtime has only the name to find the source by.
    const NDIlib_source_t source{sourceName.c_str(), nullptr};
    recvConnect(receiver, &source);
    std::atomic<int> audioBlocks{0};
    // Audio has its own thread, which passes only an audio frame to capture while the main loop
    // passes only a video frame, so neither takes what the other counts. The counter is atomic
    // because the main loop prints it while this thread adds to it.
    std::thread audio([&] {
        while (secondsSince(start) < seconds) {
            NDIlib_audio_frame_v2_t frame{};
            if (recvCapture(receiver, nullptr, &frame, nullptr, 200) == NDIlib_frame_type_audio) {
                ++audioBlocks;
                recvFreeAudio(receiver, &frame);
            }
        }
    });
    int frames = 0;
    int others = 0;
    double nextLine = 1.0;
    NDIlib_video_frame_v2_t last{};
    while (secondsSince(start) < seconds) {
        NDIlib_video_frame_v2_t frame{};
        const NDIlib_frame_type_e type = recvCapture(receiver, &frame, nullptr, nullptr, 200);
        if (type == NDIlib_frame_type_video) {
            ++frames;
            // The copy outlives the free below only for its plain fields. Its picture pointer must
            // not be followed afterwards; the report reads just the format, size and rate.
            last = frame;
            recvFreeVideo(receiver, &frame);
        } else if (type != NDIlib_frame_type_none) {
            ++others;
            std::printf("%6.2f s  frame type %d\n", secondsSince(start), int(type));
        }
        // Checked once after each capture, so a line can come up to a time-out late. Adding 1.0 to
        // the due time, not to the current time, stops the delay from building up: a line printed
        // at 1.2 s is followed by one due at 2.0 s, not 2.2 s.
        if (secondsSince(start) >= nextLine) {
            // The fifth byte stays zero and ends the string after the four characters of the code.
            char fourcc[5] = {};
            std::memcpy(fourcc, &last.FourCC, 4);
            // The counts are totals since the start, not figures for the last second.
            std::printf("%6.2f s  connections %d ; video frames %d (%d x %d %s, %d/%d) ; audio blocks %d ; "
                        "other frames %d\n",
                        secondsSince(start), recvConnections(receiver), frames, last.xres, last.yres, fourcc,
                        last.frame_rate_N, last.frame_rate_D, audioBlocks.load(), others);
            nextLine += 1.0;
        }
    }
    // The audio thread still uses the receiver until its last capture returns, so it must be
    // joined before the receiver is destroyed. The runtime itself is shut down last, after the
    // receiver and the finder.
    audio.join();
    recvDestroy(receiver);
    findDestroy(finder);
    table->destroy();
    return 0;
}
