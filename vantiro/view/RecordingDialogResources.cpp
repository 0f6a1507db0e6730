/*
 * Registers the recording resources on the first call only.
 */
#include "RecordingDialogResources.h"

#include "AutomationResources.h"

#include <QtGlobal>

#include <atomic>

// Keep this outside any namespace, or Q_INIT_RESOURCE fails to link.
static void initRecordingQrc()
{
    Q_INIT_RESOURCE(recording);
}

void RecordingDialogResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initRecordingQrc();
    AutomationResources::ensure();
}
