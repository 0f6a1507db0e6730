#pragma once

// Shared fixture of the notification dialog tests: an answerer for the
// program's message boxes, yes/no questions and Qt warnings (they run
// modally, so they are answered from a timer and what they said is kept), a
// runner for the next modal dialog, the statistics manager with consent given
// and the usage events it queued as "ButtonName|Status", and camera and group
// records.
#include "TestLogCapture.h"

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

// Runs action on the next modal dialog of that class as soon as it shows.
void whenModal(std::function<void(QWidget *)> action, const char *className);

// The process's statistics manager with the user's consent given, not
// started, so that events stay in its queue.
class StatsRig
{
public:
    StatsRig();
    ~StatsRig();
    int queued() const;
};

// Button-click events queued since the capture was cleared, in order:
// "ButtonName" or "ButtonName|Status".
QStringList buttonEvents(const TestLogCapture &capture);

PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac,
                 const QString &model = QStringLiteral("VX-20"));
PTZGroup group(int gid, const QString &name);

} // namespace NotifyDialogKit
