/*
 * Runs a single Device insert or update in its own transaction and returns whether it succeeded.
 */
#include "DeviceDataHandler.h"

#include "TableTransaction.h"

bool DeviceDataHandler::insertDevice(PTZDevice &device)
{
    return runInTransaction(manager, [&] { return manager->createDevice(device); });
}

bool DeviceDataHandler::updateDevice(PTZDevice &device)
{
    return runInTransaction(manager, [&] { return manager->writeDeviceData(device); });
}
