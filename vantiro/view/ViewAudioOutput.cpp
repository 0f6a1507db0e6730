/*
 * Starts the audio thread with the manager already moved to it, and waits for the thread to end
 * before deleting the manager.
 */
#include "ViewAudioOutput.h"

#include "AudioDeviceManager.h"

ViewAudioOutput::ViewAudioOutput()
{
    audioManager = new AudioDeviceManager();
    audioThread.setObjectName(QStringLiteral("ViewAudio"));
    audioManager->moveToThread(&audioThread);
    audioThread.start(QThread::InheritPriority);
}

ViewAudioOutput::~ViewAudioOutput()
{
    audioThread.quit();
    audioThread.wait();
    delete audioManager;
    audioManager = nullptr;
}
