#pragma once

#include <QImage>
#include <QtGlobal>

// One video frame of an NDI receiver's queue: the bytes live in one of the
// receiver's frame buffers and the image wraps them without a copy. The buffer
// is not refilled while any copy of the image exists, so data stays valid as
// long as the item's image (or a copy of it) lives.
struct NdiFrameItem
{
    uchar *data = nullptr;
    int size = 0;     // bytes
    QImage image;     // Format_RGB32, width × height over data
    int counter = -1; // the segment's frame counter it was copied at
};
