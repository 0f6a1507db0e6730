/*
 * Writes each resetSchedule() and showSchedulingDialog() call as text to callLog and the
 * application log, and counts live objects in a process-wide atomic. The constructor calls
 * resetSchedule(), so a new object's list already holds one entry.
 */
#include "Scheduling.h"

#include <AppLog.h>

#include <atomic>

namespace {
std::atomic<int> live{0};
}

Scheduling::Scheduling(DBManager *db, QObject *parent) : QObject(parent), dbManager(db)
{
    ++live;
    // The engine's last construction step.
    resetSchedule();
}

Scheduling::~Scheduling()
{
    --live;
    appLog(7, QStringLiteral("Scheduling::~Scheduling"));
}

int Scheduling::liveCount()
{
    return live;
}

void Scheduling::record(const QString &call)
{
    callLog << call;
    appLog(7, QStringLiteral("Scheduling::%1").arg(call));
}

void Scheduling::resetSchedule()
{
    record(QStringLiteral("resetSchedule()"));
}

void Scheduling::showSchedulingDialog(QList<PTZGroup> groups, DeviceList devices)
{
    record(QStringLiteral("showSchedulingDialog(%1,%2)").arg(groups.size()).arg(devices.size()));
}
