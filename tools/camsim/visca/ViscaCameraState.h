#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// What a simulated VISCA camera remembers; values use the protocol's own codes.
struct ViscaCameraState
{
    struct Preset
    {
        quint16 zoomPosition = 0;
        quint16 focusPosition = 0;
        int panPosition = 0;
        int tiltPosition = 0;
    };

    int power = 2;     // 2 on, 3 standby
    int focusMode = 2; // 2 auto, 3 manual
    quint16 focusPosition = 0x1000;
    quint16 zoomPosition = 0;
    int whiteBalance = 0; // 00 auto, 03 one-push, 05 manual ...
    int exposure = 0;     // 00 full auto, 03 manual, 0A, 0B, 0D
    int backLight = 3;    // 2 on, 3 off
    int wdr = 3;          // 2 on, 3 off
    // Relative settings: each up/down command moves them by one step.
    int redGain = 0x80;
    int blueGain = 0x80;
    int iris = 8;
    int gain = 4;
    int shutter = 10;
    int exposureCompensation = 7;
    int bright = 8;
    int colourGain = 4;
    int hue = 7;
    int onePushWhiteBalanceCount = 0;
    int onePushFocusCount = 0;
    // Pan-tilt: the running drive ("stop" when none) with its speeds, and a
    // position counter moved by one step per drive command.
    QString panTiltDrive = QStringLiteral("stop");
    int panSpeed = 0;
    int tiltSpeed = 0;
    int panPosition = 0;
    int tiltPosition = 0;
    QMap<int, Preset> presets;
    int lastRecalledPreset = -1;
};
