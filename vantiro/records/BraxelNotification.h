#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One mail notification rule, a row of table SystemNotification; its devices
// or groups live in the map tables.
class BraxelNotification
{
public:
    // notifyEnum: what the rule applies to.
    static constexpr int NotifyAllDevices = 1;
    static constexpr int NotifyDevices = 2;
    static constexpr int NotifyGroups = 3;

    bool isEnable = false;
    int notifyEnum = NotifyAllDevices;
    bool isEventNotify = false;
    bool isFirmwareNotify = false;
    // Recipient addresses; stored joined with ";".
    QStringList EMail;
    // Display texts of the rule table; not stored.
    QString objectText;
    QString eventText;
    int sid = 0;
    // The chosen devices or groups; stored in the map tables.
    QList<int> ids;
};

Q_DECLARE_METATYPE(BraxelNotification)
