#pragma once

#include <QMetaType>

// The recording storage setting of one device, a row of table RecordingFile.
class RecordingFileInfo
{
public:
    // -1 until the row exists.
    int uid = -1;
    int did = 0;
    // The storage the device's recordings may fill.
    int allocate = 0;
    // 1 records, 0 does not.
    int enable = 0;
    // The camera's frame rate as last reported; held in memory only (-1 after a read).
    int frameRate = -1;
};

Q_DECLARE_METATYPE(RecordingFileInfo)
