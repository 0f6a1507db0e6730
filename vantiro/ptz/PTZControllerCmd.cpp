/*
 * Turns a numeric controller command id into its text name through a constant table that runs
 * parallel to the enum in the header; an id outside the table gives an empty string.
 */
#include "PTZControllerCmd.h"

namespace {
// The order matters: entry i names id i + 1, so a new id needs its name at the matching place.
const char *const Names[] = {
    "Query_WHITE_BALANCE_MODE",
    "Query_FOCUS_MODE",
    "Query_EXPOSURE_MODE",
    "Query_POWER_MODE",
    "Query_BACK_LIGHT_MODE",
    "PAN_TILT_DRIVE_UP",
    "PAN_TILT_DRIVE_DOWN",
    "PAN_TILT_DRIVE_LEFT",
    "PAN_TILT_DRIVE_RIGHT",
    "PAN_TILT_DRIVE_UPLEFT",
    "PAN_TILT_DRIVE_UPRIGHT",
    "PAN_TILT_DRIVE_DOWNLEFT",
    "PAN_TILT_DRIVE_DOWNRIGHT",
    "PAN_TILT_DRIVE_STOP",
    "PAN_TILT_DRIVE_HOME",
    "ZOOM_STOP",
    "ZOOM_TELE",
    "ZOOM_WIDE",
    "FOCUS_MODE_AUTO",
    "FOCUS_MODE_MANUAL",
    "FOCUS_STOP",
    "FOCUS_FAR",
    "FOCUS_NEAR",
    "FOCUS_ONE_PUSH",
    "PRESET_RESET",
    "PRESET_SET",
    "PRESET_RECALL",
    "TRACKING_ON",
    "TRACKING_OFF",
    "WDR_ON",
    "WDR_OFF",
    "WB_AUTO",
    "WB_MANUAL",
    "WB_ONE_PUSH_MODE",
    "WB_ONE_PUSH_TRIGGER",
    "R_GAIN_UP",
    "R_GAIN_DOWN",
    "B_GAIN_UP",
    "B_GAIN_DOWN",
    "AE_FULL_AUTO",
    "AE_MANUAL",
    "AE_SHUTTER_PRIORITY",
    "AE_IRIS_PRIORITY",
    "AE_BRIGHT",
    "IRIS_UP",
    "IRIS_DOWN",
    "BRIGHT_UP",
    "BRIGHT_DOWN",
    "SHUTTER_UP",
    "SHUTTER_DOWN",
    "EXPOSURE_COMP_UP",
    "EXPOSURE_COMP_DOWN",
    "BACKLIGHT_ON",
    "BACKLIGHT_OFF",
    "COLOR_GAIN",
    "COLOR_HUE",
    "POWER_ON_REPLY",
    "POWER_STANDBY_REPLY",
};
// Checks the count only; two swapped names would still compile.
static_assert(sizeof(Names) / sizeof(Names[0]) == PTZControllerCmd::Last, "one name per id");
} // namespace

QString PTZControllerCmd::name(int id)
{
    // Also turns away 0 and NO_REPLY (255), which would index outside the table.
    if (id < First || id > Last)
        return QString();
    // For example, id 16 reads entry 15, "ZOOM_STOP".
    return QString::fromLatin1(Names[id - First]);
}
