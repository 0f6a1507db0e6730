/*
 * Keeps the items as owned pointers in one list, found by a linear search for the did, and makes
 * them from the group's devices. loadGroup replaces the devices but only appends items, so without
 * a clear before it the items of the earlier group stay in the list.
 */
#include "ViewCameraItems.h"

#include "CameraItem.h"
#include "DataHandler.h"

ViewCameraItems::~ViewCameraItems()
{
    clear();
}

CameraItem *ViewCameraItems::byId(int did) const
{
    const int index = indexOf(did);
    return index >= 0 ? list.at(index) : nullptr;
}

int ViewCameraItems::indexOf(int did) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->device.did == did)
            return i;
    }
    return -1;
}

CameraItem *ViewCameraItems::add(const PTZDevice &device)
{
    auto *item = new CameraItem;
    item->device = device;
    item->updateModelFlags();
    list.append(item);
    return item;
}

bool ViewCameraItems::remove(int did)
{
    const int index = indexOf(did);
    if (index < 0)
        return false;
    // takeAt runs before the delete, so the item's destructor no longer finds it in the list.
    delete list.takeAt(index);
    return true;
}

void ViewCameraItems::clear()
{
    const QList<CameraItem *> items = list;
    list.clear();
    qDeleteAll(items);
}

void ViewCameraItems::loadGroup(DataHandler &data, int gid)
{
    if (data.isViewNarrowed())
        groupDevices = gid == 0 ? data.getViewDeviceList() : data.getViewGroupDeviceList(gid);
    else
        groupDevices = data.getGroupPTZDeviceList(gid);
    for (const PTZDevice &device : qAsConst(groupDevices))
        add(device);
}
