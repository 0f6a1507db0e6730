#pragma once

#include <QSet>
#include <QSize>
#include <QString>

class PTZDevice;

// What a view tile shows before video, without widgets: the status code of a
// camera, its picture (resource path, size and the state text's margin in
// each layout) and its text, and which cameras wait for their stream type
// (those tiles say "Connecting..." meanwhile).
//
// GUI thread only.
class ViewTileStatus
{
public:
    // Tile status codes (CameraLabel::status); the view's StatusCode names them.
    enum Code
    {
        Off = 0,
        Unavailable = 1,
        Connecting = 2,
        WrongAccount = 3,
        Unauthorized = 4,
        Video = 5,
        NoStream = 7,
        // A camera the four and sixteen pages do not show (CameraItem::isShownInSplitView).
        NotInSplitView = 8,
        // Lumavex refused the NDI source's video for safety (NDIErrorCode Video_Refused).
        Refused = 9,
        // The system gave Lumavex no shared memory for the NDI source's frames
        // (NDIErrorCode Segment_Unavailable).
        NoSharedMemory = 10
    };

    // The view's layouts (its page indices) that have status pictures.
    static constexpr int OneLayout = 0;
    static constexpr int FourLayout = 1;
    static constexpr int SixteenLayout = 2;

    // What a tile does for its camera, by the camera's record alone; the view
    // carries it out on its widgets and streams.
    struct TilePlan
    {
        enum Kind
        {
            // An NDI source: its receiver, whatever its state.
            NdiSourceTile,
            // Off: the status picture, the selection and a full view of it left.
            PoweredOffTile,
            // On but not authorised (unknown or refused account).
            AccountTile,
            // Authorised but without a stream (type unknown or USB only).
            NoStreamTile,
            // Viewable, streaming over NDI: an NDI receiver, no RTSP session.
            NdiStreamTile,
            // Viewable: an RTSP session, no NDI receiver.
            RtspStreamTile
        };
        Kind kind = PoweredOffTile;
        // The status picture of the off, account and no-stream tiles
        // (statusBeforeStream); -1 for the others, whose stream start says
        // "Connecting..." itself.
        int code = -1;
    };

    // The status a camera shows before any stream: 0 off, 1 NDI source or a
    // camera with a stream, 3 or 4 authorization, 7 no stream; 2 while a
    // camera that is on has not answered the authorization question yet (a
    // tile blames the account only once the camera refused it).
    static int defaultStatusOf(const PTZDevice &device);
    // On, its authorization unknown and no answer in the record (no error code).
    static bool awaitsAuthorizationAnswer(const PTZDevice &device);
    // Whether a tile drawn for shown must be drawn again for device: another
    // authorization state, or another error code while it stays unknown (the
    // first answer to a camera that was waiting for one).
    static bool authorizationDiffers(const PTZDevice &shown, const PTZDevice &device);
    // On, authorised and with a stream (streamType neither 0 nor 2): a tile
    // can show its video.
    static bool isViewable(const PTZDevice &device);
    // ":/picture/Picture/<file>" (":/picture720p/Picture_720p/<file>" at 720)
    // of the code's picture in the layout; empty for codes without a picture.
    static QString picturePath(int code, int layout);
    static QSize pictureSize(int layout);
    static int margin(int code, int layout);
    // The translated state text (context "StackedWidgetView").
    static QString text(int code);
    // The status an NDI tile shows when its receiver failed with this code
    // (Lumavex's NDIErrorCode, or another failure): why, where a code says
    // more than that the stream is unavailable.
    static int ofNdiFailure(int code);

    // defaultStatusOf, with the connecting state while the stream type is awaited.
    int statusBeforeStream(const PTZDevice &device) const;
    // What the camera's tile shows (in every layout).
    TilePlan tilePlan(const PTZDevice &device) const;
    // Whether anything changed.
    bool setStreamModeAwaited(int did, bool awaited);
    bool isStreamModeAwaited(int did) const { return streamModeAwaited.contains(did); }
    // A camera of unknown stream type that would show "no stream": its tile
    // shows the wait or the blame, so a change of the wait redraws it.
    static bool showsStreamModeWait(const PTZDevice &device);
    // Cameras not known to be on whose first answer to the online check after
    // the log-in is awaited: their tiles say "Connecting..." instead of "Off".
    // Whether anything changed.
    bool setPowerAwaited(int did, bool awaited);
    bool isPowerAwaited(int did) const { return powerAwaited.contains(did); }

private:
    // Cameras whose stream type the main page is asking for.
    QSet<int> streamModeAwaited;
    // Cameras whose power state the main page is asking for.
    QSet<int> powerAwaited;
};
