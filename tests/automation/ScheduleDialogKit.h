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

// Button-click events built since the capture was cleared: "ButtonName" or
// "ButtonName|Status".
QStringList buttonEvents(const TestLogCapture &capture);

// A camera record (not stored anywhere).
PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac,
                 const QString &model = QStringLiteral("VX-20"));
PTZGroup group(int gid, const QString &name);

} // namespace ScheduleDialogKit
