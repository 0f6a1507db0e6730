#pragma once

#include <DeviceList.h>

#include <QDialog>

// Stand-in for the firmware update of many cameras until that dialog is built:
// it keeps the devices it was given and, when run, returns the result set with
// setStandInResult (23, closed without an update run, unless set) without
// showing anything. The real dialog replaces this file.
class DialogMultiFirmwareUpdate : public QDialog
{
    Q_OBJECT

public:
    // Results of exec(): closed after an update run, closed without one.
    static constexpr int ResultUpdated = 22;
    static constexpr int ResultNotUpdated = 23;

    explicit DialogMultiFirmwareUpdate(DeviceList devices, QWidget *parent = nullptr);
    ~DialogMultiFirmwareUpdate() override;

    int exec() override;

    DeviceList deviceList() const { return devices; }
    // Whether the camera could take an update now: never, in this stand-in.
    bool isReadyToUpdate(const PTZDevice &device) const;

    // For checks: the result the next runs return, how often exec ran, and the
    // devices of the last run.
    static void setStandInResult(int result);
    static int runCount();
    static DeviceList lastRunDevices();

private:
    DeviceList devices;
};
