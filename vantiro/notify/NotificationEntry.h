#pragma once

#include <BraxelNotification.h>

#include <QList>
#include <QMetaType>

// One notification rule together with its targets: device ids when the rule's
// notifyEnum is 2, group ids when it is 3, empty otherwise. Signals carry the
// two halves separately.
struct NotificationEntry
{
    BraxelNotification noti;
    QList<int> ids;
};

Q_DECLARE_METATYPE(NotificationEntry)
