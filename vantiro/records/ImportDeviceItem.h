#pragma once

#include "PTZDevice.h"

#include <QList>
#include <QMetaType>

// One device of a device-list import handed to the main page (request kind 7):
// the importer's own row number, the device to add, and whether the page added
// it. The page fills `added` and writes the stored device (with its new did)
// back into `device`.
struct ImportDeviceItem
{
    int row = 0; // the importer's; the page does not read it
    PTZDevice device;
    bool added = false;
};

using ImportDeviceItemList = QList<ImportDeviceItem>;

Q_DECLARE_METATYPE(ImportDeviceItem)
