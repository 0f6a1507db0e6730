#pragma once

#include <QThread>

class AudioDeviceManager;

// The view's audio output: one AudioDeviceManager that lives on a thread of
// its own ("ViewAudio") from construction until destruction, when the thread
// ends and the manager is deleted.
class ViewAudioOutput
{
public:
    ViewAudioOutput();
    ~ViewAudioOutput();
    ViewAudioOutput(const ViewAudioOutput &) = delete;
    ViewAudioOutput &operator=(const ViewAudioOutput &) = delete;

    AudioDeviceManager *manager() const { return audioManager; }

private:
    QThread audioThread;
    AudioDeviceManager *audioManager = nullptr;
};
