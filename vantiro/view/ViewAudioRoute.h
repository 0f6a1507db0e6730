#pragma once

#include <QObject>

#include <functional>

class AudioDeviceManager;
class NdiTileSource;
class ViewStreamBook;

// The live view's sound without widgets: only the current camera's RTSP
// session or NDI source is heard on the view's audio output, the other
// sessions are muted, and the camera is routed again after the output stopped
// on an error. The view tells it which camera is current and how it streams.
//
// GUI thread; the output manager lives on the view's audio thread and is
// reached through audioFormat (queued) and its thread-safe calls.
class ViewAudioRoute : public QObject
{
    Q_OBJECT

public:
    // How a camera of the view streams now.
    enum Road
    {
        NotShown, // no camera item of the view
        Rtsp,
        Ndi
    };

    // None is owned; all outlive the route.
    ViewAudioRoute(AudioDeviceManager *output, ViewStreamBook *sessions, NdiTileSource *ndi,
                   QObject *parent = nullptr);

    // The camera whose RTSP session is heard (0 or less for none).
    void setCurrentCamera(std::function<int()> current) { currentOf = std::move(current); }
    // The camera whose NDI source is heard: the selected tile in the grids,
    // the shown camera in the one-camera layout; -1 for none.
    void setListenedNdiCamera(std::function<int()> listened) { listenedNdiOf = std::move(listened); }
    void setRoadOf(std::function<Road(int did)> road) { roadOf = std::move(road); }

    // Plays the camera's session when it is the current camera, else mutes it.
    void connectSession(int did);
    // A session's audio decoder opened; a notice of a session let go since is ignored.
    void sessionAudioReady(int did, int objId);
    // A new session of did: heard at once when did is current and sound is on.
    void sessionOpened(int did);
    // The mute control: unmuted, the current camera is played by its road.
    void setMute(bool mute);
    // The output stopped after an error: the current camera is routed again.
    void outputStateChanged(int state);
    // The machine's audio devices changed.
    void devicesChanged();
    // Plays the NDI source when it is the camera listened to.
    void connectNdi(int did);

signals:
    // The format of the camera to be heard, for the output manager.
    void audioFormat(int did, int sampleRate, int channels, int frameSize);

private:
    int currentCamera() const { return currentOf ? currentOf() : -1; }

    AudioDeviceManager *output = nullptr;
    ViewStreamBook *sessions = nullptr;
    NdiTileSource *ndi = nullptr;
    std::function<int()> currentOf;
    std::function<int()> listenedNdiOf;
    std::function<Road(int)> roadOf;
};
