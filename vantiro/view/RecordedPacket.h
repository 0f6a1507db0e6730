#pragma once

#include <QByteArray>

// One compressed packet queued for a recording file: a copy of the camera's
// bytes, owned by the entry until it is written or dropped.
struct RecordedPacket
{
    enum Kind
    {
        Video = 0,
        Audio = 1
    };

    RecordedPacket() = default;
    RecordedPacket(int packetKind, const void *bytes, int byteCount, bool isKeyFrame)
        : kind(packetKind), data(static_cast<const char *>(bytes), bytes && byteCount > 0 ? byteCount : 0),
          size(data.size()), keyFrame(isKeyFrame)
    {
    }

    // 0 video, 1 audio.
    int kind = Video;
    QByteArray data;
    int size = 0;
    // The demuxer marked the packet as a key frame (AV_PKT_FLAG_KEY); video
    // files are sought by these marks.
    bool keyFrame = false;
};
