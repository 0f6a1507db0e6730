#pragma once

#include <QMetaType>
#include <QString>

// One daily power or reboot schedule, a row of table Schedule. The record does
// not hold its targets: they live in the map tables, and in memory beside the
// record (ScheduleEntry of the scheduler).
class BraxelSchedule
{
public:
    // scheduleObject: what the schedule applies to.
    static constexpr int ObjectAllDevices = 1;
    static constexpr int ObjectDevices = 2;
    static constexpr int ObjectGroups = 3;

    QString onTime;
    QString offTime;
    QString rebootTime;
    bool isEnable = true;
    bool isMon = false;
    bool isTue = false;
    bool isWed = false;
    bool isThu = false;
    bool isFri = false;
    bool isSat = false;
    bool isSun = false;
    int scheduleObject = ObjectAllDevices;
    bool isPowerOn = false;
    bool isPowerOff = false;
    bool isReboot = false;
    // Display texts of the schedule list; not stored.
    QString repeatText;
    QString deviceText;
    QString groupText;
    int sid = 0;
};

Q_DECLARE_METATYPE(BraxelSchedule)
