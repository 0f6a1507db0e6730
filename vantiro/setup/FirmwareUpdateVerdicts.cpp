/*
 * Answers whether a camera is ready for a firmware update by asking a DialogMultiFirmwareUpdate
 * that it owns and never shows. install hands the daily check a factory, which builds one such
 * object over each device list it is given.
 */
#include "FirmwareUpdateVerdicts.h"

#include "DialogMultiFirmwareUpdate.h"

#include <FirmwareCheckObj.h>

FirmwareUpdateVerdicts::FirmwareUpdateVerdicts(const DeviceList &devices)
    : hidden(new DialogMultiFirmwareUpdate(devices, nullptr, DialogMultiFirmwareUpdate::Presentation::Hidden))
{
}

// Defined here because unique_ptr needs the complete dialog type to delete it; the header only
// declares that class.
FirmwareUpdateVerdicts::~FirmwareUpdateVerdicts() = default;

bool FirmwareUpdateVerdicts::isReadyToUpdate(const PTZDevice &device)
{
    // False also means that reading has not finished, so ask isEvaluationFinished before taking it
    // as a verdict.
    return isEvaluationFinished() && hidden->isReadyToUpdate(device);
}

bool FirmwareUpdateVerdicts::isEvaluationFinished() const
{
    const int state = hidden->getAutoState();
    return state == 5 || state == 6;
}

void FirmwareUpdateVerdicts::install()
{
    FirmwareCheckObj::setVerdictFactory(
        [](const DeviceList &devices) -> std::unique_ptr<FirmwareVerdictSource> {
            return std::make_unique<FirmwareUpdateVerdicts>(devices);
        });
}
