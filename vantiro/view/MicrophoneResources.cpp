/*
 * Registers the microphone resource once per process through an atomic flag, then runs the two
 * shared registrations on every call.
 */
#include "MicrophoneResources.h"

#include "RenderArea.h"
#include "VantiroResources.h"

#include <QtGlobal>

#include <atomic>

static void initMicrophoneQrc()
{
    Q_INIT_RESOURCE(microphone);
}

void MicrophoneResources::ensure()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initMicrophoneQrc();
    ensureVantiroResources();
    RenderArea::registerWithFormLoader();
}
