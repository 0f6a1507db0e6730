/*
 * Relays a timer's timeouts as tick. followSetting stores the ExternalOutput value and starts or
 * stops the timer by it, while startIfSettingOn reads the value afresh and leaves the stored one
 * unchanged.
 */
#include "ViewStreamInfoTimer.h"

#include "CoreUtil.h"

ViewStreamInfoTimer::ViewStreamInfoTimer(QObject *parent) : QObject(parent)
{
    timer.setInterval(IntervalMs);
    connect(&timer, &QTimer::timeout, this, &ViewStreamInfoTimer::tick);
}

int ViewStreamInfoTimer::readSetting()
{
    return CoreUtil::readSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
}

void ViewStreamInfoTimer::followSetting()
{
    setting = readSetting();
    if (setting != 0)
        timer.start();
    else
        timer.stop();
}

void ViewStreamInfoTimer::startIfSettingOn()
{
    if (readSetting() != 0)
        timer.start();
}
