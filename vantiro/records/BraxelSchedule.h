#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One daily power or reboot schedule, a row of table Schedule; its devices or
// groups live in the map tables.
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
    bool isEnable = false;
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
    // Display texts of the schedule table; not stored.
    QString objectText;
    QString actionText;
    QString weekText;
    int sid = 0;
    // The chosen devices or groups; stored in the map tables.
    QList<int> ids;
};

Q_DECLARE_METATYPE(BraxelSchedule)
