#pragma once

#include <CoreUtil.h>

#include "ScreenUtil.h"

// The program's utilities as the windows use them: the settings, language,
// model-family and text helpers of CoreUtil with the fonts, scale and drawing
// of ScreenUtil. Code below the widgets uses CoreUtil alone.
class Util : public CoreUtil, public ScreenUtil
{
};
