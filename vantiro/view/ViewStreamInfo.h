#pragma once

#include <QString>

class CameraItem;
class NdiTileSource;
class RtspClientSession;

// The stream-information texts of the view's name labels: a camera's name
// with the picture size and frame rate of its stream, marked "[Rec]" while
// its session records and "[NDI]" for an NDI source. No widgets.
class ViewStreamInfo
{
public:
    // "<name>   [<width> x <height>] [fps-<rate>]", "[Rec]" before the name
    // while the session records.
    static QString rtspText(const QString &name, RtspClientSession *session);
    // The text of the camera by how it streams: its RTSP session's (the bare
    // name without one), or its NDI receiver's.
    static QString cameraText(const CameraItem *item, RtspClientSession *session, const NdiTileSource *ndi);
};
