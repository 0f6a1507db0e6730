#pragma once

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QList>

// The audio devices as the playback and the microphone see them. Qt's
// PulseAudio backend (realm "default") lists one nameless, null device and
// calls it the default while no sound server answers; such entries are left
// out, and the default then falls back to the ALSA device named "default" (or
// the first device listed), so that a machine with ALSA only still has a
// default device of its own realm.
class AudioDeviceUtil
{
public:
    // The usable devices of a mode, in Qt's order.
    static QList<QAudioDeviceInfo> devices(QAudio::Mode mode);
    // The default device of a mode; a null device when there is none.
    static QAudioDeviceInfo defaultDevice(QAudio::Mode mode);
    static bool isUsable(const QAudioDeviceInfo &device);
};
