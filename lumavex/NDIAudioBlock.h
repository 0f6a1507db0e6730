#pragma once

#include <QByteArray>

// One block of a receiver's converted audio: interleaved signed 16-bit samples
// in the machine's byte order (channel after channel within each sample time),
// size bytes = 2 × channels × samples. The block owns its samples; whoever takes
// it out of the receiver's queue owns it from then on.
struct NDIAudioBlock
{
    QByteArray data;
    int size = 0;
};
