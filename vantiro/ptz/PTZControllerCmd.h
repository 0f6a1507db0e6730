#pragma once

#include <QString>

// The commands of the serial VISCA controller. The handler's signals carry them
// as plain ints; these names are for the code that produces and consumes them.
struct PTZControllerCmd
{
    enum : int
    {
        Query_WHITE_BALANCE_MODE = 1,
        Query_FOCUS_MODE = 2,
        Query_EXPOSURE_MODE = 3,
        Query_POWER_MODE = 4,
        Query_BACK_LIGHT_MODE = 5, // produced by no frame; the main page uses it
        PAN_TILT_DRIVE_UP = 6,
        PAN_TILT_DRIVE_DOWN = 7,
        PAN_TILT_DRIVE_LEFT = 8,
        PAN_TILT_DRIVE_RIGHT = 9,
        PAN_TILT_DRIVE_UPLEFT = 10,
        PAN_TILT_DRIVE_UPRIGHT = 11,
        PAN_TILT_DRIVE_DOWNLEFT = 12,
        PAN_TILT_DRIVE_DOWNRIGHT = 13,
        PAN_TILT_DRIVE_STOP = 14,
        PAN_TILT_DRIVE_HOME = 15,
        ZOOM_STOP = 16,
        ZOOM_TELE = 17,
        ZOOM_WIDE = 18,
        FOCUS_MODE_AUTO = 19,
        FOCUS_MODE_MANUAL = 20,
        FOCUS_STOP = 21,
        FOCUS_FAR = 22,
        FOCUS_NEAR = 23,
        FOCUS_ONE_PUSH = 24,
        PRESET_RESET = 25,
        PRESET_SET = 26,
        PRESET_RECALL = 27,
        TRACKING_ON = 28,
        TRACKING_OFF = 29,
        WDR_ON = 30,
        WDR_OFF = 31,
        WB_AUTO = 32,
        WB_MANUAL = 33,
        WB_ONE_PUSH_MODE = 34,
        WB_ONE_PUSH_TRIGGER = 35,
        R_GAIN_UP = 36,
        R_GAIN_DOWN = 37,
        B_GAIN_UP = 38,
        B_GAIN_DOWN = 39,
        AE_FULL_AUTO = 40,
        AE_MANUAL = 41,
        AE_SHUTTER_PRIORITY = 42,
        AE_IRIS_PRIORITY = 43,
        AE_BRIGHT = 44,
        IRIS_UP = 45,
        IRIS_DOWN = 46,
        BRIGHT_UP = 47,
        BRIGHT_DOWN = 48,
        SHUTTER_UP = 49,
        SHUTTER_DOWN = 50,
        EXPOSURE_COMP_UP = 51,
        EXPOSURE_COMP_DOWN = 52,
        BACKLIGHT_ON = 53,
        BACKLIGHT_OFF = 54,
        COLOR_GAIN = 55,
        COLOR_HUE = 56,
        POWER_ON_REPLY = 57,      // reply code only
        POWER_STANDBY_REPLY = 58, // reply code only
        // Queued by replyExposureMode for a mode the controller has no value for.
        NO_REPLY = 255
    };

    static constexpr int First = Query_WHITE_BALANCE_MODE;
    static constexpr int Last = POWER_STANDBY_REPLY;

    // The id's name as written above ("ZOOM_STOP"); empty for an unknown id.
    static QString name(int id);
};
