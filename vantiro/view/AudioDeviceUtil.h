#pragma once

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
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
    // The format to open `device` with for `wanted`: `wanted` when the device
    // takes it, else the nearest one it takes. Qt's ALSA backend opens the
    // device again for each thing it is asked, and ALSA prints a block of
    // errors for each open that fails (no sound card behind "default"), so a
    // device is first asked once for its sample rates: one that lists none
    // cannot be opened, is asked nothing more, and `wanted` is kept (opening
    // it fails later as it would with any format). *opens tells which it was.
    static QAudioFormat formatFor(const QAudioDeviceInfo &device, const QAudioFormat &wanted,
                                  bool *opens = nullptr);
};
