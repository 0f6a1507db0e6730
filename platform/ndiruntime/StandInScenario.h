#pragma once

#include "ndiruntime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>

// One simulated NDI source of a scenario file: how finders see it and what a
// receiver connected to it delivers. Times of the find timeline count from the
// runtime's (re)load, times of the receiver timeline from recv_connect; -1
// means never. README.md of this folder documents every key.
struct StandInSource
{
    struct Event
    {
        int64_t atMs = 0;
        int type = 0;
    };

    QByteArray name;
    QByteArray url;
    // Lower-case group names; empty: the public group.
    QStringList groups;
    bool extraIpOnly = false;
    int64_t appearMs = 0;
    int64_t vanishMs = -1;

    int width = 1280;
    int height = 720;
    int fpsN = 30;
    int fpsD = 1;
    // What every receiver gets, whatever colour format it asked for; absent
    // (fourccGiven false): what the receiver's colour format gives, as the
    // runtime converts (BGRX for BGRX_BGRA, RGBX for RGBX_RGBA, UYVY for the
    // others, the runtime's default among them).
    NDIlib_FourCC_video_type_e fourcc = NDIlib_FourCC_video_type_BGRX;
    bool fourccGiven = false;
    int strideExtra = 0;
    int sizeChangeAfterFrames = -1;
    int newWidth = 0;
    int newHeight = 0;
    // The change is the source's, made once: from the first frame of the new
    // size any receiver was given, every receiver and every later connection
    // gets the new size (until the runtime reads its scenario again). Without
    // it, each connection starts at the first size and changes again.
    bool sizeChangeOnce = false;
    // Whether a receiver was given a frame of the new size (sizeChangeOnce):
    // the only state a source carries from one receiver to the next.
    mutable std::atomic<bool> sizeChanged{false};
    int64_t stallAfterMs = -1;
    int64_t errorAfterMs = -1;
    int badFrameAfterFrames = -1;
    // How long a frame or audio block waits for the receiver before the
    // source drops it.
    int64_t queueMs = 1000;
    // One-off frames of other types (metadata, status change, ...) for video captures.
    QVector<Event> frameEvents;

    int rate = 48000;
    int channels = 2;
    // Samples per channel and block; 0: the source sends no audio.
    int samples = 0;
    // Floats between the end of one channel's plane and the next plane, as
    // runtimes that align their planes deliver them.
    int channelPadding = 0;

    int64_t connectDelayMs = 0;
    // Video and audio begin this long after the connection is up (its count
    // is 1 from then), as a first frame takes a while to come.
    int64_t firstFrameAfterMs = 0;
    bool neverConnects = false;
    bool recvCreateFails = false;
    bool ptz = false;
    // PTZ support is learnt from the sender once the connection is up: this
    // long after the stream starts; before that recv_ptz_is_supported says false.
    int64_t ptzKnownAfterMs = 0;
    // When a receiver that took this source's stream (any bandwidth but
    // metadata only) leaves it, every other receiver of the source gets no
    // frame for this long, as the sender drops its connections; -1: never.
    int64_t leaveStallMs = -1;
    // The sender drops a receiver's connection this long after it came up:
    // the connection count turns 0 and no frame comes until the receiver
    // connects again; -1: never. Only a receiver's first dropConnections
    // connections are dropped so; later ones stay.
    int64_t dropAfterMs = -1;
    int dropConnections = 1;
    // Given instead: the sender drops a receiver's n-th connection (counted
    // from its creation) the n-th value's ms after it came up (-1: that one
    // stays); connections past the list stay.
    QVector<int64_t> dropEachAfterMs;

    // The address up to its last ":" ("" without one).
    QByteArray ip() const;
};

// The scenario a stand-in runtime plays: read from the JSON file that
// BRAXEL_NDI_SCENARIO names; without that variable, an empty scenario (no
// sources). A file that cannot be read or parsed gives an empty scenario and an
// error text.
class StandInScenario
{
public:
    // The version text; empty: the copy's built-in default.
    QByteArray version;
    bool loadFails = false;
    bool initializeResult = true;
    // Every receiver creation fails.
    bool recvCreateFails = false;
    QVector<std::shared_ptr<const StandInSource>> sources;

    static StandInScenario fromJson(const QByteArray &json, QString *error);
    static StandInScenario fromFile(const QString &path, QString *error);
    // The file BRAXEL_NDI_SCENARIO names; empty without the variable.
    static StandInScenario fromEnvironment(QString *error);

    // The source of that NDI name, else the first of that address; null when none.
    std::shared_ptr<const StandInSource> findSource(const QByteArray &name, const QByteArray &url) const;
};
