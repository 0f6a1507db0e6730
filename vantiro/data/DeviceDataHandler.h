#pragma once

#include "PTZDevice.h"

#include <QObject>

class DBManager;

// Writes one Device row inside a transaction of its own.
class DeviceDataHandler : public QObject
{
    Q_OBJECT

public:
    explicit DeviceDataHandler(DBManager *db) : manager(db) {}

    // Each is true only when the row write and its commit succeeded; the record
    // receives what was stored (new did, normalised address).
    bool insertDevice(PTZDevice &device);
    bool updateDevice(PTZDevice &device);

private:
    DBManager *manager = nullptr;
};
