#pragma once

#include "PTZDevice.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class AudioDeviceManager;
class NDIHandler;
class PresetCruiseHandler;

// The live view's NDI side without widgets: one receiver per source started
// through the process-wide NDI handler, its frames, failures and audio notices
// passed on by camera, the view's audio playback lent to the handler, and the
// handler's source-list and link notices passed on.
//
// GUI thread. The handler is the process-wide one of the moment (it may come
// and go); without one every request does nothing.
class NdiTileSource : public QObject
{
    Q_OBJECT

public:
    enum StartResult
    {
        NotStarted,          // no handler, or the handler made no receiver
        Started,             // a receiver was asked for and made
        RunningWithoutVideo, // the source has a receiver that shows no video yet
        RunningWithVideo     // the source has a receiver with video
    };

    struct AudioFormat
    {
        int sampleRate = 0; // 0 while unknown
        int channels = 0;
        int samples = 0;
    };

    // Lends audioSink to the handler present now and follows its notices;
    // cruise (may be null) runs an NDI source's preset cruise while it is received.
    NdiTileSource(AudioDeviceManager *audioSink, PresetCruiseHandler *cruise, QObject *parent = nullptr);
    // Takes the playback back: no NDI audio block reaches it afterwards.
    ~NdiTileSource() override;

    bool isAvailable() const;
    // The NDI full name a start request for the device carries: an NDI source
    // is stored under the name the source list gave it, so its name is sent
    // unless the handler's list shows its address without that name (a
    // renamed record, which the address alone serves as before); "" for
    // cameras and without a handler.
    QString ndiFullNameOf(const PTZDevice &device) const;
    void registerDeviceIP(const QString &ip);
    // Asks for a receiver of the device's source at that bandwidth (100 full,
    // 0 grid) unless it has one; audioPlay: its audio is heard from the start.
    StartResult start(const PTZDevice &device, int bandwidth, bool audioPlay);
    bool hasReceiver(int did) const;
    void stop(int did);
    void stopAll();
    // The newest frame of the source; false without one.
    bool takeFrame(int did, QImage &image);
    // "   [<width> x <height>] [fps-<rate>]" of a running receiver; empty otherwise.
    QString streamInfoSuffix(int did) const;
    // Plays or mutes the source's audio; false without a receiver. *format
    // is the receiver's audio format.
    bool playAudio(int did, bool play, AudioFormat *format = nullptr);

signals:
    void sourceListChanged();
    void sourceChanged(int did, int onlineStatus);
    void linkRestored();
    void frameNotice(int did);
    // The source's receiver failed and is stopped; code as NDIObj::emitRunFailEvent
    // (Video_Refused: Lumavex refused the video for safety; Segment_Unavailable:
    // the system gave Lumavex no shared memory for the frames).
    void receiverFailed(int did, int code);
    void audioReady(int did, int uid);

private:
    AudioDeviceManager *audioSink = nullptr;
    PresetCruiseHandler *cruise = nullptr;
    // The handler whose notices are followed, for undoing that.
    QPointer<NDIHandler> connectedHandler;
};
