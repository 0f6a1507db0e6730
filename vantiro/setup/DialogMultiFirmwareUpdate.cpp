#include "DialogMultiFirmwareUpdate.h"

#include <AppLog.h>

namespace {
int standInResult = DialogMultiFirmwareUpdate::ResultNotUpdated;
int runs = 0;
DeviceList lastDevices;
} // namespace

DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate(DeviceList devices, QWidget *parent)
    : QDialog(parent), devices(std::move(devices))
{
    setWindowTitle(QStringLiteral(" "));
}

DialogMultiFirmwareUpdate::~DialogMultiFirmwareUpdate() = default;

int DialogMultiFirmwareUpdate::exec()
{
    ++runs;
    lastDevices = devices;
    appLog(4, QStringLiteral("DialogMultiFirmwareUpdate::exec ; stand-in devices=[%1] result=[%2]")
                  .arg(devices.size())
                  .arg(standInResult));
    setResult(standInResult);
    return standInResult;
}

bool DialogMultiFirmwareUpdate::isReadyToUpdate(const PTZDevice &) const
{
    return false;
}

void DialogMultiFirmwareUpdate::setStandInResult(int result)
{
    standInResult = result;
}

int DialogMultiFirmwareUpdate::runCount()
{
    return runs;
}

DeviceList DialogMultiFirmwareUpdate::lastRunDevices()
{
    return lastDevices;
}
