#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>

#include "WavUploadInfo.h"

// What a simulated camera was told to do, for assertions and the demo log.
struct CameraEvents
{
    struct Upload
    {
        QString target; // "/system/", "/pigeon/", "/uploadwav/", "/"
        qint64 size = 0;
        QByteArray sha256; // hex of the received part
        QByteArray data;   // the bytes (kept for the last few uploads only)
        QDateTime time;
        WavUploadInfo wav; // "/uploadwav/" only: the header fields and whether the file is sound
    };

    int reboots = 0;
    int factoryResets = 0;
    int ledUpdates = 0;      // set_update_led
    int ispEnables = 0;      // web_fw_update
    int recordingStarts = 0; // OnePush=_
    int recordingStops = 0;  // OnePush=?
    int oneClicks = 0;
    QPoint lastOneClick;
    int lastOneClickSpeed = 0;
    bool streamingStarted = false; // webui StartStreaming since the last picture
    bool imageSaved = false;       // webui SaveImage done
    QList<Upload> uploads;
};
