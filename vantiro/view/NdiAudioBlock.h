#pragma once

#include <QtGlobal>

// One block of raw audio samples of an NDI source, as the audio connection
// delivers it. The bytes are allocated with new[]; while the block sits in a
// queue the queue owns them, and whoever takes it out frees them with delete[].
struct NdiAudioBlock
{
    int did = 0;
    uchar *data = nullptr;
    int size = 0; // bytes
};
