#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One mail notification rule, a row of table SystemNotification. The record
// does not hold its targets: they live in the map tables, and in memory beside
// the record (NotificationEntry of the notification engine).
class BraxelNotification
{
public:
    // notifyEnum: what the rule applies to.
    static constexpr int NotifyAllDevices = 1;
    static constexpr int NotifyDevices = 2;
    static constexpr int NotifyGroups = 3;

    bool isEnable = true;
    int notifyEnum = NotifyAllDevices;
    // Conditions: a device lost its connection; new firmware is available.
    bool isEventNotify = false;
    bool isFirmwareNotify = false;
    // Recipient addresses; stored joined with ";".
    QStringList EMail;
    // Display texts of the rule list; not stored.
    QString deviceText;
    QString groupText;
    int sid = 0;
};

Q_DECLARE_METATYPE(BraxelNotification)
