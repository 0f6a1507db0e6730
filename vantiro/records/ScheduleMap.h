#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>

// Schedule or notification-rule id to the ids of its devices or groups.
using ScheduleMap = QMap<int, QList<int>>;
// The same map under the second name some signal signatures use.
using ScheduleIntMap = ScheduleMap;
