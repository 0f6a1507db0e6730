#pragma once

// Shared fixture of the scheduler tests: a clock the test sets, cameras and
// groups stored through the real data model, schedules stored through the real
// database manager, and SQLite triggers that make one table refuse writes.
#include "CruiseTestKit.h"

#include <BraxelSchedule.h>
#include <ScheduleClock.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Scheduling;

namespace ScheduleTestKit {

// The scheduler's "now", set by the test.
class ManualClock
{
public:
    void set(const QDateTime &moment) { now = moment; }
    QDateTime get() const { return now; }
    ScheduleClock source() const
    {
        return [this] { return now; };
    }

private:
    QDateTime now;
};

// A local date-time from "yyyy-MM-ddThh:mm[:ss[.zzz]]".
QDateTime at(const QString &iso);

// Run-time state of a stored camera.
struct CameraState
{
    int status = 1;
    int hostNameType = 1; // USE_IP_MODE
    bool ipConflict = false;
};

// Stores the record through the data model and sets its run-time state; the did, or -1.
int addDevice(DataHandler *model, PTZDevice device, const CameraState &state = CameraState());
// A camera record with a host name, an address and a MAC.
PTZDevice cameraRecord(const QString &name, const QString &ip,
                       const QString &mac = QStringLiteral("00:11:22:33:44:55"));
// A group holding those devices; its gid, or -1.
int addGroup(DataHandler *model, const QString &name, const QList<int> &dids);

// A schedule that powers on at 08:00 on Wednesdays (2024-03-06 is one).
BraxelSchedule wednesdayPowerOn();
// Stored as the schedule editor would store it; the new sid, or -1.
int storeSchedule(DBManager *db, BraxelSchedule schedule, const QList<int> &ids = QList<int>());

// Today's tasks as "<type> sid=<sid> <interval> ms [<sorted dids>]", in list order.
QStringList taskSummary(const Scheduling &engine);

// Makes every INSERT, UPDATE or DELETE on table fail inside SQLite, or lifts that.
bool failWrites(CruiseTestKit::ModelRig &rig, const QString &table, const QString &operation, bool on);

using DialogTestKit::useTimeZone;

} // namespace ScheduleTestKit
