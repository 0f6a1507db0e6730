#pragma once

#include <FirmwareVerdictSource.h>

#include <memory>

class DialogMultiFirmwareUpdate;

// The daily firmware check's verdicts from the firmware update dialog, built
// hidden (no parent, never shown) over the check's device list: it downloads
// and reads the update configuration and answers the readiness rule per
// camera. Deleting it deletes the dialog and that dialog's own download folder.
class FirmwareUpdateVerdicts : public FirmwareVerdictSource
{
public:
    explicit FirmwareUpdateVerdicts(const DeviceList &devices);
    ~FirmwareUpdateVerdicts() override;

    bool isReadyToUpdate(const PTZDevice &device) override;
    // The configuration was read (complete or with families missing).
    bool isEvaluationFinished() const override;

    DialogMultiFirmwareUpdate *dialog() const { return hidden.get(); }

    // Makes the daily check build these (call once at program start).
    static void install();

private:
    std::unique_ptr<DialogMultiFirmwareUpdate> hidden;
};
