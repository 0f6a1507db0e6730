#pragma once

#include <BraxelSchedule.h>

#include <QList>
#include <QMetaType>

// One schedule together with its targets: device ids when the schedule's
// scheduleObject is 2, group ids when it is 3, empty when it applies to all
// devices. Signals carry the two halves separately.
struct ScheduleEntry
{
    BraxelSchedule schedule;
    QList<int> ids;
};

Q_DECLARE_METATYPE(ScheduleEntry)
