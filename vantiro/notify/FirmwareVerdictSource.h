#pragma once

#include <DeviceList.h>
#include <PTZDevice.h>

#include <functional>
#include <memory>

// Per-camera verdicts of one daily firmware check: whether new firmware can be
// installed on a device. An object is made over a copy of the device list at
// the start of a check; it fetches what it needs on its own (the maker's
// firmware-update configuration) and is asked once the verdict delay has passed.
// Lives on the GUI thread; the firmware check owns it until the next check.
class FirmwareVerdictSource
{
public:
    virtual ~FirmwareVerdictSource() = default;

    // True when new firmware can be installed on the device now; false while
    // its row has not been evaluated yet.
    virtual bool isReadyToUpdate(const PTZDevice &device) = 0;
    // True once every listed device has its verdict; false while the
    // configuration is still being fetched, or when fetching it failed.
    virtual bool isEvaluationFinished() const = 0;
};

// Makes the verdict object of one check over its own copy of the device list.
using FirmwareVerdictFactory =
    std::function<std::unique_ptr<FirmwareVerdictSource>(const DeviceList &devices)>;
