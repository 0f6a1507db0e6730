#pragma once

// The discovery record lives with the other plain records (vantiro/records);
// this keeps "SearchCamInfo.h" findable from the ptz folder alone.
#include "../records/SearchCamInfo.h"
