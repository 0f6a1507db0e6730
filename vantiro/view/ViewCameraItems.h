#pragma once

#include "DeviceList.h"
#include "PTZDevice.h"

#include <QList>

class CameraItem;
class DataHandler;

// The camera items of the group the live view shows, in page order, and the
// devices of that group they were made from. Owns the items; knows nothing of
// the tiles that show them (the view unbinds those first).
//
// GUI thread only.
class ViewCameraItems
{
public:
    ViewCameraItems() = default;
    ~ViewCameraItems();
    ViewCameraItems(const ViewCameraItems &) = delete;
    ViewCameraItems &operator=(const ViewCameraItems &) = delete;

    const QList<CameraItem *> &items() const { return list; }
    int size() const { return list.size(); }
    bool isEmpty() const { return list.isEmpty(); }
    CameraItem *at(int index) const { return list.at(index); }
    // The item of camera did; null (or -1) when the group has none.
    CameraItem *byId(int did) const;
    int indexOf(int did) const;

    // A new item for the device, last in the list.
    CameraItem *add(const PTZDevice &device);
    // Deletes the item of did and takes it out of the list, the others
    // keeping their order; false when there is none.
    bool remove(int did);
    // Deletes every item; the list is empty before the first goes, so that
    // what an item's end notifies never finds it.
    void clear();

    // The devices the items were last loaded from.
    const DeviceList &devices() const { return groupDevices; }
    void clearDevices() { groupDevices.clear(); }
    // Takes group gid's devices from the data model and appends an item for
    // each: for an ordinary user only the cameras of its own groups and its
    // own cameras, also in "all cameras" (group 0).
    void loadGroup(DataHandler &data, int gid);

private:
    QList<CameraItem *> list;
    DeviceList groupDevices;
};
