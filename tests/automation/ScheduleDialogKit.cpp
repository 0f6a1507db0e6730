/*
 * Turns captured button clicks into plain strings that a test can compare, and fills camera and
 * group records from its arguments, leaving the other fields as the constructor sets them.
 */
#include "ScheduleDialogKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>

namespace ScheduleDialogKit {

QStringList buttonEvents(const TestLogCapture &capture)
{
    QStringList result;
    for (const CruiseTestKit::UsageEvent &event : CruiseTestKit::usageEvents(capture)) {
        if (event.name != QLatin1String("Button_Clicked"))
            continue;
        QString text = event.params.value(QStringLiteral("ButtonName")).toString();
        // The bar depends on the key being there, not on its value: "Save" with Status "on" gives
        // "Save|on", with an empty Status "Save|".
        if (event.params.contains(QStringLiteral("Status")))
            text += QLatin1Char('|') + event.params.value(QStringLiteral("Status")).toString();
        result << text;
    }
    return result;
}

PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac, const QString &model)
{
    PTZDevice device;
    device.did = did;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.cameraModel = model;
    return device;
}

PTZGroup group(int gid, const QString &name)
{
    PTZGroup g;
    g.gid = gid;
    g.groupName = name;
    return g;
}

} // namespace ScheduleDialogKit
