#pragma once

// Shared fixture of the schedule dialog tests: an answerer for the program's
// message boxes, yes/no questions and Qt warnings (they run modally, so they
// are answered from a timer and what they said is kept), the usage events as
// "ButtonName|Status", and small lists of groups and cameras.
#include "CruiseTestKit.h"

#include <DeviceList.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <ModalAnswerer.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace ScheduleDialogKit {

using ::ModalAnswerer;

using DialogTestKit::buttonEvents;
using DialogTestKit::camera;
using DialogTestKit::group;

} // namespace ScheduleDialogKit
