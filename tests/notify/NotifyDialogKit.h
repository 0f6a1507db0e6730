#pragma once

// Shared fixture of the notification dialog tests: an answerer for the
// program's message boxes, yes/no questions and Qt warnings (they run
// modally, so they are answered from a timer and what they said is kept), a
// runner for the next modal dialog, the statistics manager with consent given
// and the usage events it queued as "ButtonName|Status", and camera and group
// records.
#include <DialogTestKit.h>

#include <PTZDevice.h>
#include <PTZGroup.h>

#include <ModalAnswerer.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace NotifyDialogKit {

using ::ModalAnswerer;

using DialogTestKit::buttonEvents;
using DialogTestKit::camera;
using DialogTestKit::group;
using DialogTestKit::StatsRig;
using DialogTestKit::whenModal;

} // namespace NotifyDialogKit
