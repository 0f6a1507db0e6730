#pragma once

#include <QImage>
#include <QtGlobal>

// One video frame of an NDI receiver's queue: the bytes live in one of the
// receiver's ring buffers (not owned) and the image wraps them without a copy.
// It stays valid until the ring has been refilled (the queue never holds more
// frames than the ring has buffers).
struct NdiFrameItem
{
    uchar *data = nullptr;
    int size = 0;     // bytes
    QImage image;     // Format_RGB32, width × height over data
    int counter = -1; // the segment's frame counter it was copied at
};
