#pragma once

#include "PTZGroup.h"

#include <QObject>

class DBManager;

// Writes one deviceGroup row inside a transaction of its own.
class GroupDataHandler : public QObject
{
    Q_OBJECT

public:
    explicit GroupDataHandler(DBManager *db) : manager(db) {}

    // Each is true only when the row write and its commit succeeded.
    bool insertGroup(PTZGroup &group);
    bool updateGroup(PTZGroup &group);

private:
    DBManager *manager = nullptr;
};
