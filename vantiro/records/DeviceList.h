#pragma once

#include "PTZDevice.h"

#include <QList>

// Devices passed between threads and windows; registered as "DeviceList".
using DeviceList = QList<PTZDevice>;
